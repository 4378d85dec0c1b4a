// Transmit-file fin curves: the curve of a fin on its face, from its p-curve, its trimmed curve or
// the other surface, repaired where the file's trims, seams or p-curves do not fit the kernel's.
//
// Direction conventions: a FIN's `vertex` is where the fin ends, and a '+' fin runs with its
// edge's curve. So an edge runs from V2 (the vertex of its fin's `other`) to V1 (the vertex of
// its own `fin`), and its curve is trimmed to [u(V2), u(V1)].
#include <algorithm>
#include <cmath>

#include "XtConvertState.h"
#include "base/IoAndProgress.h"
#include "base/MessageTexts.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "kernel/QxReading.h"
#include "kernel/geometry/QxgBlend.h"
#include "kernel/geometry/QxgLaw.h"

namespace xtconv {

namespace {

// ---- fin curves ----
//
// A fin's trace in its face's parameters: a TRIMMED_CURVE over an SP_CURVE over a 2-D B_CURVE,
// trimmed to the trim parameters. The coedge runs with its p-curve unless the trim runs against
// the curve (the orientation byte); that the coedge runs with its edge is set before, apart.

constexpr double kTrimPastEnd = 1e-6;  // a trim this far beyond the curve's interval runs past it
constexpr double kSeamExtentShare = 0.1;

// The nodes of a fin curve; null members when the chain has another shape.
struct FinCurveNodes {
  XtTrimmedCurve* trimmed = nullptr;
  const XtSpCurve* sp = nullptr;
  const xt_node* bCurve = nullptr;
  const XtNurbsCurve* nurbs = nullptr;
};

FinCurveNodes FinCurveNodesOf(const XtFin& fin) {
  FinCurveNodes n;
  n.trimmed = XtGetMutable<XtTrimmedCurve>(fin.curve);  // repairs go to the store
  n.sp = n.trimmed ? XtGet<XtSpCurve>(n.trimmed->basis_curve) : nullptr;
  n.bCurve = n.sp ? xt_get_node(n.sp->b_curve) : nullptr;
  const XtBCurve* b = XtAs<XtBCurve>(n.bCurve);
  n.nurbs = b ? XtGet<XtNurbsCurve>(b->nurbs) : nullptr;
  return n;
}

// Trim parameters given against a '+' curve are put in order in the node store.
void RepairTrimOrder(XtTrimmedCurve& tc, const XtSpCurve& sp) {
  if (sp.sense != '+' || IsNullReal(tc.param[0]) || IsNullReal(tc.param[1]) || !(tc.param[1] < tc.param[0]))
    return;
  std::swap(tc.param[0], tc.param[1]);
  if (AreXtDebugStatisticsOn()) ReportXtStatistic("READER_XT_BAD_TRIMMEDCURVE_PARAM_SENS");
}

// A ring fin whose trim points differ from those of its converted partner ring takes the
// partner's (node store): both then start on the same seam, and its parameters are sought anew.
bool RepairRingSeam(XtTrimmedCurve& tc, const XtFin& fin) {
  if (fin.forward != fin.index || fin.vertex != 0) return false;
  const XtFin* other = XtGet<XtFin>(fin.other);
  if (other == nullptr || FindXtTopology<QxCoEdge>(other->index) == nullptr || other->forward != other->index)
    return false;
  const XtTrimmedCurve* theirs = XtGet<XtTrimmedCurve>(other->curve);
  if (theirs == nullptr || theirs == &tc ||
      (Vec(theirs->point_1) - Vec(tc.point_1)).Length() <= kPointTolerance)
    return false;
  tc.point_1 = theirs->point_1;
  tc.point_2 = theirs->point_2;
  return true;
}

// The parameter on bc of a trim point, through bc's trace on the face's surface.
class TraceOnFace {
 public:
  explicit TraceOnFace(QxgCurve& bc) : bc_(bc) {}
  bool Parameter(const XtVec3& point, double& t) {
    if (!made_) {
      made_ = true;
      QxgCurve* c = nullptr;
      if (Body().faceSurface != nullptr && QxgCurve::CreateOnSurface(Body().faceSurface, &bc_, c) == 0)
        trace_ = c;
    }
    std::vector<QxgCurveSolution> feet;
    if (!trace_ || trace_->ProjectPoint(nullptr, Vec(point), kPointTolerance, feet) != 0 || feet.empty())
      return false;
    t = feet.front().parameter;
    return true;
  }

