#include "dgn/DGNModel.h"

#include "DgnReader.h"

DgnError DGNHeader::Parse(DgnFileStorage& storage, std::uint64_t blockSize) {
  DgnReader in(storage, "DGNHeader::Parse");
  DGN_TRY(in.Open());
  if (blockSize < kMinimumSize) return kBadSize;
  DGN_TRY(in.Seek(kDefaultModelOffset));
  DGN_TRY(in.U32(reserved));
  return in.U32(defaultModel);
}
