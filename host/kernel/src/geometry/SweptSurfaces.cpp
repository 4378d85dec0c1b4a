// Surfaces built on other geometry: extrusion, revolution and offset; and the curve that a
// parameter-space curve traces on a surface.
#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgLaw.h"
#include "kernel/geometry/QxgSurface.h"

#include "src/geometry/Angles.h"
#include "src/geometry/Convert.h"

#include <algorithm>
#include <cmath>

using namespace kgeom;

namespace {
// Step of the central differences that give an offset surface's second derivatives.
constexpr double kOffsetStep = 1e-5;
// Step inside the base's box, in box widths, that gives an offset's first partials at a pole.
constexpr double kPoleStep = 1e-7;

void Fail(QxgVector3d* s, int order) {
  const int n = order == 0 ? 1 : order == 1 ? 3 : 6;
  for (int k = 0; k < n; ++k)
    s[k] = {NAN, NAN, NAN};
}

void CurveRange(const QxgCurve& c, double box[4]) {
  const QxgInterval i = c.GetInterval();
  box[0] = i.IsEmpty() ? -kQxgUnbounded : std::max(i.start, -kQxgUnbounded);
  box[2] = i.IsEmpty() ? kQxgUnbounded : std::min(i.end, kQxgUnbounded);
}

bool CurvePeriodic(const QxgCurve& c) {
  return c.IsPeriodic() && c.GetInterval().Length() >= c.GetPeriod() - 1e-9;
}

// The profile's point and derivatives up to `order` at u. Beyond the profile's end the surface
// runs on along the profile's tangent there, as a B-spline surface runs on beyond its knots, so
// that an offset or a blend's support widened past the profile still has a surface under it.
bool ProfileJet(const QxgCurve& c, double u, int order, QxgVector3d d[3]) {
  if (c.EvaluateDerivatives(u, order, d) == kOk) return true;
  const QxgInterval i = c.GetInterval();
  if (!Finite(u) || i.IsEmpty() || (u >= i.start && u <= i.end)) return false;
  const double end = u < i.start ? i.start : i.end;
  QxgVector3d e[2];
  if (c.EvaluateDerivatives(end, 1, e) != kOk) return false;
  d[0] = X(V(e[0]) + (u - end) * V(e[1]));
  if (order >= 1) d[1] = e[1];
  if (order >= 2) d[2] = {0, 0, 0};
  return true;
}
}  // namespace

// ---- extrusion ----

QxgExtrusion::QxgExtrusion(QxSmartPtr<QxgCurve> curve, const QxgVector3d& direction)
    : curve_(std::move(curve)), direction_(direction) {
  CurveRange(*curve_, box_);
  box_[1] = -kQxgUnbounded;
  box_[3] = kQxgUnbounded;
  periodic_[1] = CurvePeriodic(*curve_);
  period_[1] = curve_->GetPeriod();
}

QxgSurface* QxgExtrusion::Copy() const {
  QxgCurve* c = curve_->Copy();
  if (c == nullptr) return nullptr;
  auto* s = new QxgExtrusion(QxSmartPtr<QxgCurve>(c), direction_);
  if (s != nullptr) {
    std::copy(box_, box_ + 4, s->box_);
    s->reversed_ = reversed_;
  }
  return s;
}

void QxgExtrusion::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  QxgVector3d c[3];
  if (!ProfileJet(*curve_, u, std::min(order, 2), c)) return Fail(s, order);
  s[0] = X(V(c[0]) + v * V(direction_));
  if (order >= 1) {
    s[1] = c[1];
    s[2] = direction_;
  }
  if (order >= 2) {
    s[3] = c[2];
    s[4] = s[5] = {0, 0, 0};
  }
}

std::vector<std::pair<double, double>> QxgExtrusion::ProjectionSeeds(const QxgVector3d& p) const {
  // v is unbounded: for a spread of u, the height of the point along the direction.
  constexpr int kSeeds = 16;
  std::vector<std::pair<double, double>> seeds;
  const Vec3 d = V(direction_);
  if (!(d.squaredNorm() > 0)) return seeds;
  for (int i = 0; i <= kSeeds; ++i) {
    const double u = box_[0] + (box_[2] - box_[0]) * i / kSeeds;
    QxgVector3d c[3];
    if (curve_->EvaluateDerivatives(u, 0, c) == kOk)
      seeds.push_back({u, (V(p) - V(c[0])).dot(d) / d.squaredNorm()});
  }
  return seeds;
}

