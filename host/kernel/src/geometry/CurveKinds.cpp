// Lines, conics, B-splines, polynomials and composites: their evaluation, data and creation.
#include "kernel/geometry/QxgCurve.h"

#include "src/geometry/Angles.h"
#include "src/geometry/Convert.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace kgeom;

namespace {
// Also the domain of ellipses and periodic splines, whose parameter may run past one period.
constexpr QxgInterval kWholeLine{-kQxgUnboundedCurve, kQxgUnboundedCurve};

}  // namespace

// ---- line ----

QxgLine::QxgLine(const QxgVector3d& origin, const QxgVector3d& direction, QxgInterval interval, bool bounded,
                 int dimension)
    : QxgCurve(dimension, interval, bounded), origin_(origin), direction_(direction) {}

void QxgLine::Evaluate(double t, int order, QxgVector3d* d) const {
  // Through two points the ends are the points themselves, bit for bit.
  if (t == 1.0 && has_end_) {
    // Computing origin + (end - origin) can round away from the given end point. At t = 0 the
    // formula already yields the origin.
    d[0] = end_;
  } else {
    d[0] = X(V(origin_) + t * V(direction_));
  }
  if (order >= 1) d[1] = direction_;
  if (order >= 2) d[2] = {0, 0, 0};
}

QxgInterval QxgLine::Domain() const {
  return kWholeLine;
}

// The foot of the perpendicular, exact for a line. Dividing by the squared length allows a
// direction that is not a unit vector: from the origin along (2, 0, 0), the point (3, 5, 0) gives
// 6 / 4 = 1.5, which is (3, 0, 0).
std::vector<double> QxgLine::ProjectionSeeds(const QxgVector3d& p) const {
  const Vec3 d = V(direction_);
  return {(V(p) - V(origin_)).dot(d) / d.squaredNorm()};
}

void QxgLine::ApplyTransform(const QxMatrix& map) {
  origin_ = map.Apply(origin_);
  direction_ = map.ApplyVector(direction_);
  // The stored end point has to move too, or t = 1 would still answer with the old place.
  if (has_end_) end_ = map.Apply(end_);
}

// ---- ellipse ----

QxgEllipse::QxgEllipse(const QxgVector3d& centre, const QxgVector3d& a, const QxgVector3d& b,
                       QxgInterval interval, int dimension)
    : QxgCurve(dimension, interval, true), centre_(centre), a_(a), b_(b) {}

// Centre + cos t * a + sin t * b, with the radii contained in the lengths of a and b. Nothing here
// needs the two vectors to be perpendicular.
void QxgEllipse::Evaluate(double t, int order, QxgVector3d* d) const {
  const double c = std::cos(t), s = std::sin(t);
  const Vec3 a = V(a_), b = V(b_);
  d[0] = X(V(centre_) + c * a + s * b);
  if (order >= 1) d[1] = X(-s * a + c * b);
  if (order >= 2) d[2] = X(-c * a - s * b);
}

// Tests the vectors as they are now, since a transform may have stretched or skewed them: equal
// lengths and a right angle, both relative to size.
bool QxgEllipse::IsCircle() const {
  const Vec3 a = V(a_), b = V(b_);
  const double ra = a.norm(), rb = b.norm();
  return std::abs(ra - rb) <= 1e-12 * ra && std::abs(a.dot(b)) <= 1e-12 * ra * rb;
}

QxgInterval QxgEllipse::Domain() const {
  return kWholeLine;
}
double QxgEllipse::NaturalPeriod() const {
  return kTwoPi;
}

std::vector<double> QxgEllipse::ProjectionSeeds(const QxgVector3d& p) const {
  // Coordinates of p in the plane of the two axes.
  Eigen::Matrix<double, 3, 2> m;
  // Least squares drops the part of p off the plane and copes with axes that are not
  // perpendicular. The angle of q then gives the near side and adding pi the far side. For p =
  // centre + 2a, q is (2, 0) and the seeds are 0 and pi; on a true ellipse they are only starting
  // values.
  m.col(0) = V(a_);
  m.col(1) = V(b_);
  const Eigen::Vector2d q = m.colPivHouseholderQr().solve(V(p) - V(centre_));
  const double t = std::atan2(q.y(), q.x());
  return {t, t + kPi};
}

