/*
 * Builds a B-rep item from an extrusion whose children list a generating boundary followed by a
 * projected one. Create cuts the children into the two boundaries, turns both into edges and sorts
 * the edges into an outer loop and holes. Loops are searched for on the generating side alone; the
 * projected edges are cut by the same counts, so both sides must list their edges in the same
 * order. CreateFaces joins matching loops with side faces and closes a solid with two planar
 * faces.
 */
#include "murvel/model/geometry/body/DgnProjectionCreator.h"

#include "murvel/model/geometry/body/DgnBRepModelCreator.h"
#include "murvel/model/geometry/curve/DgnLoopsEdgesSplitter.h"
#include "murvel/model/geometry/surface/DgnSideFaceCreator.h"
#include "murvel/model/geometry/topology/DgnNormalFromLoopComputer.h"

namespace murvel::model::geometry::body {
namespace {

using wireframe::EdgeList;
using wireframe::ElementEdgeList;

constexpr std::uint32_t kSamplesPerCurve = 20;
constexpr double kEllipseTolerance = 0.001;

EdgeList Edges(const ElementEdgeList& loop) {
  EdgeList edges;
  edges.reserve(loop.size());
  for (const wireframe::DgnElementEdge& edge : loop)
    edges.push_back(edge.edge);
  return edges;
}

}  // namespace

// Advances position past what it takes, so a second call with the same iterator continues with the
// next boundary. With perBoundary 5, a header holding 4 children uses up 1 + 4 and is the one
// entry put into out.
void DgnProjectionCreator::TakeBoundaryElements(DgnElementList::const_iterator& position,
                                                DgnElementList::const_iterator end, std::uint32_t perBoundary,
                                                DgnElementList& out) {
  // A complex element counts with its components, so the remainder may end below zero.
  std::int64_t remaining = perBoundary;
  for (; position != end && remaining >= 1; ++position) {
    out.push_back(*position);
    --remaining;
    if (const auto* header = DgnCast<const DGNElemHeader>(position->get())) {
      remaining -= static_cast<std::int64_t>(header->children.size());
    }
  }
}

DgnError DgnProjectionCreator::SplitBoundaryElements(const DgnElementList& children,
                                                     std::uint32_t perBoundary, DgnElementList& generating,
                                                     DgnElementList& projected) const {
  // Zero would give two empty boundaries, which pass the size comparison below.
  if (perBoundary == 0) {
    Count(Problem::ExtrusionWithNoBoundaryElement);
    return kDgnMalformedData;
  }
  auto position = children.cbegin();
  TakeBoundaryElements(position, children.cend(), perBoundary, generating);
  TakeBoundaryElements(position, children.cend(), perBoundary, projected);
  // A list that ends early leaves the second boundary shorter: 3 simple children with perBoundary
  // 2 give 2 and 1. Children beyond the two boundaries are not looked at.
  if (generating.size() != projected.size()) {
    Count(Problem::ExtrusionWithMismatchingNumbersOfElementsBetweenGeneratingAndProjectedFaces);
    return kDgnMissingSubElements;
  }
  return kSuccess;
}

// The chains found in generating fix the loop sizes, and projected is cut to match without testing
// its own connections. Four outer edges and a one-edge hole mean that projected must hold 5 edges.
DgnError DgnProjectionCreator::SplitLoops(const ElementEdgeList& generating, EdgeList projected,
                                          ElementEdgeList& generatingOuter,
                                          std::vector<ElementEdgeList>& generatingInner,
                                          EdgeList& projectedOuter,
                                          std::vector<EdgeList>& projectedInner) const {
  const curve::DgnLoopsEdgesSplitter splitter(logger_, &checker_);
  DGN_TRY(splitter.ChainEdges(generating, generatingOuter, generatingInner));
  curve::DgnLoopSizes sizes;
  curve::DgnLoopsEdgesSplitter::ComputeLoopSizes(generatingOuter, generatingInner, sizes);
  return splitter.SplitIntoLoops(sizes, std::move(projected), projectedOuter, projectedInner);
}

// Tells whether the outer loop's area vector points to the same side as d. An area vector (0, 0,
// 2) with d = (0, 0, 5) gives 10 and true; with d = (0, 0, -5) it gives -10 and false.
DgnError DgnProjectionCreator::IsOrientedAlongDirection(const ElementEdgeList& outer, const QxgVector3d& d,
                                                        bool& oriented) const {
  oriented = false;
  QxgVector3d area;
  DGN_TRY(
      topology::DgnNormalFromLoopComputer(logger_, kSamplesPerCurve).ComputeAreaVector(Edges(outer), area));
  oriented = area.Dot(d) > 0.0;
  return kSuccess;
}

DgnError DgnProjectionCreator::CreateGeneratingFace(const ElementEdgeList& outer,
                                                    const std::vector<ElementEdgeList>& inner,
                                                    const QxgVector3d& normal,
                                                    QxSmartPtr<QxFace>& face) const {
  std::vector<EdgeList> holes;
  holes.reserve(inner.size());
  for (const ElementEdgeList& loop : inner)
    holes.push_back(Edges(loop));
  if (!planar_) {
    Count(Problem::GeneratingFaceError);
    return kNullPointer;
  }
  return planar_->CreateFaceWithNormal(Edges(outer), holes, normal, face);
}

DgnError DgnProjectionCreator::CreateFaces(const Loops& loops,
                                           const wireframe::DgnWireframeCreator& wireframe,
                                           std::vector<QxSmartPtr<QxFace>>& faces) const {
  // Both outer loops must be non-empty here, which Create checks before the call. The first edges
  // of the two loops must also correspond, because their start points define the extrusion vector.
  const QxgVector3d d = loops.projectedOuter.front()->GetStartVertex()->GetPoint() -
                        loops.generatingOuter.front().edge->GetStartVertex()->GetPoint();
  bool oriented = false;
  // A surface made from a single edge skips the test and keeps oriented false; a solid is tested
  // even with one edge, such as a full circle.
  if (solid_ || loops.generatingOuter.size() >= 2) {
    DgnError result = IsOrientedAlongDirection(loops.generatingOuter, d, oriented);
    // A flat profile (two segments, a straight line string) has no turning sense: a surface
    // is still made from it.
    if (!result.IsOk() && !(result == kDgnMalformedData && !solid_)) return result;
  }

  const surface::DgnSideFaceCreator sides(logger_, kEllipseTolerance, oriented, handler_, &wireframe);
  DGN_TRY(sides.CreateSideFaces(loops.generatingOuter, loops.projectedOuter, faces));
  for (std::size_t k = 0; k < loops.generatingInner.size() && k < loops.projectedInner.size(); ++k) {
    DGN_TRY(sides.CreateSideFaces(loops.generatingInner[k], loops.projectedInner[k], faces));
  }
  if (solid_) {
    QxSmartPtr<QxFace> bottom;
    // The two end faces get opposite normals, -d here and d at the projected end, so that both
    // point out of the solid.
    DGN_TRY(CreateGeneratingFace(loops.generatingOuter, loops.generatingInner, -d, bottom));
    if (bottom) faces.push_back(std::move(bottom));
    QxSmartPtr<QxFace> top;
    // Keep the generating face first: it returns an error when planar_ is missing, so planar_ can
    // be used here without a test.
    DGN_TRY(planar_->CreateFaceWithNormal(loops.projectedOuter, loops.projectedInner, d, top));
    if (top) faces.push_back(std::move(top));
  }
  return kSuccess;
}

// Success does not guarantee an item: for an empty outer loop the problem is counted, kSuccess is
// returned and item stays as it was.
DgnError DgnProjectionCreator::Create(const DgnElementList& children, std::uint32_t perBoundary,
                                      QxSmartPtr<QxRepresentationItem>& item) {
  if (children.empty()) return kDgnMalformedData;
  DgnElementList generatingElements, projectedElements;
  DGN_TRY(SplitBoundaryElements(children, perBoundary, generatingElements, projectedElements));
  const wireframe::DgnWireframeCreator wireframe(logger_, &checker_, solid_,
                                                 std::make_shared<wireframe::DgnEdgesFromCurvesCreator>());
  ElementEdgeList generating;
  // The generating edges keep their source elements, which CreateSideFaces takes along with the
  // plain projected edges.
  DGN_TRY(wireframe.CreateFaceEdgesWithSources(generatingElements, generating));
  EdgeList projected;
  DGN_TRY(wireframe.CreateFaceEdges(projectedElements, projected));

  Loops loops;
  DGN_TRY(SplitLoops(generating, std::move(projected), loops.generatingOuter, loops.generatingInner,
                     loops.projectedOuter, loops.projectedInner));
  if (loops.generatingOuter.empty()) {
    Count(Problem::ExtrusionWithNoGeneratingOuterLoopEdges);
    return kSuccess;
  }
  if (loops.projectedOuter.empty()) {
    Count(Problem::ExtrusionWithNoProjectedOuterLoopEdges);
    return kSuccess;
  }
  std::vector<QxSmartPtr<QxFace>> faces;
  DGN_TRY(CreateFaces(loops, wireframe, faces));
  return DgnBRepModelCreator(logger_).CreateItem(faces, item);
}

}  // namespace murvel::model::geometry::body
