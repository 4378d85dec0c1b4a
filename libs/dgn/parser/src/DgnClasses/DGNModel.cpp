#include "dgn/DGNModel.h"

double DGNModel::GetUorToMasterScale() const {
  constexpr double kStoredPerUor = 10000.0;
  if (!modelHeader) return 1.0;
  double v = modelHeader->resolutionUnitRatio;
  if (modelHeader->uorsPerResolutionUnit != 0.0) v /= modelHeader->uorsPerResolutionUnit;
  if (modelHeader->masterUnitRatio == 0.0) return v * kStoredPerUor;
  return v / modelHeader->masterUnitRatio * kStoredPerUor;
}
