/*
 * Parses the content of sub-properties whose type and size were read beforehand: elementSize must
 * be set and the archive must stand just after the size field. elementSize includes the four bytes
 * of that field, which is why 4 recurs in the arithmetic. The parsers test the size first, then
 * test counts against the bytes left before they allocate. They may stop short of the end, since
 * ParseProperty seeks there afterwards.
 */
#include "dgn/DgnProperty.h"

#include "DgnReader.h"

namespace {

constexpr std::uint64_t kPointBytes = 24;
// The four size bytes and 96 bytes of content, as much as twelve doubles.
constexpr std::uint32_t kMatrixRecord = 100;
constexpr std::uint32_t kMinimumMesh = 116;
constexpr std::uint32_t kMinimumGeometry = 116;
constexpr std::uint32_t kMinimumTransformation = 32;

// Reads `count` positions of three doubles, transformed; the bytes must be inside `room`.
DgnError ReadPositions(DgnReader& in, std::uint32_t count, std::uint64_t room,
                       std::vector<DGNPoint>& points) {
  // Must come before the reserve, so that a corrupt count is refused before memory is requested.
  // The product is 64-bit: 3 points need 72 bytes.
  DGN_TRY(in.Room(kPointBytes * count, room));
  points.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    DGNPoint point;
    DGN_TRY(in.Position(point, 3));
    points.push_back(point);
  }
  return kSuccess;
}

}  // namespace

DgnError DGNProperty::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNProperty::Parse");
  DGN_TRY(in.Open());
  if (elementSize < 4) return kBadSize;
  return elementSize == 4 ? DgnError(kSuccess) : in.Skip(elementSize - 4ull);
}

DgnError DGNPropertyPoints::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNPropertyPoints::Parse");
  DGN_TRY(in.Open());
  // The least size is 4 for the size field, 1 for the dropped byte and 4 for the count.
  if (elementSize < 9) return kBadSize;
  std::uint32_t count = 0;
  DGN_TRY(in.Drop(1, 1));
  DGN_TRY(in.U32(count));
  return in.Check(ReadPositions(in, count, elementSize - 9ull, points));
}

DgnError DGNPropertyMatrix::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNPropertyMatrix::Parse");
  DGN_TRY(in.Open());
  if (elementSize != kMatrixRecord) return kBadSize;
  return in.Doubles(matrix.data(), matrix.size());
}

DgnError DGNPropertyMesh::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNPropertyMesh::Parse");
  DGN_TRY(in.Open());
  if (elementSize < kMinimumMesh) return kBadSize;
  std::uint32_t count = 0;
  DGN_TRY(in.U32(meshStyle));
  DGN_TRY(in.U32(count));
  DGN_TRY(in.Drop(1));
  // The 16 bytes are the size field, the style, the count and the dropped word.
  std::uint64_t room = elementSize - 16ull;
  DGN_TRY(in.Room(4ull * count, room));
  indices.resize(count);
  DGN_TRY(in.U32s(indices.data(), count));
  room -= 4ull * count;
  std::uint32_t pointCount = 0;
  DGN_TRY(in.Drop(2));
  DGN_TRY(in.U32(pointCount));
  if (pointCount == 0) return kSuccess;
  // The 12 bytes are the two dropped words and the point count. The test keeps the unsigned
  // subtraction from wrapping: a room of 8 gives 0, not a huge number.
  return in.Check(ReadPositions(in, pointCount, room > 12 ? room - 12 : 0, points));
}

DgnError DGNPropertyTransformation::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNPropertyTransformation::Parse");
  DGN_TRY(in.Open());
  if (elementSize < kMinimumTransformation) return kBadSize;
  DGN_TRY(in.Drop(1));
  const std::uint64_t count = (elementSize - 4ull) / 8;
  DGN_TRY(in.Room(8 * count, elementSize - 4ull));
  values.resize(count);
  return in.Doubles(values.data(), count);
}

DgnError DGNPropertyGeometry::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNPropertyGeometry::Parse");
  DGN_TRY(in.Open());
  if (elementSize < kMinimumGeometry) return kBadSize;
  DGN_TRY(in.Doubles(transform.data(), transform.size()));
  DGN_TRY(in.U32(tag));
  std::int32_t length = 0;
  DGN_TRY(in.I32(length));
  if (length < 0) return in.Fail(kAllocationError, kTextAllocation);
  // 116 bytes are the fixed part of the record, so an elementSize of 200 allows a body of at most
  // 84. The cast relies on the negative test above.
  if (static_cast<std::uint64_t>(length) > elementSize - 116ull) return kBadSize;
  if (length > 0) {
    std::uint8_t* room = Grow(static_cast<std::uint64_t>(length));
    if (!room) return in.Fail(kAllocationError, kTextAllocation);
    if (DgnError read = in.Bytes(room, static_cast<std::uint64_t>(length)); !read.IsOk()) {
      ReleaseBuffer();  // a failed read keeps nothing
      return read;
    }
  }
  return in.Drop(2);
}
