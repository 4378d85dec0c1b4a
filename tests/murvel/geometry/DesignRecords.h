// Records of the design files that the geometry tests write: coordinates in master units,
// stored at kStored per unit.
#pragma once

#include <cstdint>
#include <vector>

#include "support/dgn/DesignFileWriter.h"

namespace geometrytest {

using testsupport::dgn::V8Record;

constexpr double kStored = 10000.0;  // V8 coordinates per master unit here
constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;  // the V8 arc stores radians

struct P {
  double x, y, z;
};

inline std::vector<double> Stored(const std::vector<P>& points) {
  std::vector<double> values;
  for (const P& p : points)
    values.insert(values.end(), {p.x * kStored, p.y * kStored, p.z * kStored});
  return values;
}

// A line string (4), shape (6) or curve (11): the vertex count, a reserved word, the vertices.
inline V8Record MultiPoint(std::uint16_t type, std::uint64_t id, const std::vector<P>& points) {
  V8Record record(type);
  record.Id(id).U32(static_cast<std::uint32_t>(points.size())).U32(0).Doubles(Stored(points));
  return record;
}

// A line (3) stores its two points and no count.
inline V8Record Line(std::uint64_t id, const P& start, const P& end) {
  V8Record record(3);
  record.Id(id).Doubles(Stored({start, end}));
  return record;
}

// A 3-D surface (18) or solid (19) header: surface type and elements per boundary.
inline V8Record GeometryHeader(std::uint16_t type, std::uint64_t id, std::uint32_t children,
                               std::uint16_t surfaceType, std::uint32_t perBoundary) {
  V8Record record(type);
  record.Id(id).U32(children).U32(perBoundary - 1).U16(surfaceType).U16(0).U16(0).U16(0);
  return record;
}

}  // namespace geometrytest
