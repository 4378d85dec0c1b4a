#include "DgnReader.h"
#include "dgn/DgnElements.h"

namespace {

// The word after a matrix's values carries nothing. Some writers leave it out, and a record
// that ends with its values may be the last of its block, so it is read only when the record
// holds it.
DgnError DropClosingWord(DgnReader& in, const DGNElemCore& element) {
  constexpr std::uint64_t kWord = 4;
  return in.RecordLeft(element) >= kWord ? in.Drop(1) : DgnError(kSuccess);
}

}  // namespace

DgnError DGNElemMatrixHeader::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemMatrixHeader::Parse";
  if (storage.GetVersion() != kDgnV8) return DgnV7NotRead(storage, this, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U32(subElementCount));
  DGN_TRY(in.Drop(18));
  DGN_TRY(in.U32(firstWord));
  DGN_TRY(in.U32(valuesPerRow));
  DGN_TRY(in.U32(tag));
  DGN_TRY(in.U32(fourthWord));
  DGN_TRY(in.U32(fifthWord));
  return in.Finish(*this);
}

DgnError DGNElemMatrixIntData::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemMatrixIntData::Parse";
  if (storage.GetVersion() != kDgnV8) return DgnV7NotRead(storage, nullptr, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.Skip(72));
  std::uint32_t count = 0;
  DGN_TRY(in.U32(count));
  DGN_TRY(in.Drop(3));
  DGN_TRY(in.Room(4ull * count, *this));
  values.resize(count);
  DGN_TRY(in.U32s(reinterpret_cast<std::uint32_t*>(values.data()), count));
  DGN_TRY(DropClosingWord(in, *this));
  return in.Finish(*this);
}

DgnError DGNElemMatrixDoubleData::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemMatrixDoubleData::Parse";
  if (storage.GetVersion() != kDgnV8) return DgnV7NotRead(storage, nullptr, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.Drop(18));
  std::uint32_t count = 0;
  DGN_TRY(in.U32(count));
  DGN_TRY(in.Drop(3));
  DGN_TRY(in.Room(8ull * count, *this));
  values.resize(count);
  DGN_TRY(in.Doubles(values.data(), count));
  DGN_TRY(DropClosingWord(in, *this));
  return in.Finish(*this);
}
