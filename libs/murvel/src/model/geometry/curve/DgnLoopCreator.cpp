/*
 * Wraps a list of edges in co-edges and adds them to a new loop in the given order, so the caller
 * must pass edges that already run head to tail.
 */
#include "murvel/model/geometry/curve/DgnLoopCreator.h"

namespace murvel::model::geometry::curve {

DgnError DgnLoopCreator::CreateLoop(const std::vector<QxSmartPtr<QxEdge>>& edges,
                                    QxSmartPtr<QxLoop>& loop) const {
  if (edges.empty()) {
    Count(Problem::AttemptToCreateLoopWithNoEdges);
    return kDgnMalformedData;
  }
  // The kernel's allocator answers null when it runs out of memory.
  loop = new QxLoop(1);
  if (!loop) {
    Count(Problem::FailureToCreateNewLoop);
    return kNullPointer;
  }
  // A failure in this loop leaves the caller's loop set but partly filled, so it may be used only
  // after success.
  for (const QxSmartPtr<QxEdge>& edge : edges) {
    if (!edge) {
      Count(Problem::NullEdgeWhenTryingToCreateLoop);
      return kNullPointer;
    }
    QxSmartPtr<QxCoEdge> coedge(new QxCoEdge());
    if (!coedge) {
      Count(Problem::FailureToCreateNewCoedge);
      return kNullPointer;
    }
    if (coedge->SetEdge(edge.Get()) != 0) {
      Count(Problem::LoopCoedgeEdgeNotSet);
      return kDgnFailedToBuildGeometry;
    }
    // No edge is turned round here; each one is used in its own direction.
    coedge->SetOrientation(true);
    if (loop->AddCoEdge(coedge.Get()) != 0) {
      Count(Problem::LoopCoedgeNotAdded);
      return kDgnFailedToBuildGeometry;
    }
  }
  return kSuccess;
}

}  // namespace murvel::model::geometry::curve
