/*
 * Reads the 256-entry colour table of both format versions into colours, with one lambda to put
 * the stored order right. A V8 record also carries a name behind its colours, in an area of fixed
 * size.
 */
#include "DgnReader.h"
#include "dgn/DgnElements.h"

DgnError DGNElemColorTable::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemColorTable::Parse";
  // Entry 255 comes first, then 0 to 254.
  std::uint8_t bytes[kColours * 3] = {};
  const auto keepColours = [&] {
    colours[255] = {bytes[0], bytes[1], bytes[2]};
    for (std::size_t i = 0; i < 255; ++i)
      colours[i] = {bytes[3 + 3 * i], bytes[4 + 3 * i], bytes[5 + 3 * i]};
  };
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    screenFlag = storage.GetUInt16(36);
    for (std::size_t i = 0; i < sizeof bytes; ++i)
      bytes[i] = storage.GetUInt8(38 + i);
    keepColours();
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U16(screenFlag));
  DGN_TRY(in.Bytes(bytes, sizeof bytes));
  // Called before the name is read, since each DGN_TRY below may return early.
  keepColours();  // the colours stay even when the name fails
  std::uint16_t length = 0;
  DGN_TRY(in.U16(length));
  if (in.RecordLeft(*this) < kNameArea) return in.Fail(kInvalidValue, kTextInvalidValue);
  // The name area is consumed whole whatever length says: kept bytes become the name and the rest
  // is skipped, so an oversized length is cut to kNameArea.
  const std::uint32_t kept = length < kNameArea ? length : static_cast<std::uint32_t>(kNameArea);
  DGN_TRY(in.String(name, kept));
  DGN_TRY(in.Skip(kNameArea - kept));
  return in.Finish(*this);
}