void QxgExtrusion::ApplyTransform(const QxMatrix& map) {
  QxgCurve* c = curve_->Copy();
  if (c == nullptr) return;
  (void)c->Transform(map);
  curve_ = c;
  direction_ = map.ApplyVector(direction_);
}

// ---- revolution ----

QxgRevolution::QxgRevolution(QxSmartPtr<QxgCurve> profile, const QxgVector3d& axisPoint,
                             const QxgVector3d& axisDirection)
    : profile_(std::move(profile)), axis_point_(axisPoint), axis_(X(V(axisDirection).normalized())) {
  CurveRange(*profile_, box_);
  box_[1] = 0;
  box_[3] = kTwoPi;
  periodic_[0] = true;
  period_[0] = kTwoPi;
  periodic_[1] = CurvePeriodic(*profile_);
  period_[1] = profile_->GetPeriod();
}

QxgSurface* QxgRevolution::Copy() const {
  QxgCurve* c = profile_->Copy();
  if (c == nullptr) return nullptr;
  auto* s = new QxgRevolution(QxSmartPtr<QxgCurve>(c), axis_point_, axis_);
  if (s != nullptr) {
    std::copy(box_, box_ + 4, s->box_);
    s->reversed_ = reversed_;
  }
  return s;
}

void QxgRevolution::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  QxgVector3d c[3];
  if (!ProfileJet(*profile_, u, std::min(order, 2), c)) return Fail(s, order);
  const Vec3 w = V(axis_), a = V(axis_point_);
  const double cv = std::cos(v), sv = std::sin(v);
  // Rodrigues' rotation R(v) and its derivatives applied to a vector.
  auto rot = [&](const Vec3& x, int dv) {
    const Vec3 par = w * w.dot(x), perp = x - par, side = w.cross(x);
    switch (dv) {
      case 0:
        return Vec3(par + cv * perp + sv * side);
      case 1:
        return Vec3(-sv * perp + cv * side);
      default:
        return Vec3(-cv * perp - sv * side);
    }
  };
  const Vec3 x = V(c[0]) - a;
  s[0] = X(a + rot(x, 0));
  if (order >= 1) {
    s[1] = X(rot(V(c[1]), 0));
    s[2] = X(rot(x, 1));
  }
  if (order >= 2) {
    s[3] = X(rot(V(c[2]), 0));
    s[4] = X(rot(V(c[1]), 1));
    s[5] = X(rot(x, 2));
  }
}

void QxgRevolution::ApplyTransform(const QxMatrix& map) {
  // Exact for similarities; a mirror turns the sense of rotation, so the axis turns with it.
  QxgCurve* c = profile_->Copy();
  if (c == nullptr) return;
  (void)c->Transform(map);
  profile_ = c;
  axis_point_ = map.Apply(axis_point_);
  Vec3 w = V(map.ApplyVector(axis_)).normalized();
  if (map.Determinant() < 0) w = -w;
  axis_ = X(w);
}

// ---- offset ----

QxgOffsetSurface::QxgOffsetSurface(QxSmartPtr<QxgSurface> base, double distance)
    : base_(std::move(base)), distance_(distance) {
  base_->GetParameterBox(box_);
  for (int d = 0; d < 2; ++d) {
    periodic_[d] = base_->IsPeriodic(d);
    period_[d] = base_->GetPeriod(d);
  }
}

QxgSurface* QxgOffsetSurface::Copy() const {
  QxgSurface* b = base_->Copy();
  if (b == nullptr) return nullptr;
  auto* s = new QxgOffsetSurface(QxSmartPtr<QxgSurface>(b), distance_);
  if (s != nullptr) {
    std::copy(box_, box_ + 4, s->box_);
    s->reversed_ = reversed_;
    if (base_->IsKindOf(QxClassId::kBSplineSurface)) s->last_ = last_;
  }
  return s;
}

