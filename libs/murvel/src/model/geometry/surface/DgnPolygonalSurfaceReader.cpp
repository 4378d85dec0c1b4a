/*
 * Turns one polygonal element into a planar face and wraps that face in a representation item.
 * CreateFace asks the wireframe creator for the element's edges, derives the normal from samples
 * along them and lets the kernel build the face; Read passes it on to the B-Rep creator.
 */
#include "murvel/model/geometry/surface/DgnPolygonalSurfaceReader.h"

#include <memory>

#include "kernel/topology/QxFaceBuilders.h"
#include "murvel/model/geometry/body/DgnBRepModelCreator.h"
#include "murvel/model/geometry/topology/DgnNormalFromLoopComputer.h"
#include "murvel/model/geometry/topology/DgnToleranceChecker.h"
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"

namespace murvel::model::geometry::surface {
namespace {

constexpr std::uint32_t kSamplesPerCurve = 20;

}  // namespace

DgnError DgnPolygonalSurfaceReader::CreateFace(const DgnElementPtr& element, QxSmartPtr<QxFace>& face) const {
  if (!element) return kNullPointer;
  // The wireframe creator is given this object's address, so the checker is declared first and
  // outlives it.
  const topology::DgnToleranceChecker checker(logger_);
  const wireframe::DgnWireframeCreator wireframe(logger_, &checker, false,
                                                 std::make_shared<wireframe::DgnEdgesFromCurvesCreator>());
  wireframe::EdgeList edges;
  DGN_TRY(wireframe.CreateElementEdges(*element, edges));
  if (edges.empty()) return kSuccess;
  QxgVector3d normal;
  DGN_TRY(topology::DgnNormalFromLoopComputer(logger_, kSamplesPerCurve).Compute(edges, normal));
  QxSmartPtr<QxFace> made;
  if (QxCreatePlanarFace(edges, normal, made) != 0 || !made) return kDgnFailedToBuildGeometry;
  face = made;
  return kSuccess;
}

DgnError DgnPolygonalSurfaceReader::Read(const DgnElementPtr& element,
                                         QxSmartPtr<QxRepresentationItem>& item) const {
  QxSmartPtr<QxFace> face;
  DGN_TRY(CreateFace(element, face));
  // An element that yields no edges leaves face null without an error; item is then not touched.
  if (!face) return kSuccess;
  return body::DgnBRepModelCreator(logger_).CreateItem({face}, item);
}

}  // namespace murvel::model::geometry::surface
