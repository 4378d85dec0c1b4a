// A design-file curve element as a composite of cubic pieces through its inner points, with
// Akima slopes; the first two and last two points only steer the end slopes.
#pragma once

#include <array>
#include <vector>

#include "dgn/DgnElements.h"
#include "kernel/geometry/QxgCurve.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::wireframe {

// One piece: per coordinate c0 s^3 + c1 s^2 + c2 s + c3 for s in [0, length].
struct DgnPolynomialSegment {
  std::array<double, 4> x, y, z;
  double length;
};

class DgnInterpolationCurveCreator : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  DgnError Create(const DGNElemMultiPoint& element, QxSmartPtr<QxgCurve>& curve) const;
  // 0, or 20 for fewer than six points.
  int CreateSegmentDefinitions(const DGNElemMultiPoint& element,
                               std::vector<DgnPolynomialSegment>& segments) const;
  static double ComputeAkimaSlope(double d1, double d2, double d3, double d4);
  // 0, or -1 for a zero length.
  int ComputeCubicCoefficients(std::array<double, 4>& c, double p0, double p1, double t0, double t1,
                               double length) const;
};

}  // namespace murvel::model::geometry::wireframe
