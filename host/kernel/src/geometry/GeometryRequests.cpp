// Requests of the transmit-file conversion on curves and surfaces: seams, trims, axis data,
// joins, laws, interpolation through points and writable handles.
#include "kernel/geometry/QxgBlend.h"
#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgHandles.h"
#include "kernel/geometry/QxgLaw.h"
#include "kernel/geometry/QxgSurface.h"

#include "src/geometry/Convert.h"

#include <algorithm>
#include <cmath>

using namespace kgeom;

namespace {
// Answers requests by editing or comparing stored parameter data: curve intervals, a surface's
// box_ (u start, v start, u end, v end) and B-spline knots and poles. Seam requests evaluate or
// project first, then work in parameters, so moving a seam leaves the shape alone. A law and the
// curve on surface holding it point at each other, and a new interval passes through that owner.
// Join and interpolation assemble fresh B-spline data and hand the result back through out, which
// they leave unset when a check fails. Results are status codes, kOk on success.
constexpr double kSeamTolerance = 1e-9;
}

// ---- curves ----

int QxgCurve::SetTrimInterval(const QxgInterval& range) {
  if (range.IsEmpty()) return kBadInput;
  // Trimming keeps within what the curve covers now, so a joined curve keeps its pieces.
  const QxgInterval now = interval_;
  const double slack = ParamSlack(now.start, now.end);
  // Slack forgives rounding at the ends. A periodic curve skips this test, since its range may
  // start anywhere.
  if (!IsPeriodic() && (range.start < now.start - slack || range.end > now.end + slack)) return kOutOfRange;
  return SetInterval(range);
}

int QxgCurve::IsOnSeam(const QxgVector3d& p, bool& onSeam) const {
  onSeam = false;
  // An open or non-periodic curve has no seam, so the answer is a plain no rather than an error.
  if (!IsPeriodic() || !IsClosed()) return kOk;
  QxgVector3d a;
  if (EvaluatePoint(interval_.start, 0, a) != kOk) return kBadInput;
  // The 1 + norm factor makes the tolerance absolute near the origin and relative far out: at
  // distance 999 it is 1e-6.
  onSeam = (V(a) - V(p)).norm() <= kSeamTolerance * (1 + V(a).norm());
  return kOk;
}

int QxgCurve::MoveSeam(const QxgVector3d& p) {
  if (!IsPeriodic() || !IsClosed()) return kUnsupported;
  std::vector<QxgCurveSolution> feet;
  // Searches one full period, even where the current interval is shorter.
  QxgInterval whole{interval_.start, interval_.start + GetPeriod()};
  if (ProjectPoint(&whole, p, kSeamTolerance, feet) != kOk) return kNoSolution;
  // Start the interval half a period before p, so that p lies inside; a full period covers the
  // same points wherever it starts.
  const double start = feet.front().parameter - 0.5 * GetPeriod();
  interval_ = {start, start + interval_.Length()};
  return kOk;
}

int QxgEdgeCheck(QxgCurve* curve) {
  return curve == nullptr ? kBadInput : kOk;
}
bool QxgIsAborted() {
  return false;
}

// ---- laws ----

int QxgLaw::SetInterval(const QxgInterval& interval) {
  if (interval.IsEmpty() || !Finite(interval.start) || !Finite(interval.end)) return kBadInput;
  if (owner_ != nullptr) {
    // The owner goes first: if it refuses the interval, the law keeps its old one and the two stay
    // in step.
    const int status = owner_->SetInterval(interval);
    if (status != kOk) return status;
  }
  interval_ = interval;
  return kOk;
}

QxgLinearLaw::QxgLinearLaw(double a, double b, const QxgInterval& interval, double period) : a_(a), b_(b) {
  interval_ = interval;
  period_ = period;
}

void QxgCurveOnSurface::SetLaw(QxgLaw* law) {
  // The old law's back pointer is cleared before the new one is set, so a replaced law no longer
  // forwards intervals here. Passing null just detaches.
  if (law_) law_->owner_ = nullptr;
  law_ = law;
  if (law_) law_->owner_ = this;
}

// ---- surfaces ----

int QxgSurface::IsOnSeam(const QxgVector3d& p, bool& onSeam, int) const {
  onSeam = false;
  std::vector<QxgSurfaceSolution> feet;
  if (ProjectPoint(p, kSeamTolerance, feet) != kOk) return kNoSolution;
  const double u = feet.front().u, v = feet.front().v;
  const double span[2] = {box_[3] - box_[1], box_[2] - box_[0]};
  // Index 0 is v and index 1 is u throughout, matching the argument of IsPeriodic and GetPeriod,
  // while box_ stores u first.
  const double at[2] = {v, u}, lo[2] = {box_[1], box_[0]}, hi[2] = {box_[3], box_[2]};
  for (int d = 0; d < 2; ++d)
    if (IsPeriodic(d) && span[d] >= GetPeriod(d) - 1e-9) {
      const double tol = 1e-9 * std::max(1.0, span[d]);
      // Both ends of the box count, because a projection may land on either side of the same seam.
      // A direction trimmed to less than its period was skipped above, as its ends do not meet.
      onSeam = onSeam || std::abs(at[d] - lo[d]) <= tol || std::abs(at[d] - hi[d]) <= tol;
    }
  return kOk;
}

