// The small records every element is made of: the 3-D point, the element header and display
// header with their properties, symbology and range, the dependency entry of a dependency
// linkage, and the view and line-style records of control blocks and reference attachments.
// Records are held by value inside the objects that contain them. Their V8 Parse reads the
// fields in file order from the storage's current archive (little-endian).
#pragma once

#include <array>
#include <cstdint>

#include "dgn/DgnError.h"
#include "dgn/DgnObject.h"

class DgnFileStorage;

class DGNPoint : public DgnObject {
  DGN_CLASS(DGNPoint)
 public:
  DGNPoint() = default;
  DGNPoint(double x, double y, double z) : x(x), y(y), z(z) {}
  DGNPoint(const DGNPoint&) = default;
  DGNPoint& operator=(const DGNPoint&) = default;

  // V8: two or three doubles from the archive (z = 0 for dimension 2); V7: at `offset` of the
  // current record, VAX doubles for width 8, else 32-bit integers in DGN word order. Raw
  // values: positions then go through DGNInfo::TransformPoint.
  DgnError Parse(DgnFileStorage& storage, std::uint32_t dimension, std::uint64_t offset = 0,
                 std::uint32_t width = 4);

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

class DGNElementHeader : public DgnObject {
  DGN_CLASS(DGNElementHeader)
 public:
  static constexpr std::uint16_t kComplexFlag = 0x4000;  // V7: part of a complex element
  static constexpr std::uint16_t kDeletedFlag = 0x8000;  // V7: erased

  // V8: the record from offset 4; a type of 0xFFFF ends the parse with code 2.
  DgnError Parse(DgnFileStorage& storage);
  // V8: moves past the attribute linkages ((words - attributeOffset) x 2 bytes).
  DgnError SkipAttributeLinkage(DgnFileStorage& storage) const;

  std::uint32_t type = 0;
  std::uint16_t flags = 0;
  std::uint32_t words = 0;            // record size = words x 2 + 4
  std::uint32_t attributeOffset = 0;  // in words from record offset 4
  std::uint32_t level = 0;
  std::int64_t elementId = 0;
  std::uint64_t auxLong = 0;
};

class DGNDisplayHeaderProperties : public DgnObject {
  DGN_CLASS(DGNDisplayHeaderProperties)
 public:
  static constexpr std::uint16_t kClassMask = 0x000F;
  static constexpr std::uint16_t kInvisible = 0x0080;
  static constexpr std::uint16_t kThreeD = 0x0800;  // V8: the points carry z

  DgnError Parse(DgnFileStorage& storage);
  std::uint16_t properties = 0;
};

class DGNSymbology : public DgnObject {
  DGN_CLASS(DGNSymbology)
 public:
  DgnError Parse(DgnFileStorage& storage);
  std::uint32_t style = 0;
  std::uint32_t weight = 0;
  std::uint32_t colour = 0xFFFFFFFF;
};

class DGNScanRange : public DgnObject {
  DGN_CLASS(DGNScanRange)
 public:
  // Six signed 64-bit integers (low x, y, z, then extents), scaled but not moved.
  DgnError Parse(DgnFileStorage& storage);
  std::array<double, 3> low{};
  std::array<double, 3> high{};
};

class DGNDisplayHeader : public DgnObject {
  DGN_CLASS(DGNDisplayHeader)
 public:
  DgnError Parse(DgnFileStorage& storage);

  std::uint32_t graphicGroup = 0;
  std::uint32_t auxWord = 0;
  DGNDisplayHeaderProperties properties;
  std::uint16_t auxShort = 0;
  DGNSymbology symbology;
  DGNScanRange range;
};

class DGNDependencyAttribute : public DgnObject {
  DGN_CLASS(DGNDependencyAttribute)
 public:
  DgnError Parse(DgnFileStorage& storage);
  std::uint32_t referencedId = 0;
  std::uint32_t extraId = 0;
};

class DGNViewFlags : public DgnObject {
  DGN_CLASS(DGNViewFlags)
 public:
  DgnError Parse(DgnFileStorage& storage);
  std::array<std::uint32_t, 3> flags{};
};

// One view of the V7 control block (118 bytes).
class DGNViewInfo : public DgnObject {
  DGN_CLASS(DGNViewInfo)
 public:
  static constexpr std::uint64_t kSize = 118;
  static constexpr std::uint64_t kFirstOffset = 46;
  static constexpr std::uint64_t kLastOffset = kFirstOffset + 7 * kSize;

  // V7: the view record at `offset` of the current record (46 to 872, else 11).
  DgnError Parse(DgnFileStorage& storage, std::uint64_t offset);

  std::uint32_t flags = 0;
  std::uint64_t levelMask = 0;
  DGNPoint origin;
  DGNPoint extent;
  std::array<double, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  double factor = 0.0;
  std::int32_t zValue = 0;
};

// V8 line-style record of 56 bytes.
class DGNLineStyleInfo : public DgnObject {
  DGN_CLASS(DGNLineStyleInfo)
 public:
  DgnError Parse(DgnFileStorage& storage);
  std::uint32_t styleWord = 0;
  std::array<std::uint64_t, 4> styleParameters{};
};
