#include "dgn/DgnRecords.h"

#include <cstring>

#include "DgnReader.h"

namespace {

constexpr std::uint64_t kElementHeaderSize = 32;  // record offsets 4 to 35
constexpr std::uint64_t kDisplayHeaderSize = 72;  // record offsets 36 to 107

template <class T>
T Field(const std::uint8_t* bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes + at, sizeof value);  // records are little-endian and unaligned
  return value;
}

}  // namespace

DgnError DGNPoint::Parse(DgnFileStorage& storage, std::uint32_t dimension, std::uint64_t offset,
                         std::uint32_t width) {
  if (storage.GetVersion() == kDgnV8) {
    DgnReader in(storage, "DGNPoint::Parse");
    DGN_TRY(in.Open());
    const std::uint64_t count = dimension == 3 ? 3 : 2;
    if (in.Holds(8 * count)) {
      double xyz[3] = {0.0, 0.0, 0.0};
      DGN_TRY(in.Doubles(xyz, count));
      x = xyz[0];
      y = xyz[1];
      z = xyz[2];
      return kSuccess;
    }
    DGN_TRY(in.F64(x));
    DGN_TRY(in.F64(y));
    if (dimension == 3) return in.F64(z);
    z = 0.0;
    return kSuccess;
  }
  const bool vax = width == 8;
  auto value = [&](std::uint64_t index) {
    return vax ? storage.GetVaxDouble(offset + 8 * index) : storage.GetDgnInt32AsDouble(offset + 4 * index);
  };
  x = value(0);
  y = value(1);
  z = dimension == 3 ? value(2) : 0.0;
  return kSuccess;
}

DgnError DGNElementHeader::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNElementHeader::Parse");
  DGN_TRY(in.Open());
  if (in.Holds(kElementHeaderSize)) {
    // The whole header is there: one read, then the fields in record order.
    std::uint8_t bytes[kElementHeaderSize];
    DGN_TRY(in.Bytes(bytes, sizeof bytes));
    if (Field<std::uint16_t>(bytes, 0) == 0xFFFF) {
      in.MoveQuietly(2 - static_cast<std::int64_t>(sizeof bytes));
      return kEndOfArchive;
    }
    type = Field<std::uint16_t>(bytes, 0);
    flags = Field<std::uint16_t>(bytes, 2);
    words = Field<std::uint32_t>(bytes, 4);
    attributeOffset = Field<std::uint32_t>(bytes, 8);
    level = Field<std::uint32_t>(bytes, 12);
    elementId = Field<std::int64_t>(bytes, 16);
    auxLong = Field<std::uint64_t>(bytes, 24);
    return kSuccess;
  }
  std::uint16_t storedType = 0;
  DGN_TRY(in.U16(storedType));
  if (storedType == 0xFFFF) return kEndOfArchive;
  type = storedType;
  DGN_TRY(in.U16(flags));
  DGN_TRY(in.U32(words));
  DGN_TRY(in.U32(attributeOffset));
  DGN_TRY(in.U32(level));
  std::uint64_t id = 0;
  DGN_TRY(in.U64(id));
  elementId = static_cast<std::int64_t>(id);
  return in.U64(auxLong);
}

DgnError DGNElementHeader::SkipAttributeLinkage(DgnFileStorage& storage) const {
  DgnReader in(storage, "DGNElementHeader::SkipAttributeLinkage");
  DGN_TRY(in.Open());
  if (words == attributeOffset) return kSuccess;
  const std::int64_t distance = (static_cast<std::int64_t>(words) - attributeOffset) * 2;
  return in.Move(distance);
}

DgnError DGNDisplayHeaderProperties::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNDisplayHeaderProperties::Parse");
  DGN_TRY(in.Open());
  return in.U16(properties);
}

DgnError DGNSymbology::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNSymbology::Parse");
  DGN_TRY(in.Open());
  DGN_TRY(in.U32(style));
  DGN_TRY(in.U32(weight));
  return in.U32(colour);
}

