/*
 * Builds a planar face from the curves of a complex shape and wraps it as a body item. The steps
 * depend on each other: the children become edges, the edges give the loop's normal, and both go
 * into the face.
 */
#include "murvel/model/geometry/DgnElemComplexShapeReader.h"

#include <memory>

#include "kernel/topology/QxFaceBuilders.h"
#include "murvel/model/geometry/body/DgnBRepModelCreator.h"
#include "murvel/model/geometry/topology/DgnNormalFromLoopComputer.h"
#include "murvel/model/geometry/topology/DgnToleranceChecker.h"
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"

namespace murvel::model::geometry {
namespace {

constexpr std::uint32_t kSamplesPerCurve = 20;

}  // namespace

DgnError DgnElemComplexShapeReader::CreateFace(const DGNElemComplexHeader& shape,
                                               QxSmartPtr<QxFace>& face) const {
  if (shape.children.empty()) {
    // A shape that declares no elements is merely empty: it succeeds without a face, which Read
    // then reports as kNullPointer. A declared count without children is missing data.
    if (shape.subElementCount == 0) return kSuccess;
    Count(Problem::ComplexShapeHeaderWithNotNullElementCountButNoSubelement);
    return kDgnMissingSubElements;
  }
  // Declared before the wireframe creator, which receives its address, so that it outlives it.
  const topology::DgnToleranceChecker checker(logger_);
  const wireframe::DgnWireframeCreator wireframe(logger_, &checker, true,
                                                 std::make_shared<wireframe::DgnEdgesFromCurvesCreator>());
  wireframe::EdgeList edges;
  DGN_TRY(wireframe.CreateFaceEdges(shape.children, edges));
  QxgVector3d normal;
  DGN_TRY(topology::DgnNormalFromLoopComputer(logger_, kSamplesPerCurve).Compute(edges, normal));
  QxSmartPtr<QxFace> made;
  if (QxCreatePlanarFace(edges, normal, made) != 0 || !made) {
    Count(Problem::PlanarFaceCreationFailureForComplexShape);
    return kDgnFailedToBuildGeometry;
  }
  // Assigned last, so the caller's face stays unchanged on failure.
  face = made;
  return kSuccess;
}

DgnError DgnElemComplexShapeReader::Read(const DGNElemComplexHeader& shape,
                                         QxSmartPtr<QxRepresentationItem>& item) const {
  QxSmartPtr<QxFace> face;
  DGN_TRY(CreateFace(shape, face));
  if (!face) return kNullPointer;
  return body::DgnBRepModelCreator(logger_).CreateItem({face}, item);
}

}  // namespace murvel::model::geometry
