// Transmit-file bodies to kernel B-rep data: regions to connexes, shells, faces, loops, fins
// to coedges sharing edges and vertices, and edge curves trimmed to their vertices.
//
// Direction conventions: a FIN's `vertex` is where the fin ends, and a '+' fin runs with its
// edge's curve. So an edge runs from V2 (the vertex of its fin's `other`) to V1 (the vertex of
// its own `fin`), and its curve is trimmed to [u(V2), u(V1)].
#include <cmath>

#include "XtConvertState.h"
#include "base/IoAndProgress.h"
#include "base/MessageTexts.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "kernel/QxReading.h"

namespace xtconv {
namespace {

constexpr int kConverted = 0, kFailed = 1, kSkipped = 2;
constexpr std::uint32_t kMeshType = 201;
constexpr double kEdgeToleranceFloor = 5e-9;
constexpr double kVertexLoopToleranceFloor = 1e-8;
constexpr double kApexSnap = 5e-5;

// ---- topology map ----

void MapTopology(std::uint32_t index, QxMemoryManageableObject* object) {
  auto& body = Body();
  body.topology[index] = object;
}
template <class T>
T* FindTopology(std::uint32_t index) {
  auto& map = Body().topology;
  auto it = map.find(index);
  return it == map.end() ? nullptr : QxDynamicCast<T>(it->second);
}
void ForgetObject(const QxMemoryManageableObject* object) {
  if (object == nullptr) return;
  auto& map = Body().topology;
  for (auto it = map.begin(); it != map.end();) {
    if (it->second == object)
      it = map.erase(it);
    else
      ++it;
  }
}
void ForgetCoedge(const QxCoEdge* coedge) {
  ForgetObject(coedge);
  if (coedge->GetEdge() != nullptr) {
    ForgetObject(coedge->GetStartVertex());
    ForgetObject(coedge->GetEndVertex());
  }
}
void ForgetLoop(const QxLoop& loop) {
  for (std::uint32_t i = 0; i < loop.GetCoEdges().GetCount(); ++i)
    if (const QxCoEdge* c = loop.GetCoEdges()[i].Get()) ForgetCoedge(c);
}
void ForgetFace(const QxFace& face) {
  for (std::uint32_t i = 0; i < face.GetLoops().GetCount(); ++i)
    if (const QxLoop* l = face.GetLoops()[i].Get()) ForgetLoop(*l);
}

double VertexTolerance(const XtVertex& v) {
  const double floor = Body().brep ? Body().brep->GetTolerance() : kPointTolerance;
  if (!GivesTolerance(v.tolerance)) return floor;
  return std::max(floor, v.tolerance);
}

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

// Ends matched by the curve's own ends first, then by projection with growing tolerances.
void MatchByEnds(const QxgCurve& k, const QxgVector3d& p1, const QxgVector3d& p2, double t1, double t2,
                 EndSearch& e1, EndSearch& e2) {
  const QxgInterval r = k.GetInterval();
  QxgVector3d s, e;
  const bool ends = k.EvaluatePoint(r.start, 1e-8, s) == 0 && k.EvaluatePoint(r.end, 1e-8, e) == 0;
  const bool bspline = k.IsKindOf(QxClassId::kBSplineCurve);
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
    if (!e1.found && k.ProjectPoint(nullptr, p1, t1 * f, e1.solutions) == 0 && !e1.solutions.empty() &&
        e1.solutions.front().distance < t1 * f)
      e1 = {true, e1.solutions.front().parameter, e1.solutions};
    if (!e2.found && k.ProjectPoint(nullptr, p2, t2 * f, e2.solutions) == 0 && !e2.solutions.empty() &&
        e2.solutions.front().distance < t2 * f)
      e2 = {true, e2.solutions.front().parameter, e2.solutions};
  }
}

// Ends of intersection curves and curves on surfaces, found within growing radii.
void MatchByProjection(const QxgCurve& k, const QxgVector3d& p1, const QxgVector3d& p2, double t1, double t2,
                       EndSearch& e1, EndSearch& e2) {
  auto search = [&](const QxgVector3d& p, double t, EndSearch& out) {
    for (double g = 1.0; g <= 10000.0 && !out.found; g *= 10.0) {
      std::vector<QxgCurveSolution> sol;
      if (k.ProjectPointWithin(nullptr, p, 1e-8, t * g, sol) == 0 && !sol.empty())
        out = {true, sol.front().parameter, sol};
    }
  };
  search(p1, t1, e1);
  search(p2, t2, e2);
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
    (void)k->ConcatenateWith(*k2);
  } else if (splitA) {
    (void)k->SetInterval({a, r.end});
  } else {
    (void)k->SetInterval({r.start, b});
  }
}

}  // namespace