int QxgSurface::MoveSeam(const QxgVector3d& p, double* scale, double* shift) {
  std::vector<QxgSurfaceSolution> feet;
  if (ProjectPoint(p, kSeamTolerance, feet) != kOk) return kNoSolution;
  const double at[2] = {feet.front().v, feet.front().u};
  double moved[2] = {0, 0};
  for (int d = 0; d < 2; ++d) {
    if (!IsPeriodic(d)) continue;
    const double period = GetPeriod(d);
    double& lo = d == 1 ? box_[0] : box_[1];
    double& hi = d == 1 ? box_[2] : box_[3];
    // The box's seam moves half a period away from p; the surface itself does not change, and
    // parameter-space curves stay valid where they are, so none needs shifting.
    const double start = at[d] - 0.5 * period;
    // For a period of 360, a box from 0 to 360 and p at 90, start is -90, so both ends move by -90
    // and the box becomes -90 to 270. Adding the same amount to both keeps its length.
    moved[d] = start - lo;
    hi += moved[d];
    lo += moved[d];
  }
  if (scale) scale[0] = scale[1] = 1.0;
  if (shift) shift[0] = shift[1] = 0.0;
  return kOk;
}

int QxgSurface::GetAxisData(QxgAxis2Placement&, double&, QxgVector3d&) const {
  return kUnsupported;
}

int QxgFrameSurface::GetAxisData(QxgAxis2Placement& placement, double& radius, QxgVector3d& axis) const {
  (void)placement.Set(frame_.origin, frame_.x, frame_.z, true);
  // The frame's x vector may be longer than one, so its length scales the radius.
  radius = AxisRadius() * V(frame_.x).norm();
  axis = placement.zAxis;
  return kOk;
}

int QxgSurface::Join(const QxgSurface&, bool, QxgSurface*&) const {
  return kUnsupported;
}

QxgCurve* QxgSurface::GetBlendBoundary(int) const {
  return nullptr;
}

namespace {
// True when the first p + 1 knots are equal and the last p + 1 too, so the end columns of poles
// lie on the surface's edges.
bool Clamped(const KnotVector& k) {
  const size_t p = static_cast<size_t>(k.degree);
  for (size_t i = 1; i <= p; ++i)
    if (k.knots[i] != k.knots[0] || k.knots[k.knots.size() - 1 - i] != k.knots.back()) return false;
  return true;
}

// The data with u and v exchanged, so that one join along u serves both directions.
BSplineSurfaceData Transposed(const BSplineSurfaceData& d) {
  // Poles are stored column by column, so the pole at column c, row r sits at c * rows + r and
  // moves to r * cols + c. Transposing twice gives back the original layout.
  BSplineSurfaceData t = d;
  std::swap(t.u, t.v);
  std::swap(t.periodicU, t.periodicV);
  const int cols = d.u.PoleCount(), rows = d.rows;
  t.rows = cols;
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r)
      t.poles[static_cast<size_t>(r * cols + c)] = d.poles[static_cast<size_t>(c * rows + r)];
  return t;
}
}  // namespace

