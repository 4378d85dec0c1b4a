// The numbers of a mesh's matrix sub-elements: flat point coordinates, or faces of signed
// 1-based vertex indices.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dgn/DgnElements.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::point {

using MeshFace = std::vector<std::uint32_t>;
using MeshFaces = std::vector<MeshFace>;

class DgnElemMatrixReader : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  DgnError ReadCoordinates(const DGNElemMatrixHeader& header, std::vector<double>& coordinates,
                           std::uint32_t& sectionCount) const;
  DgnError ReadIndices(const DGNElemMatrixHeader& header, MeshFaces& faces) const;
  // Count at most 1: faces end at every 0; otherwise groups of `count`, each up to its first 0.
  static MeshFaces SplitIntoFaces(std::span<const std::int32_t> values, std::int32_t count);
};

}  // namespace murvel::model::geometry::point
