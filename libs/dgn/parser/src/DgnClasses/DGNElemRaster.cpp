/*
 * Both raster records go to DgnSkippedRecord, which gets the method name; no raster fields are set
 * here.
 */
#include "DgnReader.h"
#include "dgn/DgnElements.h"

DgnError DGNElemRasterHeader::Parse(DgnFileStorage& storage) {
  return DgnSkippedRecord(storage, *this, "DGNElemRasterHeader::Parse");
}

DgnError DGNElemRasterComponent::Parse(DgnFileStorage& storage) {
  return DgnSkippedRecord(storage, *this, "DGNElemRasterComponent::Parse");
}
