// The rolling-ball blend and its boundary surfaces and curves. Their points come from inverting
// onto other surfaces, so derivatives are central differences of points; the one projection
// routine refines the contacts.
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
// How far along the spine, as a share of its interval, a contact is followed from a known one.
constexpr double kFollowWindow = 0.1;
// How far a blend boundary surface reaches beyond the blend's ends, as a share of its interval.
constexpr double kBoundaryMargin = 0.05;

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