namespace {
// The unit normal of the base and its first partials, with what the second partials reuse.
struct OffsetNormal {
  Vec3 N, Nu, Nv;  // unit normal and its partials
  Vec3 nu, nv;     // partials of the unnormalised normal Su x Sv
  double len = 0;  // |Su x Sv|
};

// Whether Su x Sv (of length `len`) is too short to give a normal: a pole or a collapsed side,
// as GetNormal tells them, when it is below kShortNormal (|Su| + |Sv|)^2.
constexpr double kShortNormal = 1e-12;
// (|Su| + |Sv|)^2 <= 2 (|Su|^2 + |Sv|^2): a length above twice the threshold on the right, with
// this room for rounding, needs no square roots to be told apart.
constexpr double kClearOfShort = 2 * kShortNormal * (1 + 5e-7);
bool Degenerate(const Vec3& su, const Vec3& sv, double len) {
  if (len > kClearOfShort * (su.squaredNorm() + sv.squaredNorm())) return false;
  const double scale = su.norm() + sv.norm();
  return !(len > kShortNormal * scale * scale);
}

// From the base's partials b = S, Su, Sv, Suu, Suv, Svv, ...: the normal alone for order 0,
// with its partials for order 1 or more.
bool MakeOffsetNormal(const Vec3* b, int order, OffsetNormal& o) {
  const Vec3 &su = b[1], &sv = b[2];
  const Vec3 n = su.cross(sv);
  o.len = n.norm();
  if (Degenerate(su, sv, o.len)) return false;
  o.N = n / o.len;
  if (order < 1) return true;
  o.nu = b[3].cross(sv) + su.cross(b[4]);
  o.nv = b[4].cross(sv) + su.cross(b[5]);
  o.Nu = (o.nu - o.N * o.N.dot(o.nu)) / o.len;
  o.Nv = (o.nv - o.N * o.N.dot(o.nv)) / o.len;
  return true;
}

// Point and first partials of S + d N from the base's partials up to second order.
bool OffsetFirstFrom(const Vec3 b[6], double d, Vec3 out[3]) {
  OffsetNormal o;
  if (!MakeOffsetNormal(b, 1, o)) return false;
  out[0] = b[0] + d * o.N;
  out[1] = b[1] + d * o.Nu;
  out[2] = b[2] + d * o.Nv;
  return true;
}

// The base's partials up to second order at (u, v).
bool BasePartials(const QxgSurface& base, double u, double v, Vec3 b[6]) {
  QxgVector3d q[6];
  if (base.EvaluateDerivatives(u, v, 2, q) != kOk) return false;
  for (int k = 0; k < 6; ++k)
    b[k] = V(q[k]);
  return true;
}

// Where the base's normal vanishes (a side of its box collapsed to a point, Sv = 0 along it, or
// Su = 0), the offset takes the normal's limit from inside the base's box: near the side Su x Sv
// grows as the distance from it times Su x Suv (or Suv x Sv), so that is the normal's direction,
// turned when the box lies on the far side. The first partials are those a step inside.
bool OffsetAtPole(const QxgSurface& base, double d, double u, double v, const Vec3 b[6], Vec3 out[3]) {
  double box[4];
  base.GetParameterBox(box);
  const bool alongV = b[2].norm() <= b[1].norm();  // Sv vanishes: the side runs along v
  const Vec3 m = alongV ? b[1].cross(b[4]) : b[4].cross(b[2]);
  const double centre = alongV ? 0.5 * (box[0] + box[2]) : 0.5 * (box[1] + box[3]);
  const double sign = (alongV ? u : v) <= centre ? 1.0 : -1.0;
  if (!(m.norm() > 0)) return false;
  out[0] = b[0] + d * sign * m.normalized();
  const double width = alongV ? box[2] - box[0] : box[3] - box[1];
  const double step = sign * kPoleStep * (std::isfinite(width) && width > 0 && width < 1e100 ? width : 1.0);
  Vec3 inside[6], first[3];
  if (!BasePartials(base, alongV ? u + step : u, alongV ? v : v + step, inside) ||
      !OffsetFirstFrom(inside, d, first))
    return false;
  out[1] = first[1];
  out[2] = first[2];
  return true;
}

bool OffsetFirst(const QxgSurface& base, double d, double u, double v, Vec3 out[3]) {
  Vec3 b[6];
  if (!BasePartials(base, u, v, b)) return false;
  if (Degenerate(b[1], b[2], b[1].cross(b[2]).norm())) return OffsetAtPole(base, d, u, v, b, out);
  return OffsetFirstFrom(b, d, out);
}

// The rates along u (or v) of an offset's first partials, known `at` (u, v), by differences: central, or
// one-sided of the same order where a step each way leaves the base's range (at the end of a
// B-spline's knots or of an extrusion's profile), so that the ends of the box have them too.
bool FirstRate(const QxgSurface& base, double d, double u, double v, bool alongU, const Vec3 at[2],
               Vec3 out[2]) {
  const double t = alongU ? u : v, h = kOffsetStep * std::max(1.0, std::abs(t));
  constexpr double kSteps[3][2] = {{1, -1}, {1, 2}, {-1, -2}};
  for (const auto& pair : kSteps) {
    const double a = pair[0] * h, b = pair[1] * h;
    Vec3 fa[3], fb[3];
    if (!OffsetFirst(base, d, alongU ? u + a : u, alongU ? v : v + a, fa) ||
        !OffsetFirst(base, d, alongU ? u + b : u, alongU ? v : v + b, fb))
      continue;
    // The parabola through the three values, differentiated at t (the middle one drops out of
    // the central difference).
    for (int k = 0; k < 2; ++k) {
      const Vec3 da = fa[k + 1] - at[k], db = fb[k + 1] - at[k];
      out[k] = b == -a ? Vec3((fa[k + 1] - fb[k + 1]) / (2 * a))
                       : Vec3((da * b * b - db * a * a) / (a * b * (b - a)));
    }
    return true;
  }
  return false;
}

// The exact partials of S + d N up to `order` from the base's partials up to order + 1 (ten for
// order 2, as EvaluateSurface gives them). With N = n / |n| and n = Su x Sv, differentiating
// Nu = (nu - N (N.nu)) / |n| once more gives the second partials of N.
bool OffsetExact(const Vec3* b, double d, int order, Vec3* out) {
  OffsetNormal o;
  if (!MakeOffsetNormal(b, order, o)) return false;
  out[0] = b[0] + d * o.N;
  if (order < 1) return true;
  out[1] = b[1] + d * o.Nu;
  out[2] = b[2] + d * o.Nv;
  if (order < 2) return true;
  const Vec3 &su = b[1], &sv = b[2];
  const Vec3 nuu = b[6].cross(sv) + 2 * b[3].cross(b[4]) + su.cross(b[7]);
  const Vec3 nuv = b[7].cross(sv) + b[3].cross(b[5]) + su.cross(b[8]);
  const Vec3 nvv = b[8].cross(sv) + 2 * b[4].cross(b[5]) + su.cross(b[9]);
  const Vec3& N = o.N;
  const double lu = N.dot(o.nu), lv = N.dot(o.nv);  // partials of |n|
  const Vec3 Nuu = (nuu - 2 * lu * o.Nu - N * (o.Nu.dot(o.nu) + N.dot(nuu))) / o.len;
  const Vec3 Nuv = (nuv - lu * o.Nv - lv * o.Nu - N * (o.Nv.dot(o.nu) + N.dot(nuv))) / o.len;
  const Vec3 Nvv = (nvv - 2 * lv * o.Nv - N * (o.Nv.dot(o.nv) + N.dot(nvv))) / o.len;
  out[3] = b[3] + d * Nuu;
  out[4] = b[4] + d * Nuv;
  out[5] = b[5] + d * Nvv;
  return true;
}

// A B-spline base gives its partials up to third order, within its knots and on its extension
// beyond them, so its offset needs no differences.
const BSplineSurfaceData* ExactBase(const QxgSurface& base) {
  const auto* b = QxDynamicCast<const QxgBSplineSurface>(&base);
  return b != nullptr ? &b->Data() : nullptr;
}

// One pass over the base, one order above the one asked. The lower partials do not depend on
// the order, so a remembered evaluation equals a fresh one.
bool OffsetOfBSpline(const BSplineSurfaceData& data, double d, double u, double v, int order,
                     QxgVector3d* out) {
  const int baseOrder = std::min(order + 1, kMaxSurfaceOrder);
  Vec3 b[SurfacePartialCount(kMaxSurfaceOrder)], e[SurfacePartialCount(kMaxDerivative)];
  if (!EvaluateSurfaceBeyond(data, u, v, baseOrder, b)) EvaluateSurface(data, u, v, baseOrder, b);
  for (int k = 0; k < SurfacePartialCount(baseOrder); ++k)
    if (!b[k].allFinite()) return false;
  if (!OffsetExact(b, d, order, e)) return false;
  for (int k = 0; k < SurfacePartialCount(order); ++k)
    out[k] = X(e[k]);
  return true;
}
}  // namespace

