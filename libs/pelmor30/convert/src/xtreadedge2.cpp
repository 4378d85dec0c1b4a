// Transmit-file topology below the face: the topology map, vertices, edge curves trimmed to
// their vertices, fins to coedges sharing edges and vertices, and loops.
//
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

void MapXtTopology(std::uint32_t index, QxMemoryManageableObject* object) {
  XtBodyState& body = Body();
  if (body.topology.IsEmpty()) body.topologyIndexes.Clear();
  body.topology[index] = object;
  body.topologyIndexes[object] = index;
}

namespace {

constexpr int kConverted = 0, kFailed = 1, kSkipped = 2;
constexpr double kEdgeToleranceFloor = 5e-9;
constexpr double kVertexLoopToleranceFloor = 1e-8;
constexpr double kApexSnap = 5e-5;

// ---- topology map ----

void ForgetObject(const QxMemoryManageableObject* object) {
  if (object == nullptr) return;
  auto& indexes = Body().topologyIndexes;
  const std::uint32_t* index = indexes.Find(object);
  if (index == nullptr) return;
  auto& map = Body().topology;
  if (QxMemoryManageableObject* const* mapped = map.Find(*index); mapped != nullptr && *mapped == object)
    map.Remove(*index);
  indexes.Remove(object);
}
void ForgetXtCoedgeTopology(const QxCoEdge* coedge) {
  ForgetObject(coedge);
  if (coedge->GetEdge() != nullptr) {
    ForgetObject(coedge->GetStartVertex());
    ForgetObject(coedge->GetEndVertex());
  }
}
}  // namespace

void ForgetXtLoopTopology(const QxLoop& loop) {
  for (std::uint32_t i = 0; i < loop.GetCoEdges().GetCount(); ++i)
    if (const QxCoEdge* c = loop.GetCoEdges()[i].Get()) ForgetXtCoedgeTopology(c);
}
void ForgetXtFaceTopology(const QxFace& face) {
  for (std::uint32_t i = 0; i < face.GetLoops().GetCount(); ++i)
    if (const QxLoop* l = face.GetLoops()[i].Get()) ForgetXtLoopTopology(*l);
}

namespace {

double GetXtVertexTolerance(const XtVertex& v) {
  const double floor = Body().brep ? Body().brep->GetTolerance() : kPointTolerance;
  if (!GivesTolerance(v.tolerance)) return floor;
  return std::max(floor, v.tolerance);
}

}  // namespace

double GetXtFaceTolerance(const XtFace& face) {
  const double floor = Body().brep ? Body().brep->GetTolerance() : kBrepTolerance;
  if (!GivesTolerance(face.tolerance)) return floor;
  return std::max(floor, face.tolerance);
}

namespace {

bool PointOf(const XtVertex& v, QxgVector3d& out) {
  const XtPoint* p = XtGet<XtPoint>(v.point);
  if (p == nullptr) return false;
  out = {p->x, p->y, p->z};
  return true;
}

bool Cancelled() {
  return IsXtConversionCancelled();
}

// ---- edge curves ----

struct EndSearch {
  bool found = false;
  double t = 0.0;
  std::vector<QxgCurveSolution> solutions;
};

// The feet of a point on a curve, found once: the kernel gives every foot at any distance,
// nearest first, so each growing tolerance below only filters the same feet again.
class Feet {
 public:
  // Empty when the projection fails; only feet within `radius` when it is given.
  const std::vector<QxgCurveSolution>& Of(const QxgCurve& k, const QxgVector3d& p, double tolerance,
                                          double radius = INFINITY) {
    if (!projected_ && k.ProjectPointWithin(nullptr, p, tolerance, radius, all_) != 0) all_.clear();
    projected_ = true;
    return all_;
  }

