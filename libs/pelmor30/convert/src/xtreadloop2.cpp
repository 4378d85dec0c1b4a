// Transmit-file fins and loops: each fin of a loop, in ring order, becomes a coedge, sharing its
// edge and vertices with the other fins of the edge.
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

// ---- fins, edges and vertices ----

QxVertex* VertexFor(const XtVertex& v) {
  if (auto* made = FindXtTopology<QxVertex>(v.index)) return made;
  QxgVector3d p;
  if (!GetXtVertexPoint(v, p)) return nullptr;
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
  if (v == nullptr || !GetXtVertexPoint(*v, p)) return kFailed;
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
  if (!LoopFins(node, fins) || IsXtConversionCancelled()) return kFailed;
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
    if (IsXtConversionCancelled()) break;
  }
  return converted > 0 ? kConverted : last;
}

}  // namespace xtconv
