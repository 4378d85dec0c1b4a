/*
 * Decodes no fields itself; DgnSkippedRecord handles the record and supplies the result.
 */
#include "DgnReader.h"
#include "dgn/DgnElements.h"

DgnError DGNElemApplication::Parse(DgnFileStorage& storage) {
  return DgnSkippedRecord(storage, *this, "DGNElemApplication::Parse");
}
