// Plane, cylinder, cone, sphere, torus and B-spline surfaces, and their creation.
#include "kernel/geometry/QxgSurface.h"

#include "kernel/geometry/QxgCurve.h"
#include "src/geometry/Angles.h"
#include "src/geometry/Convert.h"

#include <algorithm>
#include <cmath>

using namespace kgeom;

namespace {

// The axes are taken as they stand, neither normalised nor made perpendicular. A frame that has
// been scaled or sheared therefore scales or shears the surface built on it.
struct FrameVectors {
  Vec3 o, x, y, z;
  explicit FrameVectors(const QxgFrame& f) : o(V(f.origin)), x(V(f.x)), y(V(f.y)), z(V(f.z)) {}
};

// The point of the circle of radius 1 at angle u in the frame, with derivatives.
void Radial(const FrameVectors& f, double u, Vec3 r[3]) {
  const double c = std::cos(u), s = std::sin(u);
  r[0] = c * f.x + s * f.y;
  r[1] = -s * f.x + c * f.y;
  // This holds because r[0] leaves out the frame's origin; the evaluators add f.o to the point
  // themselves.
  r[2] = -r[0];
}

// Copies only what the order asks for, 1, 3 or 6 vectors, so the caller's array may be that short,
// while e must be filled that far.
void Put(QxgVector3d* s, int order, const Vec3* e) {
  const int n = order == 0 ? 1 : order == 1 ? 3 : 6;
  for (int k = 0; k < n; ++k)
    s[k] = X(e[k]);
}

bool FiniteFrame(const QxgFrame& f) {
  if (!Finite(f.origin) || !Finite(f.x) || !Finite(f.y) || !Finite(f.z)) return false;
  const Vec3 x = V(f.x), y = V(f.y), z = V(f.z);
  // The triple product is the volume the axes span. Coplanar axes give zero and would leave Local
  // without a unique solution. The bound is tiny so that small frames pass: axes of length 1e-50
  // still give about 1e-150.
  return std::abs(x.cross(y).dot(z)) > 1e-300;
}

bool Positive(double r) {
  return std::isfinite(r) && r > 0;
}

}  // namespace

// ---- frame surfaces ----

void QxgFrameSurface::ApplyTransform(const QxMatrix& map) {
  // Scale goes into the axes, not into the stored sizes: after scaling by 2, a cylinder with
  // radius_ 3 measures 6 across its radius while radius_ stays 3.
  frame_.origin = map.Apply(frame_.origin);
  frame_.x = map.ApplyVector(frame_.x);
  frame_.y = map.ApplyVector(frame_.y);
  frame_.z = map.ApplyVector(frame_.z);
}

// Solves for the coordinates along the three axes instead of taking dot products, which would be
// wrong for oblique or scaled axes. The result counts axis lengths: with a z axis of length 2, a
// point 6 up along it has q[2] = 3. The axes must be independent, which the creation functions
// check through FiniteFrame.
QxgVector3d QxgFrameSurface::Local(const QxgVector3d& p) const {
  Eigen::Matrix3d m;
  m.col(0) = V(frame_.x);
  m.col(1) = V(frame_.y);
  m.col(2) = V(frame_.z);
  return X(m.partialPivLu().solve(V(p) - V(frame_.origin)));
}

QxgPlane::QxgPlane(const QxgFrame& frame) : QxgFrameSurface(frame) {
  const double b[4] = {-kQxgUnbounded, -kQxgUnbounded, kQxgUnbounded, kQxgUnbounded};
  std::copy(b, b + 4, box_);
}

void QxgPlane::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  const FrameVectors f(frame_);
  const Vec3 e[6] = {f.o + u * f.x + v * f.y, f.x, f.y, Vec3::Zero(), Vec3::Zero(), Vec3::Zero()};
  Put(s, order, e);
}

std::vector<std::pair<double, double>> QxgPlane::ProjectionSeeds(const QxgVector3d& p) const {
  // The foot in an oblique frame: least squares in the plane's two axes.
  Eigen::Matrix<double, 3, 2> m;
  m.col(0) = V(frame_.x);
  m.col(1) = V(frame_.y);
  // With x = (1,0,0), y = (1,1,0) and a point at (0,1,5) from the origin of the frame, this gives
  // (-1, 1), the exact foot (0,1,0); plain dot products would give (0, 1).
  const Eigen::Vector2d q = m.colPivHouseholderQr().solve(V(p) - V(frame_.origin));
  return {{q.x(), q.y()}};
}

