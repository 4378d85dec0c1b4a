// The rolling-ball blend, its boundary surfaces and curves, and intersection curves. Their
// points come from inverting onto other surfaces, so derivatives are central differences of
// points; the one projection routine refines the contacts.
#include "kernel/geometry/QxgBlend.h"

#include "kernel/geometry/QxgLaw.h"
#include "src/geometry/Convert.h"

#include <algorithm>
#include <cmath>

using namespace kgeom;

namespace {
constexpr double kStep = 1e-5;   // relative step of the central differences
constexpr double kWide = 100.0;  // the second derivatives' step, in first steps
constexpr double kContactTolerance = 1e-12;
constexpr int kRefineIterations = 30;  // bound of the refinement onto two surfaces
// How far along the spine, as a share of its interval, a contact is followed from a known one.
constexpr double kFollowWindow = 0.1;
// The largest distance, relative to the point's size, of a followed intersection point from
// either surface.
constexpr double kFollowedGap = 1e-9;
// How far a blend boundary surface reaches beyond the blend's ends, as a share of its interval.
constexpr double kBoundaryMargin = 0.05;
// How far an intersection curve follows its feet beyond an offset surface's box, in box widths.
constexpr double kOffsetReach = 1.0;

// Foot of p on a surface, or on a curve standing in for it.
bool Foot(const QxgSurface* s, const QxgCurve* ring, const QxgVector3d& p, QxgVector3d& q) {
  if (s != nullptr) {
    std::vector<QxgSurfaceSolution> feet;
    if (s->ProjectPoint(p, kContactTolerance, feet) != 0) return false;
    q = feet.front().point;
    return true;
  }
  if (ring != nullptr) {
    std::vector<QxgCurveSolution> feet;
    if (ring->ProjectPoint(nullptr, p, kContactTolerance, feet) != 0) return false;
    q = feet.front().point;
    return true;
  }
  return false;
}

// One derivative of a point function along (du, dv), a step of length h in its parameter:
// central where the function is defined on both sides, else one-sided of the same order (a
// blend's spine may not reach beyond its interval).
template <class F>
QxgVector3d Derivative(F point, double u, double v, double du, double dv, double h, const QxgVector3d& at) {
  QxgVector3d p, m, far;
  point(u + du, v + dv, p);
  point(u - du, v - dv, m);
  if (Finite(p) && Finite(m)) return (p - m) / (2 * h);
  if (Finite(m)) {
    point(u - 2 * du, v - 2 * dv, far);
    return (at * 3 - m * 4 + far) / (2 * h);
  }
  point(u + 2 * du, v + 2 * dv, far);
  return (p * 4 - at * 3 - far) / (2 * h);
}

// Point, first and second derivatives of a point function by differences: the second ones over
// a wider step, since the points carry the refinement's rounding, about a centre moved inside
// by that step where the function's domain ends.
template <class F>
void Differentiate2(F point, double u, double v, double hu, double hv, int order, QxgVector3d* s) {
  point(u, v, s[0]);
  if (order < 1) return;
  s[1] = Derivative(point, u, v, hu, 0, hu, s[0]);
  s[2] = Derivative(point, u, v, 0, hv, hv, s[0]);
  if (order < 2) return;
  const double Hu = kWide * hu, Hv = kWide * hv;
  QxgVector3d PU, MU, PV, MV, pp, pm, mp, mm, centre = s[0];
  point(u + Hu, v, PU);
  point(u - Hu, v, MU);
  point(u, v + Hv, PV);
  point(u, v - Hv, MV);
  double cu = u, cv = v;
  if (!Finite(PU) || !Finite(MU)) cu = Finite(PU) ? u + Hu : u - Hu;
  if (!Finite(PV) || !Finite(MV)) cv = Finite(PV) ? v + Hv : v - Hv;
  if (cu != u || cv != v) {
    point(cu, cv, centre);
    point(cu + Hu, cv, PU);
    point(cu - Hu, cv, MU);
    point(cu, cv + Hv, PV);
    point(cu, cv - Hv, MV);
  }
  point(cu + Hu, cv + Hv, pp);
  point(cu + Hu, cv - Hv, pm);
  point(cu - Hu, cv + Hv, mp);
  point(cu - Hu, cv - Hv, mm);
  s[3] = (PU - centre * 2 + MU) / (Hu * Hu);
  s[4] = (pp - pm - mp + mm) / (4 * Hu * Hv);
  s[5] = (PV - centre * 2 + MV) / (Hv * Hv);
}
}  // namespace

