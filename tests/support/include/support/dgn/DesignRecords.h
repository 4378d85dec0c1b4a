// Element records that several test programs and the fuzz seeds write alike: V8 lines,
// multi-point elements and reference attachments in master units of a metre, and V7
// smart-geometry chains. Laid out from the file formats, like the writer beneath them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/dgn/DesignFileWriter.h"

namespace testsupport::dgn {

constexpr double kStoredPerUnit = 10000.0;  // V8 coordinates per master unit in these files
constexpr std::size_t kSmartChunk = 1000;   // bytes of a smart-geometry buffer per V7 record

struct Point3 {
  double x, y, z;
};

// Master units of one metre, kStoredPerUnit stored coordinates each.
V8Units Metres();
// The points as stored: x, y, z of each, times kStoredPerUnit.
std::vector<double> Stored(const std::vector<Point3>& points);

// A line (3): its two points, no count.
V8Record V8Line(std::uint64_t id, const Point3& start, const Point3& end);
// A line string (4), shape (6) or curve (11): the vertex count, a reserved word, the vertices.
V8Record V8MultiPoint(std::uint16_t type, std::uint64_t id, const std::vector<Point3>& points);
// A displayed reference attachment (100) to `file` and `model` (empty: the default model),
// nested to `depth`, at the master's origin without rotation or scale.
V8Record V8Reference(std::uint64_t id, const std::string& file, const std::string& model = {},
                     std::uint16_t depth = 5);

// A V7 smart-geometry chain (38) carrying `buffer`: the first record with the marker, the total
// and the number of records, then continuations numbered 1, 2, ..., kSmartChunk bytes each.
std::vector<V7Record> V7SmartChain(const Bytes& buffer);

}  // namespace testsupport::dgn
