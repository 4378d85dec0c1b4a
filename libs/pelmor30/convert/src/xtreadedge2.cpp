// Transmit-file topology below the face: the topology map of the body being made, and edge
// curves trimmed to their vertices. Fin curves are in xtreadfincurve2.cpp; fins, edges, vertices
// and loops in xtreadloop2.cpp.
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
}  // namespace

void ForgetXtCoedgeTopology(const QxCoEdge* coedge) {
  ForgetObject(coedge);
  if (coedge->GetEdge() != nullptr) {
    ForgetObject(coedge->GetStartVertex());
    ForgetObject(coedge->GetEndVertex());
  }
}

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

bool GetXtVertexPoint(const XtVertex& v, QxgVector3d& out) {
  const XtPoint* p = XtGet<XtPoint>(v.point);
  if (p == nullptr) return false;
  out = {p->x, p->y, p->z};
  return true;
}

namespace {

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
// end, so that the curve keeps to the blend.
double Fade(double s) {
  return s * s * (3 - 2 * s);
}

// A bent curve's parameter-space line becomes a curve through kBentPoints points at the curve's
// own parameters, evenly spaced, and next to each moved end through points at halved distances
// from it, at most kBendRefinements of them, until the end's whole move there carries a point
// within twice as far in space as it carries the end.
constexpr int kBentPoints = 17;
constexpr int kBendRefinements = 40;

// The slope at a point of a piecewise cubic through values, from the slopes of the pieces on
// either side (their lengths a, b): their weighted harmonic mean, zero where they differ in sign,
// so that each piece stays between its ends' values (as an interpolating spline through a move
// that rises steeply near an end would not).
double ShapeSlope(double left, double right, double a, double b) {
  if (!(left * right > 0)) return 0;
  return 3 * (a + b) / ((2 * b + a) / left + (b + 2 * a) / right);
}

// The C1 cubic through (u, v) points at rising parameters, with ShapeSlope's slopes: a B-spline
// whose inner knots are double.
QxgCurve* ShapedCurveThrough(const std::vector<QxgVector3d>& points, const std::vector<double>& t) {
  const size_t n = points.size();
  if (n < 2 || t.size() != n) return nullptr;
  std::vector<QxgVector3d> slopes(n);
  for (int c = 0; c < 2; ++c) {
    const auto rise = [&](size_t i) { return (points[i + 1][c] - points[i][c]) / (t[i + 1] - t[i]); };
    slopes.front()[c] = rise(0);
    slopes.back()[c] = rise(n - 2);
    for (size_t i = 1; i + 1 < n; ++i)
      slopes[i][c] = ShapeSlope(rise(i - 1), rise(i), t[i] - t[i - 1], t[i + 1] - t[i]);
  }
  std::vector<QxgVector3d> poles{points.front()};
  std::vector<int> multiplicities{4};
  poles.reserve(2 * n + 2);
  multiplicities.reserve(n);
  for (size_t i = 0; i + 1 < n; ++i) {
    const double h = (t[i + 1] - t[i]) / 3;
    poles.push_back(points[i] + slopes[i] * h);
    poles.push_back(points[i + 1] - slopes[i + 1] * h);
    multiplicities.push_back(i + 2 < n ? 2 : 4);
  }
  poles.push_back(points.back());
  QxgCurve* made = nullptr;
  return QxgCurve::CreateBSplineCurveXt(poles, {}, t, multiplicities, 3, 2, false, made) == 0 ? made
                                                                                              : nullptr;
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
        on->UVCurve().EvaluatePoint(k->OwnParameter(t), kPointTolerance, uv) != 0)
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
  if (QxgCurve* made = BendXtCurveOnSurface(*on, du, dv)) k = made;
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
      blend->KeepsFinPCurves() || GetXtEdgeVertices(edge, v1, v2, false) || !GetXtVertexPoint(*v1, p[0]) ||
      !GetXtVertexPoint(*v2, p[1]))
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

// A curve on a surface bent by a move (du, dv) in the surface's parameters of each end, start
// and end, at shares of its interval r.
struct CurveBend {
  const QxgCurveOnSurface& k;
  const double* du;
  const double* dv;
  QxgInterval r;
  double reachAtEnd[2] = {0, 0};  // how far in space each end's move carries the end