 private:
  bool projected_ = false;
  std::vector<QxgCurveSolution> all_;
};

// Whether a curve gives a point throughout between two parameters (a periodic curve is not
// checked: which way round the edge runs is settled later).
bool PointsBetween(const QxgCurve& k, double a, double b) {
  constexpr int kSamples = 16;
  if (k.GetPeriod() > 0) return true;
  for (int i = 1; i < kSamples; ++i) {
    QxgVector3d p;
    if (k.EvaluatePoint(a + (b - a) * i / kSamples, 0, p) != 0 || !std::isfinite(p.x) ||
        !std::isfinite(p.y) || !std::isfinite(p.z))
      return false;
  }
  return true;
}

// Ends matched by the curve's own ends first, then by projection with growing tolerances.
void MatchByEnds(const QxgCurve& k, const QxgVector3d& p1, const QxgVector3d& p2, double t1, double t2,
                 EndSearch& e1, EndSearch& e2) {
  const QxgInterval r = k.GetInterval();
  QxgVector3d s, e;
  const bool ends = k.EvaluatePoint(r.start, 1e-8, s) == 0 && k.EvaluatePoint(r.end, 1e-8, e) == 0;
  const bool bspline = k.IsKindOf(QxClassId::kBSplineCurve);
  Feet f1, f2;
  for (double f = 1.0; (!e1.found || !e2.found) && f < 100.0; f *= 2.0) {
    if (bspline) f *= 4.0;
    if (ends) {
      if (!e1.found && (s - p1).Length() < t1 * f) {
        e1 = {true, r.start, {}};
      } else if (!e2.found && (s - p2).Length() < t2 * f) {
        e2 = {true, r.start, {}};
      }
      if (!e1.found && (e - p1).Length() < t1 * f) {
        e1 = {true, r.end, {}};
      } else if (!e2.found && (e - p2).Length() < t2 * f) {
        e2 = {true, r.end, {}};
      }
    }
    if (!e1.found) {
      const auto& feet = f1.Of(k, p1, t1 * f);
      if (!feet.empty() && feet.front().distance < t1 * f) e1 = {true, feet.front().parameter, feet};
    }
    if (!e2.found) {
      const auto& feet = f2.Of(k, p2, t2 * f);
      if (!feet.empty() && feet.front().distance < t2 * f) e2 = {true, feet.front().parameter, feet};
    }
  }
}

// Ends of intersection curves and curves on surfaces, found within radii T, 10 T, ... 10000 T
// among the feet of P1 and P2 (f1, f2).
void MatchByProjection(const QxgCurve& k, const QxgVector3d& p1, const QxgVector3d& p2, double t1, double t2,
                       Feet& f1, Feet& f2, EndSearch& e1, EndSearch& e2) {
  constexpr double kWidest = 10000.0;
  auto search = [&](const QxgVector3d& p, double t, Feet& feet, EndSearch& out) {
    const auto& all = feet.Of(k, p, 1e-8, t * kWidest);
    for (double g = 1.0; g <= kWidest && !out.found; g *= 10.0) {
      std::vector<QxgCurveSolution> within;
      for (const auto& foot : all)
        if (foot.distance <= t * g) within.push_back(foot);
      if (!within.empty()) out = {true, within.front().parameter, within};
    }
  };
  search(p1, t1, f1, e1);
  search(p2, t2, f2, e2);
}

// The intersection curve that a curve on a rolling-ball blend follows: the blend's spine, when
// that is one.
const QxgCurve* UnderlyingIntersection(const QxgCurve& k) {
  const auto* on = dynamic_cast<const QxgCurveOnSurface*>(&k);
  const QxgCurve* spine = on && on->GetSurface() ? on->GetSurface()->GetBlendSpine() : nullptr;
  return spine != nullptr && spine->IsKindOf(QxClassId::kIntersectionCurve) ? spine : nullptr;
}

// Ends of an intersection curve or a curve on a surface. One that follows an intersection curve
// is checked and searched once more when the first search misses an end, and gives up both ends
// when the second misses one too, so that the curve is made again. The kernel's check leaves a
// curve as it is, so the second search takes the feet of the first instead of projecting again.
void MatchOnIntersection(QxgCurve& k, const QxgVector3d& p1, const QxgVector3d& p2, double t1, double t2,
                         EndSearch& e1, EndSearch& e2) {
  const bool twice = UnderlyingIntersection(k) != nullptr;
  Feet f1, f2;
  for (int pass = 0; pass < (twice ? 2 : 1); ++pass) {
    e1 = e2 = {};
    MatchByProjection(k, p1, p2, t1, t2, f1, f2, e1, e2);
    if (e1.found && e2.found) return;
    if (twice) (void)QxgEdgeCheck(&k);
  }
  if (twice) e1 = e2 = {};
}

// A ring edge along an unbounded curve on a blend whose spine is an intersection curve runs over
// the spine's whole interval.
void FitRingToIntersection(QxgCurve& k) {
  auto* on = dynamic_cast<QxgCurveOnSurface*>(&k);
  const QxgCurve* spine = UnderlyingIntersection(k);
  if (on == nullptr || spine == nullptr || on->IsBounded(0) || on->GetLaw() == nullptr ||
      QxgEdgeCheck(&k) != 0)
    return;
  const QxgInterval range = spine->GetInterval();
  if (spine->IsOnInterval(range, kPointTolerance)) (void)on->GetLaw()->SetInterval(range);
}

// Ends found by projection with tolerances d T for d = 1, 2, 4, ... while d T1 <= 1e-4.
void MatchWithin(const QxgCurve& k, const QxgVector3d& p1, const QxgVector3d& p2, double t1, double t2,
                 EndSearch& e1, EndSearch& e2) {
  constexpr double kWidest = 1e-4;
  Feet f1, f2;
  for (double d = 1.0; (!e1.found || !e2.found) && d * t1 <= kWidest; d *= 2.0) {
    if (!e1.found) {
      const auto& feet = f1.Of(k, p1, t1);
      if (!feet.empty() && feet.front().distance < d * t1) e1 = {true, feet.front().parameter, feet};
    }
    if (!e2.found) {
      const auto& feet = f2.Of(k, p2, t2);
      if (!feet.empty() && feet.front().distance < d * t2) e2 = {true, feet.front().parameter, feet};
    }
  }
}

// The blend beside the edge: the face being made when it is on one, else the first face on
// either side of the edge whose surface is a BLENDED_EDGE.
QxgSurface* BlendBeside(const XtEdge& edge) {
  if (Body().faceOnBlend) {
    (void)ConvertXtSurface(xt_get_node(Body().faceSurfaceIndex), nullptr);
    return Body().faceSurface;
  }
  const XtFace *first = nullptr, *second = nullptr;
  (void)GetXtEdgeFaces(edge, first, second);
  for (const XtFace* face : {first, second}) {
    const xt_node* surface = face ? xt_get_node(face->surface) : nullptr;
    if (surface != nullptr && xt_is_blended_edge(surface)) return ConvertXtSurface(surface, nullptr);
  }
  return nullptr;
}

// A curve on a surface whose ends were not found gives way to the boundary of the blend beside
// the edge, on the side the first vertex lies on.
void RescueOnBlend(const XtEdge& edge, QxSmartPtr<QxgCurve>& k, const QxgVector3d& p1, const QxgVector3d& p2,
                   double t1, double t2, EndSearch& e1, EndSearch& e2) {
  QxgSurface* b = BlendBeside(edge);
  const auto* on = dynamic_cast<const QxgCurveOnSurface*>(k.Get());
  if (b == nullptr || !b->IsKindOf(QxClassId::kRollingBallBlend) || (on && on->GetSurface() == b)) return;
  std::vector<QxgSurfaceSolution> feet;
  if (b->ProjectPoint(p1, 1e-8, feet) != 0 || feet.empty()) return;
  const int side = (feet.front().v >= 0.5) != b->IsReversed(0) ? 1 : 0;
  QxSmartPtr<QxgCurve> boundary(b->GetBlendBoundary(side));
  if (!boundary) return;
  k = boundary;
  const QxgInterval r = k->GetInterval();
  e2 = {true, r.start, {}};
  e1 = {true, r.end, {}};
  std::vector<QxgCurveSolution> f;
  if (k->ProjectPoint(nullptr, p1, t1, f) == 0 && !f.empty()) e1 = {true, f.front().parameter, f};
  if (k->ProjectPoint(nullptr, p2, t2, f) == 0 && !f.empty()) e2 = {true, f.front().parameter, f};
}

// Of several feet of one end, the one nearest the other end's parameter.
void ChooseNearOther(EndSearch& many, const EndSearch& other) {
  if (!many.found || !other.found || many.solutions.size() < 2) return;
  double best = std::fabs(many.t - other.t);
  for (const auto& s : many.solutions)
    if (std::fabs(s.parameter - other.t) < best &&
        s.distance <= many.solutions.front().distance * 10.0 + 1e-8) {
      best = std::fabs(s.parameter - other.t);
      many.t = s.parameter;
    }
}

// Two feet of one end at the same point of an intersection curve (its start and end, where it
// closes) are told apart by the curve's interval: the one inside it, when only one is. The
// kernel's intersection curve does not show its surfaces, so one point in space stands for one
// point on both.
void ChooseInsideOfClosed(const QxgCurve& k, EndSearch& end) {
  if (!end.found || end.solutions.size() != 2 || !k.IsKindOf(QxClassId::kIntersectionCurve)) return;
  const QxgCurveSolution &a = end.solutions[0], &b = end.solutions[1];
  QxgVector3d pa, pb;
  if (k.EvaluatePoint(a.parameter, kPointTolerance, pa) != 0 ||
      k.EvaluatePoint(b.parameter, kPointTolerance, pb) != 0 || (pa - pb).Length() > kPointTolerance)
    return;
  const QxgInterval r = k.GetInterval();
  const bool aInside = r.start <= a.parameter && a.parameter <= r.end;
  const bool bInside = r.start <= b.parameter && b.parameter <= r.end;
  if (aInside != bInside) end.t = aInside ? a.parameter : b.parameter;
}

// A curve on a blend whose parameters do not follow a linear law is brought up to date with
// its blend before an interval outside its own is set.
void RefreshBlendBoundary(const QxgCurve& k, double a, double b) {
  const auto* on = dynamic_cast<const QxgCurveOnSurface*>(&k);
  if (on == nullptr || dynamic_cast<const QxgLinearLaw*>(on->GetLaw()) != nullptr) return;
  const QxgInterval r = k.GetInterval();
  const bool outside = r.end < r.start || a < r.start || a > r.end || b < r.start || b > r.end || b < a;
  // The blend's chart points need no projection first: the kernel keeps nothing from them.
  if (auto* blend = dynamic_cast<QxgBlendXt*>(on->GetSurface()); outside && blend != nullptr)
    (void)blend->Update();
}

QxgCurve* Segment(const QxgVector3d& from, const QxgVector3d& to) {
  QxgCurve* c = nullptr;
  return QxgCurve::CreateSegment(from, to, 3, c) == 0 ? c : nullptr;
}

// A closed B-spline whose wanted interval runs across its start: the two pieces joined.
void SpanStart(QxSmartPtr<QxgCurve>& k, double a, double b) {
  const QxgInterval r = k->GetInterval();
  QxgVector3d s, e, pa, pb;
  if (k->EvaluatePoint(r.start, kPointTolerance, s) != 0 || k->EvaluatePoint(r.end, kPointTolerance, e) != 0)
    return;
  (void)k->EvaluatePoint(a, kPointTolerance, pa);
  (void)k->EvaluatePoint(b, kPointTolerance, pb);
  QxSmartPtr<QxgCurve> k2(k->Copy());
  const bool splitA = (pa - e).Length() >= 1e-8, splitB = (s - pb).Length() >= 1e-8;
  if (splitA && splitB) {
    (void)k->SetInterval({a, r.end});
    (void)k2->SetInterval({r.start, b});
    if (k->ConcatenateWith(*k2) != 0 && AreXtDebugStatisticsOn())
      ReportXtStatistic("READER_XT_CONCATENATEWITH_FAILURE");
  } else if (splitA) {
    (void)k->SetInterval({a, r.end});
  } else {
    (void)k->SetInterval({r.start, b});
  }
}

// Where a blend touches its support, the two lie within the resolution of each other over a
// stretch some microns wide across their contact line, and the file's vertex may lie anywhere on
// it: the chart of the intersection that a blend boundary stands for begins there. An end of a
// blend boundary that misses such a vertex, which lies on the surfaces of both faces of the edge
// within its tolerance, is moved across the blend onto it, the move fading out towards the other
// end, so that the curve keeps to the blend. Its parameter-space line becomes a curve through
// kBentPoints points at the curve's own parameters.
constexpr int kBentPoints = 17;

double Fade(double s) {
  return s * s * (3 - 2 * s);
}

bool OnFaces(const XtEdge& edge, const QxgVector3d& p, double tolerance) {
  const XtFace *first = nullptr, *second = nullptr;
  if (GetXtEdgeFaces(edge, first, second) != 0 || first == nullptr || second == nullptr) return false;
  for (const XtFace* face : {first, second}) {
    const QxgSurface* s = ConvertXtSurface(xt_get_node(face->surface), nullptr);
    std::vector<QxgSurfaceSolution> feet;
    if (s == nullptr || s->ProjectPoint(p, 1e-12, feet) != 0 || feet.empty() ||
        !(feet.front().distance <= tolerance))
      return false;
  }
  return true;
}

void BendOntoVertices(const XtEdge& edge, QxSmartPtr<QxgCurve>& k, const QxgVector3d& p1,
                      const QxgVector3d& p2, double t1, double t2) {
  auto* on = dynamic_cast<QxgCurveOnSurface*>(k.Get());
  if (on == nullptr || dynamic_cast<const QxgLinearLaw*>(on->GetLaw()) == nullptr ||
      on->GetSurface() == nullptr || !on->GetSurface()->IsKindOf(QxClassId::kRollingBallBlend))
    return;
  const QxgSurface& blend = *on->GetSurface();
  const QxgInterval r = k->GetInterval();
  if (!(r.end > r.start)) return;
  // The move in (u, v) of each end (start, end) onto its vertex, the nearer one.
  double du[2] = {0, 0}, dv[2] = {0, 0};
  bool bent = false;
  for (int end = 0; end < 2; ++end) {
    const double t = end == 0 ? r.start : r.end;
    QxgVector3d at, uv;
    if (k->EvaluatePoint(t, kPointTolerance, at) != 0 ||
        on->UVCurve().EvaluatePoint(t, kPointTolerance, uv) != 0)
      return;
    const bool nearFirst = (at - p1).Length() <= (at - p2).Length();
    const QxgVector3d& p = nearFirst ? p1 : p2;
    const double tolerance = nearFirst ? t1 : t2;
    if ((at - p).Length() <= tolerance) continue;
    std::vector<QxgSurfaceSolution> feet;
    if (blend.ProjectPoint(p, 1e-12, feet) != 0 || feet.empty() || !OnFaces(edge, p, tolerance)) return;
    du[end] = feet.front().u - uv.x;
    dv[end] = feet.front().v - uv.y;
    bent = true;
  }
  if (!bent) return;
  std::vector<QxgVector3d> points;
  std::vector<double> parameters;
  for (int i = 0; i < kBentPoints; ++i) {
    const double s = static_cast<double>(i) / (kBentPoints - 1), t = r.start + s * (r.end - r.start);
    QxgVector3d uv;
    if (on->UVCurve().EvaluatePoint(t, kPointTolerance, uv) != 0) return;
    const double wEnd = Fade(s), wStart = Fade(1 - s);
    points.push_back({uv.x + wStart * du[0] + wEnd * du[1], uv.y + wStart * dv[0] + wEnd * dv[1], 0.0});
    parameters.push_back(t);
  }
  QxgCurve* line = nullptr;
  if (QxgCreateCurveThroughPoints(2, points, parameters, line, 0) != 0 || line == nullptr) return;
  QxSmartPtr<QxgCurve> uvCurve(line);
  k = new QxgCurveOnSurface(QxSmartPtr<QxgSurface>(on->GetSurface()), uvCurve);
}

// An SP_CURVE on a blend whose u is not the file's (about an intersection spine) names other
// points there than in the file. As its fins' curved p-curves do, the edge keeps the p-curve's v
// (the place along the blend's arc, which both parametrisations share), and its u is moved and
// scaled so that its ends lie at the feet of the edge's vertices on the blend. Null when the
// route does not apply or a vertex has no foot.
QxgCurve* SpCurveOnVertices(const XtEdge& edge, const xt_node* curveNode, int& reversed) {
  const XtSpCurve* sp = XtAs<XtSpCurve>(curveNode);
  const xt_node* bCurve = sp ? xt_get_node(sp->b_curve) : nullptr;
  QxgSurface* blend = sp ? ConvertXtSurface(xt_get_node(sp->surface), nullptr) : nullptr;
  const XtVertex *v1 = nullptr, *v2 = nullptr;
  QxgVector3d p[2];
  if (bCurve == nullptr || blend == nullptr || !blend->IsKindOf(QxClassId::kRollingBallBlend) ||
      blend->KeepsFinPCurves() || GetXtEdgeVertices(edge, v1, v2, false) || !PointOf(*v1, p[0]) ||
      !PointOf(*v2, p[1]))
    return nullptr;
  int r = 0;
  QxSmartPtr<QxgCurve> uv(ConvertXtBCurve(bCurve, 2, &r, false, 0, 0, true));
  QxgVector3d a, b;
  if (!uv || uv->GetEndPoints(&a, &b) != 0) return nullptr;
  double foot[2][3];
  for (int k = 0; k < 2; ++k) {
    const double at[3] = {p[k].x, p[k].y, p[k].z};
    if (ProjectXtPointOnSurface(at, blend, kPointTolerance, foot[k], nullptr) != 0) return nullptr;
  }
  // Both parametrisations run along the spine the same way: the lower ends go together. A blend
  // turned against the file's runs its arc the other way, v to 1 - v.
  const double* lower = foot[0][0] <= foot[1][0] ? foot[0] : foot[1];
  const double* upper = lower == foot[0] ? foot[1] : foot[0];
  const QxgVector3d& first = a.x <= b.x ? a : b;
  const QxgVector3d& last = a.x <= b.x ? b : a;
  const bool mirrored = std::abs(1 - first.y - lower[1]) + std::abs(1 - last.y - upper[1]) <
                        std::abs(first.y - lower[1]) + std::abs(last.y - upper[1]);
  const double span = last.x - first.x;
  const double scale = span > kPointTolerance * 1e-3 ? (upper[0] - lower[0]) / span : 1.0;
  const double shift = lower[0] - scale * first.x;
  const double map[16] = {scale, 0, 0, 0, 0,     mirrored ? -1.0 : 1.0, 0, 0,
                          0,     0, 1, 0, shift, mirrored ? 1.0 : 0.0,  0, 1};
  QxgCurve* made = nullptr;
  if (!std::isfinite(scale) || !std::isfinite(shift) || uv->Transform(QxMatrix(map)) != 0 ||
      QxgCurve::CreateOnSurface(blend, uv.Get(), made) != 0)
    return nullptr;
  reversed = (r != 0) != (sp->sense == '-');
  return made;
}

// Clears the blend-boundary switch however the edge curve ends.
struct SkipRouteReset {
  SkipRouteReset() { Body().skipBlendBoundRoute = false; }
  ~SkipRouteReset() { Body().skipBlendBoundRoute = false; }
  SkipRouteReset(const SkipRouteReset&) = delete;
  SkipRouteReset& operator=(const SkipRouteReset&) = delete;
};

}  // namespace