// An affine map of this form keeps the form, so moving the centre as a point and the axes as
// vectors is enough, even under shear.
void QxgEllipse::ApplyTransform(const QxMatrix& map) {
  centre_ = map.Apply(centre_);
  a_ = map.ApplyVector(a_);
  b_ = map.ApplyVector(b_);
}

// ---- B-spline ----

QxgBSplineCurve::QxgBSplineCurve(std::shared_ptr<const BSplineCurveData> data, int dimension)
    : QxgCurve(dimension, {data->knots.Start(), data->knots.End()}, true), data_(std::move(data)) {}

// The local buffer holds kMaxDerivative + 1 vectors, so order must not exceed kMaxDerivative;
// EvaluateDerivatives checks that for public calls.
void QxgBSplineCurve::Evaluate(double t, int order, QxgVector3d* d) const {
  Vec3 e[kMaxDerivative + 1];
  EvaluateCurve(*data_, t, order, e);
  for (int k = 0; k <= order; ++k)
    d[k] = X(e[k]);
}

bool QxgBSplineCurve::IsPeriodic() const {
  return data_->periodic;
}
// The knot range limits only an open spline. A periodic one takes any parameter, and its period is
// the length of the knot range.
QxgInterval QxgBSplineCurve::Domain() const {
  return data_->periodic ? kWholeLine : QxgInterval{data_->knots.Start(), data_->knots.End()};
}
double QxgBSplineCurve::NaturalPeriod() const {
  return data_->periodic ? data_->knots.End() - data_->knots.Start() : 0.0;
}
int QxgBSplineCurve::SampleCount() const {
  // Four samples per knot span plus four, held between 32 and 400: a cubic with 20 poles gets 4 *
  // (20 - 3 + 1) = 72.
  return std::clamp(4 * (data_->knots.PoleCount() - data_->knots.degree + 1), 32, 400);
}

std::vector<double> QxgBSplineCurve::ProjectionSeeds(const QxgVector3d&) const {
  // The knots: corners of a curve with repeated knots are likely feet.
  std::vector<double> seeds;
  const auto& k = data_->knots;
  // From index degree to PoleCount() runs exactly over the knots that bound the evaluable range; a
  // repeated knot gives its seed repeatedly.
  for (int i = k.degree; i <= k.PoleCount(); ++i)
    seeds.push_back(k.knots[static_cast<size_t>(i)]);
  return seeds;
}

void QxgBSplineCurve::ApplyTransform(const QxMatrix& map) {
  // Copy on write: other copies keep the shared poles.
  auto data = std::make_shared<BSplineCurveData>(*data_);
  for (Vec4& h : data->poles) {
    // Poles are stored multiplied by their weight, so each is divided out, moved as a point and
    // multiplied again. The weight itself does not change.
    const double w = h.w();
    const QxgVector3d p = map.Apply({h.x() / w, h.y() / w, h.z() / w});
    h << p[0] * w, p[1] * w, p[2] * w, w;
  }
  data_ = std::move(data);
}

// Answers 2 when all poles lie on the line through the first and last one, which puts the curve on
// that line as well, and 0 otherwise. Coinciding end poles define no line and give 0.
int QxgBSplineCurve::GetBSplineKind() const {
  const auto& poles = data_->poles;
  const Vec3 a = poles.front().head<3>() / poles.front().w(), b = poles.back().head<3>() / poles.back().w();
  const Vec3 d = b - a;
  const double len = d.norm();
  if (len <= 0) return 0;
  for (const Vec4& h : poles) {
    const Vec3 p = h.head<3>() / h.w();
    if ((p - a).cross(d).norm() / len > 1e-12 * std::max(1.0, len)) return 0;
  }
  return 2;
}

// ---- polynomial ----

