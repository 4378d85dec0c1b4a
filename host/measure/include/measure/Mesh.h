// The triangles of a faceted model in the coordinates a placement maps it to: points, and
// triples of indices into them from 0. Polygons (concave ones too) are cut into triangles.
#pragma once

#include "kernel/QxValues.h"
#include "kernel/topology/QxTessellation.h"

#include <array>
#include <cstdint>
#include <vector>

namespace measure {

struct Mesh {
  std::vector<QxgVector3d> points;
  std::vector<std::array<std::uint32_t, 3>> triangles;
};

// Answers false when an index lies outside the coordinates (what could be read is kept).
bool MeshOf(const QxPolyBrepModel& model, const QxMatrix& placement, Mesh& out);

}  // namespace measure
