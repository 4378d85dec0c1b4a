// Intersection curves of two surfaces: a cubic spline through the file's chart points, kept from
// turning back on itself, each point refined onto both surfaces by Newton steps on their
// tangent planes.
#include "kernel/geometry/QxgBlend.h"

#include "src/geometry/Convert.h"

#include <algorithm>
#include <cmath>

using namespace kgeom;

namespace {
constexpr double kStep = 1e-5;  // relative step of the second derivative's central difference
constexpr double kContactTolerance = 1e-12;
constexpr int kRefineIterations = 30;  // bound of the refinement onto two surfaces
// The largest distance, relative to the point's size, of a followed intersection point from
// either surface.
constexpr double kFollowedGap = 1e-9;
// How far an intersection curve follows its feet beyond an offset surface's box, in box widths.
constexpr double kOffsetReach = 1.0;

// The tangent at chart point i from its neighbours alone: the parabola's through them in chord
// length, as long as the harmonic mean of its two chords (the one chord at an open end).
Vec3 Local(const std::vector<QxgVector3d>& chart, bool closed, size_t i) {
  const size_t last = chart.size() - 1;
  if (last == 1) return V(chart[1]) - V(chart[0]);  // two points: the straight segment
  auto chord = [&](size_t k, double& length) -> Vec3 {
    const Vec3 d = V(chart[k + 1]) - V(chart[k]);
    length = d.norm();
    return length > 0 ? Vec3(d / length) : Vec3::Zero();
  };
  const bool wraps = closed && (i == 0 || i == last);
  Vec3 direction;
  double size, h0, h1;
  if (!wraps && (i == 0 || i == last)) {
    // The end tangent of the parabola through the last three points.
    const bool first = i == 0;
    const Vec3 near = chord(first ? 0 : last - 1, h0), far = chord(first ? 1 : last - 2, h1);
    const double w = h0 + h1 > 0 ? h0 / (h0 + h1) : 0;
    direction = first ? Vec3(near - w * (far - near)) : Vec3(near + w * (near - far));
    size = h0;
  } else {
    const Vec3 in = chord(i == 0 ? last - 1 : i - 1, h0), out = chord(i == last ? 0 : i, h1);
    const double sum = h0 + h1;
    direction = sum > 0 ? Vec3((h1 * in + h0 * out) / sum) : Vec3::Zero();
    size = sum > 0 ? 2 * h0 * h1 / sum : 0;
  }
  const double norm = direction.norm();
  return norm > 0 ? Vec3(direction * (size / norm)) : Vec3::Zero();
}

// Whether a cubic Hermite span with end tangents alpha and beta times its chord (as components
// along it) runs back along its chord somewhere: where the derivative of that component, the
// quadratic 3 (alpha + beta - 2) b^2 + (6 - 4 alpha - 2 beta) b + alpha, falls below 0 on [0, 1].
bool TurnsBack(double alpha, double beta) {
  if (alpha < 0 || beta < 0) return true;
  const double a = 3 * (alpha + beta - 2), b = 6 - 4 * alpha - 2 * beta;
  if (!(a > 0)) return false;
  const double at = -b / (2 * a);
  return at > 0 && at < 1 && alpha - b * b / (4 * a) < 0;
}

void Limit(const std::vector<QxgVector3d>& chart, bool closed, std::vector<Vec3>& t) {
  // Where chart points are spaced very unevenly (dense where the surfaces come to touch) the
  // spline overshoots and turns back on itself, and its normal planes then cut the curve
  // anywhere. As in a monotone spline, a tangent that runs against a neighbouring chord takes
  // the local one, and a span that would still run back along its chord has both its end
  // tangents shortened.
  const size_t n = chart.size(), last = n - 1;
  auto chord = [&](size_t i) -> Vec3 { return V(chart[i + 1]) - V(chart[i]); };
  const size_t points = closed ? last : n;  // a closed chart's last point is its first
  for (size_t i = 0; i < points; ++i) {
    const bool before = closed || i > 0, after = closed || i < last;
    if ((before && t[i].dot(chord(i == 0 ? last - 1 : i - 1)) <= 0) || (after && t[i].dot(chord(i)) <= 0))
      t[i] = Local(chart, closed, i);
  }
  if (closed) t[last] = t[0];
  for (size_t i = 0; i < last; ++i) {
    const Vec3 d = chord(i);
    const double l2 = d.squaredNorm();
    if (!(l2 > 0)) continue;
    const double alpha = t[i].dot(d) / l2, beta = t[i + 1].dot(d) / l2;
    if (!TurnsBack(alpha, beta)) continue;
    // Both shortened onto the quarter circle of radius 3, where no span turns back.
    const double f = 3 / std::sqrt(alpha * alpha + beta * beta);
    t[i] *= f;
    t[i + 1] *= f;
    if (closed && i + 1 == last) t[0] = t[last];
    if (closed && i == 0) t[last] = t[0];
  }
}
}  // namespace

