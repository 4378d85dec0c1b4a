/*
 * Reads the sub-element count and mesh style of a V8 mesh header; V7 storage is handed to
 * DgnV7NotRead.
 */
#include "DgnReader.h"
#include "dgn/DgnElements.h"

DgnError DGNElemMeshHeader::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemMeshHeader::Parse";
  if (storage.GetVersion() != kDgnV8) return DgnV7NotRead(storage, this, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U32(subElementCount));
  DGN_TRY(in.U32(meshStyle));
  return in.Finish(*this);
}
