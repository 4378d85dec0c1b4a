// Planar faces of a body (the extremity faces of extrusions and revolutions): the outer loop
// from the kernel, inner loops of their own, and every coedge registered with the body.
#pragma once

#include <memory>
#include <vector>

#include "dgn/DgnError.h"
#include "kernel/topology/QxTopology.h"
#include "murvel/model/geometry/topology/DgnEdgeToCoEdgeHandler.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::surface {

using EdgeLoop = std::vector<QxSmartPtr<QxEdge>>;

class DgnPlanarFaceCreator : public utils::DgnPerFileLoggerHolder {
 public:
  DgnPlanarFaceCreator(utils::DgnPerFileLogger* logger,
                       std::shared_ptr<topology::DgnEdgeToCoEdgeHandler> handler)
      : DgnPerFileLoggerHolder(logger), handler_(std::move(handler)) {}

  DgnError CreateFace(const EdgeLoop& outer, const std::vector<EdgeLoop>& inner,
                      QxSmartPtr<QxFace>& face) const;
  DgnError CreateFaceWithNormal(const EdgeLoop& outer, const std::vector<EdgeLoop>& inner,
                                const QxgVector3d& normal, QxSmartPtr<QxFace>& face) const;

 private:
  std::shared_ptr<topology::DgnEdgeToCoEdgeHandler> handler_;
};

}  // namespace murvel::model::geometry::surface
