/*
 * Reads a reference file attachment: its names, placement and clip points. V7 keeps the names in
 * fixed fields, which ParseV7 stores as string attributes, while V8 brings them as linkages behind
 * the body. Either way GetTypeName finds them through the same keys. noFileName records whether a
 * name was found.
 */
#include "DgnReader.h"
#include "DgnV7Fields.h"
#include "dgn/DgnElements.h"

namespace {

// Shared by Parse and ParseV7, so errors from both carry the same method name.
constexpr const char* kMethod = "DGNElemReferenceFile::Parse";

// A V7 text field: its stored length, then the field itself.
TString V7Field(const DgnFileStorage& storage, std::uint64_t lengthOffset, std::uint64_t field,
                std::uint16_t& length) {
  // The stored length is also handed back uncut, so that callers can tell an absent text (0) from
  // one that turns out empty.
  length = storage.GetUInt16(lengthOffset);
  const std::uint64_t limit = length < field ? length : field;
  return TString(DgnRecordText(storage, lengthOffset + 2, limit).c_str());
}

}  // namespace

TString DGNElemReferenceFile::GetTypeName() const {
  TString name = GetStringAttribute(kDgnKeyFileName);
  // Only parts that exist are joined: file "a.dgn" with logical name "Site" and no model gives
  // "a.dgn, Site".
  if (const TString model = GetModelName(); !model.IsEmpty()) name = name + ", " + model;
  if (const TString logical = GetLogicalName(); !logical.IsEmpty()) name = name + ", " + logical;
  return name;
}

DgnError DGNElemReferenceFile::Parse(DgnFileStorage& storage) {
  if (storage.GetVersion() != kDgnV8) return ParseV7(storage);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U32(v8Word1));
  DGN_TRY(in.U32(v8Word2));
  DGN_TRY(in.U32(v8Word3));
  DGN_TRY(in.U32(number));
  DGN_TRY(in.U64(v8LongWord));
  DGN_TRY(in.U32(v8Word6));
  DGN_TRY(in.U32(v8Word7));
  DGN_TRY(in.U32(v8Word8));
  for (auto& flags : viewFlags)
    DGN_TRY(in.Check(flags.Parse(storage)));
  for (auto& word : v8ShortWords)
    DGN_TRY(in.U16(word));
  DGN_TRY(in.Position(referenceOrigin, 3));
  DGN_TRY(in.Position(masterOrigin, 3));
  DGN_TRY(in.Doubles(rotation.data(), rotation.size()));
  DGN_TRY(in.F64(scale));
  DGN_TRY(in.DoublesOr11(v8Pair.data(), v8Pair.size()));
  DGN_TRY(in.Doubles(v8Values.data(), v8Values.size()));
  DGN_TRY(in.Point(v8Point, 3));
  DGN_TRY(in.F64(v8Value));
  DGN_TRY(in.U16(nestingDepth));
  for (auto& word : v8ClosingWords)
    DGN_TRY(in.U16(word));
  std::uint16_t count = 0;
  DGN_TRY(in.U16(count));
  // Each clip point takes two doubles, 16 bytes, and the record must have room for all of them
  // before the vector is sized.
  DGN_TRY(in.Room(16ull * count, *this, kBadSize, nullptr));
  clipPoints.resize(count);
  for (auto& point : clipPoints)
    DGN_TRY(in.Point(point, 2));
  // The linkages close the record: 14 means there were none to read.
  const DgnError linkages = ParseAttributes(storage, in.start);
  if (linkages.GetCode() == kNotSupported) {
    noFileName = false;
  } else {
    // Set before the error check, so the flag is right even if the linkages then fail.
    if (GetStringAttribute(kDgnKeyFullFileName).IsEmpty()) noFileName = true;
    DGN_TRY(in.Check(linkages));
  }
  // ParseAttributes may stop early on kNotSupported, so the move to the record's end is made here
  // in all cases that get this far.
  return in.Check(SeekToEndOfElement(storage, in.start));
}

DgnError DGNElemReferenceFile::ParseV7(DgnFileStorage& storage) {
  DGN_TRY(DgnV7Core(storage, *this, kMethod));
  std::uint16_t length = 0;
  const TString file = V7Field(storage, 36, 65, length);
  if (length == 0) {
    noFileName = true;
  } else {
    // V7 has one file text, stored under both keys so that lookups of either one find it.
    SetStringAttribute(kDgnKeyFileName, file);
    SetStringAttribute(kDgnKeyFullFileName, file);
    noFileName = file.IsEmpty();
  }
  number = storage.GetUInt8(103);
  v7Words = {storage.GetUInt16(104), storage.GetUInt16(106)};
  for (std::size_t i = 0; i < v7Bytes.size(); ++i)
    v7Bytes[i] = storage.GetUInt8(108 + i);
  for (std::size_t i = 0; i < v7WordBlock.size(); ++i)
    v7WordBlock[i] = storage.GetUInt16(124 + 2 * i);
  (void)referenceOrigin.Parse(storage, 3, 188, 4);
  storage.Info().TransformPoint(referenceOrigin);
  for (std::size_t i = 0; i < rotation.size(); ++i)
    rotation[i] = storage.GetVaxDouble(200 + 8 * i);
  scale = storage.GetVaxDouble(272);
  (void)masterOrigin.Parse(storage, 3, 280, 4);
  storage.Info().TransformPoint(masterOrigin);
  // A zero length leaves the attribute unset, so HasStringAttribute stays false for it.
  if (const TString logical = V7Field(storage, 292, 22, length); length != 0) {
    SetStringAttribute(kDgnKeyLogicalName, logical);
  }
  if (const TString description = V7Field(storage, 316, 42, length); length != 0) {
    SetStringAttribute(kDgnKeyDescription, description);
  }
  v7Word = storage.GetUInt16(360);
  for (std::size_t i = 0; i < v7WordTable.size(); ++i)
    v7WordTable[i] = storage.GetUInt16(362 + 2 * i);
  v7Value = storage.GetDgnInt32AsDouble(488);
  // Only the whole clip points inside the record.
  const std::uint32_t size = storage.Info().currentElementSize;
  // Each point is two 4-byte values from byte 494: a record of 510 bytes has room for (510 - 494)
  // / 8 = 2. A larger stored count is cut to that.
  const std::uint64_t fit = size > 494 ? (size - 494) / 8 : 0;
  const std::uint64_t count = std::min<std::uint64_t>(storage.GetUInt16(492), fit);
  // Sized to the cut count and left in stored units: unlike the two origins, clip points are not
  // transformed here.
  clipPoints.resize(count);
  for (std::uint64_t i = 0; i < count; ++i)
    (void)clipPoints[i].Parse(storage, 2, 494 + 8 * i, 4);
  return kSuccess;
}
