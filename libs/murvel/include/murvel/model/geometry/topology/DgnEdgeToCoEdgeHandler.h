// Stitches the faces of one body: every coedge is registered under its edge, and the second
// and later coedges of an edge become partners of the first.
#pragma once

#include <map>

#include "kernel/topology/QxTopology.h"

namespace murvel::model::geometry::topology {

class DgnEdgeToCoEdgeHandler {
 public:
  void RegisterFace(const QxSmartPtr<QxFace>& face);
  void RegisterCoEdge(const QxSmartPtr<QxEdge>& edge, const QxSmartPtr<QxCoEdge>& coedge);

 private:
  std::map<const QxEdge*, QxSmartPtr<QxCoEdge>> first_;
};

}  // namespace murvel::model::geometry::topology