double QxgPolynomial::Evaluate(double t, int derivative) const {
  // Horner on the derivative's coefficients.
  double r = 0;
  // The comparison sees i before the decrement, so the body runs from the last coefficient down to
  // index derivative. A derivative above the degree skips the loop and yields 0.
  for (size_t i = c_.size(); i-- > static_cast<size_t>(derivative);) {
    double f = 1;
    // Builds i * (i - 1) * ..., one factor per derivative. For coefficients 1, 2, 3 and the first
    // derivative, r becomes 2 * 3 = 6 and then 6t + 2.
    for (int k = 0; k < derivative; ++k)
      f *= static_cast<double>(i - static_cast<size_t>(k));
    r = r * t + f * c_[i];
  }
  return r;
}

QxgPolynomialCurve::QxgPolynomialCurve(double length, std::vector<double> x, std::vector<double> y,
                                       std::vector<double> z, int dimension)
    : QxgCurve(dimension, {0.0, length}, true),
      length_(length),
      c_{std::move(x), std::move(y), std::move(z)} {
  // All three axes get the same number of coefficients, at least one, by padding with zeros.
  // ApplyTransform relies on this when it indexes the three lists together.
  const size_t n = std::max({c_[0].size(), c_[1].size(), c_[2].size(), size_t{1}});
  for (auto& c : c_)
    c.resize(n, 0.0);
}

void QxgPolynomialCurve::Evaluate(double t, int order, QxgVector3d* d) const {
  for (int k = 0; k <= order; ++k)
    for (int i = 0; i < 3; ++i)
      d[k][i] = QxgPolynomial(c_[i]).Evaluate(t, k);
}

void QxgPolynomialCurve::ApplyTransform(const QxMatrix& map) {
  // The constant term moves as a point, the others as vectors.
  std::vector<double> n[3];
  for (auto& c : n)
    c.resize(c_[0].size());
  for (size_t k = 0; k < c_[0].size(); ++k) {
    const QxgVector3d v{c_[0][k], c_[1][k], c_[2][k]};
    const QxgVector3d m = k == 0 ? map.Apply(v) : map.ApplyVector(v);
    for (int i = 0; i < 3; ++i)
      n[i][k] = m[i];
  }
  for (int i = 0; i < 3; ++i)
    c_[i] = std::move(n[i]);
}

// ---- composite ----

QxgCompositeCurve::QxgCompositeCurve(std::vector<QxSmartPtr<QxgCurve>> pieces, int dimension)
    : QxgCurve(dimension, {0.0, 0.0}, true), pieces_(std::move(pieces)) {
  // Each piece covers a stretch as long as its own interval: lengths 2, 3 and 4 give offsets 0, 2,
  // 5 and the interval [0, 9]. The interval handed to the base class is only a placeholder until
  // the sum is known.
  double offset = 0;
  for (const auto& p : pieces_) {
    offsets_.push_back(offset);
    offset += p->GetInterval().Length();
  }
  interval_ = {0.0, offset};
}

// A deep copy: each piece is copied too, so transforming the copy leaves this curve's pieces
// alone. One piece that cannot be copied makes the whole copy fail.
QxgCurve* QxgCompositeCurve::Copy() const {
  std::vector<QxSmartPtr<QxgCurve>> copies;
  for (const auto& p : pieces_) {
    QxgCurve* c = p->Copy();
    if (c == nullptr) return nullptr;
    copies.emplace_back(c);
  }
  auto* out = new QxgCompositeCurve(std::move(copies), dimension_);
  if (out == nullptr) return nullptr;
  // The constructor has set the full, unreversed range, so the state of this curve is put back
  // over it.
  out->interval_ = interval_;
  out->reversed_ = reversed_;
  out->bounded_ = bounded_;
  return out;
}

// Finds the last piece whose offset is not above t, so a joint belongs to the piece that starts
// there: with offsets 0, 2, 5, t = 2 gives piece 1. A t slightly below 0 falls to the first piece,
// one past the end to the last.
size_t QxgCompositeCurve::Locate(double t) const {
  auto it = std::upper_bound(offsets_.begin(), offsets_.end(), t);
  return it == offsets_.begin() ? 0 : static_cast<size_t>(it - offsets_.begin()) - 1;
}