void QxgOffsetSurface::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  const int n = order == 0 ? 1 : order == 1 ? 3 : 6;
  Last& last = *last_;
  if (u == last.u && v == last.v && order <= last.order) {
    std::copy(last.s, last.s + n, s);
    return;
  }
  // A B-spline base gives exact partials, except at a pole, which the differences below take
  // from the normal's limit.
  if (const BSplineSurfaceData* data = ExactBase(*base_); data != nullptr) {
    last.order = -1;
    if (OffsetOfBSpline(*data, distance_, u, v, order, last.s)) {
      last.u = u;
      last.v = v;
      last.order = order;
      std::copy(last.s, last.s + n, s);
      return;
    }
  }
  Vec3 f[3];
  if (u == last.u && v == last.v && last.order >= 1) {
    // The first partials are known: only the second are wanted.
    for (int k = 0; k < 3; ++k)
      f[k] = V(last.s[k]);
  } else {
    last.order = -1;
    if (!OffsetFirst(*base_, distance_, u, v, f)) return Fail(s, order);
  }
  for (int k = 0; k < 3; ++k)
    last.s[k] = X(f[k]);
  last.u = u;
  last.v = v;
  last.order = 1;  // the first partials come with the point
  for (int k = 0; k <= std::min(order, 1) * 2; ++k)
    s[k] = last.s[k];
  if (order < 2) return;
  if (!OffsetSecond(u, v, s)) return Fail(s, order);
  std::copy(s + 3, s + 6, last.s + 3);
  last.order = 2;
}

