#include <string>

#include "DgnReader.h"
#include "DgnV7Fields.h"
#include "dgn/DgnElements.h"

namespace {

constexpr double kV7MultiplierUnit = 6.0 / 1000.0;  // of the unit scale

// V7 text: 8-bit, or 16-bit units after FF FD (a unit above 0xFF gives its high byte first).
std::string V7TextBytes(const DgnFileStorage& storage, std::uint64_t offset, std::uint64_t count) {
  std::string bytes;
  if (count >= 2 && storage.GetUInt8(offset) == 0xFF && storage.GetUInt8(offset + 1) == 0xFD) {
    const std::uint64_t units = count / 2 > 1 ? count / 2 - 1 : 0;
    for (std::uint64_t i = 0; i < units; ++i) {
      const std::uint16_t unit = storage.GetUInt16(offset + 2 + 2 * i);
      if (unit >= 0x100) bytes += static_cast<char>(unit >> 8);
      bytes += static_cast<char>(unit & 0xFF);
    }
  } else {
    for (std::uint64_t i = 0; i < count; ++i)
      bytes += static_cast<char>(storage.GetUInt8(offset + i));
  }
  return bytes;
}

DgnError ReadV8Rotation(DgnReader& in, bool threeD, DgnQuaternion& rotation) {
  if (threeD) return in.DoublesOr11(rotation.data(), rotation.size());
  return in.F64(rotation[0]);
}

}  // namespace

DgnError DGNElemText::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemText::Parse";
  DGNInfo& info = storage.Info();
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    font = storage.GetUInt8(36);
    justification = storage.GetUInt8(37);
    lengthMultiplier = storage.GetDgnInt32AsDouble(38) * info.scale * kV7MultiplierUnit;
    heightMultiplier = storage.GetDgnInt32AsDouble(42) * info.scale * kV7MultiplierUnit;
    DgnV7Quaternion(storage, 46, rotation);
    (void)origin.Parse(storage, 3, 62, 4);
    info.TransformPoint(origin);
    const std::uint64_t count = storage.GetUInt8(74);
    (void)text.Format("%s", V7TextBytes(storage, 76, count).c_str());
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  std::uint16_t storedJustification = 0;
  DGN_TRY(in.U32(font));
  DGN_TRY(in.U16(storedJustification));
  justification = storedJustification;
  DGN_TRY(in.U16(textLength));
  DGN_TRY(in.F64(lengthMultiplier));
  DGN_TRY(in.F64(heightMultiplier));
  DGN_TRY(in.F64(v8Value1));
  DGN_TRY(in.F64(v8Value2));
  const bool threeD = IsThreeD();
  DGN_TRY(ReadV8Rotation(in, threeD, rotation));
  DGN_TRY(in.Position(origin, threeD ? 3 : 2));
  DGN_TRY(in.U16(v8Word));
  if (textLength > in.RecordLeft(*this)) return in.Fail(kInvalidValue, kTextInvalidValue);
  DGN_TRY(in.String(text, textLength));
  return in.Finish(*this);
}

DgnError DGNElemTextNode::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemTextNode::Parse";
  DGNInfo& info = storage.Info();
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    totalLength = storage.GetUInt16(36);
    subElementCount = storage.GetUInt16(38);
    nodeNumber = storage.GetUInt16(40);
    maximumLength = storage.GetUInt8(42);
    maximumUsed = storage.GetUInt8(43);
    font = storage.GetUInt8(44);
    justification = storage.GetUInt8(45);
    lengthMultiplier = storage.GetDgnInt32AsDouble(50) * info.scale * kV7MultiplierUnit;
    heightMultiplier = storage.GetDgnInt32AsDouble(54) * info.scale * kV7MultiplierUnit;
    DgnV7Quaternion(storage, 58, rotation);
    (void)origin.Parse(storage, 3, 74, 4);
    info.TransformPoint(origin);
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  std::uint16_t storedJustification = 0;
  DGN_TRY(in.U32(subElementCount));
  DGN_TRY(in.U32(nodeNumber));
  DGN_TRY(in.U32(font));
  DGN_TRY(in.U16(maximumLength));
  DGN_TRY(in.U16(storedJustification));
  justification = storedJustification;
  DGN_TRY(in.F64(lineSpacing));
  DGN_TRY(in.F64(lengthMultiplier));
  DGN_TRY(in.F64(heightMultiplier));
  const bool threeD = IsThreeD();
  DGN_TRY(ReadV8Rotation(in, threeD, rotation));
  DGN_TRY(in.Position(origin, threeD ? 3 : 2));
  return in.Finish(*this);
}