  bool Moves(int end) const { return !(du[end] == 0 && dv[end] == 0); }
  double Parameter(double share) const { return share == 1 ? r.end : r.start + share * (r.end - r.start); }
  bool UVAt(double share, QxgVector3d& uv) const {
    return k.UVCurve().EvaluatePoint(k.OwnParameter(Parameter(share)), kPointTolerance, uv) == 0;
  }
  // How far in space an end's whole move carries the point at uv; NaN where it has no point.
  double Reach(int end, const QxgVector3d& uv) const {
    QxgVector3d from, to;
    if (k.Surface().EvaluatePoint(uv.x, uv.y, kPointTolerance, from) != 0 ||
        k.Surface().EvaluatePoint(uv.x + du[end], uv.y + dv[end], kPointTolerance, to) != 0)
      return double(NAN);
    return (to - from).Length();
  }
  // The rising shares the bent curve runs through (see kBendRefinements), and each moved end's
  // reach; false where the curve gives no point at one.
  bool Shares(std::vector<double>& shares) {
    shares.reserve(kBentPoints + 2 * kBendRefinements);
    for (int i = 0; i < kBentPoints; ++i)
      shares.push_back(static_cast<double>(i) / (kBentPoints - 1));
    for (int end = 0; end < 2; ++end) {
      QxgVector3d uv;
      if (!Moves(end)) continue;
      if (!UVAt(end, uv)) return false;
      reachAtEnd[end] = Reach(end, uv);
      double gap = 1.0 / (kBentPoints - 1);
      for (int step = 0; step < kBendRefinements && reachAtEnd[end] > 0; ++step) {
        gap *= 0.5;
        const double share = end == 0 ? gap : 1 - gap;
        if (!UVAt(share, uv)) return false;
        shares.push_back(share);
        if (!(Reach(end, uv) > 2 * reachAtEnd[end])) break;
      }
    }
    std::sort(shares.begin(), shares.end());
    shares.erase(std::unique(shares.begin(), shares.end()), shares.end());
    return true;
  }
  // The point at `share`, uv on the curve, moved. A move fades as a distance in space, not as a
  // share of the parameters: where these stretch along the curve (a blend's arc narrowing to a
  // point at an end of its range, where a move across the whole arc is a short one), an end's
  // move is cut by how much farther it carries a point there than the end.
  QxgVector3d Moved(double share, const QxgVector3d& uv) const {
    QxgVector3d moved = uv;
    for (int end = 0; end < 2; ++end) {
      if (!Moves(end)) continue;
      double weight = Fade(end == 0 ? 1 - share : share);
      const double there = Reach(end, uv);
      if (reachAtEnd[end] > 0 && there > reachAtEnd[end]) weight *= reachAtEnd[end] / there;
      moved.x += weight * du[end];
      moved.y += weight * dv[end];
    }
    return {moved.x, moved.y, 0.0};
  }
};

}  // namespace

QxgCurve* BendXtCurveOnSurface(const QxgCurveOnSurface& k, const double du[2], const double dv[2]) {
  CurveBend bend{k, du, dv, k.GetInterval()};
  if (!(bend.r.end > bend.r.start)) return nullptr;
  std::vector<double> shares;
  if (!bend.Shares(shares)) return nullptr;
  std::vector<QxgVector3d> points;
  std::vector<double> parameters;
  points.reserve(shares.size());
  parameters.reserve(shares.size());
  for (const double share : shares) {
    // A point whose parameter rounds onto the one before is left out; the end takes its place.
    const double t = bend.Parameter(share);
    if (!parameters.empty() && !(t > parameters.back())) {
      if (share != 1) continue;
      points.pop_back();
      parameters.pop_back();
    }
    QxgVector3d uv;
    if (!bend.UVAt(share, uv)) return nullptr;
    points.push_back(bend.Moved(share, uv));
    parameters.push_back(t);
  }
  QxSmartPtr<QxgCurve> uvCurve(ShapedCurveThrough(points, parameters));
  if (!uvCurve) return nullptr;
  return new QxgCurveOnSurface(QxSmartPtr<QxgSurface>(k.GetSurface()), uvCurve);
}

QxgCurve* MakeXtEdgeSegment(const XtEdge& edge) {
  const XtVertex *v1 = nullptr, *v2 = nullptr;
  QxgVector3d p1, p2;
  if (GetXtEdgeVertices(edge, v1, v2, false) || !GetXtVertexPoint(*v1, p1) || !GetXtVertexPoint(*v2, p2))
    return nullptr;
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
  if (!GetXtVertexPoint(*v1, p1) || !GetXtVertexPoint(*v2, p2)) return k.HandOver();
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

}  // namespace xtconv