void QxgCompositeCurve::Evaluate(double t, int order, QxgVector3d* d) const {
  if (pieces_.empty()) {
    // NaN is how an evaluator reports failure here; EvaluateDerivatives finds it and returns
    // kBadInput.
    for (int k = 0; k <= order; ++k)
      d[k] = {NAN, NAN, NAN};
    return;
  }
  const size_t i = Locate(t);
  const QxgCurve& piece = *pieces_[i];
  // Goes through the piece's public parameter, so a piece that is itself reversed or trimmed is
  // followed as it stands.
  if (piece.EvaluateDerivatives(piece.GetInterval().start + (t - offsets_[i]), order, d) != kOk)
    for (int k = 0; k <= order; ++k)
      d[k] = {NAN, NAN, NAN};
}

QxgInterval QxgCompositeCurve::Domain() const {
  return {0.0, offsets_.empty() ? 0.0 : offsets_.back() + pieces_.back()->GetInterval().Length()};
}

// The pointers are borrowed: pieces_ keeps the ownership.
int QxgCompositeCurve::GetCompositeData(std::vector<QxgCurve*>& pieces) const {
  pieces.clear();
  for (const auto& p : pieces_)
    pieces.push_back(p.Get());
  return kOk;
}

void QxgCompositeCurve::Append(const QxgCurve& piece) {
  // Read before the lists grow, because Domain() combines the last offset with the last piece and
  // the two must belong together.
  const QxgInterval dom = Domain();
  QxgCurve* copy = piece.Copy();
  if (copy == nullptr) return;
  offsets_.push_back(dom.end);
  pieces_.emplace_back(copy);
  if (!reversed_) interval_.end = Domain().end;
}

// Offsets stay valid since moving a piece does not change its parameter interval. The pieces move
// in place, so another holder of the same piece sees it moved.
void QxgCompositeCurve::ApplyTransform(const QxMatrix& map) {
  for (auto& p : pieces_)
    (void)p->Transform(map);
}

namespace {
bool Meets(const QxgCurve& a, const QxgCurve& b) {
  QxgVector3d end, start;
  if (a.GetEndPoints(nullptr, &end) != kOk || b.GetEndPoints(&start, nullptr) != kOk) return false;
  // The allowed gap is 1e-6, growing with the distance of the joint from the origin once that
  // exceeds 1.
  return (V(end) - V(start)).norm() <= 1e-6 * std::max(1.0, V(end).norm());
}

// Inserts knot t until it has multiplicity `degree` (Boehm's algorithm on homogeneous poles).
void InsertToFull(BSplineCurveData& d, double t) {
  const int p = d.knots.degree;
  // Each pass adds one occurrence, so p passes are enough even from none and one more sees the
  // goal reached.
  for (int guard = 0; guard <= p; ++guard) {
    auto& U = d.knots.knots;
    // Counts exact matches, so t is an existing knot only when it equals it bit for bit.
    const int mult = static_cast<int>(std::count(U.begin(), U.end(), t));
    if (mult >= p) return;
    const int k = d.knots.FindSpan(t);
    std::vector<Vec4> q;
    for (int i = 0; i <= static_cast<int>(d.poles.size()); ++i) {
      // Poles up to k - p stay, those after k move up by one, and the p between are blends of
      // neighbours. For degree 1, knots 0 0 1 1 and t = 0.25, k is 1 and the new middle pole is
      // 0.25 of the second plus 0.75 of the first.
      if (i <= k - p) {
        q.push_back(d.poles[static_cast<size_t>(i)]);
      } else if (i > k) {
        q.push_back(d.poles[static_cast<size_t>(i - 1)]);
      } else {
        const double a =
            (t - U[static_cast<size_t>(i)]) / (U[static_cast<size_t>(i + p)] - U[static_cast<size_t>(i)]);
        q.push_back(a * d.poles[static_cast<size_t>(i)] + (1 - a) * d.poles[static_cast<size_t>(i - 1)]);
      }
    }
    U.insert(U.begin() + k + 1, t);
    d.poles = std::move(q);
  }
}
}  // namespace

