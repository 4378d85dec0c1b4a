/*
 * Finds the loops in a flat list of edges and cuts a second list in the same way. ChainEdges
 * follows edges that connect and starts a new chain at a break; the first chain becomes the outer
 * loop and the rest the inner ones, by position and not by size. ComputeLoopSizes records the
 * counts, and SplitIntoLoops applies them to another list without looking at its geometry.
 */
#include "murvel/model/geometry/curve/DgnLoopsEdgesSplitter.h"

#include <numeric>

namespace murvel::model::geometry::curve {
namespace {

using wireframe::ElementEdgeList;

ElementEdgeList Run(const ElementEdgeList& edges, std::size_t from, std::size_t to) {
  return ElementEdgeList(edges.begin() + static_cast<std::ptrdiff_t>(from),
                         edges.begin() + static_cast<std::ptrdiff_t>(to));
}

}  // namespace

bool DgnLoopsEdgesSplitter::HasExtremities(const wireframe::DgnElementEdge& edge) {
  return edge.edge && edge.edge->GetStartVertex() && edge.edge->GetEndVertex();
}

// Here start marks the first edge of the open chain and previous its last tested edge, null when a
// chain is about to begin. Four sides of a square followed by a circle give the runs [0, 4) and
// [4, 5).
DgnError DgnLoopsEdgesSplitter::ChainEdges(const ElementEdgeList& edges, ElementEdgeList& outer,
                                           std::vector<ElementEdgeList>& inner) const {
  std::vector<ElementEdgeList> chains;
  std::size_t start = 0;
  const QxSmartPtr<QxEdge>* previous = nullptr;
  std::size_t current = 0;
  while (current < edges.size()) {
    const wireframe::DgnElementEdge& edge = edges[current];
    if (!HasExtremities(edge)) {
      Count(Problem::UnexpectedEdgeWithNoExtremitiesEncountered);
      return kNullPointer;
    }
    if (!checker_->HasLength(edge.edge)) {
      Count(Problem::UnexpectedEdgeWithNoLengthEncountered);
      // previous is kept, so the next edge is tested against the one before this.
      ++current;
      continue;
    }
    if (previous) {
      bool consecutive = false;
      if (!checker_->CheckTwoEdgesConsecutivity(previous, &edge.edge, consecutive).IsOk())
        consecutive = false;
      previous = &edge.edge;
      if (consecutive) {
        ++current;
      } else {
        chains.push_back(Run(edges, start, current));
        // current does not advance: the same edge is visited again as the start of a new chain,
        // where it may prove closed in itself.
        start = current;
        previous = nullptr;
      }
      continue;
    }
    bool closed = false;
    if (!checker_->CheckSelfClosure(edge.edge, closed).IsOk()) closed = false;
    if (!closed) {
      previous = &edge.edge;
      ++current;
    } else {
      chains.push_back(Run(edges, current, current + 1));
      ++current;
      start = current;
    }
  }
  // The last open chain has no break after it that would have stored it.
  if (start < edges.size()) chains.push_back(Run(edges, start, edges.size()));
  if (chains.empty()) return kSuccess;
  outer = std::move(chains.front());
  inner.insert(inner.begin(), std::make_move_iterator(chains.begin() + 1),
               std::make_move_iterator(chains.end()));
  return kSuccess;
}

void DgnLoopsEdgesSplitter::ComputeLoopSizes(const ElementEdgeList& outer,
                                             const std::vector<ElementEdgeList>& inner, DgnLoopSizes& sizes) {
  sizes.outer = outer.size();
  for (const ElementEdgeList& loop : inner)
    sizes.inner.push_back(loop.size());
}

DgnError DgnLoopsEdgesSplitter::SplitIntoLoops(const DgnLoopSizes& sizes, wireframe::EdgeList edges,
                                               wireframe::EdgeList& outer,
                                               std::vector<wireframe::EdgeList>& inner) const {
  const std::uint64_t total = std::accumulate(sizes.inner.begin(), sizes.inner.end(), sizes.outer);
  // Sizes 4 and {1, 3} need exactly 8 edges; this check also keeps next from running past the end.
  if (total != edges.size()) {
    Count(Problem::UnexpectedInputEdgesCountWhenSplittingThemIntoLoops);
    return kDgnNotImplementedGeometry;
  }
  auto next = std::make_move_iterator(edges.begin());
  for (std::uint64_t i = 0; i < sizes.outer; ++i, ++next)
    outer.push_back(*next);
  for (std::uint64_t count : sizes.inner) {
    wireframe::EdgeList loop;
    loop.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i, ++next)
      loop.push_back(*next);
    inner.push_back(std::move(loop));
  }
  return kSuccess;
}

}  // namespace murvel::model::geometry::curve