QxgCurve* ConvertXtEdgeCurve(const XtEdge& edge, int* reversedIo, bool swap) {
  int reversed = reversedIo ? *reversedIo : 0;
  const xt_node* curveNode = xt_get_node(edge.curve);
  if (curveNode == nullptr) return nullptr;
  QxSmartPtr<QxgCurve> k(ConvertXtCurveCopy(curveNode, &reversed, true, false, 0, 0));
  if (reversedIo) *reversedIo = reversed;
  if (!k || QxgIsAborted()) return nullptr;

  const XtVertex *v1 = nullptr, *v2 = nullptr;
  if (GetXtEdgeVertices(edge, v1, v2, swap)) return k.HandOver();  // a ring edge: the whole curve
  QxgVector3d p1, p2;
  if (!PointOf(*v1, p1) || !PointOf(*v2, p2)) return k.HandOver();
  const double t1 = VertexTolerance(*v1), t2 = VertexTolerance(*v2);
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
    MatchByProjection(*k, p1, p2, t1, t2, e1, e2);
  else
    MatchByEnds(*k, p1, p2, t1, t2, e1, e2);
  ChooseNearOther(e1, e2);
  ChooseNearOther(e2, e1);
  if (!e1.found || !e2.found) {
    // Last resort: the chord between the vertices, in the direction the caller expects.
    return reversed ? Segment(p1, p2) : Segment(p2, p1);
  }
  double u1 = e1.t, u2 = e2.t;
  if (reversed) std::swap(u1, u2);
  const double a = u2, b = u1;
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
                        k->EvaluatePoint(r.end, kPointTolerance, e) == 0 && (s - e).Length() < 1e-6;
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
  if (reverseAfter && k->Reverse() != 0) return nullptr;
  return k.HandOver();
}

