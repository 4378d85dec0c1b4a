/*
 * Wraps kernel curves in edges that share vertices: GetVertex keeps a map from exact coordinates
 * to vertex, so two curves that meet at equal end points get the same vertex object. The map lives
 * as long as the creator, which makes the sharing reach across CreateEdges calls.
 */
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"

#include <bit>
#include <cstdint>

namespace murvel::model::geometry::wireframe {

DgnError DgnEdgesFromCurvesCreator::CreateEdge(const QxSmartPtr<QxgCurve>& curve, QxSmartPtr<QxEdge>& edge) {
  if (!curve) return kNullPointer;
  QxgVector3d start, end;
  // A curve without end points gives no edge: a null edge would be used later.
  if (curve->GetEndPoints(&start, &end) != 0) return kDgnFailedToBuildGeometry;
  QxSmartPtr<QxVertex> last = GetVertex(end);
  QxSmartPtr<QxVertex> first = GetVertex(start);
  edge = new QxEdge(first.Get(), last.Get(), curve.Get(), QxgInterval(1.0, -1.0));
  return kSuccess;
}

// A failed curve does not stop the loop: edges from the other curves are still appended, and the
// last failure is what the caller gets.
DgnError DgnEdgesFromCurvesCreator::CreateEdges(const CurveList& curves, EdgeList& edges) {
  DgnError result = kSuccess;
  for (const QxSmartPtr<QxgCurve>& curve : curves) {
    QxSmartPtr<QxEdge> edge;
    if (DgnError made = CreateEdge(curve, edge); made.IsOk()) {
      edges.push_back(std::move(edge));
    } else {
      result = made;
    }
  }
  return result;
}

std::size_t DgnEdgesFromCurvesCreator::PointHash::operator()(const QxgVector3d& p) const {
  std::uint64_t h = 0;
  for (double c : {p.x, p.y, p.z}) {
    // + 0.0 turns -0.0 into 0.0, which compares equal to it.
    h = (h ^ std::bit_cast<std::uint64_t>(c + 0.0)) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
  }
  return static_cast<std::size_t>(h);
}

QxSmartPtr<QxVertex> DgnEdgesFromCurvesCreator::GetVertex(const QxgVector3d& point) {
  auto [found, inserted] = vertices_.try_emplace(point);
  if (inserted) found->second = new QxVertex(point, 0.0);
  return found->second;
}

}  // namespace murvel::model::geometry::wireframe
