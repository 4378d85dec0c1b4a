/*
 * Converts the bodies of the node store to B-reps one by one and, as a separate step, tallies the
 * faults in a model. ForEachConvertedModel flattens each conversion result with CollectBreps and
 * hands the models on while their owner is alive. CheckBrep walks faces, loops and coedges, and
 * leaves comparing an edge with its face's surface to CheckEdgeOnFace. Faults do not stop the
 * walk: they raise counters in one Soundness, and Note words the first six.
 */
#include "Soundness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert/XtConvert.h"
#include "kernel/QxValues.h"
#include "measure/BrepMeasure.h"

namespace convtest {
namespace {

constexpr std::size_t kMaxNotes = 6;
// Must be at least 2, since the sampling step divides by kSamples - 1.
constexpr int kSamples = 7;

void Note(Soundness& s, const char* what, int face, int loop, int coedge, double value) {
  if (s.notes.size() >= kMaxNotes) return;
  char text[160];
  std::snprintf(text, sizeof text, "%s: face %d loop %d coedge %d (%.3g)", what, face, loop, coedge, value);
  s.notes.emplace_back(text);
}

// The edge's curve ends in the coedge's direction.
bool CoedgeEnds(const QxCoEdge& c, QxgVector3d& start, QxgVector3d& end) {
  // False covers a missing edge or curve as well as a failed evaluation, and leaves start and end
  // unset.
  const QxEdge* e = c.GetEdge();
  const QxgCurve* curve = e ? e->GetCurve() : nullptr;
  if (curve == nullptr) return false;
  const QxgInterval r = e->GetInterval();
  QxgVector3d a, b;
  if (curve->EvaluatePoint(r.start, 0, a) != 0 || curve->EvaluatePoint(r.end, 0, b) != 0) return false;
  start = c.ComputeOrientation() ? a : b;
  end = c.ComputeOrientation() ? b : a;
  return true;
}

double Distance(const QxgVector3d& a, const QxgVector3d& b) {
  return (a - b).Length();
}

void CheckEdgeOnFace(Soundness& s, const QxFace& face, const QxEdge& edge, double tolerance, int f, int l,
                     int k) {
  const QxgCurve* curve = edge.GetCurve();
  const QxgSurface* surface = face.GetSurface();
  if (curve == nullptr || surface == nullptr) return;
  const QxgInterval r = edge.GetInterval();
  // The edge's own tolerance counts with 1 % added and wins when larger: with 0.001 given and 0.01
  // on the edge, 0.0101 is allowed.
  const double allowed = std::max(tolerance, edge.GetTolerance() * 1.01);
  double worst = 0;
  for (int i = 0; i < kSamples; ++i) {
    const double t = r.start + (r.end - r.start) * i / (kSamples - 1);
    QxgVector3d p;
    std::vector<QxgSurfaceSolution> feet;
    if (curve->EvaluatePoint(t, 0, p) != 0 || surface->ProjectPoint(p, 1e-9, feet) != 0 || feet.empty()) {
      // A point that cannot be evaluated or projected counts as infinitely far, so the edge is
      // reported off its face and worstGap stays infinite for the whole model.
      worst = INFINITY;
      break;
    }
    worst = std::max(worst, feet.front().distance);
  }
  s.worstGap = std::max(s.worstGap, worst);
  if (worst > allowed) {
    ++s.offFace;
    Note(s, "edge off its face", f, l, k, worst);
  }
}

}  // namespace

void CollectBreps(const QxRepresentationItem* item, std::vector<const QxBrepModel*>& out) {
  if (item == nullptr) return;
  if (const auto* model = QxDynamicCast<const QxBrepModel>(item)) {
    out.push_back(model);
    return;
  }
  if (const auto* set = QxDynamicCast<const QxRepresentationItemSet>(item))
    for (const auto& child : set->GetItems())
      CollectBreps(child.Get(), out);
}

void ForEachConvertedModel(bool topLevelOnly,
                           const std::function<void(const xt_node&, const QxBrepModel&)>& each) {
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const xt_node* record = xt_get_record(r);
    const XtBody* body = XtAs<XtBody>(record);
    if (body == nullptr || (topLevelOnly && XtGet<XtBody>(body->owner) != nullptr)) continue;
    // item owns what was converted and models holds bare pointers into it, so the callback must
    // not keep a model past its call.
    QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(record, 0, 0));
    std::vector<const QxBrepModel*> models;
    CollectBreps(item.Get(), models);
    for (const QxBrepModel* model : models)
      each(*record, *model);
  }
}

