/*
 * Reads elements made of a vertex list, and the line, whose two end points have no stored count.
 * Points are transformed before they are put to use, whichever version they come from. Counts are
 * held against the record's size before memory is taken for them.
 */
#include <algorithm>
#include <limits>

#include "DgnReader.h"
#include "dgn/DgnElementTypes.h"
#include "dgn/DgnElements.h"

namespace {
constexpr double kInvalidCoordinate = std::numeric_limits<double>::max();  // marks a void vertex
constexpr std::uint64_t kPointStringVertexData = 32;                       // bytes per vertex, dropped
}  // namespace

DgnError DGNElemMultiPoint::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemMultiPoint::Parse";
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    const std::uint32_t dimension = storage.Info().dimension;
    const std::uint64_t stride = 4ull * dimension;
    const std::uint64_t size = storage.Info().currentElementSize;
    std::uint64_t count = storage.GetUInt16(36);
    // The stored count is cut to the whole points in the record: a 3D record of 62 bytes holds (62
    // - 38) / 12 = 2. Sizes below 38 are caught first, as the unsigned subtraction would wrap.
    count = std::min<std::uint64_t>(count, size < 38 ? 0 : (size - 38) / stride);
    points.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      (void)points[i].Parse(storage, dimension, 38 + i * stride, 4);
      storage.Info().TransformPoint(points[i]);
    }
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  std::uint32_t count = 0;
  DGN_TRY(in.U32(count));
  DGN_TRY(in.U32(extraWord));
  const std::uint32_t d = IsThreeD() ? 3 : 2;
  DGN_TRY(in.Room(8ull * d * count, *this));  // only the kept vertices size memory
  if (count != 0) {
    points.reserve(count);
    bool invalid = false;
    for (std::uint32_t i = 0; i < count; ++i) {
      DGNPoint point;
      DGN_TRY(in.Point(point, d));
      // Reading goes on after a void vertex, so that the position stays right for the data behind
      // the vertices.
      if (point.x == kInvalidCoordinate || point.y == kInvalidCoordinate || point.z == kInvalidCoordinate) {
        invalid = true;
        continue;
      }
      storage.Info().TransformPoint(point);
      points.push_back(point);
    }
    // One void vertex discards the whole list, not just itself.
    if (invalid) points.clear();
    // A point string's per-vertex data (4 doubles each) is dropped; a record without it keeps its
    // points, so only what the record holds is skipped.
    if (Type() == kDgnPointString)
      DGN_TRY(in.Skip(std::min(kPointStringVertexData * count, in.RecordLeft(*this))));
  }
  return in.Finish(*this);
}

DgnError DGNElemLine::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemLine::Parse";
  DGNPoint start;
  DGNPoint end;
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    // The second point follows the first, at byte 44 in 2D and 48 in 3D.
    const std::uint32_t dimension = storage.Info().dimension;
    (void)start.Parse(storage, dimension, 36, 4);
    (void)end.Parse(storage, dimension, 36 + 4 * dimension, 4);
  } else {
    DgnReader in(storage, kMethod);
    DGN_TRY(in.Begin(*this));
    const std::uint32_t d = IsThreeD() ? 3 : 2;
    DGN_TRY(in.Point(start, d));
    DGN_TRY(in.Point(end, d));
    DGN_TRY(in.Finish(*this));
  }
  storage.Info().TransformPoint(start);
  storage.Info().TransformPoint(end);
  // Reached only when the record was read in full, so a failed V8 parse adds no points.
  points.reserve(2);
  points.push_back(start);
  points.push_back(end);
  return kSuccess;
}
