// The side faces of an extrusion, one per generating edge: planes for straight edges,
// cylinders for arcs, swept faces for B-splines; each bounded by its four edges.
#pragma once

#include <memory>
#include <vector>

#include "murvel/model/geometry/curve/DgnSideFaceEdgesCreator.h"
#include "murvel/model/geometry/topology/DgnEdgeToCoEdgeHandler.h"

namespace murvel::model::geometry::surface {

class DgnSideFaceCreator : public utils::DgnPerFileLoggerHolder {
 public:
  DgnSideFaceCreator(utils::DgnPerFileLogger* logger, double ellipseTolerance, bool orientation,
                     std::shared_ptr<topology::DgnEdgeToCoEdgeHandler> handler,
                     const wireframe::DgnWireframeCreator* wireframe)
      : DgnPerFileLoggerHolder(logger),
        ellipseTolerance_(ellipseTolerance),
        orientation_(orientation),
        handler_(std::move(handler)),
        edges_(logger, wireframe) {}

  DgnError CreateSideFaces(const wireframe::ElementEdgeList& generating, const wireframe::EdgeList& projected,
                           std::vector<QxSmartPtr<QxFace>>& faces) const;
  DgnError CreateSideFace(const curve::DgnSideFaceEdges& record, QxSmartPtr<QxFace>& face) const;
  DgnError CreatePlanarSideFace(const curve::DgnSideFaceEdges& record, QxSmartPtr<QxFace>& face) const;
  DgnError CreateCylindricalSideFace(const curve::DgnSideFaceEdges& record, QxSmartPtr<QxFace>& face) const;
  DgnError CreateBSplineSideFace(const curve::DgnSideFaceEdges& record, QxSmartPtr<QxFace>& face) const;
  DgnError AddSideFaceLoop(const curve::DgnSideFaceEdges& record, const QxSmartPtr<QxFace>& face) const;
  DgnError CreateSideFaceLoop(const curve::DgnSideFaceEdges& record, QxSmartPtr<QxLoop>& loop) const;
  DgnError CheckSideFaceEdges(const curve::DgnSideFaceEdges& record) const;

 private:
  // The arc that the generating edge came from.
  DgnError GeneratingArc(const curve::DgnSideFaceEdges& record, const DGNElemArc*& arc) const;
  // The unit x and z axes of the arc's rotation.
  DgnError ArcAxes(const DGNElemArc& arc, QxgVector3d& x, QxgVector3d& z) const;

  double ellipseTolerance_;
  bool orientation_;
  std::shared_ptr<topology::DgnEdgeToCoEdgeHandler> handler_;
  curve::DgnSideFaceEdgesCreator edges_;
};

}  // namespace murvel::model::geometry::surface