// Shared by the surfaces of revolution: u is the angle in radians over one full turn and always
// periodic, while v gets the given ends and stays non-periodic unless the constructor says
// otherwise, as the torus does.
void QxgFrameSurface::SetTurnedBox(double vLow, double vHigh) {
  const double b[4] = {0, vLow, kTwoPi, vHigh};
  std::copy(b, b + 4, box_);
  periodic_[1] = true;
  period_[1] = kTwoPi;
}

QxgCylinder::QxgCylinder(const QxgFrame& frame, double radius) : QxgFrameSurface(frame), radius_(radius) {
  SetTurnedBox(-kQxgUnbounded, kQxgUnbounded);
}

void QxgCylinder::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  const FrameVectors f(frame_);
  Vec3 r[3];
  Radial(f, u, r);
  s[0] = X(f.o + radius_ * r[0] + v * f.z);
  if (order < 1) return;
  s[1] = X(radius_ * r[1]);
  s[2] = X(f.z);
  if (order < 2) return;
  s[3] = X(radius_ * r[2]);
  // v enters only through v * f.z, so both derivatives that involve it twice or together with u
  // vanish.
  s[4] = s[5] = {0, 0, 0};
}

std::vector<std::pair<double, double>> QxgCylinder::ProjectionSeeds(const QxgVector3d& p) const {
  const QxgVector3d q = Local(p);
  const double u = std::atan2(q[1], q[0]);
  // atan2 gives angles from -pi to pi, while the box starts at 0, so a seed may lie a turn below
  // it. The second seed is the far side of the circle. On the axis atan2(0, 0) is 0, which still
  // gives two starts.
  return {{u, q[2]}, {u + kPi, q[2]}};
}

QxgCone::QxgCone(const QxgFrame& frame, double radius, double halfAngle)
    : QxgFrameSurface(frame), radius_(radius), half_angle_(halfAngle) {
  SetTurnedBox(-kQxgUnbounded, kQxgUnbounded);
}

void QxgCone::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  const FrameVectors f(frame_);
  Vec3 r[3];
  Radial(f, u, r);
  // v runs along the axis, not along the slant, and radius_ is the radius at v = 0. Past the apex
  // rho turns negative and the point goes to the other side of the axis: with radius 2 and 45
  // degrees, v = -2 is the apex and v = -3 gives rho = -1.
  const double t = std::tan(half_angle_), rho = radius_ + v * t;
  s[0] = X(f.o + rho * r[0] + v * f.z);
  if (order < 1) return;
  s[1] = X(rho * r[1]);
  s[2] = X(t * r[0] + f.z);
  if (order < 2) return;
  s[3] = X(rho * r[2]);
  s[4] = X(t * r[1]);
  s[5] = {0, 0, 0};
}

int QxgCone::GetSingularParameter(double& v) const {
  const double t = std::tan(half_angle_);
  // Without a slope the radius never reaches zero and the division below would fail; v is then
  // left unset.
  if (t == 0) return kUnsupported;
  v = -radius_ / t;
  return kOk;
}

std::vector<std::pair<double, double>> QxgCone::ProjectionSeeds(const QxgVector3d& p) const {
  const QxgVector3d q = Local(p);
  // In the half plane at angle u the generator is the line (radius_ + v t, v), and setting the
  // derivative of the squared distance to zero gives v1. For radius 1, t = 1 and a point at rho 3,
  // height 0, v1 = (0 + 2) / 2 = 1, the foot at rho 2, height 1. v2 is the same with rho negated,
  // as seen from u + pi.
  const double u = std::atan2(q[1], q[0]), rho = std::hypot(q[0], q[1]), t = std::tan(half_angle_);
  // The foot on the generator through the point's half plane, and on the opposite one.
  const double v1 = (q[2] + t * (rho - radius_)) / (1 + t * t),
               v2 = (q[2] + t * (-rho - radius_)) / (1 + t * t);
  return {{u, v1}, {u + kPi, v2}};
}

QxgSphere::QxgSphere(const QxgFrame& frame, double radius) : QxgFrameSurface(frame), radius_(radius) {
  // v is the latitude, from pole to pole, and does not wrap. At both ends cos(v) makes Su vanish,
  // the case for which GetNormal steps into the box.
  SetTurnedBox(-kHalfPi, kHalfPi);
}