// ---- blend ----

int QxgBlendXt::Create(QxgSurface* support1, QxgSurface* support2, QxgCurve* spine, double r1, double r2, int,
                       QxgCurve* ring1, QxgCurve* ring2, void*, QxgSurface*& out) {
  if (spine == nullptr || (support1 == nullptr && ring1 == nullptr) ||
      (support2 == nullptr && ring2 == nullptr) || !std::isfinite(r1) || !std::isfinite(r2) ||
      spine->GetInterval().IsEmpty())
    return kBadInput;
  auto* b = new QxgBlendXt();
  if (b == nullptr) return kNoMemory;
  b->support1_ = support1;
  b->support2_ = support2;
  b->spine_ = spine;
  b->ring1_ = ring1;
  b->ring2_ = ring2;
  b->r1_ = r1;
  b->r2_ = r2;
  const QxgInterval i = spine->GetInterval();
  const double box[4] = {i.start, 0.0, i.end, 1.0};
  std::copy(box, box + 4, b->box_);
  b->periodic_[1] = spine->IsPeriodic() && i.Length() >= spine->GetPeriod() - 1e-9;
  b->period_[1] = spine->GetPeriod();
  out = b;
  return kOk;
}

QxgSurface* QxgBlendXt::Copy() const {
  return new QxgBlendXt(*this);
}

bool QxgBlendXt::FootOn(int side, const QxgVector3d& centre, double u, Contact& out) const {
  const QxgSurface* support = side == 0 ? support1_.Get() : support2_.Get();
  if (support == nullptr) return Foot(nullptr, side == 0 ? ring1_.Get() : ring2_.Get(), centre, out.q[side]);
  // Follow the contact from the nearest spine parameter met, when one is near enough that the
  // foot moves only a little; else search the whole support.
  const Contact* near = nullptr;
  for (int k = 0; k < recentCount_; ++k)
    if (!near || std::abs(recent_[k].u - u) < std::abs(near->u - u)) near = &recent_[k];
  QxgSurfaceSolution foot;
  if (near && std::abs(near->u - u) <= kFollowWindow * (box_[2] - box_[0]) &&
      support->ProjectPointFrom(centre, near->fu[side], near->fv[side], kContactTolerance, foot) == 0) {
    out.q[side] = foot.point;
    out.fu[side] = foot.u;
    out.fv[side] = foot.v;
    return true;
  }
  std::vector<QxgSurfaceSolution> feet;
  if (support->ProjectPoint(centre, kContactTolerance, feet) != 0) return false;
  out.q[side] = feet.front().point;
  out.fu[side] = feet.front().u;
  out.fv[side] = feet.front().v;
  return true;
}

bool QxgBlendXt::Contacts(double u, Contact& out) const {
  for (int k = 0; k < recentCount_; ++k)
    if (recent_[k].u == u) {
      out = recent_[k];
      return true;
    }
  out.u = u;
  if (spine_->EvaluatePoint(u, 0, out.centre) != 0 || !FootOn(0, out.centre, u, out) ||
      !FootOn(1, out.centre, u, out))
    return false;
  recent_[recentNext_] = out;
  recentNext_ = (recentNext_ + 1) % kRecent;
  recentCount_ = std::min(recentCount_ + 1, kRecent);
  return true;
}

