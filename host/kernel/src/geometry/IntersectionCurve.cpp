// Intersection curves of two surfaces: a cubic spline through the file's chart points, each
// point refined onto both surfaces by Newton steps on their tangent planes.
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
  // Moments M of the spline: M[i-1] + 4 M[i] + M[i+1] = 6 (P[i+1] - 2 P[i] + P[i-1]), natural
  // ends for an open chart, wrapping round for a closed one; C2 everywhere.
  const Eigen::Index n = static_cast<Eigen::Index>(chart_.size());
  const Eigen::Index m = closed_ ? n - 1 : n;  // unknowns (a closed chart repeats its first point)
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(m, m);
  Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(m, 3);
  for (Eigen::Index i = 0; i < m; ++i) {
    if (!closed_ && (i == 0 || i == m - 1)) {
      a(i, i) = 1;
      continue;
    }
    const Eigen::Index prev = (i + m - 1) % m, next = (i + 1) % m;
    a(i, prev) += 1;
    a(i, i) += 4;
    a(i, next) += 1;
    rhs.row(i) = 6 * (V(chart_[static_cast<size_t>(next)]) - 2 * V(chart_[static_cast<size_t>(i)]) +
                      V(chart_[static_cast<size_t>(prev)]))
                         .transpose();
  }
  const Eigen::MatrixXd moments = a.partialPivLu().solve(rhs);
  for (Eigen::Index i = 0; i < n; ++i)
    moments_.push_back(X(moments.row(i % m).transpose()));
  Reach();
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
  // The cubic spline through the chart in its second-derivative form, unit spacing in x.
  const double n = static_cast<double>(chart_.size() - 1);
  double x = (t - base_) / scale_;
  if (closed_) x = WrapPeriodic(x, 0, n);
  x = std::clamp(x, 0.0, n);
  const size_t i = std::min(static_cast<size_t>(x), chart_.size() - 2);
  const double b = x - static_cast<double>(i), a = 1 - b;
  const Vec3 p0 = V(chart_[i]), p1 = V(chart_[i + 1]), m0 = V(moments_[i]), m1 = V(moments_[i + 1]);
  d[0] = X(a * p0 + b * p1 + ((a * a * a - a) * m0 + (b * b * b - b) * m1) / 6.0);
  d[1] = X(((p1 - p0) + ((1 - 3 * a * a) * m0 + (3 * b * b - 1) * m1) / 6.0) / scale_);
  d[2] = X((a * m0 + b * m1) / (scale_ * scale_));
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