Soundness CheckBrep(const QxBrepModel& model, double tolerance) {
  Soundness s;
  const QxBrepData* data = model.GetBrepData();
  if (data == nullptr) return s;
  s.solid = model.GetKind() == QxItemKind::kClosedBrep;
  // Starts false for a model without connexes, so an empty solid does not pass as closed.
  s.closed = !data->GetConnexes().IsEmpty();
  for (const auto& connex : data->GetConnexes())
    for (const auto& shell : connex->GetShells()) {
      (void)shell->ComputeClosed();
      s.closed = s.closed && shell->IsClosed();
    }
  QxTArray<QxFace*> faces;
  data->GetFaces(faces);
  int f = 0;
  for (const QxFace* face : faces) {
    ++s.faces;
    int l = 0;
    for (const auto& loop : face->GetLoops()) {
      ++s.loops;
      const auto& co = loop->GetCoEdges();
      const int n = static_cast<int>(co.GetCount());
      for (int k = 0; k < n; ++k) {
        ++s.coedges;
        const QxCoEdge& c = *co[static_cast<std::uint32_t>(k)];
        // The last coedge is paired with the first; a loop of one coedge is paired with itself and
        // must close on its own.
        const QxCoEdge& next = *co[static_cast<std::uint32_t>((k + 1) % n)];
        const QxVertex* end = c.GetEndVertex();
        const QxVertex* nextStart = next.GetStartVertex();
        // A shared vertex passes without measuring, as do two null ones; one null against a vertex
        // is open; two distinct vertices pass when within tolerance.
        if (end != nextStart && (end == nullptr || nextStart == nullptr ||
                                 Distance(end->GetPoint(), nextStart->GetPoint()) > tolerance)) {
          ++s.openLoops;
          Note(s, "loop open", f, l, k, 0);
        }
        const QxEdge* e = c.GetEdge();
        if (e == nullptr) continue;
        QxgVector3d a, b;
        if (!CoedgeEnds(c, a, b)) {
          // An edge that begins and ends at one vertex may lack a curve, as at the apex of a cone;
          // it skips the end and face checks uncounted.
          if (!(e->GetStartVertex() != nullptr && e->GetStartVertex() == e->GetEndVertex())) {
            ++s.curveless;
            Note(s, "edge without curve", f, l, k, 0);
          }
          continue;
        }
        const double allowed = std::max(tolerance, e->GetTolerance() * 1.01);
        const QxVertex* vs = c.GetStartVertex();
        const QxVertex* ve = c.GetEndVertex();
        // A missing vertex gives distance 0, so that end cannot fail here.
        const double ds = vs ? Distance(a, vs->GetPoint()) : 0.0;
        const double de = ve ? Distance(b, ve->GetPoint()) : 0.0;
        if (ds > allowed || de > allowed) {
          ++s.badEnds;
          Note(s, "curve misses its vertex", f, l, k, std::max(ds, de));
        }
        CheckEdgeOnFace(s, *face, *e, tolerance, f, l, k);
      }
      ++l;
    }
    ++f;
  }
  const measure::BrepMeasure m = measure::MeasureBrepModel(model, QxMatrix());
  s.area = m.area;
  s.volume = m.volume;
  return s;
}

}  // namespace convtest