bool QxgBlendXt::MovedContacts(const Contact& at, const QxgVector3d& tangent, double u, Contact& out) const {
  // Outside the spine's domain the point is undefined, as Contacts finds it.
  if (!spine_->Reaches(u)) return false;
  out = at;
  out.u = u;
  out.centre = X(V(at.centre) + (u - at.u) * V(tangent));
  for (int side = 0; side < 2; ++side) {
    const QxgSurface* support = side == 0 ? support1_.Get() : support2_.Get();
    if (support == nullptr) {
      if (!Foot(nullptr, side == 0 ? ring1_.Get() : ring2_.Get(), out.centre, out.q[side])) return false;
      continue;
    }
    QxgSurfaceSolution foot;
    if (support->ProjectPointFrom(out.centre, at.fu[side], at.fv[side], kContactTolerance, foot) != 0)
      return false;
    out.q[side] = foot.point;
    out.fu[side] = foot.u;
    out.fv[side] = foot.v;
  }
  return true;
}

void QxgBlendXt::Point(double u, double v, QxgVector3d& p) const {
  Contact contact;
  if (!Contacts(u, contact)) {
    p = {NAN, NAN, NAN};
    return;
  }
  ArcPoint(contact, v, p);
}

void QxgBlendXt::ArcPoint(const Contact& contact, double v, QxgVector3d& p) const {
  if (swapped_) v = 1 - v;
  // The arc about the spine point from one contact to the other, the radius running from one
  // contact distance to the other.
  const Vec3 c = V(contact.centre), q1 = V(contact.q[0]), q2 = V(contact.q[1]);
  const Vec3 a = q1 - c, b = q2 - c;
  const double ra = a.norm(), rb = b.norm();
  if (!(ra > 0) || !(rb > 0)) {
    p = X(q1 + v * (q2 - q1));
    return;
  }
  const Vec3 ea = a / ra;
  Vec3 eb = b - ea * ea.dot(b);
  const double angle = std::atan2(eb.norm(), ea.dot(b));
  if (eb.norm() > 0) eb.normalize();
  const double r = (1 - v) * ra + v * rb, t = v * angle;
  p = X(c + r * (std::cos(t) * ea + std::sin(t) * eb));
}

void QxgBlendXt::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  const double hu = kStep * std::max(1.0, box_[2] - box_[0]);
  Contact exact;
  QxgVector3d spine[2];
  if (order < 1 || !Contacts(u, exact) || spine_->EvaluateDerivatives(u, 1, spine) != kOk) {
    Differentiate2([this](double a, double b, QxgVector3d& p) { Point(a, b, p); }, u, v, hu, kStep, order, s);
    return;
  }
  // Every spine point of a spine that is itself found by refinement costs a nested solve, and
  // the differences need four more along u: those are moved from the exact one along the
  // spine's tangent, and only their contacts are found on the supports.
  // The differences meet each neighbouring u at up to three v: its contacts are kept.
  constexpr int kNeighbours = 8;
  std::array<Contact, kNeighbours> moved;
  std::array<bool, kNeighbours> found{};
  int count = 0;
  auto point = [&](double a, double b, QxgVector3d& p) {
    if (a == u) return ArcPoint(exact, b, p);
    int k = 0;
    while (k < count && moved[static_cast<size_t>(k)].u != a)
      ++k;
    if (k == count) {
      if (count == kNeighbours) k = count - 1;  // not met: the stencil has fewer neighbours
      found[static_cast<size_t>(k)] = MovedContacts(exact, spine[1], a, moved[static_cast<size_t>(k)]);
      moved[static_cast<size_t>(k)].u = a;
      count = std::max(count, k + 1);
    }
    if (!found[static_cast<size_t>(k)]) {
      p = {NAN, NAN, NAN};
      return;
    }
    ArcPoint(moved[static_cast<size_t>(k)], b, p);
  };
  Differentiate2(point, u, v, hu, kStep, order, s);
}