bool QxgOffsetSurface::OffsetSecond(double u, double v, QxgVector3d* s) const {
  // For bases without third partials: the first partials' rates along u and along v.
  const Vec3 at[2] = {V(s[1]), V(s[2])};
  Vec3 alongU[2], alongV[2];
  if (!FirstRate(*base_, distance_, u, v, true, at, alongU) ||
      !FirstRate(*base_, distance_, u, v, false, at, alongV))
    return false;
  s[3] = X(alongU[0]);
  s[4] = X(0.5 * (alongU[1] + alongV[0]));
  s[5] = X(alongV[1]);
  return true;
}

void QxgOffsetSurface::ApplyTransform(const QxMatrix& map) {
  // The natural normal of a mirrored base turns, so the offset does too.
  last_ = std::make_shared<Last>();
  QxgSurface* b = base_->Copy();
  if (b == nullptr) return;
  (void)b->Transform(map);
  base_ = b;
  const double det = map.Determinant();
  distance_ *= std::cbrt(std::abs(det)) * (det < 0 ? -1 : 1);
}

// ---- curve on a surface ----

QxgCurveOnSurface::QxgCurveOnSurface(QxSmartPtr<QxgSurface> surface, QxSmartPtr<QxgCurve> uv)
    : QxgCurve(3, uv->GetInterval(), uv->IsBounded()), surface_(std::move(surface)), uv_(std::move(uv)) {
  // A straight parameter-space curve gives a linear law of its u.
  const QxgInterval i = uv_->GetInterval();
  QxgVector3d a, b;
  if ((uv_->IsKindOf(QxClassId::kLine) ||
       (uv_->IsKindOf(QxClassId::kBSplineCurve) &&
        static_cast<const QxgBSplineCurve&>(*uv_).GetBSplineKind() == 2)) &&
      !i.IsEmpty() && i.Length() > 0 && uv_->GetEndPoints(&a, &b) == kOk) {
    const double slope = (b.x - a.x) / i.Length();
    SetLaw(new QxgLinearLaw(slope, a.x - slope * i.start, i, surface_->GetPeriod(1)));
  }
}

QxgCurveOnSurface::~QxgCurveOnSurface() {
  SetLaw(nullptr);
}

QxgCurve* QxgCurveOnSurface::Copy() const {
  QxgCurve* uv = uv_->Copy();
  if (uv == nullptr) return nullptr;
  auto* c = new QxgCurveOnSurface(surface_, QxSmartPtr<QxgCurve>(uv));
  if (c != nullptr) {
    if (law_ && c->law_) (void)c->law_->SetInterval(law_->GetInterval());
    c->interval_ = interval_;
    c->reversed_ = reversed_;
    c->bounded_ = bounded_;
  }
  return c;
}

