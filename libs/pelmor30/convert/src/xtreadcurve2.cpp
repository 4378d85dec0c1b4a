// Curve nodes to kernel curves, shared per node through the body's curve cache: lines, conics,
// trimmed curves, B-spline curves, curves on surfaces, the old patch-based family and
// intersection curves. Lengths are multiplied by the length scale where the node holds lengths.
#include <algorithm>
#include <cmath>

#include <string>

#include "XtConvertState.h"
#include "kernel/geometry/QxgBlend.h"
#include "kernel/geometry/QxgBlendSupport.h"
#include "kernel/geometry/QxgLaw.h"

namespace xtconv {
namespace {

// Compared with the raw chart coordinates in MakeXtCurveThroughChart, before any scaling; a
// coordinate of exactly 1e6 still passes.
constexpr double kChartLimit = 1e6;

// Only the byte '-' means reversed; every other value, including an unset one, counts as forward.
bool Minus(std::uint8_t sense) {
  return sense == '-';
}
// The threshold is on the squared length, so 1e-24 stands for a length of 1e-12. A shorter vector
// comes back as zero instead of being divided by almost nothing.
QxgVector3d Unit(const XtVec3& v) {
  QxgVector3d d = Vec(v);
  const double l2 = d.Dot(d);
  return l2 > 1e-24 ? d / std::sqrt(l2) : QxgVector3d{0, 0, 0};
}

// The direction is made a unit vector, so the line's parameter is a length and the bounds are
// scaled like the point. With a scale of 1000, bounds 0.005 and 0.002 become the interval 2 to 5;
// min and max put descending bounds in order. `reversed` is written even when the line cannot be
// made.
QxgCurve* MakeLine(const XtLine& n, int& reversed, bool bounded, double t0, double t1) {
  reversed = Minus(n.sense);
  const double scale = Session().lengthScale;
  QxgCurve* c = nullptr;
  if (QxgCurve::CreateLine(Vec(n.point) * scale, Unit(n.direction), c) != 0) return nullptr;
  if (bounded) {
    // The holder owns the line until HandOver, so the early return on a refused interval releases
    // it.
    QxSmartPtr<QxgCurve> hold(c);
    if (c->SetInterval({std::min(t0, t1) * scale, std::max(t0, t1) * scale}) != 0) return nullptr;
    return hold.HandOver();
  }
  return c;
}

// The centre is a length and is scaled; the two axes are directions and are not. When the axes
// cannot be completed, `p` is left untouched and the conic makers give up.
bool ConicPlacement(const XtVec3& centre, const XtVec3& normal, const XtVec3& xAxis, QxgAxis2Placement& p) {
  QxgVector3d z = Vec(normal), x = Vec(xAxis);
  if (CompleteXtAxisPair(z, x) != 0) return false;
  p.Set(Vec(centre) * Session().lengthScale, x, z, true);
  return true;
}

QxgCurve* MakeCircle(const XtCircle& n, int& reversed) {
  reversed = Minus(n.sense);
  QxgAxis2Placement p;
  if (!ConicPlacement(n.centre, n.normal, n.x_axis, p)) return nullptr;
  QxgCurve* c = nullptr;
  // The whole circle is made, 0 to 360 degrees, whatever bounds were asked for. HonoursBounds
  // relies on this when it lets a bounded request share the cached circle.
  if (QxgCurve::CreateCircle(p, n.radius * Session().lengthScale, 0.0, 360.0, c) != 0) return nullptr;
  c->PostCreate(nullptr);
  return c;
}

QxgCurve* MakeEllipse(const XtEllipse& n, int& reversed) {
  reversed = Minus(n.sense);
  QxgAxis2Placement p;
  if (!ConicPlacement(n.centre, n.normal, n.x_axis, p)) return nullptr;
  const double scale = Session().lengthScale;
  QxgCurve* c = nullptr;
  if (QxgCurve::CreateEllipse(p, n.major_radius * scale, n.minor_radius * scale, c, 3) != 0) return nullptr;
  c->PostCreate(nullptr);
  return c;
}

// The basis curve is fetched through ConvertXtCurveCopy because its interval is changed below;
// changing the cached curve itself would trim it for every other node that uses it.
QxgCurve* MakeTrimmed(const XtTrimmedCurve& n, int& reversed) {
  const xt_node* basis = xt_get_node(n.basis_curve);
  if (basis == nullptr) return nullptr;
  int r = 0;
  QxgCurve* c = ConvertXtCurveCopy(basis, &r, true, true, n.param[0], n.param[1]);
  // Two reversals cancel: a '-' sense on a basis that is itself reversed gives 0, and just one of
  // them gives 1.
  reversed = Minus(n.sense) != (r != 0);
  if (c == nullptr) return nullptr;
  // A curve on a surface leaves with the interval it was made with; the end point comparison below
  // is not applied to it.
  if (c->IsKindOf(QxClassId::kCurveOnSurface)) return c;
  QxgVector3d a, b;
  // When either end cannot be evaluated, the curve is still returned, with its interval as it
  // stands.
  if (c->EvaluatePoint(n.param[0], kPointTolerance, a) != 0 ||
      c->EvaluatePoint(n.param[1], kPointTolerance, b) != 0)
    return c;
  QxgInterval range = c->GetInterval();
  const QxgVector3d p1 = Vec(n.point_1), p2 = Vec(n.point_2);
  // The node's parameters are taken as the interval only if the curve passes within 1e-8 of both
  // stored points there. With parameters 5 and 2, the second branch wants point_1 at 2 and point_2
  // at 5, and then sets 2 to 5. Without a match the curve keeps the interval it already had. Equal
  // parameters also go to the second branch.
  if (n.param[1] > n.param[0]) {
    if ((a - p1).Length() <= 1e-8 && (b - p2).Length() <= 1e-8) range = {n.param[0], n.param[1]};
  } else if ((b - p1).Length() <= 1e-8 && (a - p2).Length() <= 1e-8) {
    range = {n.param[1], n.param[0]};
  }
  (void)c->SetInterval(range);
  return c;
}

// ---- B-spline curves ----

QxgCurve* MakeBCurve(const XtBCurve& b, int form, int& reversed, bool bounded, double t0, double t1,
                     bool applyInterval) {
  // `reversed` is set before the first failure return, so a caller gets the node's sense even when
  // no curve comes back.
  reversed = Minus(b.sense);
  const XtNurbsCurve* n = XtGet<XtNurbsCurve>(b.nurbs);
  if (n == nullptr) return nullptr;
  const XtBsplineVertices* v = XtGet<XtBsplineVertices>(n->bspline_vertices);
  const int dim = n->vertex_dim;
  // In a rational curve the last coordinate of each vertex is the weight, so dimension 3 is a
  // plane curve with weights and 4 a space curve with weights. A rational curve of dimension 2
  // would have only one real coordinate left and is refused.
  if (v == nullptr || n->n_vertices <= 0 || dim < 2 || dim > 4 || (n->rational && dim < 3)) return nullptr;
  const auto count = static_cast<std::uint64_t>(n->n_vertices);
  // The vertex count comes from the node and must be covered by the stored array before it is
  // indexed: 5 vertices of dimension 4 need 20 values. The product is taken in 64 bits so that it
  // cannot wrap.
  if (count * static_cast<std::uint64_t>(dim) > v->vertices.size()) return nullptr;
  const int space = n->rational ? dim - 1 : dim;
  // Form 3 is a curve in space, whose poles are lengths. Other forms, such as the form 2 that
  // ConvertXtSpCurve asks for, hold surface parameters and must not be scaled.
  const double scale = form == 3 ? Session().lengthScale : 1.0;
  std::vector<QxgVector3d> poles;
  std::vector<double> weights;
  poles.reserve(count);
  weights.reserve(count);
  for (std::uint64_t k = 0; k < count; ++k) {
    const double* x = v->vertices.data() + k * static_cast<std::uint64_t>(dim);
    const double w = n->rational ? x[dim - 1] : 1.0;
    // The stored coordinates are already multiplied by the weight and are divided by it below, so
    // a zero or non-finite weight rejects the whole curve. For the vertex (2, 4, 6, 2) and a scale
    // of 1000 the factor is 500 and the pole is (1000, 2000, 3000).
    if (w == 0.0 || !std::isfinite(w)) return nullptr;
    if (space == 2)
      poles.push_back({x[0] / w, x[1] / w, 0.0});
    else
      poles.push_back(QxgVector3d{x[0], x[1], x[2]} * (scale / w));
    weights.push_back(w);
  }
  std::vector<double> knots;
  std::vector<int> mult;
  if (!ReadXtKnots(n->knots, n->knot_mult, n->n_knots, knots, mult)) return nullptr;
  double start = 0, end = 0;
  ComputeXtKnotRange(mult, knots, n->degree, start, end);
  // A weight of 1 was gathered for each pole of a non-rational curve; the list is emptied so that
  // the curve is created without weights, as the other B-spline makers here do.
  if (!n->rational) weights.clear();
  QxgCurve* c = nullptr;
  if (QxgCurve::CreateBSplineCurveXt(poles, weights, knots, mult, n->degree, space, false, c) != 0)
    return nullptr;
  QxSmartPtr<QxgCurve> hold(c);
  (void)c->SetInterval({start, end});
  if (n->closed && !n->periodic) {
    if (AreXtDebugStatisticsOn()) ReportXtStatistic("XTREAD_UV_CLOSED_NOT_PERIODIC");
    if (c->IsClosed(0) && AreXtDebugStatisticsOn()) ReportXtStatistic("XTREAD_UV_CLOSED_MADE_PERIODIC");
  }
  // The request is applied after the full knot range, in either order of t0 and t1. On a
  // non-periodic curve it is cut to the knots: with a range of 0 to 1, a request of -0.2 to 0.4
  // gives 0 to 0.4. A periodic curve keeps the request as it is, since its interval may run across
  // the seam.
  if (bounded && applyInterval) {
    double lo = std::min(t0, t1), hi = std::max(t0, t1);
    if (!n->periodic) {
      lo = std::max(lo, start);
      hi = std::min(hi, end);
    }
    (void)c->SetInterval({lo, hi});
  }
  return hold.HandOver();
}

// The B-curve is read as a curve in the surface's parameter plane and then laid on the converted
// surface. The bounds therefore act on the parameter curve, not on the finished one.
QxgCurve* ConvertXtSpCurve(const XtSpCurve& sp, int& reversed, bool bounded, double t0, double t1) {
  int surfaceReversed = 0;
  QxSmartPtr<QxgSurface> s(ConvertXtSurface(xt_get_node(sp.surface), &surfaceReversed));
  if (!s) return nullptr;
  // A rolling-ball blend that does not keep parameter curves of its fins gives no curve here.
  if (s->IsKindOf(QxClassId::kRollingBallBlend) && !s->KeepsFinPCurves()) return nullptr;
  const XtBCurve* bc = XtGet<XtBCurve>(sp.b_curve);
  if (bc == nullptr) return nullptr;
  bool apply = true;
  // On a closed offset surface, or any surface periodic in a direction, the request is not applied
  // and the parameter curve keeps its full knot range.
  if (s->IsKindOf(QxClassId::kOffsetSurface) && (s->IsClosed(1, 0) || s->IsClosed(0, 0))) apply = false;
  if (apply && (s->IsPeriodic(1, 0) || s->IsPeriodic(0, 0))) apply = false;
  QxSmartPtr<QxgCurve> uv(MakeBCurve(*bc, 2, reversed, bounded, t0, t1, apply));
  if (!uv) return nullptr;
  // MakeBCurve has already set `reversed` from the B-curve's own sense; the outer sense toggles
  // it, so two '-' senses cancel.
  if (Minus(sp.sense)) reversed = !reversed;
  QxgCurve* c = nullptr;
  if (QxgCurve::CreateOnSurface(s.Get(), uv.Get(), c) != 0) return nullptr;
  return c;
}

// Accepts just one layout: type 'I' with geometry type 4, exactly one integer and at least three
// reals. It describes a curve of constant parameter on the first internal surface, built as a
// straight segment in the parameter plane.
QxgCurve* ConvertXtPeCurve(const XtPeCurve& pe, int& reversed) {
  reversed = Minus(pe.sense);
  if (pe.type != 'I') return nullptr;
  const XtIntPeData* data = XtGet<XtIntPeData>(pe.data);
  if (data == nullptr || data->geom_type != 4) return nullptr;
  const XtIntValues* ints = XtGet<XtIntValues>(data->int_array);
  const XtRealValues* reals = XtGet<XtRealValues>(data->real_array);
  if (ints == nullptr || ints->values.size() != 1 || reals == nullptr || reals->values.size() < 3)
    return nullptr;
  // The first real is the fixed parameter and the other two are the ends of the running one. Reals
  // (5, 0, 2) give the segment (0, 5) to (2, 5) when the integer is 1, and (5, 0) to (5, 2)
  // otherwise.
  const double r0 = reals->values[0], r1 = reals->values[1], r2 = reals->values[2];
  const bool alongU = ints->values[0] == 1;
  QxgCurve* seg = nullptr;
  if (QxgCurve::CreateSegment(alongU ? QxgVector3d{r1, r0, 0} : QxgVector3d{r0, r1, 0},
                              alongU ? QxgVector3d{r2, r0, 0} : QxgVector3d{r0, r2, 0}, 2, seg) != 0)
    return nullptr;
  QxSmartPtr<QxgCurve> uv(seg);
  if (pe.internal_geom.empty()) return nullptr;
  QxgSurface* s = ConvertXtSurface(xt_get_node(pe.internal_geom[0]), nullptr);
  if (s == nullptr) return nullptr;
  QxgCurve* c = nullptr;
  if (QxgCurve::CreateOnSurface(s, uv.Get(), c) != 0) return nullptr;
  return c;
}

// Walks a binary tree of segments: a leaf becomes one Bezier span, an inner node joins its two
// halves. The depth limit ends the recursion on a tree that refers back to itself.
QxgCurve* BuildXtBezierSegments(const XtBezierCurve& bz, std::uint32_t index, int depth) {
  if (depth > kMaxNesting) return nullptr;
  const xt_node* node = xt_get_node(index);
  if (const XtBasicSegment* seg = XtAs<XtBasicSegment>(node)) {
    const int dim = bz.vertex_dimension;
    if (dim != 3 || bz.order < 1) return nullptr;
    std::vector<QxgVector3d> poles;
    // Vertices are read in threes, and an incomplete triple at the end is left out.
    for (std::size_t i = 0; i + 3 <= seg->bezier_vertices.size(); i += 3)
      poles.push_back({seg->bezier_vertices[i], seg->bezier_vertices[i + 1], seg->bezier_vertices[i + 2]});
    QxgCurve* c = nullptr;
    // A single Bezier span is a B-spline with two knots of full multiplicity: order 4 gives knots
    // 0 and t_length, each four times, and degree 3.
    if (QxgCurve::CreateBSplineCurveXt(poles, {}, {0.0, seg->t_length}, {bz.order, bz.order}, bz.order - 1,
                                       dim, false, c) != 0)
      return nullptr;
    return c;
  }
  const XtSuperSegment* sup = XtAs<XtSuperSegment>(node);
  // The two children must be neighbouring nodes, `last` directly after `first`; a super segment
  // spanning more is refused.
  if (sup == nullptr || sup->last != sup->first + 1) return nullptr;
  QxSmartPtr<QxgCurve> first(BuildXtBezierSegments(bz, static_cast<std::uint32_t>(sup->first), depth + 1));
  QxSmartPtr<QxgCurve> last(BuildXtBezierSegments(bz, static_cast<std::uint32_t>(sup->last), depth + 1));
  // The second half is appended to the first, so the order of the tree is the direction of the
  // curve. If either half or the join fails, both are released and the whole tree fails.
  if (!first || !last || first->ConcatenateWith(*last) != 0) return nullptr;
  return first.HandOver();
}

// Reads the non-rational B-spline node of the older family. It stores the order, which is one more
// than the degree handed to the kernel.
QxgCurve* ConvertXtBSplineCurveNode(const XtBsplineCurve& b) {
  const XtKnotVector* kv = XtGet<XtKnotVector>(b.knot_vector);
  const XtBsplineVertices* v = XtGet<XtBsplineVertices>(b.bspline_vertices);
  const int d = b.vertex_dimension;
  if (kv == nullptr || v == nullptr || (d != 2 && d != 3) || b.vertex_count <= 0 || b.order < 1)
    return nullptr;
  const auto count = static_cast<std::uint64_t>(b.vertex_count);
  if (count * static_cast<std::uint64_t>(d) > v->vertices.size()) return nullptr;
  std::vector<QxgVector3d> poles;
  for (std::uint64_t i = 0; i < count; ++i) {
    const double* x = v->vertices.data() + i * static_cast<std::uint64_t>(d);
    poles.push_back({x[0], x[1], d == 3 ? x[2] : 0.0});
  }
  std::vector<double> knots;
  std::vector<int> mult;
  // The node has a plain list with repeated knots, while the kernel call takes distinct values
  // with multiplicities: 0, 0, 0, 1, 1, 1 becomes 0 and 1, each three times.
  DistinctXtKnots(kv->knot, knots, mult);
  QxgCurve* c = nullptr;
  if (QxgCurve::CreateBSplineCurveXt(poles, {}, knots, mult, b.order - 1, d, false, c) != 0) return nullptr;
  return c;
}

// ---- intersection curves ----

QxgIntersectionCurveLimit MakeLimit(const XtLimit& l) {
  // Only the first point of the limit is passed on, even if the node holds more.
  QxgIntersectionCurveLimit out;
  for (int i = 0; i < 3; ++i)
    out.point[i] = l.points[0].position[static_cast<std::size_t>(i)];
  switch (l.type) {
    case 'H':
      out.limitKind = 0;
      break;
    case 'T':
      out.limitKind = 1;
      break;
    case 'B':
      out.limitKind = 3;
      break;
    default:
      out.limitKind = 2;
      break;
  }
  // Only a 'T' limit carries a terminator kind: 1 for 'F', 2 for 'S' and 0 for any other use.
  // Other limit types get 0 whatever term_use holds.
  out.terminatorKind = l.type == 'T' ? (l.term_use == 'F' ? 1u : l.term_use == 'S' ? 2u : 0u) : 0u;
  return out;
}

// The smaller of the declared and the stored count, so a loop over it never leaves the array: 10
// declared with 8 stored gives 8. A negative count gives 0.
std::size_t ChartPoints(const XtChart& chart) {
  const auto declared = chart.chart_count > 0 ? static_cast<std::size_t>(chart.chart_count) : 0u;
  return std::min(declared, chart.points.size());
}

// The points of an intersection: 'T' limit points around the chart points.
std::vector<QxgVector3d> BuildXtIntersectionLimits(const XtChart* chart, const XtLimit& start,
                                                   const XtLimit& end) {
  std::vector<QxgVector3d> out;
  // Without a chart the limits themselves have to supply the points, whatever their type.
  if (start.type == 'T' || chart == nullptr) out.push_back(Vec(start.points[0].position));
  if (chart != nullptr)
    for (std::size_t i = 0; i < ChartPoints(*chart); ++i)
      out.push_back(Vec(chart->points[i].position));
  // A closed curve can name one limit node for both ends; its point is then not added again at the
  // end. With no chart this leaves a single point, the case that IsSoundOnePointCurve checks
  // later.
  if ((end.type == 'T' || chart == nullptr) && start.index != end.index)
    out.push_back(Vec(end.points[0].position));
  return out;
}

// A null or non-finite value means the field is absent. Zero counts as absent only on request: a
// base scale of 0 would be useless, while a base parameter of 0 is a real value.
double OrDefault(const XtChart* chart, double XtChart::*field, double fallback, bool zeroIsAbsent) {
  if (chart == nullptr) return fallback;
  const double v = chart->*field;
  if (IsNullReal(v) || (zeroIsAbsent && v == 0.0) || !std::isfinite(v)) return fallback;
  return v;
}

// A kernel curve through a single point is kept only when it evaluates before its start and
// runs by a linear law: the degenerate curve the kernel makes for a point.
bool IsSoundOnePointCurve(const QxgCurve& c) {
  QxgVector3d p;
  if (c.EvaluatePoint(-2.0, 1e-8, p) != 0) return false;
  const auto* on = dynamic_cast<const QxgCurveOnSurface*>(&c);
  return on != nullptr && on->GetLaw() != nullptr && on->GetLaw()->IsKindOf(QxClassId::kLinearLaw);
}

// Null is an ordinary outcome here and sends ConvertXtIntersectionCurve on to the curve through
// the chart points. Both limits are required, but the chart may be missing; the parameters then
// take their defaults.
QxgCurve* ConvertXtIntersectionWithKernel(const XtIntersection& n) {
  int r1 = 0, r2 = 0;
  QxSmartPtr<QxgSurface> k1(ConvertXtSurface(xt_get_node(n.surface[0]), &r1));
  QxSmartPtr<QxgSurface> k2(ConvertXtSurface(xt_get_node(n.surface[1]), &r2));
  if (!k1 || !k2) return nullptr;
  // The typed look-ups report a node of another type.
  const XtLimit* start = GetXtLimit(n.start, nullptr);
  const XtLimit* end = GetXtLimit(n.end, nullptr);
  const XtChart* chart = GetXtChart(n.chart, nullptr);
  if (start == nullptr || end == nullptr) return nullptr;
  if (IsOnXtBlendWithoutBall(n.surface[0]) || IsOnXtBlendWithoutBall(n.surface[1])) return nullptr;
  const std::vector<QxgVector3d> points = BuildXtIntersectionLimits(chart, *start, *end);
  if (points.empty()) return nullptr;
  const double base = OrDefault(chart, &XtChart::base_parameter, 0.0, false);
  const double scale = OrDefault(chart, &XtChart::base_scale, 1.0, true);
  const double chordal = OrDefault(chart, &XtChart::chordal_error, 1.0, false);
  const double angular = OrDefault(chart, &XtChart::angular_error, 1e-6, false);
  if (AreXtCurveStatisticsOn() && AreXtDebugStatisticsOn())
    ReportXtStatistic(XtGet<XtIntersectionData>(n.data) != nullptr
                          ? "XTREAD_INTERSECTION_CURVE_WITH_DATA"
                          : "XTREAD_INTERSECTION_CURVE_WITHOUT_DATA");
  // Parameter pairs on each surface, one pair per point and surface named by the flag word.
  std::vector<double> uv1, uv2;
  if (const XtIntersectionData* d = XtGet<XtIntersectionData>(n.data); d != nullptr) {
    // uv_type 4: a pair on each surface per point; 1: a pair on the second only. 2 and 3 name
    // one pair per point for both surfaces, which cannot be split: no lists then.
    const bool both = (d->uv_type & 4u) != 0;
    const bool secondOnly = !both && (d->uv_type & 3u) == 1u;
    const std::size_t perPoint = both ? 4u : secondOnly ? 2u : 0u;
    // The values must match the point list exactly, with added limit points included: three points
    // need 12 values for pairs on both surfaces, or 6 for the second only. On a mismatch both
    // lists stay empty and the kernel gets none.
    if (perPoint != 0 && perPoint * points.size() == d->values.size()) {
      for (std::size_t i = 0; i + perPoint <= d->values.size(); i += perPoint) {
        // Despite its name, this is the second surface's list when the node holds pairs for that
        // surface only.
        std::vector<double>& firstList = both ? uv1 : uv2;
        firstList.insert(firstList.end(), {d->values[i], d->values[i + 1]});
        if (both) uv2.insert(uv2.end(), {d->values[i + 2], d->values[i + 3]});
      }
    }
  }
  QxgIntersectionCurveLimit ls = MakeLimit(*start), le = MakeLimit(*end);
  QxgCurve* c = nullptr;
  // The kernel takes the sense as 1 for a surface used as converted and 0 for a reversed one, the
  // opposite of r1 and r2.
  if (QxgCurve::CreateIntersection(k1.Get(), k2.Get(), r1 == 0 ? 1 : 0, r2 == 0 ? 1 : 0, points, base, scale,
                                   &ls, &le, uv1.empty() ? nullptr : &uv1, uv2.empty() ? nullptr : &uv2,
                                   chordal, angular, c) != 0)
    return nullptr;
  QxSmartPtr<QxgCurve> hold(c);
  // The holder drops the curve if the check fails, so a curve made from one point never reaches
  // the caller unchecked.
  if (points.size() == 1 && !IsSoundOnePointCurve(*c)) return nullptr;
  if (auto* ic = dynamic_cast<QxgIntersectionCurve*>(c)) ic->sense = !Minus(n.sense);
  return hold.HandOver();
}

// The last resort: it uses no surface, only positions, so the result meets the surfaces at best
// near the chart points. Unlike the kernel route it cannot do without a chart.
QxgCurve* MakeXtCurveThroughChart(const XtIntersection& n) {
  const XtChart* chart = XtGet<XtChart>(n.chart);
  const XtLimit* start = XtGet<XtLimit>(n.start);
  const XtLimit* end = XtGet<XtLimit>(n.end);
  if (chart == nullptr || start == nullptr || end == nullptr) return nullptr;
  std::vector<QxgVector3d> points;
  if (start->type == 'T') points.push_back(Vec(start->points[0].position));
  for (std::size_t i = 0; i < ChartPoints(*chart); ++i) {
    const QxgVector3d p = Vec(chart->points[i].position);
    // The comparison is negated so that a NaN coordinate is refused along with one that is too
    // large. One bad point rejects the whole curve.
    for (int k = 0; k < 3; ++k)
      if (!(std::fabs(p[k]) <= kChartLimit)) return nullptr;
    points.push_back(p);
  }
  if (end->type == 'T') points.push_back(Vec(end->points[0].position));
  QxgCurve* c = nullptr;
  // Two points make a straight segment; the general maker is used from three points on, and fewer
  // than two give nothing.
  if (points.size() == 2) return QxgCurve::CreateSegment(points[0], points[1], 3, c) == 0 ? c : nullptr;
  if (points.size() < 2 || QxgCreateCurveThroughPoints(3, points, {}, c, 0) != 0) return nullptr;
  return c;
}

// ---- intersections with a blend's boundary surface ----

constexpr double kOnBlendBoundary = 1e-5;  // the largest distance of an accepted chart point

// A blend named by a BLEND_BOUND that equals the surface on one side of the edge is replaced by
// that surface, turning the boundary when the two blends meet their supports crosswise. The
// change is written into the node store.
void RedirectBlend(XtBlendBound& bb) {
  // Acts only while the current face lies on a rolling-ball blend, so the caller must have set the
  // face surface and the edge's side surfaces beforehand.
  const XtBodyState& body = Body();
  const QxgSurface* face = *GetXtCurrentFaceSurfaceSlot();
  if (face == nullptr || !face->IsKindOf(QxClassId::kRollingBallBlend)) return;
  const std::uint32_t a = body.edgeSideSurfaces[0], b = body.edgeSideSurfaces[1];
  // Also the way out on later calls for the same edge: once the blend has been replaced, it equals
  // one of the sides and the boundary is not turned a second time.
  if (bb.blend == a || bb.blend == b) return;
  bool crossed = false;
  XtPtr replacement = 0;
  if (a != 0 && AreXtNodesGeometricallyEqual(bb.blend, a, &crossed)) replacement = a;
  if (replacement == 0) {
    crossed = false;  // a failed comparison with the first side may have set it
    if (b != 0 && AreXtNodesGeometricallyEqual(bb.blend, b, &crossed)) replacement = b;
  }
  if (replacement == 0) return;
  bb.blend = replacement;
  // Swaps boundary 0 and 1.
  if (crossed) bb.boundary = static_cast<std::int16_t>(1 - bb.boundary);
}

// Whether the chart runs against K: the tangent of K at the chart pair nearest its middle.
bool RunsAgainst(const QxgCurve& k, const std::vector<QxgVector3d>& points) {
  // One entry per pair of neighbouring points, holding the index of the first. With fewer than two
  // points the list is empty and the answer is false.
  std::vector<std::size_t> order(points.size() > 1 ? points.size() - 1 : 0);
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  const QxgInterval range = k.GetInterval();
  QxgVector3d middle;
  if (k.EvaluatePoint(0.5 * (range.start + range.end), kPointTolerance, middle) == 0) {
    auto gap = [&](std::size_t i) { return ((points[i] + points[i + 1]) * 0.5 - middle).Length(); };
    // Pairs whose midpoints are closest to the middle of K are tried first, away from the ends.
    // The sort is stable, so equal gaps keep chart order; if the middle cannot be evaluated, plain
    // chart order is used.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return gap(x) < gap(y); });
  }
  for (std::size_t i : order) {
    std::vector<QxgCurveSolution> feet;
    // A chart point that has no foot on K, or lies more than 1e-5 away, says nothing about
    // direction, so the next pair is tried.
    if (k.ProjectPoint(nullptr, points[i], kPointTolerance, feet) != 0 || feet.empty() ||
        feet.front().distance > kOnBlendBoundary)
      continue;
    // Several feet for the first point leave it open which tangent belongs to it, so the first
    // pair is passed over unless it is the only one.
    if (i == 0 && feet.size() > 1 && points.size() > 2) continue;
    QxgVector3d d[2];
    if (k.EvaluateDerivatives(feet.front().parameter, 1, d) != 0) continue;
    // The first usable pair decides. A chord (1, 0, 0) against a tangent (-2, 0, 0) gives -2, so
    // the chart runs against K.
    return (points[i + 1] - points[i]).Dot(d[1]) < 0;
  }
  return false;
}

// Where the ball leaves the support that the boundary lies on, the blend's boundary curve K only
// follows the nearest contacts there. The kernel's intersection of the blend's boundary surface
// with the other surface then takes its place, with K as its base curve; null when the blend
// holds its support, or when that intersection cannot be made.
QxgCurve* IntersectionOverBoundarySurface(const XtIntersection& n, const XtBlendBound& bb,
                                          const QxgBlendXt& blend, int side, QxSmartPtr<QxgCurve>& k,
                                          bool& flip) {
  const QxgCurve* spine = blend.GetBlendSpine();
  if (spine == nullptr || !spine->IsKindOf(QxClassId::kIntersectionCurve) || blend.Support(0) == nullptr ||
      blend.Support(1) == nullptr)
    return nullptr;
  bool supported = true;
  // A failed check is treated like a supported blend: null is returned and the caller keeps K.
  if (QxgCheckBlendSupport(blend, side, supported) != 0 || supported) return nullptr;
  const QxSmartPtr<QxgSurface> boundary(ConvertXtSurface(xt_get_node(bb.index), nullptr));
  if (!boundary || !boundary->IsKindOf(QxClassId::kBlendBoundarySurface)) return nullptr;
  QxSmartPtr<QxgCurve> r(ConvertXtIntersectionWithKernel(n));
  auto* over = dynamic_cast<QxgIntersectionCurve*>(r.Get());
  if (over == nullptr) return nullptr;
  if (AreXtDebugStatisticsOn()) ReportXtStatistic("XTREAD_INTERSECTION_WITH_BLEND_BOUNDARY_SURFACE");
  // The base curve has to run with the chart, so K itself is turned and `flip` is cleared;
  // otherwise the caller would also toggle its reversed flag. This comes after the last failure
  // return, because on null the caller still uses `k` and `flip` together.
  if (flip) {
    (void)k->Reverse();
    flip = false;
  }
  over->SetBaseCurve(k.Get());
  return r.HandOver();
}

// `bb` is the store's: its redirection is kept there.
QxgCurve* ConvertXtBlendBoundaryIntersection(const XtIntersection& n, XtBlendBound& bb, bool& flip) {
  flip = false;
  RedirectBlend(bb);
  // Checked after the redirection, which may have changed the value, so that 1 - boundary below is
  // again 0 or 1.
  if (bb.boundary != 0 && bb.boundary != 1) return nullptr;
  const xt_node* blendNode = xt_get_node(bb.blend);
  if (blendNode == nullptr) return nullptr;
  QxSmartPtr<QxgCurve> k(GetXtBlendBoundaryCurve(blendNode, 1 - bb.boundary));
  if (!k || !k->IsKindOf(QxClassId::kCurveOnSurface) || IsOnXtBlendWithoutBall(bb.blend)) return nullptr;
  // The static cast rests on the kind check just above. The dynamic cast then separates this blend
  // class from other surfaces.
  auto* blend = dynamic_cast<QxgBlendXt*>(static_cast<QxgCurveOnSurface*>(k.Get())->GetSurface());
  if (blend == nullptr) {
    QxgReportError(200, u"xtreadcurve2", 555, 0);
    return nullptr;
  }
  const XtLimit* start = GetXtLimit(n.start, nullptr);
  const XtLimit* end = GetXtLimit(n.end, nullptr);
  const XtChart* chart = GetXtChart(n.chart, nullptr);
  if (start == nullptr || end == nullptr || chart == nullptr) return nullptr;
  const std::vector<QxgVector3d> points = BuildXtIntersectionLimits(chart, *start, *end);
  blend->SetData(points);
  flip = RunsAgainst(*k, points);
  (void)blend->Update();
  // Null only means that K needs no replacement or that none could be made, so K is the answer.
  if (QxgCurve* r = IntersectionOverBoundarySurface(n, bb, *blend, 1 - bb.boundary, k, flip)) return r;
  return k.HandOver();
}

// Tries up to three routes in order: a blend's boundary curve, the kernel's intersection, then a
// curve through the chart. With skipBlendBoundRoute set, the first two are left out and only the
// chart is used.
QxgCurve* ConvertXtIntersectionCurve(const XtIntersection& n, int& reversed) {
  reversed = Minus(n.sense);
  QxgCurve* c = nullptr;
  if (!Body().skipBlendBoundRoute) {
    bool flip = false;
    // The first surface that is a blend boundary and yields a curve wins; `flip` is reset at the
    // start of each attempt, so a failed one leaves nothing behind.
    for (int i = 0; i < 2 && c == nullptr; ++i)
      if (XtBlendBound* bb = XtGetMutable<XtBlendBound>(n.surface[static_cast<std::size_t>(i)]))
        c = ConvertXtBlendBoundaryIntersection(n, *bb, flip);
    if (c != nullptr && flip) reversed = !reversed;
  }
  if (c == nullptr && !Body().skipBlendBoundRoute) c = ConvertXtIntersectionWithKernel(n);
  if (c == nullptr) c = MakeXtCurveThroughChart(n);
  // After an abort, whatever was made is released and null is returned.
  if (QxgIsAborted()) {
    QxSmartPtr<QxgCurve> drop(c);
    return nullptr;
  }
  return c;
}

// Reversed exactly when the CPC's sense is '-'; its patch-based curves have no sense.
QxgCurve* ConvertXtCpCurve(const XtCpc& n, int& reversed) {
  reversed = Minus(n.sense);
  // The B-spline is preferred when the node names one, with the Bezier form as the substitute. No
  // reversal is asked of the inner curve, so `reversed` depends on this node alone.
  return ConvertXtCurveCopy(xt_get_node(n.bspline != 0 ? n.bspline : n.bezier), nullptr, true, false, 0, 0);
}

QxgCurve* ConvertXtParaCurve(const XtParacurve& n, int& reversed) {
  int inner = 0;
  QxgCurve* c = ConvertXtCurveCopy(xt_get_node(n.cpc), &inner, true, false, 0, 0);
  // Works as an exclusive or because ConvertXtCurve writes only 0 or 1 to the inner flag.
  reversed = inner != Minus(n.sense);
  return c;
}

// A BEZIER_CURVE of exactly one segment tree.
QxgCurve* ConvertXtBezierCurve(const XtBezierCurve& n) {
  if (n.segments.size() != 1) return nullptr;
  return BuildXtBezierSegments(n, static_cast<std::uint32_t>(n.segments[0]), 0);
}

// Bounds are passed to three makers only, B-curve, line and surface curve. HonoursBounds lists the
// same types and must change with this function, or a bounded request would be answered from the
// cache unbounded. The last two makers have no sense and leave `reversed` at the caller's value;
// an unknown node type gives null.
QxgCurve* Dispatch(const xt_node* record, int& reversed, bool bounded, double t0, double t1) {
  if (auto* n = XtAs<XtBCurve>(record)) return MakeBCurve(*n, 3, reversed, bounded, t0, t1, true);
  if (auto* n = XtAs<XtLine>(record)) return MakeLine(*n, reversed, bounded, t0, t1);
  if (auto* n = XtAs<XtCircle>(record)) return MakeCircle(*n, reversed);
  if (auto* n = XtAs<XtEllipse>(record)) return MakeEllipse(*n, reversed);
  if (auto* n = XtAs<XtIntersection>(record)) return ConvertXtIntersectionCurve(*n, reversed);
  if (auto* n = XtAs<XtTrimmedCurve>(record)) return MakeTrimmed(*n, reversed);
  if (auto* n = XtAs<XtPeCurve>(record)) return ConvertXtPeCurve(*n, reversed);
  if (auto* n = XtAs<XtSpCurve>(record)) return ConvertXtSpCurve(*n, reversed, bounded, t0, t1);
  if (auto* n = XtAs<XtCpc>(record)) return ConvertXtCpCurve(*n, reversed);
  if (auto* n = XtAs<XtParacurve>(record)) return ConvertXtParaCurve(*n, reversed);
  if (auto* n = XtAs<XtBezierCurve>(record)) return ConvertXtBezierCurve(*n);
  if (auto* n = XtAs<XtBsplineCurve>(record)) return ConvertXtBSplineCurveNode(*n);
  return nullptr;
}

}  // namespace

QxgCurve* ConvertXtBCurve(const xt_node* record, int form, int* reversed, bool bounded, double t0, double t1,
                          bool applyInterval) {
  const XtBCurve* b = XtAs<XtBCurve>(record);
  if (b == nullptr) return nullptr;
  int r = 0;
  QxgCurve* c = MakeBCurve(*b, form, r, bounded, t0, t1, applyInterval);
  if (reversed) *reversed = r;
  return c;
}

// Returns 0 on success; on -1 the knots could not be read and `start` and `end` are unchanged.
int GetXtNurbsCurveRange(const XtNurbsCurve& nurbs, double& start, double& end) {
  std::vector<double> knots;
  std::vector<int> mult;
  if (!ReadXtKnots(nurbs.knots, nurbs.knot_mult, nurbs.n_knots, knots, mult)) return -1;
  ComputeXtKnotRange(mult, knots, nurbs.degree, start, end);
  return 0;
}

QxgCurve* ConvertXtBCurveBounded(const xt_node* record, int form, int* reversed, bool bounded, double t0,
                                 double t1) {
  return ConvertXtBCurve(record, form, reversed, bounded, t0, t1, true);
}

// A node of type X counted as kind CURVE gives XTREAD_CURVE_X, with _FAILURE added when nothing
// was made. Both statistics switches must be on.
void ReportXtConversionStatistic(const char* kind, const xt_node& record, bool made) {
  if (!AreXtCurveStatisticsOn() || !AreXtDebugStatisticsOn()) return;
  std::string name = std::string("XTREAD_") + kind + "_" + (record.type_name ? record.type_name : "");
  if (!made) name += "_FAILURE";
  ReportXtStatistic(name.c_str());
}

namespace {
// Whether ConvertXtCurve keeps the curve it makes in the body's cache, which then owns it; an
// intersection asked for while the blend-boundary route is off is made anew and not kept.
bool KeptInCache(const xt_node* record, bool useCache, bool bounded) {
  return useCache && !bounded && !(Body().skipBlendBoundRoute && XtAs<XtIntersection>(record));
}
}  // namespace

// Ownership depends on KeptInCache: a kept curve is only lent, and the caller must neither release
// nor change it, while any other curve belongs to the caller. Code that cannot tell which applies
// should use ConvertXtCurveCopy.
QxgCurve* ConvertXtCurve(const xt_node* record, int* reversed, bool useCache, bool bounded, double t0,
                         double t1) {
  if (record == nullptr || record->data == nullptr) return nullptr;
  const std::uint32_t index = record->data->index;
  XtBodyState& body = Body();
  const bool cached = KeptInCache(record, useCache, bounded);
  QxgCurve* known = nullptr;
  // A hit may carry a null curve; it is returned as it is and `reversed` is not written.
  if (bool knownReversed = false; cached && LookupXtCurve(index, known, knownReversed)) {
    if (reversed && known) *reversed = knownReversed ? 1 : 0;
    return known;
  }
  // Marks this node as in progress while its parts are converted, since trimmed and other curves
  // come back through here for their inner curves.
  XtNestingGuard guard(body.curvesInProgress, index);
  if (!guard.Ok()) return nullptr;  // a curve built on itself
  int rev = 0;
  QxSmartPtr<QxgCurve> made(Dispatch(record, rev, bounded, t0, t1));
  ReportXtConversionStatistic("CURVE", *record, made.Get() != nullptr);
  if (reversed && made) *reversed = rev != 0 ? 1 : 0;
  if (!cached) return made.HandOver();
  CacheXtCurve(index, made.Get(), rev != 0);
  return made.Get();
}

namespace {
// Only these honour a bounded request; the others give the same curve either way.
bool HonoursBounds(const xt_node* record) {
  // Must name exactly the node types to which Dispatch passes bounds.
  return XtAs<XtLine>(record) != nullptr || XtAs<XtBCurve>(record) != nullptr ||
         XtAs<XtSpCurve>(record) != nullptr;
}
}  // namespace

// The caller always owns the result. For a trimmed circle the bounds are dropped, the circle is
// cached once and a copy is returned; for a trimmed line the bounds stay, so a new line is made
// each time and handed over directly.
QxgCurve* ConvertXtCurveCopy(const xt_node* record, int* reversed, bool useCache, bool bounded, double t0,
                             double t1) {
  // A bounded request on a curve that ignores bounds is served from the cache, so that a curve
  // trimmed by many nodes (an intersection under its TRIMMED_CURVEs) is made once.
  if (bounded && useCache && !HonoursBounds(record)) bounded = false;
  // A curve the cache does not keep is the caller's already: copying it would lose the original.
  const bool kept = KeptInCache(record, useCache, bounded);
  QxgCurve* c = ConvertXtCurve(record, reversed, useCache, bounded, t0, t1);
  if (c == nullptr || !kept) return c;
  return c->Copy();
}

// True means failure: both vertices are then null, even if one of them was found. The first vertex
// comes from the edge's fin and the second from the opposite fin, before any swap.
bool GetXtEdgeVertices(const XtEdge& edge, const XtVertex*& first, const XtVertex*& second, bool swap) {
  first = second = nullptr;
  const XtFin* fin = XtGet<XtFin>(edge.fin);
  if (fin == nullptr) return true;
  const XtFin* other = XtGet<XtFin>(fin->other);
  if (other == nullptr) return true;
  first = XtGet<XtVertex>(fin->vertex);
  second = XtGet<XtVertex>(other->vertex);
  if (first == nullptr || second == nullptr) {
    first = second = nullptr;
    return true;
  }
  if (swap) std::swap(first, second);
  return false;
}

// Returns the address of the body state's field, so a caller can set the surface that
// RedirectBlend reads later.
QxgSurface** GetXtCurrentFaceSurfaceSlot() {
  return &Body().faceSurface;
}

// Takes the first solution of the projection. `out` gets u, v and a zero third value, and `value`
// optionally the distance; on -1 neither is written.
int ProjectXtPointOnSurface(const double point[3], const QxgSurface* surface, double tolerance, double out[3],
                            double* value) {
  std::vector<QxgSurfaceSolution> feet;
  if (surface == nullptr || surface->ProjectPoint({point[0], point[1], point[2]}, tolerance, feet) != 0 ||
      feet.empty())
    return -1;
  out[0] = feet.front().u;
  out[1] = feet.front().v;
  out[2] = 0.0;
  if (value != nullptr) *value = feet.front().distance;
  return 0;
}

}  // namespace xtconv
