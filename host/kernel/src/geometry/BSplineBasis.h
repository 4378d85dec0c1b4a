// The one B-spline basis of the kernel: knot spans, basis functions with derivatives, and
// rational evaluation of curves and surfaces from shared pole data (copies share poles).
#pragma once

#include <Eigen/Dense>
#include <cmath>

#include <memory>
#include <vector>

namespace kgeom {

using Vec3 = Eigen::Vector3d;
using Vec4 = Eigen::Vector4d;

// Derivatives up to this order are what evaluation, projection and measurement need.
inline constexpr int kMaxDerivative = 2;
// Surfaces also give third partials: an offset surface's exact second partials need them.
inline constexpr int kMaxSurfaceOrder = 3;
// The highest degree of a B-spline, and so the most basis functions nonzero at a parameter.
inline constexpr int kMaxDegree = 15;
inline constexpr int kBasisCount = kMaxDegree + 1;
// Partials of a surface up to an order: 1, 3, 6 or 10.
constexpr int SurfacePartialCount(int order) {
  return (order + 1) * (order + 2) / 2;
}

// A knot vector with its degree; the valid range is [knots[degree], knots[n]] with n poles.
struct KnotVector {
  int degree = 0;
  std::vector<double> knots;

  int PoleCount() const { return static_cast<int>(knots.size()) - degree - 1; }
  double Start() const { return knots[static_cast<size_t>(degree)]; }
  double End() const { return knots[static_cast<size_t>(PoleCount())]; }
  // The span index i with knots[i] <= t < knots[i+1], clamped to the valid range.
  int FindSpan(double t) const;
  // Basis functions N[k][j] (k-th derivative of N_{span-degree+j}) for k = 0..order, with
  // order <= kMaxSurfaceOrder; only rows 0..order of `out` are written.
  void Basis(int span, double t, int order, double out[][kBasisCount]) const;
  // Degree at least 1 and at most kMaxDegree, no falling knots, enough knots, all finite.
  bool IsValid() const;
};

// Full knot vector from distinct knots and multiplicities.
std::vector<double> ExpandKnots(const std::vector<double>& distinct, const std::vector<int>& mult);

// Poles of a curve in homogeneous form (w*x, w*y, w*z, w), shared by copies.
struct BSplineCurveData {
  KnotVector knots;
  std::vector<Vec4> poles;
  bool rational = false;
  bool periodic = false;  // evaluation wraps into the knot range
};

// Poles of a surface: pole (c, r) at c * rows + r, with c the u index and r the v index.
// The partials at the edge of a surface's knots where its extension was evaluated last: every
// point of the extension beyond one side stands on the edge point level with it, and successive
// evaluations often share that point. s[k][l] holds d^(k+l) / du^k dv^l for k <= ku and l <= kv.
// A copy of the data, whose poles may then be changed, starts empty.
struct EdgePartials {
  EdgePartials() = default;
  EdgePartials(const EdgePartials&) {}
  EdgePartials& operator=(const EdgePartials&) {
    u = v = NAN;
    return *this;
  }
  double u = NAN, v = NAN;
  int ku = -1, kv = -1;
  Vec3 s[kMaxSurfaceOrder + 1][kMaxSurfaceOrder + 1];
};

// The basis functions of one direction of a surface at the parameter met last there, rows 0 to
// `order`: a projection asks one point again for higher partials, and each point of the
// extension beyond a side of the knots stands on the same parameter across it. A copy starts
// empty, as EdgePartials does.
struct BasisMemo {
  BasisMemo() = default;
  BasisMemo(const BasisMemo&) {}
  BasisMemo& operator=(const BasisMemo&) {
    t = NAN;
    return *this;
  }
  double t = NAN;
  int span = 0, order = -1;
  double N[kMaxSurfaceOrder + 1][kBasisCount];
};

// A box about the poles of one knot patch of a surface: with positive weights the patch lies in
// the hull of its poles, so the box's distance from a point bounds the patch's from below.
struct PatchBox {
  Eigen::AlignedBox3d box;
  double u0, u1, v0, v1;  // the patch's knot interval in each direction
};

// The boxes of a surface's patches, made when first asked for. A copy of the data, whose poles
// may then be changed, starts empty, as EdgePartials does.
struct PatchBoxes {
  PatchBoxes() = default;
  PatchBoxes(const PatchBoxes&) {}
  PatchBoxes& operator=(const PatchBoxes&) {
    made = false;
    boxes.clear();
    return *this;
  }
  bool made = false;
  std::vector<PatchBox> boxes;
};

struct BSplineSurfaceData {
  KnotVector u, v;
  std::vector<Vec4> poles;
  int rows = 0;  // number of poles along v
  bool rational = false;
  bool periodicU = false, periodicV = false;
  mutable EdgePartials edge;         // kept by EvaluateSurfaceBeyond
  mutable BasisMemo uBasis, vBasis;  // kept by every surface evaluation
  mutable PatchBoxes patches;        // kept by SurfacePatchBoxes
};

// The boxes of the nonempty knot patches of a surface, u patch by u patch.
const std::vector<PatchBox>& SurfacePatchBoxes(const BSplineSurfaceData& data);

// Point and derivatives d[0..order] of a curve at t.
void EvaluateCurve(const BSplineCurveData& data, double t, int order, Vec3* d);
// Point and partial derivatives of a surface up to order <= kMaxSurfaceOrder, by total order and
// then by rising v order: s[0]=S, s[1]=Su, s[2]=Sv, s[3]=Suu, s[4]=Suv, s[5]=Svv, s[6]=Suuu,
// s[7]=Suuv, s[8]=Suvv, s[9]=Svvv. The lower entries do not depend on the order asked.
void EvaluateSurface(const BSplineSurfaceData& data, double u, double v, int order, Vec3* s);

// Beyond the knot range a surface runs on linearly, along its partials at the range's edge, as
// the ruled spans a transmit file stores for an extended surface do: the partials of that
// extension up to `order` <= kMaxSurfaceOrder at (u, v), ordered as EvaluateSurface's; false
// within the knots, where EvaluateSurface holds. The lower entries do not depend on the order.
bool EvaluateSurfaceBeyond(const BSplineSurfaceData& data, double u, double v, int order, Vec3* s);

// Wraps t into [start, start + period).
double WrapPeriodic(double t, double start, double period);

}  // namespace kgeom