QxgCurve* MakeXtEdgeSegment(const XtEdge& edge) {
  const XtVertex *v1 = nullptr, *v2 = nullptr;
  QxgVector3d p1, p2;
  if (GetXtEdgeVertices(edge, v1, v2, false) || !PointOf(*v1, p1) || !PointOf(*v2, p2)) return nullptr;
  return Segment(p2, p1);  // an edge runs from its second vertex to its first
}

QxgCurve* ConvertXtEdgeCurve(const XtEdge& edge, int* reversedIo, QxgCurve** kept, bool swap) {
  if (kept != nullptr) *kept = nullptr;
  const SkipRouteReset reset;
  int reversed = reversedIo ? *reversedIo : 0;
  const xt_node* curveNode = xt_get_node(edge.curve);
  if (curveNode == nullptr) return nullptr;
  QxSmartPtr<QxgCurve> k(ConvertXtCurveCopy(curveNode, &reversed, true, false, 0, 0));
  if (!k && !QxgIsAborted()) k = SpCurveOnVertices(edge, curveNode, reversed);
  if (reversedIo) *reversedIo = reversed;
  if (!k || QxgIsAborted()) return nullptr;

  const XtVertex *v1 = nullptr, *v2 = nullptr;
  if (GetXtEdgeVertices(edge, v1, v2, swap)) {  // a ring edge: the whole curve
    FitRingToIntersection(*k);
    return k.HandOver();
  }
  QxgVector3d p1, p2;
  if (!PointOf(*v1, p1) || !PointOf(*v2, p2)) return k.HandOver();
  const double t1 = GetXtVertexTolerance(*v1), t2 = GetXtVertexTolerance(*v2);
  bool onSeam = false;
  const QxgVector3d mid = (p1 + p2) * 0.5;
  if (k->IsOnSeam(mid, onSeam) == 0 && onSeam) (void)k->MoveSeam(mid);

  // A straight B-spline becomes the segment it is.
  auto* bs = dynamic_cast<QxgBSplineCurve*>(k.Get());
  if (bs != nullptr && bs->GetBSplineKind() == 2 && v1 != v2) {
    k = reversed ? Segment(p1, p2) : Segment(p2, p1);
    if (!k) return nullptr;
  }

  if (v1 == v2) {  // closed edge: start the curve at its vertex
    if (!k->IsClosed(0)) return k.HandOver();
    const QxgInterval r = k->GetInterval();
    QxgVector3d s, e;
    if (k->EvaluatePoint(r.start, kPointTolerance, s) != 0 ||
        k->EvaluatePoint(r.end, kPointTolerance, e) != 0)
      return k.HandOver();
    if ((s - e).Length() >= 1e-8 || (s - p1).Length() <= 1e-8) return k.HandOver();
    std::vector<QxgCurveSolution> sol;
    const double period = k->GetPeriod();
    if (k->ProjectPoint(nullptr, p1, t1, sol) == 0 && !sol.empty() && period > 0) {
      const double t = sol.front().parameter;
      const bool blendFace = Body().faceSurface && Body().faceSurface->IsKindOf(QxClassId::kRollingBallBlend);
      const bool conic = k->IsKindOf(QxClassId::kConic);
      (void)k->SetInterval(blendFace && conic ? QxgInterval{t, t} : QxgInterval{t, t + period});
    }
    return k.HandOver();
  }

  EndSearch e1, e2;
  const bool projected =
      k->IsKindOf(QxClassId::kIntersectionCurve) || k->IsKindOf(QxClassId::kCurveOnSurface);
  if (projected)
    MatchOnIntersection(*k, p1, p2, t1, t2, e1, e2);
  else
    MatchByEnds(*k, p1, p2, t1, t2, e1, e2);
  if (!e1.found && !e2.found && k->IsKindOf(QxClassId::kCurveOnSurface)) {
    // A blend boundary that misses both vertices: the curve is made again without that route,
    // and the first curve goes to the caller that keeps it.
    if (kept != nullptr) *kept = k.HandOver();
    Body().skipBlendBoundRoute = true;
    k = ConvertXtCurveCopy(curveNode, &reversed, true, false, 0, 0);
    Body().skipBlendBoundRoute = false;
    if (reversedIo) *reversedIo = reversed;
    if (!k) return nullptr;
    if (AreXtDebugStatisticsOn()) ReportXtStatistic("READER_XT_BAD_BBOUNDARY_APPROX");
    MatchWithin(*k, p1, p2, t1, t2, e1, e2);
  }
  ChooseNearOther(e1, e2);
  ChooseNearOther(e2, e1);
  ChooseInsideOfClosed(*k, e1);
  ChooseInsideOfClosed(*k, e2);
  if ((!e1.found || !e2.found) && k->IsKindOf(QxClassId::kCurveOnSurface))
    RescueOnBlend(edge, k, p1, p2, t1, t2, e1, e2);
  if ((!e1.found || !e2.found || !PointsBetween(*k, e1.t, e2.t)) &&
      XtAs<XtIntersection>(curveNode) != nullptr) {
    // The kernel's curve misses a vertex, or gives no point somewhere between them: the curve
    // through the file's chart, which runs through the edge's vertices, takes its place, so that
    // the edge keeps its faces.
    Body().skipBlendBoundRoute = true;
    k = ConvertXtCurveCopy(curveNode, &reversed, true, false, 0, 0);
    Body().skipBlendBoundRoute = false;
    if (reversedIo) *reversedIo = reversed;
    if (!k) return nullptr;
    e1 = e2 = {};
    MatchWithin(*k, p1, p2, t1, t2, e1, e2);
  }
  if (!e1.found || !e2.found) return nullptr;  // the vertices cannot be placed on the curve
  double u1 = e1.t, u2 = e2.t;
  if (reversed) std::swap(u1, u2);
  const double a = u2, b = u1;
  RefreshBlendBoundary(*k, a, b);
  bool reverseAfter = false;
  int status = 0;
  if (a <= b) {
    status = k->SetInterval({a, b});
  } else if (k->GetPeriod() > 0) {
    status = k->SetInterval({a, b + k->GetPeriod()});
  } else if (k->IsKindOf(QxClassId::kBSplineCurve)) {
    const QxgInterval r = k->GetInterval();
    QxgVector3d s, e;
    const bool closed = k->EvaluatePoint(r.start, kPointTolerance, s) == 0 &&
                        k->EvaluatePoint(r.end, kPointTolerance, e) == 0 &&
                        (s - e).Length() < GetXtModelTolerance();
    if (closed) {
      SpanStart(k, a, b);
    } else {
      status = k->SetInterval({b, a});
      reverseAfter = true;
    }
  } else {
    status = k->SetInterval({b, a});
    reverseAfter = true;
  }
  if (status != 0) return reversed ? Segment(p1, p2) : Segment(p2, p1);
  if (reverseAfter) {
    if (const int code = k->Reverse(); code != 0) {
      (void)QxgReportError(code, u"xtreadbody2", 1758, 0);
      return nullptr;
    }
  }
  BendOntoVertices(edge, k, p1, p2, t1, t2);
  return k.HandOver();
}