int QxgBSplineSurface::Join(const QxgSurface& other, bool alongU, QxgSurface*& out) const {
  const auto* b = QxDynamicCast<const QxgBSplineSurface>(&other);
  if (b == nullptr) return kUnsupported;
  BSplineSurfaceData s1 = alongU ? *data_ : Transposed(*data_),
                     s2 = alongU ? b->Data() : Transposed(b->Data());
  // Columns can only be set side by side when both surfaces share the same v knots and degree.
  // Equal u degree and clamped ends let the u knots be chained without refitting.
  if (s1.u.degree != s2.u.degree || s1.v.degree != s2.v.degree || s1.v.knots != s2.v.knots ||
      !Clamped(s1.u) || !Clamped(s2.u) || s1.rational != s2.rational)
    return kUnsupported;
  const size_t rows = static_cast<size_t>(s1.rows), cols1 = static_cast<size_t>(s1.u.PoleCount());
  // The last column of the first must be the first column of the second (same weights too).
  for (size_t r = 0; r < rows; ++r)
    if ((s1.poles[(cols1 - 1) * rows + r] - s2.poles[r]).norm() > 1e-9 * (1 + s1.poles[r].norm()))
      return kBadInput;
  const int p = s1.u.degree;
  // The second surface's u knots slide so that they begin where the first ends: with ends at 2 and
  // a start at 5, shift is -3.
  const double join = s1.u.End(), shift = join - s2.u.Start();
  auto data = std::make_shared<BSplineSurfaceData>(s1);
  data->u.knots.assign(s1.u.knots.begin(), s1.u.knots.end() - 1);  // the end knot p times at the joint
  // Skips the second's p + 1 start knots, already represented at the joint. For degree 1, joining
  // 0 0 1 1 with itself gives 0 0 1 2 2: five knots for three columns.
  for (size_t i = static_cast<size_t>(p + 1); i < s2.u.knots.size(); ++i)
    data->u.knots.push_back(s2.u.knots[i] + shift);
  data->poles.assign(s1.poles.begin(), s1.poles.end());
  // Leaves out the second's first column, which repeats the first's last one.
  data->poles.insert(data->poles.end(), s2.poles.begin() + static_cast<std::ptrdiff_t>(rows), s2.poles.end());
  if (!data->u.IsValid() || data->poles.size() != static_cast<size_t>(data->u.PoleCount()) * rows)
    return kBadInput;
  auto* joined = new QxgBSplineSurface(alongU ? std::shared_ptr<const BSplineSurfaceData>(data)
                                              : std::make_shared<BSplineSurfaceData>(Transposed(*data)));
  if (joined == nullptr) return kNoMemory;
  out = joined;
  return kOk;
}

// ---- interpolation ----

int QxgCreateCurveThroughPoints(int dimension, const std::vector<QxgVector3d>& points,
                                const std::vector<double>& parameters, QxgCurve*& out, int) {
  const size_t n = points.size();
  if (n < 2 || (!parameters.empty() && parameters.size() != n)) return kBadInput;
  for (const auto& p : points)
    if (!Finite(p)) return kBadInput;
  // Parameters: the given ones, else chord lengths.
  std::vector<double> t(n, parameters.empty() ? 0.0 : parameters[0]);
  for (size_t i = 1; i < n; ++i) {
    t[i] = parameters.empty() ? t[i - 1] + (V(points[i]) - V(points[i - 1])).norm() : parameters[i];
    // Written as a negated comparison so that a NaN parameter is refused as well.
    if (!(t[i] > t[i - 1])) return kBadInput;  // repeated points or falling parameters
  }
  // Few points lower the degree: two give a line, three a parabola, four or more a cubic.
  const int p = static_cast<int>(std::min<size_t>(3, n - 1));
  // Knots by averaging (so that the collocation matrix is non-singular), clamped at the ends.
  std::vector<double> knots(static_cast<size_t>(p + 1), t.front());
  // Each inner knot is the mean of p successive parameters. Five points at 0, 1, 2, 3, 4 give one
  // inner knot, (1 + 2 + 3) / 3 = 2, and 4 + 1 + 4 = 9 knots, as five cubic poles need.
  for (size_t j = 1; j + p < n + 0; ++j) {
    double sum = 0;
    for (size_t i = j; i < j + static_cast<size_t>(p); ++i)
      sum += t[i];
    knots.push_back(sum / p);
  }
  knots.insert(knots.end(), static_cast<size_t>(p + 1), t.back());
  KnotVector kv{p, knots};
  if (!kv.IsValid() || kv.PoleCount() != static_cast<int>(n)) return kBadInput;
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(n), static_cast<Eigen::Index>(n));
  for (size_t i = 0; i < n; ++i) {
    // Row i states that the curve at t[i] equals point i; only the p + 1 basis functions of this
    // span are non-zero there.
    const int span = kv.FindSpan(t[i]);
    double basis[kMaxDerivative + 1][kBasisCount];
    kv.Basis(span, t[i], 0, basis);
    for (int j = 0; j <= p; ++j)
      a(static_cast<Eigen::Index>(i), span - p + j) = basis[0][j];
  }
  Eigen::MatrixXd rhs(static_cast<Eigen::Index>(n), 3);
  for (size_t i = 0; i < n; ++i)
    rhs.row(static_cast<Eigen::Index>(i)) = V(points[i]).transpose();
  // One factorization solves x, y and z together, as the three columns of rhs.
  const Eigen::MatrixXd poles = a.partialPivLu().solve(rhs);
  // This LU does not report a singular matrix, so a failed solve is caught by its non-finite
  // poles.
  if (!poles.allFinite()) return kBadInput;
  std::vector<QxgVector3d> out3;
  for (size_t i = 0; i < n; ++i)
    out3.push_back(X(poles.row(static_cast<Eigen::Index>(i)).transpose()));
  return QxgCurve::CreateBSplineCurve(out3, {}, knots, p, dimension, false, out);
}