void QxgCurveOnSurface::Evaluate(double t, int order, QxgVector3d* d) const {
  QxgVector3d c[3], s[6];
  if (uv_->EvaluateDerivatives(t, order, c) != kOk ||
      surface_->EvaluateDerivatives(c[0][0], c[0][1], order, s) != kOk) {
    for (int k = 0; k <= order; ++k)
      d[k] = {NAN, NAN, NAN};
    return;
  }
  d[0] = s[0];
  if (order >= 1) d[1] = X(c[1][0] * V(s[1]) + c[1][1] * V(s[2]));
  if (order >= 2) {
    const double u1 = c[1][0], v1 = c[1][1];
    d[2] = X(u1 * u1 * V(s[3]) + 2 * u1 * v1 * V(s[4]) + v1 * v1 * V(s[5]) + c[2][0] * V(s[1]) +
             c[2][1] * V(s[2]));
  }
}

int QxgCurveOnSurface::ConcatenateWith(const QxgCurve& next) {
  const auto* other = QxDynamicCast<const QxgCurveOnSurface>(&next);
  if (other == nullptr || other->surface_.Get() != surface_.Get() || reversed_ || other->reversed_)
    return kUnsupported;
  // The parameter-space curves carry the parameter: join them and follow the joined one.
  QxgCurve* uv = uv_->Copy();
  if (uv == nullptr) return kNoMemory;
  QxSmartPtr<QxgCurve> held(uv);
  if (uv->SetInterval(interval_) != kOk) return kBadInput;
  QxSmartPtr<QxgCurve> second(other->uv_->Copy());
  if (!second || second->SetInterval(other->interval_) != kOk) return kBadInput;
  const int status = uv->ConcatenateWith(*second);
  if (status != kOk) return status;
  uv_ = held;
  interval_ = uv_->GetInterval();
  SetLaw(nullptr);
  return kOk;
}

bool QxgCurveOnSurface::IsPeriodic() const {
  return uv_->IsPeriodic();
}
QxgInterval QxgCurveOnSurface::Domain() const {
  const QxgInterval i = uv_->GetInterval();
  return uv_->IsPeriodic() ? QxgInterval{-kQxgUnboundedCurve, kQxgUnboundedCurve} : i;
}
double QxgCurveOnSurface::NaturalPeriod() const {
  return uv_->GetPeriod();
}

void QxgCurveOnSurface::ApplyTransform(const QxMatrix& map) {
  QxgSurface* s = surface_->Copy();
  if (s == nullptr) return;
  (void)s->Transform(map);
  surface_ = s;
}

// ---- creation ----

int QxgSurface::CreateExtrusion(QxgCurve* curve, const QxgVector3d& direction, QxgSurface*& out) {
  if (curve == nullptr || !Finite(direction)) return kBadInput;
  return Make<QxgExtrusion>(out, QxSmartPtr<QxgCurve>(curve), direction);
}

int QxgSurface::CreateRevolution(QxgCurve* profile, const QxgVector3d& axisPoint,
                                 const QxgVector3d& axisDirection, QxgSurface*& out) {
  if (profile == nullptr || !Finite(axisPoint) || !Finite(axisDirection) || !(V(axisDirection).norm() > 0))
    return kBadInput;
  return Make<QxgRevolution>(out, QxSmartPtr<QxgCurve>(profile), axisPoint, axisDirection);
}

int QxgSurface::CreateOffset(double distance, QxgSurface* base, QxgSurface*& out) {
  if (base == nullptr || !std::isfinite(distance)) return kBadInput;
  return Make<QxgOffsetSurface>(out, QxSmartPtr<QxgSurface>(base), distance);
}

int QxgCurve::CreateOnSurface(QxgSurface* surface, QxgCurve* uvCurve, QxgCurve*& out) {
  if (surface == nullptr || uvCurve == nullptr || uvCurve->GetInterval().IsEmpty()) return kBadInput;
  auto* c = new QxgCurveOnSurface(QxSmartPtr<QxgSurface>(surface), QxSmartPtr<QxgCurve>(uvCurve));
  if (c == nullptr) return kNoMemory;
  out = c;
  return kOk;
}