void QxgSphere::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  const FrameVectors f(frame_);
  Vec3 r[3];
  Radial(f, u, r);
  const double cv = std::cos(v), sv = std::sin(v), R = radius_;
  s[0] = X(f.o + R * (cv * r[0] + sv * f.z));
  if (order < 1) return;
  s[1] = X(R * cv * r[1]);
  s[2] = X(R * (-sv * r[0] + cv * f.z));
  if (order < 2) return;
  s[3] = X(R * cv * r[2]);
  s[4] = X(-R * sv * r[1]);
  s[5] = X(R * (-cv * r[0] - sv * f.z));
}

std::vector<std::pair<double, double>> QxgSphere::ProjectionSeeds(const QxgVector3d& p) const {
  const QxgVector3d q = Local(p);
  const double u = std::atan2(q[1], q[0]), v = std::atan2(q[2], std::hypot(q[0], q[1]));
  // The second seed is the antipode: adding pi to u flips the x and y parts, and negating v flips
  // the z part. As hypot is not negative, both latitudes stay within the box.
  return {{u, v}, {u + kPi, -v}};
}

QxgTorus::QxgTorus(const QxgFrame& frame, double majorRadius, double minorRadius)
    : QxgFrameSurface(frame), major_(majorRadius), minor_(minorRadius) {
  // v starts at -pi, not at 0 as u does, so the outer equator v = 0 lies in the middle of the box.
  SetTurnedBox(-kPi, kPi);
  periodic_[0] = true;  // v too: once around the tube
  period_[0] = kTwoPi;
}

void QxgTorus::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  const FrameVectors f(frame_);
  Vec3 r[3];
  Radial(f, u, r);
  // rho is negative on part of the tube when minor_ exceeds major_, or when major_ is negative;
  // CreateTorus accepts both.
  const double cv = std::cos(v), sv = std::sin(v), rho = major_ + minor_ * cv;
  s[0] = X(f.o + rho * r[0] + minor_ * sv * f.z);
  if (order < 1) return;
  s[1] = X(rho * r[1]);
  s[2] = X(-minor_ * sv * r[0] + minor_ * cv * f.z);
  if (order < 2) return;
  s[3] = X(rho * r[2]);
  s[4] = X(-minor_ * sv * r[1]);
  s[5] = X(-minor_ * cv * r[0] - minor_ * sv * f.z);
}

std::vector<std::pair<double, double>> QxgTorus::ProjectionSeeds(const QxgVector3d& p) const {
  const QxgVector3d q = Local(p);
  const double u = std::atan2(q[1], q[0]), rho = std::hypot(q[0], q[1]);
  // The nearest tube centre lies on the point's meridian, on either side of the axis.
  const double v1 = std::atan2(q[2], rho - major_), v2 = std::atan2(q[2], -rho - major_);
  // For radii 5 and 1 and a point at rho 7, height 0, v1 = atan2(0, 2) = 0, the foot at rho 6. v2
  // = atan2(0, -12) = pi, the inner side of the tube across the axis. The third seed is the far
  // side of the near tube, half a turn round from v1.
  return {{u, v1}, {u + kPi, v2}, {u, v1 + kPi}};
}

// ---- B-spline surface ----

QxgBSplineSurface::QxgBSplineSurface(std::shared_ptr<const BSplineSurfaceData> data)
    : data_(std::move(data)) {
  const double b[4] = {data_->u.Start(), data_->v.Start(), data_->u.End(), data_->v.End()};
  std::copy(b, b + 4, box_);
  periodic_[1] = data_->periodicU;
  periodic_[0] = data_->periodicV;
  // The periods are stored even where the surface is not periodic; GetPeriod gives 0 then.
  period_[1] = data_->u.End() - data_->u.Start();
  period_[0] = data_->v.End() - data_->v.Start();
}

void QxgBSplineSurface::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  Vec3 e[6];
  // EvaluateSurface runs only when EvaluateSurfaceBeyond returns false, so whichever fills e must
  // fill all that Put copies for this order.
  if (!EvaluateSurfaceBeyond(*data_, u, v, order, e)) EvaluateSurface(*data_, u, v, order, e);
  Put(s, order, e);
}

