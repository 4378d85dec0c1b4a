/*
 * Links coedges that lie on the same edge: first_ keeps the first coedge seen for an edge, and
 * later ones are added to it as partners.
 */
#include "murvel/model/geometry/topology/DgnEdgeToCoEdgeHandler.h"

namespace murvel::model::geometry::topology {

void DgnEdgeToCoEdgeHandler::RegisterCoEdge(const QxSmartPtr<QxEdge>& edge,
                                            const QxSmartPtr<QxCoEdge>& coedge) {
  if (!edge || !coedge) return;
  // The key is the edge object's address, so equal geometry in separate edges is not linked.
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