QxgIntersectionCurve::QxgIntersectionCurve(QxSmartPtr<QxgSurface> s1, QxSmartPtr<QxgSurface> s2,
                                           std::vector<QxgVector3d> chart, double base, double scale)
    : QxgCurve(3, {base, base + scale * static_cast<double>(chart.size() - 1)}, true),
      s1_(std::move(s1)),
      s2_(std::move(s2)),
      chart_(std::move(chart)),
      base_(base),
      scale_(scale) {
  const double span = (V(chart_.front()) - V(chart_.back())).norm();
  closed_ = chart_.size() > 2 && span <= 1e-9 * (1 + V(chart_.front()).norm());
  Tangents();
  Reach();
}

void QxgIntersectionCurve::Tangents() {
  // The C2 cubic spline through the chart, in Hermite form. Its moments M (second derivatives):
  // M[i-1] + 4 M[i] + M[i+1] = 6 (P[i+1] - 2 P[i] + P[i-1]), natural ends for an open chart,
  // wrapping round for a closed one.
  const size_t n = chart_.size(), last = n - 1;
  const size_t m = closed_ ? last : n;  // unknowns (a closed chart repeats its first point)
  const Eigen::Index size = static_cast<Eigen::Index>(m);
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(size, size);
  Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(size, 3);
  for (size_t i = 0; i < m; ++i) {
    const Eigen::Index r = static_cast<Eigen::Index>(i);
    if (!closed_ && (i == 0 || i == m - 1)) {
      a(r, r) = 1;
      continue;
    }
    const size_t prev = (i + m - 1) % m, next = (i + 1) % m;
    a(r, static_cast<Eigen::Index>(prev)) += 1;
    a(r, r) += 4;
    a(r, static_cast<Eigen::Index>(next)) += 1;
    rhs.row(r) = 6 * (V(chart_[next]) - 2 * V(chart_[i]) + V(chart_[prev])).transpose();
  }
  const Eigen::MatrixXd solved = a.partialPivLu().solve(rhs);
  auto moment = [&](size_t i) -> Vec3 { return solved.row(static_cast<Eigen::Index>(i % m)).transpose(); };
  std::vector<Vec3> t(n);
  for (size_t i = 0; i < last; ++i)
    t[i] = V(chart_[i + 1]) - V(chart_[i]) - (2 * moment(i) + moment(i + 1)) / 6;
  t[last] = closed_ ? t[0]
                    : Vec3(V(chart_[last]) - V(chart_[last - 1]) + (moment(last - 1) + 2 * moment(last)) / 6);
  Limit(chart_, closed_, t);
  tangents_.resize(n);
  for (size_t i = 0; i < n; ++i)
    tangents_[i] = X(t[i]);
}

void QxgIntersectionCurve::Reach() {
  // An offset keeps its base's box, but the curve may run on past it where the base's
  // extension carries on: feet held at the box's edge never settle on the curve, and each
  // point then costs the whole iteration. Followed feet may go as far again beyond each edge.
  for (int k = 0; k < 2; ++k) {
    const QxSmartPtr<QxgSurface>& s = k == 0 ? s1_ : s2_;
    reach_[k] = s;
    if (!s->IsKindOf(QxClassId::kOffsetSurface)) continue;
    double box[4];
    s->GetParameterBox(box);
    for (int d = 0; d < 2; ++d) {  // u, then v; IsPeriodic takes 1 for u and 0 for v
      const double width = box[d + 2] - box[d];
      if (s->IsPeriodic(d == 0 ? 1 : 0) || !(width < kQxgUnbounded * 0.5)) continue;
      box[d] -= kOffsetReach * width;
      box[d + 2] += kOffsetReach * width;
    }
    QxSmartPtr<QxgSurface> wide(s->Copy());
    if (wide && wide->SetParameterBox(box) == kOk) reach_[k] = wide;
  }
}

QxgCurve* QxgIntersectionCurve::Copy() const {
  return new QxgIntersectionCurve(*this);
}

QxgInterval QxgIntersectionCurve::Domain() const {
  return closed_ ? QxgInterval{-kQxgUnboundedCurve, kQxgUnboundedCurve}
                 : QxgInterval{base_, base_ + scale_ * static_cast<double>(chart_.size() - 1)};
}
double QxgIntersectionCurve::NaturalPeriod() const {
  return closed_ ? scale_ * static_cast<double>(chart_.size() - 1) : 0.0;
}