void QxgBlendXt::ApplyTransform(const QxMatrix& map) {
  recentCount_ = recentNext_ = 0;
  auto moved = [&](auto& held) {
    if (!held) return;
    auto* c = held->Copy();
    if (c == nullptr) return;
    (void)c->Transform(map);
    held = c;
  };
  moved(support1_);
  moved(support2_);
  moved(spine_);
  moved(ring1_);
  moved(ring2_);
}

QxgCurve* QxgBlendXt::GetBoundaryCurve(int side) const {
  // A straight parameter-space line along u at the side's v, run by the linear law u = t. Sides
  // name supports, so reversing the blend, which moves v = 0 to the second support, keeps them.
  const double v = (side == 0) != swapped_ ? 0.0 : 1.0;
  QxgCurve* uv = new QxgLine({0, v, 0}, {1, 0, 0}, {box_[0], box_[2]}, true, 2);
  if (uv == nullptr) return nullptr;
  QxgSurface* self = Copy();
  QxgCurve* out = nullptr;
  if (self == nullptr || QxgCurve::CreateOnSurface(self, uv, out) != 0) return nullptr;
  return out;
}

bool QxgBlendXt::ContactOn(double u, int support, QxgVector3d& contact, QxgVector3d& centre) const {
  Contact c;
  if (!Contacts(u, c) || (support != 0 && support != 1)) return false;
  contact = c.q[support];
  centre = c.centre;
  return true;
}

int QxgBlendXt::GetBoundarySurface(int boundary, QxgSurface*& out) const {
  if (boundary != 0 && boundary != 1) return kBadInput;
  QxSmartPtr<QxgSurface> self(Copy());
  if (!self) return kNoMemory;
  auto* s = new QxgBlendBoundarySurface(std::move(self), boundary);
  if (s == nullptr) return kNoMemory;
  out = s;
  return kOk;
}

QxgBlendBoundarySurface::QxgBlendBoundarySurface(QxSmartPtr<QxgSurface> blend, int boundary)
    : blend_(std::move(blend)), boundary_(boundary) {
  double box[4];
  blend_->GetParameterBox(box);
  periodic_[1] = blend_->IsPeriodic(1);
  period_[1] = blend_->GetPeriod(1);
  // A little beyond the blend's ends, so that feet of points at its ends are not held at the
  // box's edge, where they would not be orthogonal.
  const double margin = periodic_[1] ? 0.0 : kBoundaryMargin * (box[2] - box[0]);
  box_[0] = box[0] - margin;
  box_[2] = box[2] + margin;
  box_[1] = -1.0;
  box_[3] = 1.0;
}

QxgSurface* QxgBlendBoundarySurface::Copy() const {
  return new QxgBlendBoundarySurface(*this);
}

void QxgBlendBoundarySurface::Point(double u, double v, QxgVector3d& p) const {
  const auto* blend = static_cast<const QxgBlendXt*>(blend_.Get());
  QxgVector3d contact, centre;
  // Boundary 0 lies on the second support, boundary 1 on the first, however the blend is turned.
  if (!blend->ContactOn(u, 1 - boundary_, contact, centre)) {
    p = {NAN, NAN, NAN};
    return;
  }
  p = X(V(contact) + v * (V(centre) - V(contact)));
}

void QxgBlendBoundarySurface::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  double box[4];
  blend_->GetParameterBox(box);
  const double hu = kStep * std::max(1.0, box[2] - box[0]);
  Differentiate2([this](double a, double b, QxgVector3d& p) { Point(a, b, p); }, u, v, hu, kStep, order, s);
}

void QxgBlendBoundarySurface::ApplyTransform(const QxMatrix& map) {
  QxgSurface* s = blend_->Copy();
  if (s == nullptr) return;
  (void)s->Transform(map);
  blend_ = s;
}

// ---- intersection curve ----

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
