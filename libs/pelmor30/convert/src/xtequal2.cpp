// Exact structural equality of two geometry nodes of the node store, and the typed accessors of
// CHART and LIMIT nodes that intersection curves read.
//
// Reals are compared with ==, so 0.0 equals -0.0 and a NaN equals nothing; there is no tolerance.
// Pointer fields are equal when the nodes they name are, recursively. Shared sub-nodes are met
// many times over, so every answer is remembered per index pair for the body being converted.
#include <string>
#include <unordered_set>

#include "XtConvertState.h"
#include "base/IoAndProgress.h"

namespace xtconv {
namespace {

// Decides whether two node indexes stand for the same geometry by walking both node trees in step.
// Equal handles missing nodes, identity, remembered answers and cycles, ByType picks the node
// type, and the matching Fields compares plain values and sends pointer fields back to Equal. The
// set of pairs in progress belongs to one outer call, while the answers are kept in the body's
// table and serve later calls too. An orientation flag reaches the outermost pair only.
constexpr std::uint32_t kFirstGeometryType = 30, kLastGeometryType = 136;

bool Same(const XtVec3& a, const XtVec3& b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}
template <class T>
bool SameValues(std::span<T> a, std::span<T> b) {
  // The length test keeps the loop inside both spans; two empty spans are equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// One comparison and the sub-comparisons it leads to. Answers without a reversed flag are
// remembered in the body's table; a pair already in progress (a cycle) or nesting beyond the
// limit compares unequal.
class Comparison {
 public:
  // The flag is only ever set to true, never cleared, so the caller starts it at false. It has a
  // meaning only when the answer is true, because it may be set before the last field is compared.
  bool Equal(std::uint64_t a, std::uint64_t b, bool* reversed);

 private:
  // Passing null lets sub-comparisons use the table, and means that a reversed blend deeper in the
  // tree is not reported.
  bool Nodes(std::uint64_t a, std::uint64_t b) { return Equal(a, b, nullptr); }
  bool ByType(const xt_node& ra, const xt_node& rb, bool* reversed);
  template <class T>
  bool Fields(const T& a, const T& b, bool* reversed);
  template <class T>
  bool As(const xt_node& ra, const xt_node& rb, bool* reversed) {
    // The casts rely on Equal having checked that both data pointers are set and both types agree,
    // and on ByType having chosen T from that type.
    return Fields(*static_cast<const T*>(ra.data), *static_cast<const T*>(rb.data), reversed);
  }

  // Keys of the pairs on the current path from the outermost pair down, so its size is also the
  // nesting depth.
  std::unordered_set<std::uint64_t> inProgress_;
};

// The first index fills the high half and the second the low half: 5 and 9 give 0x500000009. The
// order counts, so 9 and 5 have an entry of their own. Keys are distinct as long as both indexes
// fit in 32 bits.
std::uint64_t PairKey(std::uint64_t a, std::uint64_t b) {
  return (a << 32) ^ (b & 0xFFFFFFFFu);
}

template <>
bool Comparison::Fields(const XtLine& a, const XtLine& b, bool*) {
  // The stored fields are compared, not the point sets: lines along (1,0,0) through (0,0,0) and
  // through (1,0,0) coincide in space but are unequal here.
  return a.sense == b.sense && Same(a.point, b.point) && Same(a.direction, b.direction);
}
template <>
bool Comparison::Fields(const XtCircle& a, const XtCircle& b, bool*) {
  return a.sense == b.sense && Same(a.centre, b.centre) && Same(a.normal, b.normal) &&
         Same(a.x_axis, b.x_axis) && a.radius == b.radius;
}
template <>
bool Comparison::Fields(const XtEllipse& a, const XtEllipse& b, bool*) {
  return a.sense == b.sense && Same(a.centre, b.centre) && Same(a.normal, b.normal) &&
         Same(a.x_axis, b.x_axis) && a.major_radius == b.major_radius && a.minor_radius == b.minor_radius;
}
template <>
bool Comparison::Fields(const XtIntersection& a, const XtIntersection& b, bool*) {
  if (a.sense != b.sense) return false;
  // The two surfaces may be stored in either order: {10, 11} matches {11, 10} through the second
  // pairing. The swap is accepted without setting the reversed flag.
  return (Nodes(a.surface[0], b.surface[0]) && Nodes(a.surface[1], b.surface[1])) ||
         (Nodes(a.surface[0], b.surface[1]) && Nodes(a.surface[1], b.surface[0]));
}
template <>
bool Comparison::Fields(const XtBsplineVertices& a, const XtBsplineVertices& b, bool*) {
  return SameValues(a.vertices, b.vertices);
}
template <>
bool Comparison::Fields(const XtKnotSet& a, const XtKnotSet& b, bool*) {
  // Knots {0, 1} with multiplicities {2, 2} and knots {0, 0, 1, 1} with multiplicities of one
  // describe the same knot vector, yet differ here in length.
  return SameValues(a.knots, b.knots);
}
template <>
bool Comparison::Fields(const XtKnotMult& a, const XtKnotMult& b, bool*) {
  return SameValues(a.multiplicities, b.multiplicities);
}
template <>
bool Comparison::Fields(const XtPlane& a, const XtPlane& b, bool*) {
  // Sense takes part for lines, circles, ellipses and intersections only; from here on no
  // comparison looks at it.
  return Same(a.point_on_plane, b.point_on_plane) && Same(a.normal, b.normal) && Same(a.x_axis, b.x_axis);
}
template <>
bool Comparison::Fields(const XtCylinder& a, const XtCylinder& b, bool*) {
  return Same(a.point_on_axis, b.point_on_axis) && Same(a.direction_axis, b.direction_axis) &&
         a.radius == b.radius && Same(a.x_axis, b.x_axis);
}
template <>
bool Comparison::Fields(const XtCone& a, const XtCone& b, bool*) {
  return Same(a.point_on_axis, b.point_on_axis) && Same(a.direction_axis, b.direction_axis) &&
         a.radius == b.radius && a.sin_half_angle == b.sin_half_angle &&
         a.cos_half_angle == b.cos_half_angle && Same(a.x_axis, b.x_axis);
}
template <>
bool Comparison::Fields(const XtSphere& a, const XtSphere& b, bool*) {
  return Same(a.centre, b.centre) && a.radius == b.radius && Same(a.axis, b.axis) && Same(a.x_axis, b.x_axis);
}
template <>
bool Comparison::Fields(const XtTorus& a, const XtTorus& b, bool*) {
  return Same(a.centre, b.centre) && Same(a.axis, b.axis) && a.major_radius == b.major_radius &&
         a.minor_radius == b.minor_radius && Same(a.x_axis, b.x_axis);
}
template <>
bool Comparison::Fields(const XtBlendedEdge& a, const XtBlendedEdge& b, bool* reversed) {
  if (a.type != b.type) return false;
  // Ranges match in the same or in swapped order, so {0.5, -0.5} matches {-0.5, 0.5}.
  const bool sameRange = a.range[0] == b.range[0] && a.range[1] == b.range[1];
  const bool swappedRange = a.range[0] == b.range[1] && a.range[1] == b.range[0];
  if (!sameRange && !swappedRange) return false;
  // Supports met crosswise: the blend runs the other way round.
  if (reversed != nullptr && Nodes(a.surface[0], b.surface[1]) && Nodes(a.surface[1], b.surface[0]))
    *reversed = true;
  // Type, ranges and spine make the answer; the supports above affect only the flag, and are not
  // visited when no flag is asked for.
  return Nodes(a.spine, b.spine);
}
template <>
bool Comparison::Fields(const XtOffsetSurf& a, const XtOffsetSurf& b, bool*) {
  return a.offset == b.offset && a.scale == b.scale && Nodes(a.surface, b.surface);
}
template <>
bool Comparison::Fields(const XtSweptSurf& a, const XtSweptSurf& b, bool*) {
  // The sweep vector is compared with its length, so (0,0,1) and (0,0,2) differ.
  return Same(a.sweep, b.sweep) && a.scale == b.scale && Nodes(a.section, b.section);
}
template <>
bool Comparison::Fields(const XtSpunSurf& a, const XtSpunSurf& b, bool*) {
  return Same(a.point_on_spin_axis, b.point_on_spin_axis) &&
         Same(a.spin_axis_direction, b.spin_axis_direction) && Same(a.x_axis, b.x_axis) &&
         a.scale == b.scale && Nodes(a.profile, b.profile);
}
template <>
bool Comparison::Fields(const XtBSurface& a, const XtBSurface& b, bool*) {
  return Nodes(a.nurbs, b.nurbs);
}
template <>
bool Comparison::Fields(const XtBCurve& a, const XtBCurve& b, bool*) {
  return Nodes(a.nurbs, b.nurbs);
}
template <>
bool Comparison::Fields(const XtNurbsSurf& a, const XtNurbsSurf& b, bool*) {
  // The plain fields come first, so a difference in degree or vertex count ends the comparison
  // before the vertex and knot arrays are walked.
  return a.u_periodic == b.u_periodic && a.v_periodic == b.v_periodic && a.u_degree == b.u_degree &&
         a.v_degree == b.v_degree && a.n_u_vertices == b.n_u_vertices && a.n_v_vertices == b.n_v_vertices &&
         a.rational == b.rational && a.u_closed == b.u_closed && a.v_closed == b.v_closed &&
         a.vertex_dim == b.vertex_dim && Nodes(a.bspline_vertices, b.bspline_vertices) &&
         Nodes(a.u_knot_mult, b.u_knot_mult) && Nodes(a.v_knot_mult, b.v_knot_mult) &&
         Nodes(a.u_knots, b.u_knots) && Nodes(a.v_knots, b.v_knots);
}
template <>
bool Comparison::Fields(const XtNurbsCurve& a, const XtNurbsCurve& b, bool*) {
  return a.degree == b.degree && a.n_vertices == b.n_vertices && a.vertex_dim == b.vertex_dim &&
         a.closed == b.closed && a.rational == b.rational && Nodes(a.bspline_vertices, b.bspline_vertices) &&
         Nodes(a.knot_mult, b.knot_mult) && Nodes(a.knots, b.knots);
}

// A new node type needs a case here and its own Fields specialisation, as the general template has
// no body. A type without a case compares unequal even when its number lies in the accepted range.
bool Comparison::ByType(const xt_node& ra, const xt_node& rb, bool* reversed) {
  switch (ra.type) {
    case XtLine::kType:
      return As<XtLine>(ra, rb, reversed);
    case XtCircle::kType:
      return As<XtCircle>(ra, rb, reversed);
    case XtEllipse::kType:
      return As<XtEllipse>(ra, rb, reversed);
    case XtIntersection::kType:
      return As<XtIntersection>(ra, rb, reversed);
    case XtBsplineVertices::kType:
      return As<XtBsplineVertices>(ra, rb, reversed);
    case XtKnotSet::kType:
      return As<XtKnotSet>(ra, rb, reversed);
    case XtKnotMult::kType:
      return As<XtKnotMult>(ra, rb, reversed);
    case XtPlane::kType:
      return As<XtPlane>(ra, rb, reversed);
    case XtCylinder::kType:
      return As<XtCylinder>(ra, rb, reversed);
    case XtCone::kType:
      return As<XtCone>(ra, rb, reversed);
    case XtSphere::kType:
      return As<XtSphere>(ra, rb, reversed);
    case XtTorus::kType:
      return As<XtTorus>(ra, rb, reversed);
    case XtBlendedEdge::kType:
      return As<XtBlendedEdge>(ra, rb, reversed);
    case XtOffsetSurf::kType:
      return As<XtOffsetSurf>(ra, rb, reversed);
    case XtSweptSurf::kType:
      return As<XtSweptSurf>(ra, rb, reversed);
    case XtSpunSurf::kType:
      return As<XtSpunSurf>(ra, rb, reversed);
    case XtBSurface::kType:
      return As<XtBSurface>(ra, rb, reversed);
    case XtBCurve::kType:
      return As<XtBCurve>(ra, rb, reversed);
    case XtNurbsSurf::kType:
      return As<XtNurbsSurf>(ra, rb, reversed);
    case XtNurbsCurve::kType:
      return As<XtNurbsCurve>(ra, rb, reversed);
    default:
      return false;
  }
}

bool Comparison::Equal(std::uint64_t a, std::uint64_t b, bool* reversed) {
  const xt_node* ra = xt_get_node(a);
  const xt_node* rb = xt_get_node(b);
  // This comes before the identity test, so an index without a node or data is not even equal to
  // itself.
  if (ra == nullptr || rb == nullptr || ra->data == nullptr || rb->data == nullptr) return false;
  // Identity also comes before the type range, so a node outside that range equals itself and
  // nothing else.
  if (a == b) return true;
  if (ra->type != rb->type || ra->type < kFirstGeometryType || ra->type > kLastGeometryType) return false;
  auto& known = Body().equalities;
  const std::uint64_t key = PairKey(a, b);
  // The table holds no orientation, so a caller who wants the flag must have the outermost pair
  // compared afresh; its sub-nodes still use remembered answers.
  if (reversed == nullptr)
    if (const bool* answer = known.Find(key)) return *answer;
  // If a pair (7, 8) leads back to (7, 8), the second insert fails and the recursion ends. At the
  // depth limit nothing is inserted, so neither way out leaves a key to erase.
  if (inProgress_.size() >= static_cast<std::size_t>(kMaxNesting) || !inProgress_.insert(key).second)
    return false;
  const bool equal = ByType(*ra, *rb, reversed);
  // Removing the key keeps the set equal to the current path; otherwise the same pair met again on
  // a sibling branch would look like a cycle.
  inProgress_.erase(key);
  if (reversed == nullptr) known[key] = equal;
  return equal;
}

}  // namespace

const XtChart* GetXtChart(std::uint64_t index, const xt_node** record) {
  return GetXtTypedNode<XtChart>(index, record);
}
const XtLimit* GetXtLimit(std::uint64_t index, const xt_node** record) {
  return GetXtTypedNode<XtLimit>(index, record);
}

// Pass null unless the orientation matters, since a call with a flag neither reads nor stores the
// answer for its own pair.
bool AreXtNodesGeometricallyEqual(std::uint64_t a, std::uint64_t b, bool* reversed) {
  Comparison comparison;
  return comparison.Equal(a, b, reversed);
}

}  // namespace xtconv
