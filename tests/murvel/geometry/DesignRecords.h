// Records of the design files that the geometry tests write: coordinates in master units,
// stored at kStored per unit (the shared records of the test support, under short names).
#pragma once

#include <cstdint>
#include <numbers>
#include <vector>

#include "support/dgn/DesignFileWriter.h"
#include "support/dgn/DesignRecords.h"

namespace geometrytest {

using testsupport::dgn::V8Record;

constexpr double kStored = testsupport::dgn::kStoredPerUnit;  // V8 coordinates per master unit
constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;  // the V8 arc stores radians

using P = testsupport::dgn::Point3;
using testsupport::dgn::Stored;

inline V8Record MultiPoint(std::uint16_t type, std::uint64_t id, const std::vector<P>& points) {
  return testsupport::dgn::V8MultiPoint(type, id, points);
}

inline V8Record Line(std::uint64_t id, const P& start, const P& end) {
  return testsupport::dgn::V8Line(id, start, end);
}

// A 3-D surface (18) or solid (19) header: surface type and elements per boundary.
inline V8Record GeometryHeader(std::uint16_t type, std::uint64_t id, std::uint32_t children,
                               std::uint16_t surfaceType, std::uint32_t perBoundary) {
  V8Record record(type);
  record.Id(id).U32(children).U32(perBoundary - 1).U16(surfaceType).U16(0).U16(0).U16(0);
  return record;
}

}  // namespace geometrytest