void QxgBSplineSurface::ApplyTransform(const QxMatrix& map) {
  // data_ is shared and const, so the poles are changed in a copy, and other holders of the old
  // data do not see the move.
  auto data = std::make_shared<BSplineSurfaceData>(*data_);
  for (Vec4& h : data->poles) {
    const double w = h.w();
    // Poles are stored multiplied by their weight, so the map needs the divided point: (2,4,6,2)
    // stands for (1,2,3), and a shift by 1 in x gives (2,2,3), stored as (4,4,6,2). The weight
    // itself does not change.
    const QxgVector3d p = map.Apply({h.x() / w, h.y() / w, h.z() / w});
    h << p[0] * w, p[1] * w, p[2] * w, w;
  }
  data_ = std::move(data);
}

namespace {
// The projection grid's samples in a direction: three a span, within bounds.
constexpr int kSamplesPerSpan = 3, kFewestSamples = 16, kMostSamples = 64;
int WantedSamples(const KnotVector& k) {
  // A cubic direction with 10 poles wants 3 * (10 - 3 + 1) = 24 samples.
  return kSamplesPerSpan * (k.PoleCount() - k.degree + 1);
}
// Patches whose centres start a projection where the grid is coarser than the patches.
constexpr size_t kPatchSeeds = 8;
}  // namespace

int QxgBSplineSurface::SamplesU() const {
  // Two poles of degree 1 want 6 samples and get 16; 40 poles of degree 3 want 114 and get 64,
  // which is where ProjectionSeeds begins to add patch centres.
  return std::clamp(WantedSamples(data_->u), kFewestSamples, kMostSamples);
}
int QxgBSplineSurface::SamplesV() const {
  return std::clamp(WantedSamples(data_->v), kFewestSamples, kMostSamples);
}

