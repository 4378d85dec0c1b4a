// Surfaces and solids of projection: a generating boundary and the same boundary moved along
// the extrusion, joined by one side face per generating edge; solids get both end faces.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "murvel/model/geometry/surface/DgnPlanarFaceCreator.h"
#include "murvel/model/geometry/topology/DgnEdgeToCoEdgeHandler.h"
#include "murvel/model/geometry/topology/DgnToleranceChecker.h"
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"

namespace murvel::model::geometry::body {

class DgnProjectionCreator : public utils::DgnPerFileLoggerHolder {
 public:
  static constexpr double kPointTolerance = 0.0006;

  DgnProjectionCreator(utils::DgnPerFileLogger* logger, bool solid)
      : DgnPerFileLoggerHolder(logger),
        solid_(solid),
        checker_(logger, kPointTolerance, topology::kRelativeTolerance),
        handler_(std::make_shared<topology::DgnEdgeToCoEdgeHandler>()),
        planar_(std::make_unique<surface::DgnPlanarFaceCreator>(logger, handler_)) {}

  DgnError Create(const DgnElementList& children, std::uint32_t perBoundary,
                  QxSmartPtr<QxRepresentationItem>& item);
  DgnError SplitBoundaryElements(const DgnElementList& children, std::uint32_t perBoundary,
                                 DgnElementList& generating, DgnElementList& projected) const;
  static void TakeBoundaryElements(DgnElementList::const_iterator& position,
                                   DgnElementList::const_iterator end, std::uint32_t perBoundary,
                                   DgnElementList& out);
  DgnError SplitLoops(const wireframe::ElementEdgeList& generating, wireframe::EdgeList projected,
                      wireframe::ElementEdgeList& generatingOuter,
                      std::vector<wireframe::ElementEdgeList>& generatingInner,
                      wireframe::EdgeList& projectedOuter,
                      std::vector<wireframe::EdgeList>& projectedInner) const;
  DgnError IsOrientedAlongDirection(const wireframe::ElementEdgeList& outer, const QxgVector3d& d,
                                    bool& oriented) const;
  DgnError CreateGeneratingFace(const wireframe::ElementEdgeList& outer,
                                const std::vector<wireframe::ElementEdgeList>& inner,
                                const QxgVector3d& normal, QxSmartPtr<QxFace>& face) const;

 private:
  // The outer loop and the holes of the generating boundary and of the projected one.
  struct Loops {
    wireframe::ElementEdgeList generatingOuter;
    std::vector<wireframe::ElementEdgeList> generatingInner;
    wireframe::EdgeList projectedOuter;
    std::vector<wireframe::EdgeList> projectedInner;
  };
  // One side face per generating edge of every loop and, for a solid, the two end faces.
  DgnError CreateFaces(const Loops& loops, const wireframe::DgnWireframeCreator& wireframe,
                       std::vector<QxSmartPtr<QxFace>>& faces) const;

  bool solid_;
  topology::DgnToleranceChecker checker_;
  std::shared_ptr<topology::DgnEdgeToCoEdgeHandler> handler_;
  std::unique_ptr<surface::DgnPlanarFaceCreator> planar_;
};

}  // namespace murvel::model::geometry::body