namespace {

// ---- fins, edges and vertices ----

QxVertex* VertexFor(const XtVertex& v) {
  if (auto* made = FindTopology<QxVertex>(v.index)) return made;
  QxgVector3d p;
  if (!PointOf(v, p)) return nullptr;
  auto* vertex = new QxVertex(p, 0.0);
  if (!IsNullReal(v.tolerance) && v.tolerance >= kEdgeToleranceFloor)
    vertex->SetTolerance(Session().lengthScale * v.tolerance);
  MapTopology(v.index, vertex);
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
        SendXtMessage(false, -1006, 219, "Bad vertex loop definition\n");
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
  MapTopology(v->index, vertex);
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
  if (QxCoEdge* found = FindTopology<QxCoEdge>(other->index); found != nullptr && !Body().topologyOnly) {
    int reversed = other->sense == '-' ? 1 : 0;
    QxgCurve* c = ConvertXtEdgeCurve(edge, &reversed, false);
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
    QxgVector3d a, b;
    if (made->GetStartVertex() && made->GetEndVertex())
      curve = Segment(made->GetStartVertex()->GetPoint(), made->GetEndVertex()->GetPoint());
  } else {
    curve = ConvertXtEdgeCurve(edge, &reversed, false);
  }
  if (curve == nullptr) return kFailed;
  made->SetCurve(curve);
  if (reversed) curve->Reverse();
  return kConverted;
}

// The fin's trace in its surface's parameters: a TRIMMED_CURVE over an SP_CURVE over a 2-D
// B_CURVE, trimmed to the trim parameters. Used where the edge has no 3-D curve of its own: the
// edge then runs along the trace on the SP_CURVE's surface, and the coedge keeps the trace.
int ConvertFinCurve(QxCoEdge& coedge, const XtFin& fin) {
  auto* tc = const_cast<XtTrimmedCurve*>(XtGet<XtTrimmedCurve>(fin.curve));
  const XtSpCurve* sp = tc ? XtGet<XtSpCurve>(tc->basis_curve) : nullptr;
  const xt_node* bcNode = sp ? xt_get_node(sp->b_curve) : nullptr;
  const XtBCurve* b = XtAs<XtBCurve>(bcNode);
  const XtNurbsCurve* nurbs = b ? XtGet<XtNurbsCurve>(b->nurbs) : nullptr;
  if (nurbs == nullptr) return -1;
  if (sp->sense == '+' && !IsNullReal(tc->param[0]) && !IsNullReal(tc->param[1]) &&
      tc->param[1] < tc->param[0])
    std::swap(tc->param[0], tc->param[1]);  // the repair is kept in the node store
  QxSmartPtr<QxgCurve> bc(ConvertXtBCurve(bcNode, 2, nullptr, false, 0, 0, false));
  if (!bc) return -1;
  bool reversed = false;
  double t1 = tc->param[0], t2 = tc->param[1];
  if (!IsNullReal(t1) && !IsNullReal(t2)) {
    const QxgInterval r = bc->GetInterval();
    if (!nurbs->periodic && (!nurbs->closed || !bc->IsClosed(0))) {
      reversed = sp->sense == '-';
      if (t1 > t2) std::swap(t1, t2);
    } else {
      const double period = r.end - r.start;
      if (tc->param[1] < tc->param[0]) {
        reversed = true;
        std::swap(t1, t2);
      }
      if (period > 0 && t2 > r.end && t1 - period >= r.start) {
        t1 -= period;
        t2 -= period;
      } else if (period > 0 && t1 < r.start && t2 + period <= r.end) {
        t1 += period;
        t2 += period;
      }
    }
    const double lo = std::max(r.start, t1), hi = std::min(r.end, t2);
    if (lo < hi) (void)bc->SetInterval({lo, hi});
  }
  coedge.SetCurveOrientation(!reversed);
  QxEdge* edge = coedge.GetEdge();
  if (edge == nullptr || edge->GetCurve() != nullptr) return 0;
  QxgSurface* surface = ConvertXtSurface(xt_get_node(sp->surface), nullptr);
  if (surface == nullptr) return -1;
  QxgCurve* made = nullptr;
  if (const int status = QxgCurve::CreateOnSurface(surface, bc.Get(), made); status != 0) {
    QxgReportError(status, u"xtreadbody2", 2480, 0);
    return status;
  }
  QxSmartPtr<QxgCurve> curve(made);
  if (coedge.GetOrientation() != coedge.ComputeOrientation() && curve->Reverse() != 0) return -1;
  edge->SetCurve(curve.Get());
  if (sp->surface == Body().faceSurfaceIndex) coedge.SetUVCurve(bc.Get());
  return 0;
}

int ConvertFin(QxCoEdge& coedge, std::uint32_t finIndex) {
  XtFin* fin = const_cast<XtFin*>(XtGet<XtFin>(finIndex));  // repairs are written into the store
  if (fin == nullptr) return kFailed;
  if (fin->edge == 0) return ConvertVertexLoop(coedge, *fin);
  XtEdge* edge = const_cast<XtEdge*>(XtGet<XtEdge>(fin->edge));
  if (edge == nullptr) return kFailed;
  bool segment = false;
  if (RepairMissingCurve(*fin, *edge, segment) != kConverted) return kFailed;
  if (fin->sense == 0) fin->sense = edge->fin == finIndex ? '+' : '-';
  if (QxCoEdge* found = FindTopology<QxCoEdge>(static_cast<std::uint32_t>(fin->other))) {
    MapTopology(finIndex, &coedge);
    coedge.AddPartner(found);
  } else {
    if (MakeEdge(coedge, *fin, *edge, segment) != kConverted) return kFailed;
    MapTopology(finIndex, &coedge);
  }
  coedge.SetOrientation(fin->sense != '-');
  // Edges without a 3-D curve of their own take their fin's trace.
  if (!Body().topologyOnly && fin->curve != 0 && coedge.GetEdge() != nullptr &&
      coedge.GetEdge()->GetCurve() == nullptr && ConvertFinCurve(coedge, *fin) != 0)
    return kFailed;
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
      // Repair: walk backwards from the first fin, pointing each `backward` fin at its successor.
      std::unordered_set<XtPtr> back;
      for (const XtFin* cur = first; cur != nullptr && back.insert(cur->index).second;) {
        if (cur->backward == 0 || cur->backward == loop.fin) break;
        auto* prev = const_cast<XtFin*>(XtGet<XtFin>(cur->backward));
        if (prev == nullptr) return false;
        if (prev->forward != cur->index) prev->forward = cur->index;
        cur = prev;
      }
      next = XtGet<XtFin>(fin->forward);
    }
    fin = next;
  }
  return true;
}

