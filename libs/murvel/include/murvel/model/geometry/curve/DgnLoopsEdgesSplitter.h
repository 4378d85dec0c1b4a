// The loops of an extrusion's profile: the generating edges cut wherever one does not continue
// the previous, the first run being the outer loop; the projected edges split in the same sizes.
#pragma once

#include <cstdint>
#include <vector>

#include "murvel/model/geometry/topology/DgnToleranceChecker.h"
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"

namespace murvel::model::geometry::curve {

struct DgnLoopSizes {
  std::uint64_t outer = 0;
  std::vector<std::uint64_t> inner;
};

class DgnLoopsEdgesSplitter : public utils::DgnPerFileLoggerHolder {
 public:
  DgnLoopsEdgesSplitter(utils::DgnPerFileLogger* logger, const topology::DgnToleranceChecker* checker)
      : DgnPerFileLoggerHolder(logger), checker_(checker) {}

  static bool HasExtremities(const wireframe::DgnElementEdge& edge);
  DgnError ChainEdges(const wireframe::ElementEdgeList& edges, wireframe::ElementEdgeList& outer,
                      std::vector<wireframe::ElementEdgeList>& inner) const;
  static void ComputeLoopSizes(const wireframe::ElementEdgeList& outer,
                               const std::vector<wireframe::ElementEdgeList>& inner, DgnLoopSizes& sizes);
  DgnError SplitIntoLoops(const DgnLoopSizes& sizes, wireframe::EdgeList edges, wireframe::EdgeList& outer,
                          std::vector<wireframe::EdgeList>& inner) const;

 private:
  const topology::DgnToleranceChecker* checker_;
};

}  // namespace murvel::model::geometry::curve
