#include "DgnReader.h"
#include "dgn/DgnElements.h"

namespace {

constexpr std::uint64_t kSkippedEntryValues = std::uint64_t{17} * 8;  // entry versions above 2

// Table records are V8 records: in a V7 file only the common part is taken.
DgnError V7TableRecord(DgnFileStorage& storage, DGNElemCore& element, const char* method) {
  DGN_TRY(DgnV7Core(storage, element, method));
  return kNotSupported;
}

}  // namespace

DgnError DGNElemTableEntry::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemTableEntry::Parse";
  if (storage.GetVersion() != kDgnV8) return V7TableRecord(storage, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  tableKind = Level();
  if (tableKind == kLevelTable) {
    DGN_TRY(in.U32(entryId));
    DGN_TRY(in.U32(word2));
    DGN_TRY(in.U16(entryVersion));
    DGN_TRY(in.U16(entryFlags));
    DGN_TRY(in.U32(word3));
    for (auto& word : words4To14)
      DGN_TRY(in.U32(word));
    DGN_TRY(in.U32(entryNumber));
    if (entryVersion != 0) {
      for (auto& word : words16And17)
        DGN_TRY(in.U32(word));
      if (entryVersion > 2) DGN_TRY(in.Skip(kSkippedEntryValues));
    }
  }
  DGN_TRY(in.Finish(*this));
  return tableKind == kLevelTable ? DgnError(kSuccess) : DgnError(kNotSupported);
}

DgnError DGNElemTableHeader::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemTableHeader::Parse";
  if (storage.GetVersion() != kDgnV8) return V7TableRecord(storage, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  tableKind = Level();
  DGN_TRY(in.U32(subElementCount));
  if (tableKind == DGNElemTableEntry::kLevelTable) {
    DGN_TRY(in.Drop(2, 2));
    DGN_TRY(in.U64(attachmentId));
    DGN_TRY(in.Drop(4));
  }
  DGN_TRY(in.Finish(*this));
  return tableKind == DGNElemTableEntry::kLevelTable ? DgnError(kSuccess) : DgnError(kNotSupported);
}
