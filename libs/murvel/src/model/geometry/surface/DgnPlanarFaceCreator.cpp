/*
 * Builds a planar face from an outer loop of edges, adds the inner loops as holes and registers
 * the coedges of the result. CreateFace takes the normal from samples of the outer loop and passes
 * it to CreateFaceWithNormal, which does the rest.
 */
#include "murvel/model/geometry/surface/DgnPlanarFaceCreator.h"

#include "kernel/topology/QxFaceBuilders.h"
#include "murvel/model/geometry/curve/DgnLoopCreator.h"
#include "murvel/model/geometry/topology/DgnNormalFromLoopComputer.h"

namespace murvel::model::geometry::surface {
namespace {

constexpr std::uint32_t kSamplesPerCurve = 20;

}  // namespace

DgnError DgnPlanarFaceCreator::CreateFace(const EdgeLoop& outer, const std::vector<EdgeLoop>& inner,
                                          QxSmartPtr<QxFace>& face) const {
  QxgVector3d normal;
  DGN_TRY(topology::DgnNormalFromLoopComputer(logger_, kSamplesPerCurve).Compute(outer, normal));
  return CreateFaceWithNormal(outer, inner, normal, face);
}

DgnError DgnPlanarFaceCreator::CreateFaceWithNormal(const EdgeLoop& outer, const std::vector<EdgeLoop>& inner,
                                                    const QxgVector3d& normal,
                                                    QxSmartPtr<QxFace>& face) const {
  // An empty outer loop is a success that leaves face untouched, so callers must test face as well
  // as the result.
  if (outer.empty()) return kSuccess;
  QxSmartPtr<QxFace> made;
  if (QxCreatePlanarFace(outer, normal, made) != 0 || !made) {
    Count(Problem::FailureToCreateExtremityFaceOfExtrusion);
    return kDgnFailedToBuildGeometry;
  }
  face = made;
  for (const EdgeLoop& edges : inner) {
    QxSmartPtr<QxLoop> loop;
    DGN_TRY(curve::DgnLoopCreator(logger_).CreateLoop(edges, loop));
    if (loop && face->AddLoop(loop.Get()) != 0) {
      Count(Problem::FailureToAddInnerLoopToExtremityFaceOfExtrusion);
      return kDgnFailedToBuildGeometry;
    }
  }
  if (!handler_) {
    Count(Problem::PlanarExtremityFaceError);
    return kNullPointer;
  }
  // Registration comes last because it walks the loops the face has at that moment; a hole added
  // later would have no linked coedges.
  handler_->RegisterFace(face);
  return kSuccess;
}

}  // namespace murvel::model::geometry::surface
