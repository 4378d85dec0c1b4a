/*
 * Reads the common part of a parametric geometry element; in V8 two further values are dropped,
 * not kept.
 */
#include "DgnReader.h"
#include "dgn/DgnElements.h"

DgnError DGNElemParametricGeometry::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemParametricGeometry::Parse";
  if (storage.GetVersion() != kDgnV8) return DgnV7Core(storage, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.Drop(2));
  return in.Finish(*this);
}
