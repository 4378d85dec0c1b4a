/*
 * Integrates each face of a body under its full placement and sums area and volume over all
 * shells. The model's unit scale goes into the placement first, then the data's, and both must be
 * in before integration starts. BrepMeasures keeps one result per B-rep data and rescales it for
 * similar placements instead of integrating again.
 */
#include "measure/BrepMeasure.h"

#include "kernel/topology/QxFaceIntegrals.h"
#include "measure/Sampling.h"

#include <cmath>

namespace measure {

namespace {
// A point inside the body's extent, so that the volume's flux terms do not cancel from afar.
QxgVector3d Centre(const QxBrepData& data, const QxMatrix& map) {
  // Start vertices are enough for a rough box; without any, the placement's origin serves.
  QxgBoundingBox box;
  QxTArray<QxFace*> faces;
  data.GetFaces(faces);
  for (const QxFace* f : faces)
    for (const auto& loop : f->GetLoops())
      for (const auto& co : loop->GetCoEdges())
        if (const QxVertex* v = co->GetStartVertex()) box.Add(map.Apply(v->GetPoint()));
  if (box.IsEmpty()) return map.GetTranslation();
  return (box.min + box.max) * 0.5;
}

QxMatrix Scaled(const QxMatrix& map, double k) {
  QxMatrix s;
  for (int c = 0; c < 3; ++c)
    s.SetColumn(c, QxgVector3d(c == 0, c == 1, c == 2) * k);
  // The scale stands on the right so that it acts before the map and leaves the map's translation
  // alone.
  return map * s;
}
}  // namespace

BrepMeasure MeasureBrepData(const QxBrepData& data, const QxMatrix& placement) {
  BrepMeasure m;
  const QxMatrix map = Scaled(placement, data.GetUnitScale());
  const QxgVector3d centre = Centre(data, map);
  bool closed = !data.GetConnexes().IsEmpty();
  double volume = 0;
  QxEdgeNodes shared;
  for (const auto& connex : data.GetConnexes())
    for (const auto& shell : connex->GetShells()) {
      closed = closed && shell->IsClosed();
      for (const auto& face : shell->GetFaces()) {
        QxFaceIntegrals f;
        if (QxIntegrateFace(*face, map, centre, f, &shared) != 0) {
          ++m.failedFaces;
          continue;
        }
        m.area += f.area;
        volume += f.volume;
      }
    }
  m.closed = closed;
  if (m.failedFaces > 0) m.area = NAN;
  // The flux terms add up to a volume only over a closed surface with every face counted.
  m.volume = closed && m.failedFaces == 0 ? volume : NAN;
  return m;
}

BrepMeasure MeasureBrepModel(const QxBrepModel& model, const QxMatrix& world) {
  BrepMeasure m;
  const QxBrepData* data = model.GetBrepData();
  if (data == nullptr) {
    m.area = m.volume = NAN;
    return m;
  }
  return MeasureBrepData(*data, Scaled(world, model.GetUnitScale()));
}

BrepMeasure BrepMeasures::Of(const QxBrepModel& model, const QxMatrix& world) {
  const QxBrepData* data = model.GetBrepData();
  if (data == nullptr) return MeasureBrepModel(model, world);
  const QxMatrix map = Scaled(Scaled(world, model.GetUnitScale()), data->GetUnitScale());
  // Entries are keyed by address, so the data must stay alive and unchanged between calls.
  if (auto at = known_.find(data); at != known_.end())
    if (const std::optional<double> ratio = SimilarityRatio(at->second.map, map)) {
      // With a ratio of 2, an area of 6 becomes 24 and a volume of 1 becomes 8; NaN stays NaN.
      BrepMeasure m = at->second.measure;
      m.area *= *ratio * *ratio;
      m.volume *= *ratio * *ratio * *ratio;
      return m;
    }
  const BrepMeasure m = MeasureBrepModel(model, world);
  known_.insert_or_assign(data, Known{m, map});
  return m;
}

}  // namespace measure
