// A placed copy of an intersection curve is the curve placed: the same point at every parameter,
// mapped, as the host's measuring of a body in millimetres relies on.
#include "kernel/geometry/QxgBlend.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

QxSmartPtr<QxgSurface> Cylinder(const QxgVector3d& axis, const QxgVector3d& x, double radius) {
  QxgAxis2Placement placement;
  (void)placement.Set({0, 0, 0}, x, axis, true);
  QxgSurface* s = nullptr;
  EXPECT_EQ(QxgSurface::CreateCylinder(placement, radius, s), 0);
  return QxSmartPtr<QxgSurface>(s);
}

// Two equal cylinders crossing at right angles meet in an ellipse; its chart is unevenly spaced,
// so the chart spline's tangents decide where each parameter's point lies.
QxSmartPtr<QxgCurve> Ellipse(double r, double chordalError) {
  const QxSmartPtr<QxgSurface> upright = Cylinder({0, 0, 1}, {1, 0, 0}, r);
  const QxSmartPtr<QxgSurface> lying = Cylinder({0, 1, 0}, {1, 0, 0}, r);
  std::vector<QxgVector3d> chart;
  for (double a : {1.5, 1.2, 1.1, 0.6, 0.5, 0.1})
    chart.push_back({r * std::cos(a), r * std::sin(a), -r * std::sin(a)});
  QxgCurve* made = nullptr;
  EXPECT_EQ(QxgCurve::CreateIntersection(upright.Get(), lying.Get(), 0, 0, chart, 0.0, 1.0, nullptr, nullptr,
                                         nullptr, nullptr, chordalError, 1e-6, made),
            0);
  return QxSmartPtr<QxgCurve>(made);
}

// Metres to millimetres, turned about z and moved.
QxMatrix Millimetres() {
  const double c = 1000 * std::cos(0.7), s = 1000 * std::sin(0.7);
  const double values[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1000, 0, 10, -20, 30, 1};
  return QxMatrix(values);
}

TEST(IntersectionCurveTransform, APlacedCopyGivesThePlacedPointAtEveryParameter) {
  const QxSmartPtr<QxgCurve> curve = Ellipse(0.7e-3, 1.0);
  ASSERT_TRUE(curve);
  const QxMatrix map = Millimetres();
  const QxSmartPtr<QxgCurve> placed(curve->Copy());
  ASSERT_EQ(placed->Transform(map), 0);
  for (int k = 0; k <= 50; ++k) {
    const double t = 5.0 * k / 50;
    QxgVector3d p, q;
    ASSERT_EQ(curve->EvaluatePoint(t, 0, p), 0);
    ASSERT_EQ(placed->EvaluatePoint(t, 0, q), 0);
    EXPECT_LT((q - map.Apply(p)).Length(), 1e-9) << "at " << t;  // millimetres
  }
}

TEST(IntersectionCurveTransform, FeetWithinARadiusAreFoundOnAPlacedCopy) {
  // The chart stands in for the curve when choosing where to refine, and a chart foot farther
  // from the point than its chordal error beyond the radius is left out; on a copy in
  // millimetres that error is in millimetres too, or the feet on the curve would be lost.
  const double r = 0.7e-3;
  const QxSmartPtr<QxgCurve> curve = Ellipse(r, 0.1 * r);
  ASSERT_TRUE(curve);
  const QxSmartPtr<QxgCurve> placed(curve->Copy());
  ASSERT_EQ(placed->Transform(Millimetres()), 0);
  for (const double t : {0.3, 1.7, 2.5, 4.2}) {
    SCOPED_TRACE(t);
    QxgVector3d q;
    ASSERT_EQ(placed->EvaluatePoint(t, 0, q), 0);
    std::vector<QxgCurveSolution> feet;
    ASSERT_EQ(placed->ProjectPointWithin(nullptr, q, 1e-12, 1e-6, feet), 0);
    EXPECT_NEAR(feet.front().parameter, t, 1e-6);
    EXPECT_LT(feet.front().distance, 1e-9);
  }
  // A point ten radii off has no foot within one radius.
  std::vector<QxgCurveSolution> feet;
  EXPECT_NE(curve->ProjectPointWithin(nullptr, {10 * r, 10 * r, 10 * r}, 1e-12, r, feet), 0);
  EXPECT_TRUE(feet.empty());
}

}  // namespace