// The general case serves composites only, which take a copy of next as a further piece. Other
// kinds, and a reversed composite, are refused.
int QxgCurve::ConcatenateWith(const QxgCurve& next) {
  auto* self = QxDynamicCast<QxgCompositeCurve>(this);
  if (self == nullptr || reversed_) return kUnsupported;
  if (!Meets(*this, next)) return kBadInput;
  self->Append(next);
  return kOk;
}

// Returns a separate spline that covers just the current interval, in the public parameter,
// without touching the shared data. Null means it cannot be done: periodic, an empty interval, or
// knots and poles that do not fit together.
std::shared_ptr<BSplineCurveData> QxgBSplineCurve::Trimmed() const {
  auto d = std::make_shared<BSplineCurveData>(*data_);
  if (d->periodic) return nullptr;
  // The own-parameter range of the interval.
  const double a = reversed_ ? -interval_.end : interval_.start,
               b = reversed_ ? -interval_.start : interval_.end;
  if (!(a < b)) return nullptr;
  // With a and b at full multiplicity the curve passes through a pole at each, so the poles
  // outside can be dropped without changing the shape between.
  InsertToFull(*d, a);
  InsertToFull(*d, b);
  // Keep a and b p + 1 times each, the knots between, and the poles under them: the first is
  // the one p before a's last occurrence.
  const int p = d->knots.degree;
  const auto& U = d->knots.knots;
  const size_t lastA = static_cast<size_t>(std::upper_bound(U.begin(), U.end(), a) - U.begin()) - 1;
  std::vector<double> knots(static_cast<size_t>(p + 1), a);
  for (double k : U)
    if (k > a && k < b) knots.push_back(k);
  knots.insert(knots.end(), static_cast<size_t>(p + 1), b);
  // Continuing the degree 1 example, knots 0 0 0.25 1 1 trimmed to [0.25, 1] have lastA = 2 and
  // poleFirst = 1; the new knots 0.25 0.25 1 1 need 4 - 1 - 1 = 2 poles, the second and third.
  const size_t poleFirst = lastA - static_cast<size_t>(p);
  const size_t count = knots.size() - static_cast<size_t>(p) - 1;
  if (poleFirst + count > d->poles.size()) return nullptr;
  std::vector<Vec4> poles(d->poles.begin() + static_cast<std::ptrdiff_t>(poleFirst),
                          d->poles.begin() + static_cast<std::ptrdiff_t>(poleFirst + count));
  d->knots.knots = std::move(knots);
  d->poles = std::move(poles);
  if (reversed_) {
    // Into the public parameter: C(-t), knots negated in reverse order.
    auto& K = d->knots.knots;
    // Knots 0 0 1 3 3 become -3 -3 -1 0 0. The poles must be reversed along with them to stay
    // matched.
    std::reverse(K.begin(), K.end());
    for (double& k : K)
      k = -k;
    std::reverse(d->poles.begin(), d->poles.end());
  }
  if (!d->knots.IsValid() || d->knots.PoleCount() != static_cast<int>(d->poles.size())) return nullptr;
  return d;
}