int ConvertLoop(QxLoop& loop, const XtLoop& node) {
  std::vector<const XtFin*> fins;
  if (!LoopFins(node, fins) || Cancelled()) return kFailed;
  int converted = 0, last = kFailed;
  for (const XtFin* fin : fins) {
    QxSmartPtr<QxCoEdge> coedge(new QxCoEdge());
    if (loop.AddCoEdge(coedge.Get()) != 0) return kFailed;
    last = ConvertFin(*coedge, fin->index);
    if (last == kFailed) {
      ForgetCoedge(coedge.Get());
      return kFailed;
    }
    if (last == kConverted) ++converted;
    if (Cancelled()) break;
  }
  return converted > 0 ? kConverted : last;
}

void SurfaceFailed() {
  SendXtMessage(true, -1011, 202, "Error in surface creation\n");
}

// Makes one face: surface, sense and loops. `forward` tells the orientation for the shell.
int MakeFace(QxFace& face, const XtFace& node, bool& forward) {
  auto& body = Body();
  body.faceSurface = nullptr;
  const xt_node* surfaceNode = xt_get_node(node.surface);
  if (surfaceNode == nullptr) return kFailed;
  if (surfaceNode->type == kMeshType) return kSkipped;
  body.faceSurfaceIndex = static_cast<std::uint32_t>(node.surface);
  body.faceOnBlend = xt_is_blended_edge(surfaceNode) != 0;
  int reversed = 0;
  if (!body.topologyOnly) {
    QxgSurface* s = ConvertXtSurface(surfaceNode, &reversed);
    if (QxgIsAborted()) return kFailed;
    if (s == nullptr) {
      SurfaceFailed();
      return kFailed;
    }
    face.SetSurface(s);
    body.faceSurface = s;
  }
  forward = (node.sense != '-') != (reversed != 0);
  std::vector<const XtLoop*> loops = XtRing<XtLoop>::Collect(
      node.loop, [&](const XtLoop& l) { return l.next == node.loop ? XtPtr{0} : l.next; });
  for (const XtLoop* l : loops) {
    if (Cancelled()) break;
    QxSmartPtr<QxLoop> loop(new QxLoop());
    const int r = ConvertLoop(*loop, *l);
    if (r == kConverted) {
      (void)face.AddLoop(loop.Get());
      continue;
    }
    ForgetLoop(*loop);
    if (r == kFailed) {
      SurfaceFailed();
      return kFailed;
    }
  }
  (void)face.Update();
  return kConverted;
}

int MakeFaceGuarded(QxFace& face, const XtFace& node, bool& forward) {
  const int r = MakeFace(face, node, forward);
  Body().faceSurface = nullptr;
  return r;
}

