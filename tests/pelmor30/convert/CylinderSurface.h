// A kernel cylinder for the tests that hand the conversion's steps a face's surface.
#pragma once

#include <numbers>

#include "kernel/geometry/QxgSurface.h"

namespace convtest {

// The cylinder of `radius` about the z axis with the window u in [0, 2 pi], v in [0, height];
// null when the kernel refuses either.
inline QxSmartPtr<QxgSurface> WindowedCylinder(double radius, double height) {
  QxgSurface* made = nullptr;
  if (QxgSurface::CreateCylinder(QxgAxis2Placement(), radius, made) != 0) return {};
  QxSmartPtr<QxgSurface> cylinder(made);
  const double box[4] = {0.0, 0.0, 2 * std::numbers::pi, height};
  if (cylinder->SetParameterBox(box) != 0) return {};
  return cylinder;
}

}  // namespace convtest
