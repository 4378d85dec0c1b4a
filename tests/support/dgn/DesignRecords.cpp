/*
 * Builds ready-made V8 lines, multi-point elements and references, and V7 smart-geometry chains,
 * on top of the record writers. Point coordinates are multiplied by kStoredPerUnit, and Metres
 * puts the same factor in the model's units, so a file using both keeps its scale consistent. The
 * V8 bodies have no field offsets of their own: the order of the appending calls is the layout.
 */
#include "support/dgn/DesignRecords.h"

#include <algorithm>

namespace testsupport::dgn {

namespace {

constexpr std::uint16_t kV8Line = 3;
constexpr std::uint16_t kV8Reference = 100;
constexpr int kV7SmartGeometry = 38;
constexpr char kSmartMarker[] = "rtSdpeRB";  // 8 bytes that open a smart-geometry buffer
constexpr std::uint16_t kReferenceDisplayed = 0x2;
constexpr std::uint32_t kFileNameKey = 3;
constexpr std::uint32_t kFullFileNameKey = 31;
constexpr std::uint32_t kModelNameKey = 21;

}  // namespace

V8Units Metres() {
  V8Units metres;
  metres.masterFirst = 1.0;
  metres.masterSecond = 1.0;
  metres.uorsPerResolution = kStoredPerUnit;
  return metres;
}

std::vector<double> Stored(const std::vector<Point3>& points) {
  std::vector<double> values;
  for (const Point3& p : points)
    values.insert(values.end(), {p.x * kStoredPerUnit, p.y * kStoredPerUnit, p.z * kStoredPerUnit});
  return values;
}

V8Record V8Line(std::uint64_t id, const Point3& start, const Point3& end) {
  V8Record record(kV8Line);
  record.Id(id).Doubles(Stored({start, end}));
  return record;
}

V8Record V8MultiPoint(std::uint16_t type, std::uint64_t id, const std::vector<Point3>& points) {
  V8Record record(type);
  // The count and a zero word come before the points; an empty list leaves just those 8 bytes.
  record.Id(id).U32(static_cast<std::uint32_t>(points.size())).U32(0).Doubles(Stored(points));
  return record;
}

// The fixed body is 336 bytes, with the flags at 28, the first origin at 136 and depth at 328.
// Adding or dropping any call shifts all later fields.
V8Record V8Reference(std::uint64_t id, const std::string& file, const std::string& model,
                     std::uint16_t depth) {
  V8Record record(kV8Reference, 0, false);
  record.Id(id).U32(0).U32(0).U32(0).U32(1).U64(0).U32(0).U32(kReferenceDisplayed).U32(0);
  for (int view = 0; view < 8; ++view)
    record.U32(0).U32(0).U32(0);
  record.U16(0).U16(0);
  record.Doubles({0, 0, 0, 0, 0, 0});                  // reference and master origins
  record.Doubles({1, 0, 0, 0, 1, 0, 0, 0, 1}).F64(1);  // rotation and scale
  record.Doubles({0, 0, 0, 0}).Doubles({0, 0, 0}).F64(0);
  record.U16(depth).U16(0).U16(0).U16(0);
  record.StringLinkage(kFileNameKey, file).StringLinkage(kFullFileNameKey, file);
  // An empty model name leaves the linkage out altogether.
  if (!model.empty()) record.StringLinkage(kModelNameKey, model);
  return record;
}

// Splits the buffer into records of at most kSmartChunk bytes, rounding the count up. If the chunk
// were 100, 250 bytes would give 349 / 100 = 3 records holding 100, 100 and 50. An empty buffer
// gives no records.
std::vector<V7Record> V7SmartChain(const Bytes& buffer) {
  std::vector<V7Record> records;
  const std::size_t count = (buffer.size() + kSmartChunk - 1) / kSmartChunk;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t size = std::min(kSmartChunk, buffer.size() - k * kSmartChunk);
    const Bytes data(buffer.begin() + static_cast<long>(k * kSmartChunk),
                     buffer.begin() + static_cast<long>(k * kSmartChunk + size));
    V7Record record(kV7SmartGeometry);
    record.U32(40, static_cast<std::uint32_t>(size));
    // Only the first record carries the marker, total size and record count, so its data starts at
    // 68; later ones hold their index and start at 56.
    if (k == 0) {
      record.Raw(44, Bytes(kSmartMarker, kSmartMarker + 8))
          .U8(52, 0)
          .U32(56, static_cast<std::uint32_t>(buffer.size()))
          .U32(60, static_cast<std::uint32_t>(count))
          .Raw(68, data);
    } else {
      record.U32(52, static_cast<std::uint32_t>(k)).Raw(56, data);
    }
    records.push_back(record);
  }
  return records;
}

}  // namespace testsupport::dgn