void QxgIntersectionCurve::Chart(double t, QxgVector3d d[3]) const {
  // The cubic Hermite span between the chart points on either side, unit spacing in x.
  const double n = static_cast<double>(chart_.size() - 1);
  double x = (t - base_) / scale_;
  if (closed_) x = WrapPeriodic(x, 0, n);
  x = std::clamp(x, 0.0, n);
  const size_t i = std::min(static_cast<size_t>(x), chart_.size() - 2);
  const double b = x - static_cast<double>(i), a = 1 - b;
  const Vec3 p0 = V(chart_[i]), p1 = V(chart_[i + 1]), m0 = V(tangents_[i]), m1 = V(tangents_[i + 1]);
  // Basis: a²(1 + 2b), b a², b²(1 + 2a), -b² a.
  d[0] = X(a * a * (1 + 2 * b) * p0 + b * a * a * m0 + b * b * (1 + 2 * a) * p1 - b * b * a * m1);
  d[1] = X((6 * a * b * (p1 - p0) + a * (1 - 3 * b) * m0 + b * (1 - 3 * a) * m1) / scale_);
  d[2] = X(((6 - 12 * b) * (p1 - p0) + (6 * b - 4) * m0 + (6 * b - 2) * m1) / (scale_ * scale_));
}

QxgVector3d QxgIntersectionCurve::SamplePoint(double t) const {
  QxgVector3d c[3];
  Chart(t, c);
  return c[0];
}

const QxgIntersectionCurve::OnBothPoint* QxgIntersectionCurve::Anchor(double t) const {
  // Points come in runs, but a jump (sampling over a surface whose spine this is) would search
  // both surfaces afresh each time: the chart point nearest t is searched for once, and such
  // points are followed from it.
  const size_t last = chart_.size() - 1;
  double x = (t - base_) / scale_;
  if (closed_) x = WrapPeriodic(x, 0, static_cast<double>(last));
  size_t i = static_cast<size_t>(std::lround(std::clamp(x, 0.0, static_cast<double>(last))));
  if (closed_ && i == last) i = 0;  // a closed chart repeats its first point
  if (anchors_.empty()) {
    anchors_.resize(chart_.size());
    anchored_.assign(chart_.size(), kUnsearched);
  }
  if (anchored_[i] == kUnsearched)
    anchored_[i] = Refine(base_ + scale_ * static_cast<double>(i), nullptr, anchors_[i]) ? kFound : kNotFound;
  return anchored_[i] == kFound ? &anchors_[i] : nullptr;
}

bool QxgIntersectionCurve::OnBoth(double t, QxgVector3d& point, QxgVector3d& tangent) const {
  const OnBothPoint* near = nullptr;
  for (int k = 0; k < recentCount_; ++k) {
    const OnBothPoint& e = recent_[k];
    if (e.t == t) {
      point = e.point;
      tangent = e.tangent;
      return true;
    }
    if (!near || std::abs(e.t - t) < std::abs(near->t - t)) near = &e;
  }
  // Follow the feet from a point met within one chart step; search both surfaces otherwise,
  // or when following leaves the surfaces apart.
  if (near && !(std::abs(near->t - t) <= scale_)) near = nullptr;
  if (near == nullptr) near = Anchor(t);
  OnBothPoint found;
  if (!(near && Refine(t, near, found)) && !Refine(t, nullptr, found)) return false;
  recent_[recentNext_] = found;
  recentNext_ = (recentNext_ + 1) % kRecent;
  recentCount_ = std::min(recentCount_ + 1, kRecent);
  point = found.point;
  tangent = found.tangent;
  return true;
}

