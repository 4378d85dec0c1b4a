// One table of every curve and surface kind, shared by the geometry tests.
#pragma once

#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgSurface.h"

#include <functional>
#include <string>
#include <vector>

struct CurveCase {
  std::string name;
  std::function<QxgCurve*()> make;
};
struct SurfaceCase {
  std::string name;
  std::function<QxgSurface*()> make;
};

std::vector<CurveCase> AllCurves();
std::vector<SurfaceCase> AllSurfaces();
// A tilted, shifted placement so that nothing lines up with the world axes by accident.
QxgAxis2Placement TiltedPlacement();