// The faces of one shell added to `shell`; `count` the faces met (failed ones included).
int ConvertShellFaces(QxShell& shell, const XtShell& node, int& count, int& made) {
  count = 0;
  const XtPtr firstIndex = node.face != 0 ? node.face : node.front_face;
  const XtFace* first = XtGet<XtFace>(firstIndex);
  if (first == nullptr) return kFailed;
  if (FindTopology<QxFace>(first->index) != nullptr) return kFailed;
  const bool ring = node.face != 0;
  auto faces = XtRing<XtFace>::Collect(firstIndex, [&](const XtFace& f) {
    const XtPtr next = ring ? f.next : f.next_front;
    return ring && next == node.face ? XtPtr{0} : next;
  });
  bool failed = false;
  for (const XtFace* f : faces) {
    if (Cancelled()) break;
    QxSmartPtr<QxFace> face(new QxFace());
    bool forward = true;
    const int r = MakeFaceGuarded(*face, *f, forward);
    if (r == kSkipped) continue;
    ++count;
    if (r == kConverted) {
      (void)shell.AddFace(face.Get(), forward ? 1 : 0);
      MapTopology(f->index, face.Get());
      ++made;
    } else {
      failed = true;
      ForgetFace(*face);
    }
  }
  if (failed) shell.SetClosed(false);
  return kConverted;
}

// The shells of a region as shells of `connex`; false when none was converted.
bool ConvertRegionShells(QxConnex& connex, const XtRegion& region, int& met, int& made) {
  auto shells = XtRing<XtShell>::Collect(
      region.shell, [&](const XtShell& s) { return s.next == region.shell ? XtPtr{0} : s.next; });
  bool any = false;
  for (const XtShell* s : shells) {
    if (Cancelled()) break;
    QxSmartPtr<QxShell> shell(new QxShell(region.type == 'S'));
    int count = 0;
    if (ConvertShellFaces(*shell, *s, count, made) == kConverted) {
      (void)connex.AddShell(shell.Get());
      any = true;
    }
    met += count;
  }
  return any;
}

// The regions of a body that it owns, in ring order.
std::vector<const XtRegion*> BodyRegions(const XtBody& body) {
  std::vector<const XtRegion*> out;
  for (const XtRegion* r : XtRing<XtRegion>::Collect(body.region, [&](const XtRegion& region) {
         return region.next == body.region ? XtPtr{0} : region.next;
       })) {
    if (r->owner != 0 && r->owner != body.index) break;
    out.push_back(r);
  }
  return out;
}

QxBrepData* NewBrep() {
  QxBrepData* brep = QxBrepData::Create(nullptr, 14);
  if (brep == nullptr) return nullptr;
  brep->SetTolerance(kBrepTolerance);
  Body().brep = brep;
  return brep;
}

// B-rep data of the solid ('S') or void ('V') regions of a body; null without faces.
QxBrepData* BuildBrep(const XtBody& body, char regionType, int& met, int& made) {
  met = made = 0;
  QxSmartPtr<QxBrepData> brep(NewBrep());
  if (!brep) return nullptr;
  Body().topology.clear();
  if (body.region == 0 && body.shell != 0) {
    const XtShell* s = XtGet<XtShell>(body.shell);
    QxSmartPtr<QxConnex> connex(new QxConnex());
    QxSmartPtr<QxShell> shell(new QxShell(regionType == 'S'));
    int count = 0;
    if (s != nullptr && ConvertShellFaces(*shell, *s, count, made) == kConverted) {
      (void)connex->AddShell(shell.Get());
      (void)brep->AddConnex(connex.Get());
    }
    met += count;
  } else {
    const auto regions = BodyRegions(body);
    if (regions.empty()) return nullptr;
    for (const XtRegion* r : regions) {
      if (Cancelled()) break;
      if (r->type != static_cast<std::uint8_t>(regionType)) continue;
      QxSmartPtr<QxConnex> connex(new QxConnex());
      if (ConvertRegionShells(*connex, *r, met, made)) (void)brep->AddConnex(connex.Get());
    }
  }
  Body().topology.clear();
  if (brep->GetFaceCount() == 0) return nullptr;
  return brep.HandOver();
}