 private:
  QxgCurve& bc_;
  bool made_ = false;
  QxSmartPtr<QxgCurve> trace_;
};

// Where the trim of a closed or periodic p-curve crosses the curve's own start.
enum class Crossing { None, Low, High };

// Brings the trim into bc's range (closed and periodic curves by whole periods); false when the
// knots cannot be had.
bool FitTrimToRange(const FinCurveNodes& n, const QxgCurve& bc, double& t1, double& t2, bool& reversed,
                    Crossing& crossing) {
  crossing = Crossing::None;
  if (!n.nurbs->periodic && (!n.nurbs->closed || !bc.IsClosed(0))) {
    reversed = n.sp->sense == '-';
    if (t1 > t2) std::swap(t1, t2);
    return true;
  }
  double lo = 0, hi = 0;
  if (GetXtNurbsCurveRange(*n.nurbs, lo, hi) != 0) return false;
  const double period = hi - lo;
  if (t2 > hi) {
    t2 -= period;
    if (t1 - period < lo)
      crossing = Crossing::Low;
    else
      t1 -= period;
  } else if (t2 < lo) {
    t2 += period;
    if (t1 + period > hi)
      crossing = Crossing::High;
    else
      t1 += period;
  } else if (t1 < lo && t2 + period <= hi) {
    // A trim that starts a period early lies whole inside the range one period on.
    t1 += period;
    t2 += period;
  }
  if (n.trimmed->param[1] < n.trimmed->param[0]) {
    reversed = true;
    std::swap(t1, t2);
    if (crossing != Crossing::None) crossing = Crossing::Low;
  }
  return true;
}

// A new interval for a curve, which must leave it some length.
bool Trim(QxgCurve& c, double a, double b) {
  return c.SetInterval({a, b}) == 0 && !c.IsDegenerate();
}

void JoinOrReport(QxgCurve& first, const QxgCurve& second) {
  if (first.ConcatenateWith(second) != 0 && AreXtDebugStatisticsOn())
    ReportXtStatistic("READER_XT_CONCATENATEWITH_FAILURE");
}

// Whether bc's ends lie a whole box extent apart in a closed direction of the surface: a curve
// that leaves the box at the seam and comes back on its other side.
bool EndsSpanSeam(const QxgSurface& s, const QxgVector3d& ps, const QxgVector3d& pe) {
  double box[4];
  s.GetParameterBox(box);
  for (int d = 0; d < 2; ++d) {  // u (direction 1), then v (direction 0)
    if (!s.IsClosed(d == 0 ? 1 : 0, 0)) continue;
    const double extent = box[d + 2] - box[d];
    if (std::fabs(std::fabs(pe[d] - ps[d]) - extent) < kSeamExtentShare * extent) return true;
  }
  return false;
}

// A trim that runs past bc's interval, on a closed surface: the stretch beyond the seam is cut off,
// moved across the seam and appended.
void SplitAtSeam(QxSmartPtr<QxgCurve>& bc, double t1, double t2) {
  const QxgSurface* s = Body().faceSurface;
  if (s == nullptr || (!s->IsClosed(1, 0) && !s->IsClosed(0, 0))) return;
  const QxgInterval r = bc->GetInterval();
  const double length = std::max(0.0, r.end - r.start);
  QxgVector3d ps, pe;
  if (bc->EvaluatePoint(r.start, kPointTolerance, ps) != 0 ||
      bc->EvaluatePoint(r.end, kPointTolerance, pe) != 0 || !EndsSpanSeam(*s, ps, pe))
    return;
  double first[2], second[2];
  if (r.start < t1 && t1 < r.end && r.end < t2) {
    first[0] = t1, first[1] = r.end, second[0] = r.start, second[1] = t2 - length;
  } else if (t1 < r.start && r.start < t2 && t2 < r.end) {
    first[0] = t1 + length, first[1] = r.end, second[0] = r.start, second[1] = t2;
  } else {
    return;
  }
  QxSmartPtr<QxgCurve> copy(bc->Copy());
  if (!copy) return;
  if (!Trim(*bc, first[0], first[1])) {
    bc = copy;
    return;
  }
  if (!Trim(*copy, second[0], second[1])) return;
  QxMatrix shift;
  shift.SetTranslation(pe - ps);
  if (copy->Transform(shift) == 0) JoinOrReport(*bc, *copy);
}

// A trim across the start of a closed p-curve: [t1, e] followed by [s, t2].
void JoinAcrossStart(QxSmartPtr<QxgCurve>& bc, const XtTrimmedCurve& tc, double t1, double t2) {
  const QxgInterval r = bc->GetInterval();
  QxSmartPtr<QxgCurve> copy(bc->Copy());
  const bool copyTrimmed = copy && Trim(*copy, r.start, t2);
  const bool bcTrimmed = Trim(*bc, t1, r.end);
  if (!bcTrimmed) {
    if (copyTrimmed) bc = copy;
  } else if (copyTrimmed) {
    JoinOrReport(*bc, *copy);
  }
  (void)bc->SetTrimInterval({std::min(tc.param[0], tc.param[1]), std::max(tc.param[0], tc.param[1])});
}

void TrimFinCurve(QxSmartPtr<QxgCurve>& bc, const XtTrimmedCurve& tc, double t1, double t2,
                  Crossing crossing) {
  const QxgInterval r = bc->GetInterval();
  const double length = std::max(0.0, r.end - r.start);
  // Trims one whole period off the curve's start or end are moved onto it.
  if (t1 < r.start && t2 == r.start) {
    t1 += length;
    t2 += length;
  } else if (t1 == r.end && t2 > r.end) {
    t1 -= length;
    t2 -= length;
  }
  if (t1 <= r.start - kTrimPastEnd || t2 >= r.end + kTrimPastEnd) {
    SplitAtSeam(bc, t1, t2);
  } else if (crossing != Crossing::None) {
    JoinAcrossStart(bc, tc, t1, t2);
  } else {
    const double lo = std::max(r.start, t1), hi = std::min(r.end, t2);
    if (lo < hi) (void)bc->SetInterval({lo, hi});
  }
}

// On a blend face, a p-curve whose ends meet the edge's vertices only once mirrored in v lies on
// the blend's other side: it is mirrored, (u, v) to (u, 1 - v).
void MirrorOnBlend(QxCoEdge& coedge, QxgCurve& bc) {
  const QxEdge* edge = coedge.GetEdge();
  const QxgSurface* s = Body().faceSurface;
  if (!Body().faceOnBlend || s == nullptr || edge == nullptr || edge->GetStartVertex() == nullptr ||
      edge->GetEndVertex() == nullptr)
    return;
  QxgVector3d a, b;
  if (bc.GetEndPoints(&a, &b) != 0) return;
  QxgVector3d sa, sb, ma, mb;
  if (s->EvaluatePoint(a.x, a.y, kPointTolerance, sa) != 0 ||
      s->EvaluatePoint(b.x, b.y, kPointTolerance, sb) != 0 ||
      s->EvaluatePoint(a.x, 1.0 - a.y, kPointTolerance, ma) != 0 ||
      s->EvaluatePoint(b.x, 1.0 - b.y, kPointTolerance, mb) != 0)
    return;
  const QxVertex* first = edge->GetStartVertex();
  const QxVertex* second = edge->GetEndVertex();
  if (coedge.GetOrientation() != coedge.ComputeOrientation()) std::swap(first, second);
  const double floor = Body().brep ? Body().brep->GetSettings().minimumTolerance : kBrepTolerance;
  const double t = std::max(first->GetTolerance(), floor) + std::max(second->GetTolerance(), floor);
  const double direct = (sa - first->GetPoint()).Length() + (sb - second->GetPoint()).Length();
  const double mirrored = (ma - first->GetPoint()).Length() + (mb - second->GetPoint()).Length();
  if (!(mirrored < direct && mirrored < t)) return;
  QxgAxis2Placement mirror;
  mirror.Set({0, 1, 0}, {1, 0, 0}, {0, -1, 0}, false);
  (void)bc.Transform(mirror.ToMatrix());
}

// On a blend face whose surface does not keep the file's p-curves, a straight p-curve is made
// anew from the edge's vertices.
bool TakesVertexRoute(const QxCoEdge& coedge) {
  const QxEdge* edge = coedge.GetEdge();
  const QxgSurface* s = Body().faceSurface;
  return Body().faceOnBlend && s != nullptr && edge != nullptr && edge->GetStartVertex() != nullptr &&
         edge->GetEndVertex() != nullptr && !s->KeepsFinPCurves();
}

// A vertex at the start or end of a blend's spine range, where the whole arc may collapse to a
// point, takes the other vertex's v when the arc's ends lie closer than `closeness` there.
void SnapOntoCollapsedArc(const QxgSurface& s, double uv[3], double otherV, double closeness) {
  double box[4];
  s.GetParameterBox(box);
  if (uv[0] != box[0] && uv[0] != box[2]) return;
  QxgVector3d a, b;
  if (s.EvaluatePoint(uv[0], 0.0, kPointTolerance, a) != 0 ||
      s.EvaluatePoint(uv[0], 1.0, kPointTolerance, b) != 0)
    return;
  if ((a - b).Length() < closeness) uv[1] = otherV;
}

// The straight p-curve between the edge's vertices on the face's surface; -1 when the fin's
// curve is not straight or a vertex cannot be placed.
int PCurveFromVertices(const QxCoEdge& coedge, const XtNurbsCurve& nurbs, QxSmartPtr<QxgCurve>& bc) {
  if (nurbs.n_vertices != 2) return -1;
  const QxEdge& edge = *coedge.GetEdge();
  const QxgSurface& s = *Body().faceSurface;
  const double tolerance = Session().lengthScale * kBrepTolerance;
  const QxgVector3d p1 = edge.GetStartVertex()->GetPoint(), p2 = edge.GetEndVertex()->GetPoint();
  const double a[3] = {p1.x, p1.y, p1.z}, b[3] = {p2.x, p2.y, p2.z};
  double uv1[3], uv2[3];
  if (ProjectXtPointOnSurface(a, &s, tolerance, uv1, nullptr) != 0 ||
      ProjectXtPointOnSurface(b, &s, tolerance, uv2, nullptr) != 0)
    return -1;
  if (s.IsKindOf(QxClassId::kRollingBallBlend)) {
    SnapOntoCollapsedArc(s, uv1, uv2[1], 1e-7);
    SnapOntoCollapsedArc(s, uv2, uv1[1], 5e-8);
  }
  if (QxgIsAborted()) return -1;
  QxgCurve* segment = nullptr;
  if (QxgCurve::CreateSegment({uv1[0], uv1[1], 0.0}, {uv2[0], uv2[1], 0.0}, 2, segment) != 0) return -1;
  bc = segment;
  return 0;
}

// The vertex route for a curved p-curve, which the straight segment would not follow: the file's
// p-curve keeps its v (the place along the blend's arc, which both parametrisations share), and its
// u is moved and scaled so that its ends lie at the edge's vertices. Exact at the ends, and close
// between them, as such a curve crosses the blend where the two parametrisations of u differ
// little over its short span. -1 when a vertex cannot be placed or the map would turn the curve.
int FitPCurveToVertices(const QxCoEdge& coedge, bool reversed, QxgCurve& bc) {
  const QxEdge& edge = *coedge.GetEdge();
  const QxgSurface& s = *Body().faceSurface;
  QxgVector3d a, b;
  if (bc.GetEndPoints(&a, &b) != 0) return -1;
  // The p-curve starts where the edge does when it runs as the coedge runs along the edge.
  const bool startsAtEdgeStart = !reversed == coedge.ComputeOrientation();
  const QxgVector3d p1 = (startsAtEdgeStart ? edge.GetStartVertex() : edge.GetEndVertex())->GetPoint();
  const QxgVector3d p2 = (startsAtEdgeStart ? edge.GetEndVertex() : edge.GetStartVertex())->GetPoint();
  const double tolerance = Session().lengthScale * kBrepTolerance;
  const double first[3] = {p1.x, p1.y, p1.z}, second[3] = {p2.x, p2.y, p2.z};
  double uv1[3], uv2[3];
  if (ProjectXtPointOnSurface(first, &s, tolerance, uv1, nullptr) != 0 ||
      ProjectXtPointOnSurface(second, &s, tolerance, uv2, nullptr) != 0)
    return -1;
  const double span = b.x - a.x;
  const double scale = std::fabs(span) > kPointTolerance * 1e-3 ? (uv2[0] - uv1[0]) / span : 1.0;
  if (!(scale > 0.0) || !std::isfinite(scale)) return -1;
  const double map[16] = {scale, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, uv1[0] - scale * a.x, 0, 0, 1};
  return bc.Transform(QxMatrix(map)) == 0 ? 0 : -1;
}

// A fin curve on another surface than its face's gives the edge its 3-D curve when it has none;
// the coedge then has no p-curve. 1 when that route does not apply.
int CurveFromOtherSurface(QxCoEdge& coedge, const XtSpCurve& sp, QxgCurve& bc) {
  QxEdge* edge = coedge.GetEdge();
  if (edge == nullptr) return 1;
  QxgSurface* surface = ConvertXtSurface(xt_get_node(sp.surface), nullptr);
  if (surface == nullptr) return 1;
  QxgCurve* made = nullptr;
  if (const int status = QxgCurve::CreateOnSurface(surface, &bc, made); status != 0) {
    QxgReportError(status, u"xtreadbody2", 2480, 0);
    return status;
  }
  if (made == nullptr) {
    QxgReportError(200, u"xtreadbody2", 2481, 0);
    return -1;
  }
  QxSmartPtr<QxgCurve> curve(made);
  if (coedge.GetOrientation() != coedge.ComputeOrientation()) {
    if (const int status = curve->Reverse(); status != 0) {
      QxgReportError(status, u"xtreadbody2", 2483, 0);
      return status;
    }
  }
  edge->SetCurve(curve.Get());
  return 0;
}

// Whether an edge without a curve of its own runs along a fin's trace on a surface that does not
// keep the file's p-curves (a blend about an intersection spine) while the face being made keeps
// them. That trace was refitted to the vertices and strays from the face beside it between them,
// by microns where the edge crosses the blend; the trace on this face follows the file's p-curve
// and takes its place.
bool RunsOnRefittedTrace(const XtFin& fin, const QxEdge& edge) {
  const XtEdge* node = XtGet<XtEdge>(fin.edge);
  const auto* on = dynamic_cast<const QxgCurveOnSurface*>(edge.GetCurve());
  const QxgSurface* own = Body().faceSurface;
  return node != nullptr && node->curve == 0 && on != nullptr && on->GetSurface() != nullptr &&
         !on->GetSurface()->KeepsFinPCurves() && own != nullptr && own->KeepsFinPCurves();
}

// The file's p-curve trimmed to the fin's trim; `reversed` when the trim runs against it.
int TrimmedPCurve(const XtFin& fin, const FinCurveNodes& n, QxSmartPtr<QxgCurve>& bc, bool& reversed) {
  XtTrimmedCurve& tc = *n.trimmed;
  bc = ConvertXtBCurveBounded(n.bCurve, 2, nullptr, false, 0, 0);
  if (!bc) return -1;
  reversed = false;
  double t1 = tc.param[0], t2 = tc.param[1];
  const bool seamRepaired = RepairRingSeam(tc, fin);
  if (seamRepaired) t1 = t2 = kXtNullReal;
  if (IsNullReal(t1) || IsNullReal(t2)) {
    const QxgInterval r = bc->GetInterval();
    TraceOnFace trace(*bc);
    if (IsNullReal(t1) && !trace.Parameter(tc.point_1, t1)) t1 = kXtNullReal;
    if (seamRepaired && !IsNullReal(t1))
      t2 = t1 + std::max(0.0, r.end - r.start);
    else if (IsNullReal(t2) && !trace.Parameter(tc.point_2, t2))
      t2 = kXtNullReal;
  }
  if (!IsNullReal(t1) && !IsNullReal(t2)) {
    Crossing crossing = Crossing::None;
    if (!FitTrimToRange(n, *bc, t1, t2, reversed, crossing)) return -1;
    TrimFinCurve(bc, tc, t1, t2, crossing);
  }
  return 0;
}

}  // namespace

int ConvertXtFinCurve(QxCoEdge& coedge, const XtFin& fin) {
  FinCurveNodes n = FinCurveNodesOf(fin);
  if (n.nurbs == nullptr) return -1;
  XtTrimmedCurve& tc = *n.trimmed;
  RepairTrimOrder(tc, *n.sp);
  QxSmartPtr<QxgCurve> bc;
  bool reversed = false;
  if (TakesVertexRoute(coedge) && n.nurbs->n_vertices != 2) {
    // A curved p-curve would lose its face; it is fitted to the vertices instead.
    if (TrimmedPCurve(fin, n, bc, reversed) != 0 || FitPCurveToVertices(coedge, reversed, *bc) != 0)
      return -1;
  } else if (TakesVertexRoute(coedge)) {
    if (PCurveFromVertices(coedge, *n.nurbs, bc) != 0) return -1;
    reversed = !coedge.ComputeOrientation();  // the segment runs with the edge
  } else if (const int r = TrimmedPCurve(fin, n, bc, reversed); r != 0) {
    return r;
  }
  coedge.SetCurveOrientation(!reversed);
  MirrorOnBlend(coedge, *bc);
  if (n.sp->surface != Body().faceSurfaceIndex) {
    if (AreXtDebugStatisticsOn()) ReportXtStatistic("READER_XT_FIN_SP_CURVE_NOT_ON_FACE_SURFACE");
    if (coedge.GetEdge() != nullptr && coedge.GetEdge()->GetCurve() != nullptr) return 0;
    if (const int r = CurveFromOtherSurface(coedge, *n.sp, *bc); r != 1) return r;
  } else if (QxEdge* edge = coedge.GetEdge();
             edge != nullptr && (edge->GetCurve() == nullptr || RunsOnRefittedTrace(fin, *edge))) {
    // An edge without a curve of its own runs along its first fin's trace, so that it keeps a
    // curve in space; the coedge keeps the trace too.
    if (const int r = CurveFromOtherSurface(coedge, *n.sp, *bc); r != 0 && r != 1) return r;
  }
  coedge.SetUVCurve(bc.Get());
  return 0;
}

namespace {

// The surface of the face a fin's loop bounds; 0 when the chain of nodes breaks.
std::uint32_t FaceSurfaceOf(const XtFin* fin) {
  const XtLoop* loop = fin ? XtGet<XtLoop>(fin->loop) : nullptr;
  const XtFace* face = loop ? XtGet<XtFace>(loop->face) : nullptr;
  return face ? static_cast<std::uint32_t>(face->surface) : 0u;
}

}  // namespace

void SetXtEdgeSideSurfaces(const XtFin& fin) {
  Body().edgeSideSurfaces[0] = FaceSurfaceOf(&fin);
  Body().edgeSideSurfaces[1] = FaceSurfaceOf(XtGet<XtFin>(fin.other));
}

}  // namespace xtconv
