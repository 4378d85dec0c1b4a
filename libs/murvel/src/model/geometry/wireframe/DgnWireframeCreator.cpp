/*
 * Turns drawing elements into kernel curves and then into edges. CreateElementCurves picks the
 * builder by element class and recurses through complex headers, CreateElementEdges passes the
 * curves to the edges_ creator, and the source variants pair edges with the element they came
 * from. The face methods sit on top and, when exactly three edges come out, let CloseThreeEdges
 * order them and fill the last gap.
 */
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"

#include <algorithm>
#include <cstdint>

#include "dgn/DgnElementTypes.h"
#include "murvel/model/geometry/topology/DgnToleranceChecker.h"

namespace murvel::model::geometry::wireframe {
namespace {

// A curve element's first two and last two points only steer its end slopes.
constexpr std::size_t kSlopePoints = 2;
// Shorter curve elements keep all their points. At exactly 6, two points and so at most one line
// remain.
constexpr std::size_t kLeastCurvePoints = 6;

}  // namespace

DgnError DgnWireframeCreator::CreatePolylineCurves(const DGNElemMultiPoint& element,
                                                   CurveList& curves) const {
  std::span<const DGNPoint> points(element.points);
  if (element.Type() == kDgnCurve && points.size() >= kLeastCurvePoints) {
    points = points.subspan(kSlopePoints, points.size() - 2 * kSlopePoints);
  }
  if (points.size() < 2) {
    Count(Problem::MultipointWithLessThan2Points);
    return kInvalidValue;
  }
  // The list may already hold curves of earlier elements, so an emptiness test would not show
  // whether this element added any.
  const std::size_t before = curves.size();
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const QxgVector3d a(points[i].x, points[i].y, points[i].z);
    const QxgVector3d b(points[i + 1].x, points[i + 1].y, points[i + 1].z);
    // Neighbours are compared, not the last point used. With points Z, A, A', B, where A and A'
    // count as equal, the lines are Z-A and A'-B, and the tiny step between them is left open.
    if (checker_->ArePointsEqual(a, b)) continue;
    QxSmartPtr<QxgCurve> line;
    DGN_TRY(CreateLineCurve(a, b, line));
    curves.push_back(std::move(line));
  }
  // Points that all coincide are counted as a problem but are no error: the caller gets kSuccess
  // and no new curves.
  if (curves.size() == before) {
    Count(Problem::MalformedShapeWithAllIdenticalVertices);
  }
  return kSuccess;
}

DgnError DgnWireframeCreator::CreateElementCurves(const DGNElemCore& element, CurveList& curves) const {
  if (element.IsKindOf(DgnClass::DGNElemBSplineCurveHeader)) {
    const auto* header = DgnCast<const DGNElemBSplineCurveHeader>(&element);
    if (!header) {
      Count(Problem::BsplineCurveHeaderTypeMismatch);
      return kNullPointer;
    }
    return bsplines_.Parse(*header, curves);
  }
  if (element.IsKindOf(DgnClass::DGNElemMultiPoint)) {
    const auto* points = DgnCast<const DGNElemMultiPoint>(&element);
    if (!points) {
      Count(Problem::WireframeMultipointTypeMismatch);
      return kNullPointer;
    }
    return CreatePolylineCurves(*points, curves);
  }
  if (element.IsKindOf(DgnClass::DGNElemArc)) {
    const auto* arc = DgnCast<const DGNElemArc>(&element);
    if (!arc) {
      Count(Problem::WireframeArcTypeMismatch);
      return kNullPointer;
    }
    QxSmartPtr<QxgCurve> curve;
    DGN_TRY(arcs_.Read(*arc, curve));
    if (curve) curves.push_back(std::move(curve));
    return kSuccess;
  }
  if (element.IsKindOf(DgnClass::DGNElemComplexHeader)) return CreateNestedCurves(element, curves);
  // Inside a complex header this error ends the whole chain, since CreateNestedCurves passes on
  // the first failure.
  return kDgnNotImplementedGeometry;
}

// Real drawings hold complex chains and shapes as components of other complex shapes; their components
// continue the boundary in order. The parser bounds how deep headers nest, so this recursion is bounded too.
DgnError DgnWireframeCreator::CreateNestedCurves(const DGNElemCore& element, CurveList& curves) const {
  const auto* header = DgnCast<const DGNElemComplexHeader>(&element);
  if (!header) return kNullPointer;
  for (const DgnElementPtr& child : header->children) {
    if (!child) return kNullPointer;
    DGN_TRY(CreateElementCurves(*child, curves));
  }
  return kSuccess;
}

DgnError DgnWireframeCreator::CreateElementEdges(const DGNElemCore& element, EdgeList& edges) const {
  // A local list, so that curves made before a failing component are dropped and not turned into
  // edges.
  CurveList curves;
  DGN_TRY(CreateElementCurves(element, curves));
  return edges_->CreateEdges(curves, edges);
}

DgnError DgnWireframeCreator::CreateElementEdgesWithSource(const DgnElementPtr& element,
                                                           ElementEdgeList& edges) const {
  if (!element) return kNullPointer;
  // Gathered here first, so an element that fails halfway adds nothing to edges.
  EdgeList made;
  DGN_TRY(CreateElementEdges(*element, made));
  for (QxSmartPtr<QxEdge>& edge : made)
    edges.push_back({std::move(edge), element});
  return kSuccess;
}

