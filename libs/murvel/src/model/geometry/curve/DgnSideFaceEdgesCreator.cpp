/*
 * Joins a chain of generating edges to their projected copies with straight side edges, then
 * groups all of them into one record of four edges for each side face. CreateSideEdges runs the
 * two steps in order: CreateSideEdgeList fills the side list, then GroupFaceEdges sets
 * neighbouring side edges around each generating edge. The records keep pointers into the
 * generating list, so that list must outlive them and must not be resized meanwhile.
 */
#include "murvel/model/geometry/curve/DgnSideFaceEdgesCreator.h"

namespace murvel::model::geometry::curve {
DgnError DgnSideFaceEdgesCreator::CreateSideEdge(const QxgVector3d& a, const QxgVector3d& b,
                                                 QxSmartPtr<QxEdge>& edge) const {
  if (!wireframe_) {
    Count(Problem::UnexpectedErrorWhileCreatingSideFaceEdgesOfExtrusion);
    return kNullPointer;
  }
  QxSmartPtr<QxgCurve> line;
  DGN_TRY(wireframe_->CreateLineCurve(a, b, line));
  if (!line) return kNullPointer;
  return wireframe_->Edges().CreateEdge(line, edge);
}

DgnError DgnSideFaceEdgesCreator::CreateSideEdgeList(const wireframe::ElementEdgeList& generating,
                                                     const wireframe::EdgeList& projected,
                                                     wireframe::EdgeList& side) const {
  if (generating.empty()) return kSuccess;
  for (std::size_t i = 0; i < generating.size() && i < projected.size(); ++i) {
    const QxEdge* g = generating[i].edge.Get();
    const QxEdge* p = projected[i].Get();
    if (!p || !p->GetStartVertex() || !g || !g->GetStartVertex()) {
      Count(Problem::NullEdgeForSideEdgeStart);
      return kNullPointer;
    }
    QxSmartPtr<QxEdge> edge;
    DGN_TRY(CreateSideEdge(g->GetStartVertex()->GetPoint(), p->GetStartVertex()->GetPoint(), edge));
    if (edge) side.push_back(std::move(edge));
  }
  bool closed = false;
  // In a closed chain the last edge ends where the first begins, so the first side edge also
  // serves the end: three edges give three side edges. An open chain of three needs a fourth,
  // built below from the two end vertices.
  if (DgnError result =
          checker_.CheckTwoEdgesConsecutivity(&generating.back().edge, &generating.front().edge, closed);
      !result.IsOk() || closed) {
    return result;
  }
  const QxEdge* last = generating.back().edge.Get();
  const QxEdge* lastProjected = projected.empty() ? nullptr : projected.back().Get();
  if (!last || !last->GetEndVertex() || !lastProjected || !lastProjected->GetEndVertex()) {
    Count(Problem::NullEdgeForSideEdgeEnd);
    return kNullPointer;
  }
  QxSmartPtr<QxEdge> edge;
  DGN_TRY(CreateSideEdge(last->GetEndVertex()->GetPoint(), lastProjected->GetEndVertex()->GetPoint(), edge));
  side.push_back(std::move(edge));
  return kSuccess;
}

DgnError DgnSideFaceEdgesCreator::GroupFaceEdges(const wireframe::ElementEdgeList& generating,
                                                 const wireframe::EdgeList& side,
                                                 const wireframe::EdgeList& projected,
                                                 std::vector<DgnSideFaceEdges>& records) {
  if (side.empty()) return kSuccess;
  QxSmartPtr<QxEdge> previous = side.front();
  // j stays one ahead of i, because face i lies between side[i] and side[i + 1].
  std::size_t i = 0, j = 1;
  for (; i < generating.size() && j < side.size() && i < projected.size(); ++i, ++j) {
    records.push_back({&generating[i], side[j], projected[i], previous});
    previous = side[j];
  }
  // Only a closed chain gets here with a generating edge left. With three edges and three side
  // edges the loop makes two records and stops at i = 2, j = 3; the last face then wraps round to
  // side.front(). With four side edges i is already 3.
  if (j >= side.size() && i < generating.size() && i < projected.size()) {
    records.push_back({&generating[i], side.front(), projected[i], previous});
  }
  return kSuccess;
}

DgnError DgnSideFaceEdgesCreator::CreateSideEdges(const wireframe::ElementEdgeList& generating,
                                                  const wireframe::EdgeList& projected,
                                                  std::vector<DgnSideFaceEdges>& records) const {
  wireframe::EdgeList side;
  DGN_TRY(CreateSideEdgeList(generating, projected, side));
  return GroupFaceEdges(generating, side, projected, records);
}

}  // namespace murvel::model::geometry::curve
