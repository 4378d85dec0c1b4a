// The straight side edges of an extrusion, from every generating vertex to its projected one,
// and the four edges that bound each side face.
#pragma once

#include <vector>

#include "murvel/model/geometry/topology/DgnToleranceChecker.h"
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"

namespace murvel::model::geometry::curve {

struct DgnSideFaceEdges {
  const wireframe::DgnElementEdge* generating = nullptr;  // into the generating loop
  QxSmartPtr<QxEdge> nextSide;                            // at the generating edge's end
  QxSmartPtr<QxEdge> projected;
  QxSmartPtr<QxEdge> previousSide;  // at the generating edge's start
};

class DgnSideFaceEdgesCreator : public utils::DgnPerFileLoggerHolder {
 public:
  DgnSideFaceEdgesCreator(utils::DgnPerFileLogger* logger, const wireframe::DgnWireframeCreator* wireframe)
      : DgnPerFileLoggerHolder(logger), checker_(logger), wireframe_(wireframe) {}

  DgnError CreateSideEdges(const wireframe::ElementEdgeList& generating, const wireframe::EdgeList& projected,
                           std::vector<DgnSideFaceEdges>& records) const;
  DgnError CreateSideEdgeList(const wireframe::ElementEdgeList& generating,
                              const wireframe::EdgeList& projected, wireframe::EdgeList& side) const;
  static DgnError GroupFaceEdges(const wireframe::ElementEdgeList& generating,
                                 const wireframe::EdgeList& side, const wireframe::EdgeList& projected,
                                 std::vector<DgnSideFaceEdges>& records);
  DgnError CreateSideEdge(const QxgVector3d& a, const QxgVector3d& b, QxSmartPtr<QxEdge>& edge) const;

 private:
  topology::DgnToleranceChecker checker_;
  const wireframe::DgnWireframeCreator* wireframe_;
};

}  // namespace murvel::model::geometry::curve