// Joins two splines of equal degree into one. All work happens on trimmed copies, and data_ is
// replaced only once the result is valid, so a refusal leaves this curve as it was.
int QxgBSplineCurve::ConcatenateWith(const QxgCurve& next) {
  const auto* other = QxDynamicCast<const QxgBSplineCurve>(&next);
  if (other == nullptr) return kUnsupported;
  if (other->Data().knots.degree != data_->knots.degree) return kUnsupported;
  if (!Meets(*this, next)) return kBadInput;
  auto a = Trimmed(), b = other->Trimmed();
  if (!a || !b) return kUnsupported;
  // The second's knots move to start where the first ends; the shared end pole is kept once,
  // scaled so that both weights agree.
  const int p = a->knots.degree;
  // With a on [0, 1] and b on [2, 5] the shift is -1, and b continues on [1, 4].
  const double shift = a->knots.knots.back() - b->knots.knots.front();
  auto& K = a->knots.knots;
  K.pop_back();  // the end knot stays p times, as an interior knot of full multiplicity
  // Skips b's p + 1 start knots, which a's end knots already stand for. In degree 1, 0 0 1 1 and 2
  // 2 5 5 join to 0 0 1 4 4.
  for (size_t i = static_cast<size_t>(p + 1); i < b->knots.knots.size(); ++i)
    K.push_back(b->knots.knots[i] + shift);
  // Scaling all homogeneous poles of b by one factor does not move its points. If a ends with
  // weight 2 and b starts with 0.5, the factor is 4.
  const double w = a->poles.back().w() / b->poles.front().w();
  for (size_t i = 1; i < b->poles.size(); ++i)
    a->poles.push_back(b->poles[i] * w);
  if (!a->knots.IsValid() || a->knots.PoleCount() != static_cast<int>(a->poles.size())) return kBadInput;
  a->rational = a->rational || b->rational;
  const QxgInterval range{a->knots.Start(), a->knots.End()};
  data_ = std::move(a);
  // Trimmed() has already worked the reversal into the knots and poles; keeping the flag would
  // apply it twice.
  reversed_ = false;
  interval_ = range;
  return kOk;
}

// ---- creation ----

namespace {
bool Positive(double r) {
  return std::isfinite(r) && r > 0;
}
}  // namespace

// The direction is normalised, so the parameter measures distance from point. A zero direction is
// refused.
int QxgCurve::CreateLine(const QxgVector3d& point, const QxgVector3d& direction, QxgCurve*& out) {
  if (!Finite(point) || !Finite(direction)) return kBadInput;
  const Vec3 d = V(direction);
  if (!(d.norm() > 0)) return kBadInput;
  return Make<QxgLine>(out, point, X(d.normalized()), kWholeLine, false, 3);
}

// The direction keeps its full length, so t runs from 0 at p1 to 1 at p2, and p2 is stored to be
// returned exactly. Identical points are refused.
int QxgCurve::CreateLineThroughPoints(const QxgVector3d& p1, const QxgVector3d& p2, int dimension,
                                      QxgCurve*& out) {
  if (!Finite(p1) || !Finite(p2) || p1 == p2 || dimension < 2 || dimension > 3) return kBadInput;
  const int status = Make<QxgLine>(out, p1, X(V(p2) - V(p1)), QxgInterval{0.0, 1.0}, true, dimension);
  if (status == kOk) static_cast<QxgLine*>(out)->SetEndPoint(p2);
  return status;
}

// The same segment as a B-spline of degree 1 on [0, 1], which can be joined to other splines of
// that degree. Unlike the line, it accepts two equal points.
int QxgCurve::CreateSegment(const QxgVector3d& p1, const QxgVector3d& p2, int dimension, QxgCurve*& out) {
  if (!Finite(p1) || !Finite(p2) || dimension < 2 || dimension > 3) return kBadInput;
  auto data = std::make_shared<BSplineCurveData>();
  data->knots = {1, {0, 0, 1, 1}};
  data->poles = {Vec4(p1[0], p1[1], p1[2], 1), Vec4(p2[0], p2[1], p2[2], 1)};
  return Make<QxgBSplineCurve>(out, std::move(data), dimension);
}

int QxgCurve::CreateEllipse(const QxgAxis2Placement& placement, double a, double b, QxgCurve*& out,
                            int dimension) {
  const QxgFrame frame(placement);
  if (!Positive(a) || !Positive(b) || !Finite(frame.origin) || !Finite(frame.x) || !Finite(frame.y))
    return kBadInput;
  const Vec3 x = V(frame.x), y = V(frame.y);
  if (!(x.norm() > 0) || !(y.norm() > 0)) return kBadInput;
  return Make<QxgEllipse>(out, frame.origin, X(a * x.normalized()), X(b * y.normalized()),
                          QxgInterval{0, kTwoPi}, dimension);
}