namespace {

// ---- fins, edges and vertices ----

QxVertex* VertexFor(const XtVertex& v) {
  if (auto* made = FindXtTopology<QxVertex>(v.index)) return made;
  QxgVector3d p;
  if (!PointOf(v, p)) return nullptr;
  auto* vertex = new QxVertex(p, 0.0);
  if (!IsNullReal(v.tolerance) && v.tolerance >= kEdgeToleranceFloor)
    vertex->SetTolerance(Session().lengthScale * v.tolerance);
  MapXtTopology(v.index, vertex);
  ApplyXtAttributes(v.index, vertex);
  return vertex;
}

int ConvertVertexLoop(QxCoEdge& coedge, const XtFin& fin) {
  const XtVertex* v = XtGet<XtVertex>(fin.vertex);
  QxgVector3d p;
  if (v == nullptr || !PointOf(*v, p)) return kFailed;
  bool keep = true;
  if (QxgSurface* s = Body().faceSurface) {
    std::vector<QxgSurfaceSolution> sol;
    if (s->ProjectPoint(p, kPointTolerance, sol) == 0 && !sol.empty())
      keep = s->IsDegeneratePoint(sol.front().u, sol.front().v, kPointTolerance);
    if (!keep && s->IsKindOf(QxClassId::kCone)) {
      double singular = 0;
      double box[4];
      s->GetParameterBox(box);
      QxgVector3d apex;
      if (s->GetSingularParameter(singular) == 0 &&
          s->EvaluatePoint((box[0] + box[2]) * 0.5, singular, kPointTolerance, apex) == 0 &&
          (p - apex).Length() < kApexSnap) {
        p = apex;
        keep = true;
        SendXtMessage(XtMessage::BadVertexLoop);
      }
    }
  }
  if (!keep) return kSkipped;
  QxSmartPtr<QxEdge> edge(new QxEdge());
  if (coedge.SetEdge(edge.Get()) != 0) return kFailed;
  coedge.SetOrientation(fin.sense != '-');
  auto* vertex = new QxVertex(p, 0.0);
  if (!IsNullReal(v->tolerance) && v->tolerance >= kVertexLoopToleranceFloor)
    vertex->SetTolerance(Session().lengthScale * v->tolerance);
  edge->SetStartVertex(vertex);
  edge->SetEndVertex(vertex);
  MapXtTopology(v->index, vertex);
  ApplyXtAttributes(v->index, vertex);
  return kConverted;
}

// An edge without a curve takes its other fin's curve, or the chord between its vertices.
int RepairMissingCurve(const XtFin& fin, XtEdge& edge, bool& segment) {
  if (edge.curve != 0 || fin.curve != 0) return kConverted;
  const XtFin* other = XtGet<XtFin>(fin.other);
  if (other == nullptr) return kFailed;
  if (other->curve == 0) {
    if (fin.vertex == 0 || other->vertex == 0) return kFailed;
    segment = true;
    return kConverted;
  }
  edge.curve = other->curve;  // the repair is kept in the node store
  if (QxCoEdge* found = FindXtTopology<QxCoEdge>(other->index); found != nullptr && !Body().topologyOnly) {
    int reversed = other->sense == '-' ? 1 : 0;
    QxgCurve* c = ConvertXtEdgeCurve(edge, &reversed, nullptr, false);
    if (c == nullptr || found->GetEdge() == nullptr) {
      QxSmartPtr<QxgCurve> drop(c);
      return kFailed;
    }
    found->GetEdge()->SetCurve(c);
    if (reversed) c->Reverse();
  }
  return kConverted;
}

int MakeEdge(QxCoEdge& coedge, const XtFin& fin, const XtEdge& edge, bool segment) {
  QxSmartPtr<QxEdge> made(new QxEdge());
  if (!IsNullReal(edge.tolerance) && edge.tolerance > kEdgeToleranceFloor)
    made->SetTolerance(Session().lengthScale * edge.tolerance);
  if (coedge.SetEdge(made.Get()) != 0) return kFailed;
  DecorateXtEdge(coedge, *made, edge);
  const XtVertex *v1 = nullptr, *v2 = nullptr;
  if (GetXtEdgeVertices(edge, v1, v2, false)) {
    if (fin.forward != fin.index) return kFailed;  // only a closed edge may lack vertices
  } else {
    QxVertex* end = VertexFor(*v1);
    QxVertex* start = v1 == v2 ? end : VertexFor(*v2);
    made->SetStartVertex(start);
    made->SetEndVertex(end);
  }
  if (Body().topologyOnly) return kConverted;
  if (edge.curve == 0 && !segment) return kConverted;
  int reversed = 0;
  QxgCurve* curve = nullptr;
  if (segment) {
    curve = MakeXtEdgeSegment(edge);
  } else {
    QxgCurve* kept = nullptr;
    curve = ConvertXtEdgeCurve(edge, &reversed, &kept, false);
    if (kept != nullptr) AttachXtEdgeCurveItem(*made, QxSmartPtr<QxgCurve>(kept).Get());
  }
  if (curve == nullptr) return kFailed;
  made->SetCurve(curve);
  if (reversed) curve->Reverse();
  return kConverted;
}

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

namespace {

// A closed edge without vertices whose p-curves start elsewhere than its curve cannot keep both:
// the p-curves go, and the edge's tolerance with them. Checked once both fins are made (or the
// other will not be).
void CheckClosedEdgeStart(QxCoEdge& coedge, const XtFin& fin) {
  QxEdge* edge = coedge.GetEdge();
  if (fin.vertex != 0 || fin.forward != fin.index || edge == nullptr || edge->GetCurve() == nullptr) return;
  const XtFin* other = XtGet<XtFin>(fin.other);
  QxCoEdge* partner = coedge.GetPartner();
  if (partner == nullptr && other != nullptr && other->forward != 0) return;
  QxgVector3d p0;
  if (edge->GetCurve()->EvaluatePoint(edge->GetInterval().start, kPointTolerance, p0) != 0) return;
  const double t = std::max(kBrepTolerance, edge->GetTolerance());
  auto startsOff = [&](const QxCoEdge* c, const QxgSurface* surface) {
    const QxgCurve* uv = c ? c->GetCurve() : nullptr;
    QxgVector3d q, p;
    if (uv == nullptr || surface == nullptr ||
        uv->EvaluatePoint(uv->GetInterval().start, kPointTolerance, q) != 0 ||
        surface->EvaluatePoint(q.x, q.y, kPointTolerance, p) != 0)
      return false;
    return (p - p0).Length() > t;
  };
  const QxLoop* partnerLoop = partner ? partner->GetLoop() : nullptr;
  const QxgSurface* partnerSurface =
      partnerLoop && partnerLoop->GetFace() ? partnerLoop->GetFace()->GetSurface() : nullptr;
  if (!startsOff(&coedge, Body().faceSurface) && !startsOff(partner, partnerSurface)) return;
  coedge.SetUVCurve(nullptr);
  if (partner != nullptr) partner->SetUVCurve(nullptr);
  edge->SetTolerance(0.0);
}

int ConvertXtFin(QxCoEdge& coedge, std::uint32_t finIndex) {
  XtFin* fin = XtGetMutable<XtFin>(finIndex);  // repairs are written into the store
  if (fin == nullptr) return kFailed;
  if (fin->edge == 0) return ConvertVertexLoop(coedge, *fin);
  XtEdge* edge = XtGetMutable<XtEdge>(fin->edge);
  if (edge == nullptr) return kFailed;
  bool segment = false;
  if (RepairMissingCurve(*fin, *edge, segment) != kConverted) return kFailed;
  if (fin->sense == 0) fin->sense = edge->fin == finIndex ? '+' : '-';
  SetXtEdgeSideSurfaces(*fin);
  if (QxCoEdge* found = FindXtTopology<QxCoEdge>(static_cast<std::uint32_t>(fin->other))) {
    MapXtTopology(finIndex, &coedge);
    coedge.AddPartner(found);
  } else {
    if (MakeEdge(coedge, *fin, *edge, segment) != kConverted) return kFailed;
    MapXtTopology(finIndex, &coedge);
  }
  coedge.SetOrientation(fin->sense != '-');
  if (!Body().topologyOnly) {
    if (fin->curve != 0 && ConvertXtFinCurve(coedge, *fin) != 0) return kFailed;
    CheckClosedEdgeStart(coedge, *fin);
  }
  ApplyXtAttributes(finIndex, &coedge);
  return kConverted;
}

// ---- loops and faces ----

// The loop's fins in ring order; a `forward` naming no FIN is rebuilt from the backward links.
bool LoopFins(const XtLoop& loop, std::vector<const XtFin*>& fins) {
  const XtFin* first = XtGet<XtFin>(loop.fin);
  if (first == nullptr) return false;
  std::unordered_set<XtPtr> seen;
  for (const XtFin* fin = first; fin != nullptr;) {
    if (!seen.insert(fin->index).second) break;
    fins.push_back(fin);
    if (fin->forward == 0 || fin->forward == loop.fin) break;
    const XtFin* next = XtGet<XtFin>(fin->forward);
    if (next == nullptr) {
      // Repair: walk backwards from the first fin, pointing each `backward` fin at its successor,
      // up to and including the first fin itself when the ring comes back to it.
      std::unordered_set<XtPtr> back;
      for (const XtFin* cur = first; cur != nullptr && back.insert(cur->index).second;) {
        if (cur->backward == 0) break;
        XtFin* prev = XtGetMutable<XtFin>(cur->backward);
        if (prev == nullptr) return false;
        if (prev->forward != cur->index) prev->forward = cur->index;
        if (cur->backward == loop.fin) break;
        cur = prev;
      }
      next = XtGet<XtFin>(fin->forward);
    }
    fin = next;
  }
  return true;
}

}  // namespace

int ConvertXtLoop(QxLoop& loop, const XtLoop& node) {
  std::vector<const XtFin*> fins;
  if (!LoopFins(node, fins) || Cancelled()) return kFailed;
  int converted = 0, last = kFailed;
  for (const XtFin* fin : fins) {
    QxSmartPtr<QxCoEdge> coedge(new QxCoEdge());
    if (loop.AddCoEdge(coedge.Get()) != 0) return kFailed;
    last = ConvertXtFin(*coedge, fin->index);
    if (last == kFailed) {
      ForgetXtCoedgeTopology(coedge.Get());
      return kFailed;
    }
    if (last == kConverted) ++converted;
    if (Cancelled()) break;
  }
  return converted > 0 ? kConverted : last;
}

}  // namespace xtconv