bool QxgIntersectionCurve::Refine(double t, const OnBothPoint* start, OnBothPoint& out) const {
  // Newton on the two tangent planes and the plane normal to the chart through its point.
  QxgVector3d c[3];
  Chart(t, c);
  const Vec3 x0 = V(c[0]), d0 = V(c[1]), dd0 = V(c[2]);
  if (!(d0.norm() > 0)) return false;
  const Vec3 T = d0.normalized();
  const QxgSurface* surfaces[2] = {s1_.Get(), s2_.Get()};
  out.t = t;
  if (start) {
    std::copy(start->fu, start->fu + 2, out.fu);
    std::copy(start->fv, start->fv + 2, out.fv);
  }
  Vec3 x = x0, n[2];
  bool normals = false;
  double gap = INFINITY;  // the larger distance of the last iterate from the two surfaces
  for (int it = 0; it < kRefineIterations; ++it) {
    QxgSurfaceSolution f[2];
    gap = 0;
    for (int k = 0; k < 2; ++k) {
      QxgVector3d g;
      if (start || it > 0) {
        if (reach_[k]->ProjectPointFrom(X(x), out.fu[k], out.fv[k], kContactTolerance, f[k]) != 0)
          return false;
      } else {
        std::vector<QxgSurfaceSolution> feet;
        if (surfaces[k]->ProjectPoint(X(x), kContactTolerance, feet) != 0) return false;
        f[k] = feet.front();
      }
      if (surfaces[k]->GetNormal(f[k].u, f[k].v, 0, g) != 0) return false;
      n[k] = V(g);
      out.fu[k] = f[k].u;
      out.fv[k] = f[k].v;
      gap = std::max(gap, f[k].distance);
    }
    normals = true;
    Eigen::Matrix3d m;
    m.row(0) = n[0];
    m.row(1) = n[1];
    m.row(2) = T;
    const Eigen::Vector3d rhs(n[0].dot(V(f[0].point)), n[1].dot(V(f[1].point)), T.dot(x0));
    // Where the surfaces touch ('T' ends) the planes coincide: stay on the first surface.
    const Vec3 next = std::abs(m.determinant()) > 1e-12 ? Vec3(m.partialPivLu().solve(rhs)) : V(f[0].point);
    const double moved = (next - x).norm();
    x = next;
    if (moved < 1e-14 * (1 + x.norm())) break;
  }
  // A followed foot may be a local one only: the result stands when it lies on both surfaces,
  // or when it was followed from a point whose searched feet already lay apart, where the
  // curve runs beyond the surfaces and a new search would find the same edge feet again.
  out.apart = !(gap <= kFollowedGap * (1 + x.norm()));
  if (start && out.apart && !start->apart) return false;
  out.point = X(x);
  // The tangent runs along n1 x n2; its length keeps the point in the moving plane:
  // T . (x' - x0') + T' . (x - x0) = 0.
  Vec3 tau = normals ? n[0].cross(n[1]) : T;
  if (!(tau.norm() > 1e-12)) tau = T;  // touching surfaces: follow the chart
  const Vec3 dT = (dd0 - T * T.dot(dd0)) / d0.norm();
  const double denom = T.dot(tau);
  if (!(std::abs(denom) > 0)) return false;
  out.tangent = X(tau * ((T.dot(d0) - dT.dot(x - x0)) / denom));
  return true;
}

void QxgIntersectionCurve::Evaluate(double t, int order, QxgVector3d* d) const {
  QxgVector3d tangent;
  if (!OnBoth(t, d[0], tangent)) {
    for (int k = 0; k <= order; ++k)
      d[k] = {NAN, NAN, NAN};
    return;
  }
  if (order >= 1) d[1] = tangent;
  if (order >= 2) {
    const double h = kStep * std::abs(scale_);
    QxgVector3d p, m, tp, tm;
    if (!OnBoth(t + h, p, tp) || !OnBoth(t - h, m, tm)) {
      d[2] = {NAN, NAN, NAN};
      return;
    }
    d[2] = (tp - tm) / (2 * h);
  }
}

void QxgIntersectionCurve::ApplyTransform(const QxMatrix& map) {
  recentCount_ = recentNext_ = 0;
  anchors_.clear();
  anchored_.clear();
  for (auto* held : {&s1_, &s2_}) {
    QxgSurface* s = (*held)->Copy();
    if (s == nullptr) return Reach();
    (void)s->Transform(map);
    *held = s;
  }
  Reach();
  for (auto& p : chart_)
    p = map.Apply(p);
}

int QxgCurve::CreateIntersection(QxgSurface* s1, QxgSurface* s2, int, int,
                                 const std::vector<QxgVector3d>& points, double base, double scale,
                                 const QxgIntersectionCurveLimit*, const QxgIntersectionCurveLimit*,
                                 const std::vector<double>*, const std::vector<double>*, double chordalError,
                                 double angularError, QxgCurve*& out) {
  if (s1 == nullptr || s2 == nullptr || points.size() < 2 || !std::isfinite(base) || !std::isfinite(scale) ||
      scale == 0)
    return kBadInput;
  for (const auto& p : points)
    if (!Finite(p)) return kBadInput;
  auto* c = new QxgIntersectionCurve(QxSmartPtr<QxgSurface>(s1), QxSmartPtr<QxgSurface>(s2), points, base,
                                     std::abs(scale));
  if (c == nullptr) return kNoMemory;
  c->chordalError = chordalError;
  c->angularError = angularError;
  out = c;
  return kOk;
}
