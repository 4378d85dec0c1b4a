#include "murvel/model/geometry/topology/DgnEdgeToCoEdgeHandler.h"

#include "murvel/model/geometry/curve/DgnLoopCreator.h"

namespace murvel::model::geometry::topology {

void DgnEdgeToCoEdgeHandler::RegisterCoEdge(const QxSmartPtr<QxEdge>& edge,
                                            const QxSmartPtr<QxCoEdge>& coedge) {
  if (!edge || !coedge) return;
  auto [found, inserted] = first_.try_emplace(edge.Get(), coedge);
  if (!inserted) coedge->AddPartner(found->second.Get());
}

void DgnEdgeToCoEdgeHandler::RegisterFace(const QxSmartPtr<QxFace>& face) {
  if (!face) return;
  for (const QxSmartPtr<QxLoop>& loop : face->GetLoops()) {
    if (!loop) continue;
    for (const QxSmartPtr<QxCoEdge>& coedge : loop->GetCoEdges())
      RegisterCoEdge(QxSmartPtr<QxEdge>(coedge->GetEdge()), coedge);
  }
}

}  // namespace murvel::model::geometry::topology

namespace murvel::model::geometry::curve {

using utils::DgnPerFileLogger;

DgnError DgnLoopCreator::CreateLoop(const std::vector<QxSmartPtr<QxEdge>>& edges,
                                    QxSmartPtr<QxLoop>& loop) const {
  if (edges.empty()) {
    AddMessage(DgnPerFileLogger::kError, 30, "attempt(s) to create a loop with no edges");
    return kDgnMalformedData;
  }
  // The kernel's allocator answers null when it runs out of memory.
  loop = new QxLoop(1);
  if (!loop) {
    AddMessage(DgnPerFileLogger::kError, 31, "failure(s) to create a new loop");
    return kNullPointer;
  }
  for (const QxSmartPtr<QxEdge>& edge : edges) {
    if (!edge) {
      AddMessage(DgnPerFileLogger::kError, 32, "unexpected nullptr edge(s) when trying to create a loop");
      return kNullPointer;
    }
    QxSmartPtr<QxCoEdge> coedge(new QxCoEdge());
    if (!coedge) {
      AddMessage(DgnPerFileLogger::kError, 33, "failure(s) to create a new coedge");
      return kNullPointer;
    }
    if (coedge->SetEdge(edge.Get()) != 0) {
      AddMessage(DgnPerFileLogger::kError, 34, "failure(s) to set the corresponding edge of a coedge");
      return kDgnFailedToBuildGeometry;
    }
    coedge->SetOrientation(true);
    if (loop->AddCoEdge(coedge.Get()) != 0) {
      AddMessage(DgnPerFileLogger::kError, 35, "failure(s) to add coedge to loop");
      return kDgnFailedToBuildGeometry;
    }
  }
  return kSuccess;
}

}  // namespace murvel::model::geometry::curve
