/*
 * Reads the header of a complex element: V7 gives a total length and a 16-bit sub-element count,
 * V8 a 32-bit count and a reserved word.
 */
#include "DgnReader.h"
#include "dgn/DgnElements.h"

DgnError DGNElemComplexHeader::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemComplexHeader::Parse";
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    totalLength = storage.GetUInt16(36);
    subElementCount = storage.GetUInt16(38);
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U32(subElementCount));
  DGN_TRY(in.U32(reserved));
  return in.Finish(*this);
}