QxRepresentationItem* BrepModel(QxBrepData* data, int kind) {
  QxSmartPtr<QxBrepData> hold(data);
  data->SetUnitScale(Session().modelUnitFactor / Session().lengthScale);
  QxBrepModel* model = nullptr;
  if (data->CreateBrepModel(kind, model) != 0) return nullptr;
  return model;
}

void ReportRead(int kind, int count, int faces) {
  if (auto* r = Session().report) r->AddReadBody(kind, count, faces);
}
void ReportConverted(int made, int read, int count, int faces) {
  if (auto* r = Session().report) r->AddConvertedBody(made, read, count, faces);
}
void ReportLost(int kind, int count) {
  if (auto* r = Session().report) r->AddLostBody(kind, count);
}

QxRepresentationItem* ConvertSolid(const XtBody& body, bool general) {
  int met = 0, made = 0;
  QxBrepData* data = BuildBrep(body, 'S', met, made);
  if (data == nullptr && general) return nullptr;
  ReportRead(0, 1, met);
  Body().lostFaces = met - made;
  if (data == nullptr) {
    ReportLost(0, 1);
    return nullptr;
  }
  ReportConverted(0, 0, 1, made);
  if (made < met) ReportLost(0, 1);
  return BrepModel(data, 1000026);
}

QxRepresentationItem* ConvertSheet(const XtBody& body) {
  int met = 0, made = 0;
  QxBrepData* data = BuildBrep(body, 'V', met, made);
  Body().lostFaces = met - made;
  if (data == nullptr) {
    if (met == 1) {
      ReportRead(2, 1, -1);
      ReportLost(2, 1);
    } else {
      ReportRead(1, 1, met);
      ReportLost(1, 1);
    }
    return nullptr;
  }
  if (data->GetFaceCount() == 1) {
    ReportRead(2, 1, -1);
    ReportConverted(2, 2, 1, -1);
    QxSmartPtr<QxBrepData> hold(data);
    QxBrepModel* model = nullptr;
    if (data->CreateBrepModel(1000058, model) != 0) return nullptr;
    model->SetUnitScale(Session().modelUnitFactor / Session().lengthScale);
    return model;
  }
  ReportRead(1, 1, met);
  ReportConverted(1, 1, 1, made);
  if (made < met) ReportLost(1, 1);
  return BrepModel(data, 1000028);
}

// One B-rep model of a single face per face of the body; a set when there are several.
QxRepresentationItem* ConvertFacesAsBodies(const XtBody& body, int& met, int& converted) {
  met = converted = 0;
  QxSmartPtr<QxRepresentationItem> first;
  QxSmartPtr<QxRepresentationItemSet> set;
  for (const XtRegion* region : BodyRegions(body))
    for (const XtShell* shell : XtRing<XtShell>::Collect(
             region->shell, [&](const XtShell& x) { return x.next == region->shell ? XtPtr{0} : x.next; }))
      for (const XtFace* f : XtRing<XtFace>::Collect(
               shell->face, [&](const XtFace& x) { return x.next == shell->face ? XtPtr{0} : x.next; })) {
        if (Cancelled()) break;
        ++met;
        QxSmartPtr<QxBrepData> data(NewBrep());
        QxSmartPtr<QxConnex> connex(new QxConnex());
        QxSmartPtr<QxShell> kernelShell(new QxShell(false));
        QxSmartPtr<QxFace> face(new QxFace());
        bool forward = true;
        const int r = MakeFaceGuarded(*face, *f, forward);
        Body().topology.clear();
        if (r != kConverted) continue;
        (void)kernelShell->AddFace(face.Get(), forward ? 1 : 0);
        (void)connex->AddShell(kernelShell.Get());
        (void)data->AddConnex(connex.Get());
        QxBrepModel* made = nullptr;
        if (data->CreateBrepModel(1000058, made) != 0) continue;
        QxSmartPtr<QxRepresentationItem> model(made);
        made->SetUnitScale(Session().modelUnitFactor / Session().lengthScale);
        ++converted;
        if (!first) {
          first = model;
        } else {
          if (!set) {
            set = new QxRepresentationItemSet();
            (void)set->AddItem(first.Get());
          }
          (void)set->AddItem(model.Get());
        }
      }
  if (set) return set.HandOver();
  return first.HandOver();
}