DgnError DGNScanRange::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNScanRange::Parse");
  DGN_TRY(in.Open());
  std::uint64_t raw[6] = {};
  for (auto& value : raw)
    DGN_TRY(in.U64(value));
  const double scale = in.Scale();
  for (int axis = 0; axis < 3; ++axis) {
    low[axis] = static_cast<double>(static_cast<std::int64_t>(raw[axis])) * scale;
    high[axis] = static_cast<double>(static_cast<std::int64_t>(raw[3 + axis])) * scale + low[axis];
  }
  return kSuccess;
}

DgnError DGNDisplayHeader::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNDisplayHeader::Parse");
  DGN_TRY(in.Open());
  if (in.Holds(kDisplayHeaderSize)) {
    std::uint8_t bytes[kDisplayHeaderSize];
    DGN_TRY(in.Bytes(bytes, sizeof bytes));
    graphicGroup = Field<std::uint32_t>(bytes, 0);
    auxWord = Field<std::uint32_t>(bytes, 4);
    properties.properties = Field<std::uint16_t>(bytes, 8);
    auxShort = Field<std::uint16_t>(bytes, 10);
    symbology.style = Field<std::uint32_t>(bytes, 12);
    symbology.weight = Field<std::uint32_t>(bytes, 16);
    symbology.colour = Field<std::uint32_t>(bytes, 20);
    const double scale = in.Scale();
    for (int axis = 0; axis < 3; ++axis) {
      range.low[axis] = static_cast<double>(Field<std::int64_t>(bytes, 24 + 8 * axis)) * scale;
      range.high[axis] =
          static_cast<double>(Field<std::int64_t>(bytes, 48 + 8 * axis)) * scale + range.low[axis];
    }
    return kSuccess;
  }
  // Near the end of the block: field by field, so that what is there is kept.
  DGN_TRY(in.U32(graphicGroup));
  DGN_TRY(in.U32(auxWord));
  DGN_TRY(in.Check(properties.Parse(storage)));
  DGN_TRY(in.U16(auxShort));
  DGN_TRY(in.Check(symbology.Parse(storage)));
  return in.Check(range.Parse(storage));
}

DgnError DGNDependencyAttribute::Parse(DgnFileStorage& storage) {
  if (storage.GetVersion() != kDgnV8) return kSuccess;
  DgnReader in(storage, "DGNDependencyAttribute::Parse");
  DGN_TRY(in.Open());
  DGN_TRY(in.U32(referencedId));
  return in.U32(extraId);
}

DgnError DGNViewFlags::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNViewFlags::Parse");
  DGN_TRY(in.Open());
  for (auto& word : flags)
    DGN_TRY(in.U32(word));
  return kSuccess;
}

DgnError DGNViewInfo::Parse(DgnFileStorage& storage, std::uint64_t offset) {
  if (storage.GetVersion() == kDgnV8) return kSuccess;
  if (offset < kFirstOffset || offset > kLastOffset) return kInvalidValue;
  flags = storage.GetUInt16(offset);
  if (const std::uint8_t* mask = storage.RecordBytes(offset + 2, 8)) std::memcpy(&levelMask, mask, 8);
  (void)origin.Parse(storage, 3, offset + 10, 4);
  storage.Info().TransformPoint(origin);
  (void)extent.Parse(storage, 3, offset + 22, 4);
  const double scale = storage.Info().scale;
  extent.x *= scale;
  extent.y *= scale;
  extent.z *= scale;
  for (std::uint64_t i = 0; i < rotation.size(); ++i)
    rotation[i] = storage.GetVaxDouble(offset + 34 + 8 * i);
  factor = storage.GetVaxDouble(offset + 106);
  zValue = storage.GetDgnInt32(offset + 114);
  return kSuccess;
}

DgnError DGNLineStyleInfo::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNLineStyleInfo::Parse");
  DGN_TRY(in.Open());
  DGN_TRY(in.Drop(1));
  DGN_TRY(in.U32(styleWord));
  DGN_TRY(in.Drop(4));
  for (auto& value : styleParameters)
    DGN_TRY(in.U64(value));
  return kSuccess;
}