// Where the grid has fewer samples than its spans want, a foot may lie on a patch between them
// (the turns of a long helical sweep lie closer than the samples along it): the patches whose
// pole boxes lie nearest the point start the search too, nearest box first, while a box lies no
// farther than the nearest patch centre met.
std::vector<std::pair<double, double>> QxgBSplineSurface::ProjectionSeeds(const QxgVector3d& p) const {
  // The test uses the same upper bound as SamplesU and SamplesV, and must go on doing so: seeds
  // are needed exactly where those cut the count.
  if (WantedSamples(data_->u) <= kMostSamples && WantedSamples(data_->v) <= kMostSamples) return {};
  const Vec3 q = V(p);
  // Holds pointers into what SurfacePatchBoxes gives, so those boxes must stay in place until the
  // seeds are made.
  std::vector<std::pair<double, const PatchBox*>> near;
  for (const PatchBox& patch : SurfacePatchBoxes(*data_))
    if (patch.u1 >= box_[0] && patch.u0 <= box_[2] && patch.v1 >= box_[1] && patch.v0 <= box_[3])
      near.push_back({patch.box.exteriorDistance(q), &patch});
  const size_t count = std::min(near.size(), kPatchSeeds);
  std::partial_sort(near.begin(), near.begin() + static_cast<std::ptrdiff_t>(count), near.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<double, double>> seeds;
  double nearest = INFINITY;
  // A box's distance is a lower bound for its patch, so a box farther than a surface point already
  // met cannot hold a nearer foot. With box distances 0, 1 and 4 and a first centre at distance 3,
  // the second patch is taken and the third ends the loop; the order by distance makes stopping
  // there enough.
  for (size_t k = 0; k < count && near[k].first <= nearest; ++k) {
    const PatchBox& patch = *near[k].second;
    // A patch may reach outside a trimmed box: for a patch over [0, 1] and a box from 0.8, the
    // middle 0.5 moves to 0.8.
    const double u = std::clamp(0.5 * (patch.u0 + patch.u1), box_[0], box_[2]);
    const double v = std::clamp(0.5 * (patch.v0 + patch.v1), box_[1], box_[3]);
    QxgVector3d s[6];
    Evaluate(u, v, 0, s);
    nearest = std::min(nearest, (V(s[0]) - q).norm());
    seeds.push_back({u, v});
  }
  return seeds;
}

// ---- creation ----

int QxgSurface::CreatePlane(const QxgAxis2Placement& placement, QxgSurface*& out) {
  const QxgFrame frame(placement);
  if (!FiniteFrame(frame)) return kBadInput;
  return Make<QxgPlane>(out, frame);
}

int QxgSurface::CreateCylinder(const QxgAxis2Placement& placement, double radius, QxgSurface*& out) {
  const QxgFrame frame(placement);
  if (!FiniteFrame(frame) || !Positive(radius)) return kBadInput;
  return Make<QxgCylinder>(out, frame, radius);
}

int QxgSurface::CreateCone(const QxgAxis2Placement& placement, double radius, double halfAngleDegrees,
                           QxgSurface*& out) {
  const QxgFrame frame(placement);
  // The sign of the angle is kept, so a cone may narrow along its axis. Zero would be a cylinder
  // and 90 degrees has no finite slope. Radius 0 is allowed and puts the apex at v = 0.
  if (!FiniteFrame(frame) || !std::isfinite(radius) || radius < 0 || !std::isfinite(halfAngleDegrees) ||
      std::abs(halfAngleDegrees) >= 90 || halfAngleDegrees == 0)
    return kBadInput;
  return Make<QxgCone>(out, frame, radius, Radians(halfAngleDegrees));
}

int QxgSurface::CreateSphere(const QxgAxis2Placement& placement, double radius, QxgSurface*& out) {
  const QxgFrame frame(placement);
  if (!FiniteFrame(frame) || !Positive(radius)) return kBadInput;
  return Make<QxgSphere>(out, frame, radius);
}

int QxgSurface::CreateTorus(const QxgAxis2Placement& placement, double majorRadius, double minorRadius,
                            QxgSurface*& out) {
  const QxgFrame frame(placement);
  if (!FiniteFrame(frame) || !std::isfinite(majorRadius) || !Positive(minorRadius)) return kBadInput;
  return Make<QxgTorus>(out, frame, majorRadius, minorRadius);
}

int QxgSurface::CreateBSplineSurface(const std::vector<QxgVector3d>& poles,
                                     const std::vector<double>& weights, const std::vector<double>& uKnots,
                                     const std::vector<double>& vKnots, int uDegree, int vDegree,
                                     bool periodicU, bool periodicV, QxgSurface*& out) {
  auto data = std::make_shared<BSplineSurfaceData>();
  data->u = {uDegree, uKnots};
  data->v = {vDegree, vKnots};
  // Must come before the pole counts are used: they are cast to an unsigned type, where a negative
  // count would turn huge.
  if (!data->u.IsValid() || !data->v.IsValid()) return kBadInput;
  const size_t cols = static_cast<size_t>(data->u.PoleCount()),
               rows = static_cast<size_t>(data->v.PoleCount());
  // Empty weights mean a non-rational surface with weight 1 throughout; otherwise each pole needs
  // its own.
  if (poles.size() != cols * rows || (!weights.empty() && weights.size() != poles.size())) return kBadInput;
  data->rows = static_cast<int>(rows);
  data->rational = !weights.empty();
  data->periodicU = periodicU;
  data->periodicV = periodicV;
  for (size_t i = 0; i < poles.size(); ++i) {
    const double w = weights.empty() ? 1.0 : weights[i];
    // The form !(w > 0) also catches NaN. Positive weights are what lets ApplyTransform divide by
    // them.
    if (!Finite(poles[i]) || !(w > 0) || !std::isfinite(w)) return kBadInput;
    data->poles.emplace_back(poles[i][0] * w, poles[i][1] * w, poles[i][2] * w, w);
  }
  return Make<QxgBSplineSurface>(out, std::move(data));
}

int QxgSurface::CreateBSplineSurfaceXt(const std::vector<QxgVector3d>& poles,
                                       const std::vector<double>& weights, const std::vector<double>& uKnots,
                                       const std::vector<double>& vKnots, const std::vector<int>& uMult,
                                       const std::vector<int>& vMult, int uDegree, int vDegree,
                                       bool periodicU, bool periodicV, QxgSurface*& out) {
  // Each knot value is given once with its multiplicity: for degree 3, the knots 0 and 1 with
  // multiplicity 4 each stand for 0,0,0,0,1,1,1,1. The lists are paired by index, so their lengths
  // must agree, and degree + 1 is the most a knot may repeat.
  if (uKnots.size() != uMult.size() || vKnots.size() != vMult.size()) return kBadInput;
  for (int m : uMult)
    if (m < 1 || m > uDegree + 1) return kBadInput;
  for (int m : vMult)
    if (m < 1 || m > vDegree + 1) return kBadInput;
  return CreateBSplineSurface(poles, weights, ExpandKnots(uKnots, uMult), ExpandKnots(vKnots, vMult), uDegree,
                              vDegree, periodicU, periodicV, out);
}