QxRepresentationItem* ConvertBodyFacesSeparately(const XtBody& body) {
  int met = 0, converted = 0;
  QxRepresentationItem* item = ConvertFacesAsBodies(body, met, converted);
  const int kind = body.type == 1 ? 0 : 1;
  Body().lostFaces = met - converted;
  ReportRead(kind, 1, met);
  ReportConverted(2, kind, converted, -1);
  if (converted < met) ReportLost(kind, met - converted);
  return item;
}

bool HasMeshData(const XtBody& body) {
  return xt_get_schema_version() >= 26105 && (body.m1 != 0 || body.m2 != 0);
}

QxRepresentationItem* ConvertBody(const XtBody& body, bool isChild) {
  ClearBodyCaches();
  if (body.child != 0) return nullptr;
  if (XtGet<XtBody>(body.owner) != nullptr) isChild = true;
  (void)isChild;
  Body().lostFaces = 0;
  if (Session().oneBodyPerFace && body.type != 2) return ConvertBodyFacesSeparately(body);
  // Bodies with mesh data are not converted here yet.
  if (HasMeshData(body)) return nullptr;
  Body().topologyOnly = false;
  switch (body.type) {
    case 1:
      return ConvertSolid(body, false);
    case 3:
      return ConvertSheet(body);
    case 2:
      return nullptr;
    default: {
      if (QxRepresentationItem* solid = ConvertSolid(body, true)) return solid;
      return ConvertSheet(body);
    }
  }
}

}  // namespace

void SendXtMessage(bool error, int hostCode, int number, const char* defaultText) {
  char16_t id[kMessageCodeSize];
  FormatMessageCode(id, u"%s:%02d:%02d", u"XT:R", hostCode, number);
  std::u16string key = u"RPARASOLID:";
  for (char ch : std::to_string(number))
    key += static_cast<char16_t>(ch);
  std::u16string text;
  for (const char* p = defaultText; *p; ++p)
    text += static_cast<char16_t>(static_cast<unsigned char>(*p));
  const char16_t* translated = GetTranslatedText(key.c_str(), text.c_str());
  S_io_and_progress& io = CurrentIoAndProgress();
  IoMessageFunction f = error ? io.error : io.warning;
  if (f != nullptr) f(id, translated);
}

}  // namespace xtconv

QxRepresentationItem* ConvertXtBodyList(const xt_node* record, int, int) {
  const XtBody* body = XtAs<XtBody>(record);
  if (body == nullptr) return nullptr;
  if (body->child == 0) {
    QxRepresentationItem* item = xtconv::ConvertBody(*body, false);
    xtconv::ClearBodyCaches();
    return item;
  }
  QxSmartPtr<QxRepresentationItem> first;
  QxSmartPtr<QxRepresentationItemSet> set;
  for (const XtBody* child : xtconv::XtRing<XtBody>::Collect(
           body->child, [&](const XtBody& b) { return b.next == body->child ? XtPtr{0} : b.next; })) {
    if (xtconv::Cancelled()) break;
    QxSmartPtr<QxRepresentationItem> item(xtconv::ConvertBody(*child, true));
    xtconv::ClearBodyCaches();
    if (!item) continue;
    if (!first) {
      first = item;
      continue;
    }
    if (!set) {
      set = new QxRepresentationItemSet();
      (void)set->AddItem(first.Get());
    }
    (void)set->AddItem(item.Get());
  }
  if (set) return set.HandOver();
  return first.HandOver();
}

int GetXtLastBodyLostFaces() {
  return xtconv::Body().lostFaces;
}