int QxgCurve::CreateCircle(const QxgAxis2Placement& placement, double radius, double startDegrees,
                           double endDegrees, QxgCurve*& out) {
  if (!Finite(startDegrees) || !Finite(endDegrees) || endDegrees < startDegrees) return kBadInput;
  const int status = CreateEllipse(placement, radius, radius, out);
  if (status != kOk) return status;
  // Replaces the full turn set by CreateEllipse: 90 and 270 degrees become pi/2 and 3pi/2.
  out->interval_ = {Radians(startDegrees), Radians(endDegrees)};
  return kOk;
}

namespace {
// Both spline creators end here. The knot vector is checked before its pole count is used, and out
// is written only when everything fits.
int MakeBSpline(const std::vector<QxgVector3d>& poles, const std::vector<double>& weights,
                std::vector<double> knots, int degree, int dimension, bool periodic, QxgCurve*& out) {
  auto data = std::make_shared<BSplineCurveData>();
  data->knots = {degree, std::move(knots)};
  if (!data->knots.IsValid() || dimension < 2 || dimension > 3) return kBadInput;
  if (data->knots.PoleCount() != static_cast<int>(poles.size())) return kBadInput;
  if (!weights.empty() && weights.size() != poles.size()) return kBadInput;
  data->rational = !weights.empty();
  data->periodic = periodic;
  for (size_t i = 0; i < poles.size(); ++i) {
    const double w = weights.empty() ? 1.0 : weights[i];
    // Weights must be strictly positive because later code divides by them to recover the points.
    if (!Finite(poles[i]) || !(w > 0) || !std::isfinite(w)) return kBadInput;
    // Homogeneous form: the pole (2, 0, 0) with weight 0.5 is stored as (1, 0, 0, 0.5).
    data->poles.emplace_back(poles[i][0] * w, poles[i][1] * w, poles[i][2] * w, w);
  }
  return Make<QxgBSplineCurve>(out, std::move(data), dimension);
}
}  // namespace

int QxgCurve::CreateBSplineCurve(const std::vector<QxgVector3d>& poles, const std::vector<double>& weights,
                                 const std::vector<double>& knots, int degree, int dimension, bool periodic,
                                 QxgCurve*& out) {
  return MakeBSpline(poles, weights, knots, degree, dimension, periodic, out);
}

int QxgCurve::CreateBSplineCurveXt(const std::vector<QxgVector3d>& poles, const std::vector<double>& weights,
                                   const std::vector<double>& knots, const std::vector<int>& multiplicities,
                                   int degree, int dimension, bool periodic, QxgCurve*& out) {
  if (knots.size() != multiplicities.size()) return kBadInput;
  // More than degree + 1 copies of a knot are refused before the list is expanded.
  for (int m : multiplicities)
    if (m < 1 || m > degree + 1) return kBadInput;
  return MakeBSpline(poles, weights, ExpandKnots(knots, multiplicities), degree, dimension, periodic, out);
}

int QxgCurve::CreatePolynomial(double length, const std::vector<double>& x, const std::vector<double>& y,
                               const std::vector<double>& z, int dimension, QxgCurve*& out) {
  // An axis may come without coefficients and is then filled with zeros by the constructor, but
  // not all three.
  if (!Positive(length) || (x.empty() && y.empty() && z.empty())) return kBadInput;
  for (const auto* c : {&x, &y, &z})
    for (double d : *c)
      if (!std::isfinite(d)) return kBadInput;
  return Make<QxgPolynomialCurve>(out, length, x, y, z, dimension);
}

int QxgCurve::CreateComposite(const std::vector<QxgCurve*>& pieces, int dimension, QxgCurve*& out) {
  if (pieces.empty()) return kBadInput;
  std::vector<QxSmartPtr<QxgCurve>> held;
  for (QxgCurve* p : pieces) {
    // A piece's length becomes its share of the parameter, so it has to be present, bounded and
    // not empty.
    if (p == nullptr || p->GetInterval().IsEmpty() || std::abs(p->GetInterval().start) >= 1e99 ||
        std::abs(p->GetInterval().end) >= 1e99)
      return kBadInput;
    // Holds the caller's object itself, not a copy, in contrast to Append.
    held.emplace_back(p);
  }
  return Make<QxgCompositeCurve>(out, std::move(held), dimension);
}
