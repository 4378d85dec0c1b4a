#include "dgn/DGNModel.h"

#include "DgnReader.h"

DgnError DGNModelHeader::Parse(DgnFileStorage& storage, std::uint64_t blockSize) {
  if (storage.GetVersion() != kDgnV8) return kSuccess;
  DgnReader in(storage, "DGNModelHeader::Parse");
  DGN_TRY(in.Open());
  (void)blockSize;
  DGN_TRY(in.Skip(kPrefixSize));
  DGN_TRY(in.Begin(*this));
  TLogger* logger = in.Logger();
  auto ratio = [&](double& out, bool zeroGivesZero, const char* warning) -> DgnError {
    double first = 0.0;
    double second = 0.0;
    DGN_TRY(in.F64(first));
    DGN_TRY(in.F64(second));
    if (first == 0.0) {
      out = zeroGivesZero ? 0.0 : second;
      DgnLogText(logger, 1, warning);
    } else {
      out = second / first;
    }
    return kSuccess;
  };
  DGN_TRY(in.Drop(12));
  DGN_TRY(ratio(masterUnitRatio, true, "Invalid value for master unit. Try to continue anyway.\n"));
  DGN_TRY(ratio(subUnitRatio, false, "Invalid value for sub unit. Try to continue anyway.\n"));
  DGN_TRY(in.Drop(3, 8));
  DGN_TRY(in.Drop(22));
  DGN_TRY(in.F64(uorsPerResolutionUnit));
  DGN_TRY(ratio(resolutionUnitRatio, false, "Invalid value for resolution unit. Try to continue anyway.\n"));
  DGN_TRY(in.F64(cellScaleValue));
  DGN_TRY(in.Drop(24, 8));
  DGN_TRY(in.Drop(2));
  DGN_TRY(in.Drop(5, 8));
  DGN_TRY(in.Check(ParseAttributes(storage, in.start)));
  const std::uint64_t read = in.Position() - static_cast<std::uint64_t>(in.start);
  if (read != 2ull * elementHeader.words || !in.AtEnd()) return kBadSize;
  return kSuccess;
}