DgnError DgnWireframeCreator::CreateEdgesWithSources(const DgnElementList& elements,
                                                     ElementEdgeList& edges) const {
  for (const DgnElementPtr& element : elements) {
    DGN_TRY(CreateElementEdgesWithSource(element, edges));
  }
  return kSuccess;
}

DgnError DgnWireframeCreator::CreateFaceEdgesWithSources(const DgnElementList& elements,
                                                         ElementEdgeList& edges) const {
  // Makes the call all or nothing: if an element or the closing step fails, the caller's list is
  // untouched.
  ElementEdgeList made;
  DGN_TRY(CreateEdgesWithSources(elements, made));
  if (made.size() == 3) {
    DGN_TRY(CloseThreeEdges(made));
  }
  for (DgnElementEdge& edge : made)
    edges.push_back(std::move(edge));
  return kSuccess;
}

// Needs at least three entries and is called with exactly three. It looks for a rotation in which
// edge 0 leads to edge 1 and edge 1 to edge 2, then, if closing_ is set, bridges the gap from edge
// 2 back to edge 0 with a line. Edges are not reversed, so a set with mixed directions is counted
// as non-consecutive and still returns kSuccess.
DgnError DgnWireframeCreator::CloseThreeEdges(ElementEdgeList& edges) const {
  bool chained = false;
  for (int attempt = 0; attempt < 3 && !chained; ++attempt) {
    bool first = false, second = false;
    if (DgnError result = checker_->CheckTwoEdgesConsecutivity(&edges[0].edge, &edges[1].edge, first);
        !result.IsOk()) {
      return result;
    }
    if (DgnError result = checker_->CheckTwoEdgesConsecutivity(&edges[1].edge, &edges[2].edge, second);
        !result.IsOk()) {
      return result;
    }
    chained = first && second;
    // For A, B, C joined as B-C-A, the first rotation gives the chain. If no order fits, the third
    // rotation restores the original one.
    if (!chained) std::rotate(edges.begin(), edges.begin() + 1, edges.end());
  }
  if (!chained) {
    Count(Problem::NonConsecutiveEdge);
    return kSuccess;
  }
  if (!closing_) return kSuccess;
  bool closed = false;
  // Two cases leave here: the check failed, or the loop is already closed, and then result is OK.
  if (DgnError result = checker_->CheckTwoEdgesConsecutivity(&edges[2].edge, &edges[0].edge, closed);
      !result.IsOk() || closed) {
    return result;
  }
  const QxEdge* last = edges[2].edge.Get();
  const QxEdge* first = edges[0].edge.Get();
  if (!last) {
    Count(Problem::NullLastEdgeWhenCreatingFaceEdges);
    return kNullPointer;
  }
  if (!last->GetEndVertex()) {
    Count(Problem::NullEndVertexForLastEdgeWhenCreatingFaceEdges);
    return kNullPointer;
  }
  if (!first) {
    Count(Problem::NullFirstEdgeWhenCreatingFaceEdges);
    return kNullPointer;
  }
  if (!first->GetStartVertex()) {
    Count(Problem::NullStartVertexForFirstEdgeWhenCreatingFaceEdges);
    return kNullPointer;
  }
  QxgCurve* line = nullptr;
  // Running from the last end to the first start keeps the direction of the loop. CreateEdge then
  // looks the end points up by coordinates, so the new edge can share its neighbours' vertices.
  if (QxgCurve::CreateLineThroughPoints(last->GetEndVertex()->GetPoint(), first->GetStartVertex()->GetPoint(),
                                        3, line) != 0 ||
      !line) {
    Count(Problem::SegmentCreationFailureForFaceEdges);
    return kDgnFailedToBuildGeometry;
  }
  QxSmartPtr<QxEdge> closingEdge;
  if (DgnError result = edges_->CreateEdge(QxSmartPtr<QxgCurve>(line), closingEdge); !result.IsOk()) {
    return result;
  }
  // The closing edge comes from no element, so users of these pairs must expect a null source.
  edges.push_back({std::move(closingEdge), nullptr});
  return kSuccess;
}

DgnError DgnWireframeCreator::CreateFaceEdges(const DgnElementList& elements, EdgeList& edges) const {
  ElementEdgeList made;
  DGN_TRY(CreateFaceEdgesWithSources(elements, made));
  for (DgnElementEdge& edge : made)
    edges.push_back(std::move(edge.edge));
  return kSuccess;
}

DgnError DgnWireframeCreator::CreateLineCurve(const QxgVector3d& start, const QxgVector3d& end,
                                              QxSmartPtr<QxgCurve>& curve) const {
  QxgCurve* made = nullptr;
  if (QxgCurve::CreateLineThroughPoints(start, end, 3, made) != 0) {
    Count(Problem::SegmentCreationFailureWhenCreatingLineCurve);
    return kDgnFailedToBuildGeometry;
  }
  if (!made) {
    Count(Problem::NullLine);
    return kNullPointer;
  }
  QxSmartPtr<QxgCurve> line(made);
  if (line->SetInterval(QxgInterval(0.0, 1.0)) != 0) {
    Count(Problem::SetIntervalFailureWhenCreatingLineCurve);
    return kDgnFailedToBuildGeometry;
  }
  // Assigned last, so a failed interval leaves the caller's curve unchanged.
  curve = line;
  return kSuccess;
}

}  // namespace murvel::model::geometry::wireframe
