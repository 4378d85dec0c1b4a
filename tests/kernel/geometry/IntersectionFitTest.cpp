// Intersection curves evaluate through a fit of their refined points: within its tolerance of the
// exact curve, with derivatives that are its points', and with no surface evaluated again once a
// span is built, by the curve, its copies or a moved copy.
#include "kernel/geometry/QxgBlend.h"

#include <gtest/gtest.h>

#include "CountedSurface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

// The unit sphere cut by the plane z = 0.6: the circle of radius 0.8 about z at that height,
// through a chart a little off it, open over [0.2, 3.2] radians or closed.
QxSmartPtr<QxgCurve> Cut(bool closed, int* count) {
  QxgSurface *sphere = nullptr, *plane = nullptr;
  QxgAxis2Placement centre, cut;
  (void)cut.Set({0, 0, 0.6}, {1, 0, 0}, {0, 1, 0}, false);
  EXPECT_EQ(QxgSurface::CreateSphere(centre, 1.0, sphere), 0);
  EXPECT_EQ(QxgSurface::CreatePlane(cut, plane), 0);
  QxSmartPtr<QxgSurface> s1(new CountedSurface(sphere, count)), s2(new CountedSurface(plane, count));
  QxSmartPtr<QxgSurface> hold1(sphere), hold2(plane);
  std::vector<QxgVector3d> chart;
  const int points = closed ? 25 : 13;
  for (int i = 0; i < points; ++i) {
    const double a = closed ? 2 * kPi * i / (points - 1) : 0.2 + 0.25 * i;
    chart.push_back({0.79 * std::cos(a), 0.81 * std::sin(a), 0.6});
  }
  if (closed) chart.back() = chart.front();
  QxgCurve* c = nullptr;
  EXPECT_EQ(QxgCurve::CreateIntersection(s1.Get(), s2.Get(), 0, 0, chart, 0.0, 1.0, nullptr, nullptr, nullptr,
                                         nullptr, 0.02, 1e-6, c),
            0);
  return QxSmartPtr<QxgCurve>(c);
}

double OffCircle(const QxgVector3d& p) {
  return std::hypot(std::hypot(p.x, p.y) - 0.8, p.z - 0.6);
}

TEST(IntersectionFit, PointsLieWithinTheFitsToleranceAndDerivativesAreThePointsOwn) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "open");
    int count = 0;
    const QxSmartPtr<QxgCurve> curve = Cut(closed, &count);
    const QxgInterval range = curve->GetInterval();
    for (int i = 0; i <= 600; ++i) {
      const double t = range.start + range.Length() * i / 600, h = 1e-6;
      QxgVector3d d[3], ahead[2], behind[2];
      ASSERT_EQ(curve->EvaluateDerivatives(t, 2, d), 0);
      EXPECT_LT(OffCircle(d[0]), QxgIntersectionCurve::kFitTolerance) << t;
      const double inside = std::clamp(t, range.start + h, range.end - h);
      QxgVector3d e[2];
      ASSERT_EQ(curve->EvaluateDerivatives(inside, 1, e), 0);
      ASSERT_EQ(curve->EvaluateDerivatives(inside + h, 1, ahead), 0);
      ASSERT_EQ(curve->EvaluateDerivatives(inside - h, 1, behind), 0);
      EXPECT_LT(((ahead[0] - behind[0]) / (2 * h) - e[1]).Length(), 1e-8) << t;
      // The tangent runs along the circle, and the second derivative turns it towards the axis.
      EXPECT_LT(std::abs(d[1].Dot(QxgVector3d{d[0].x, d[0].y, 0})), 1e-7 * d[1].Length()) << t;
      EXPECT_LT(d[2].Dot(QxgVector3d{d[0].x, d[0].y, 0}), 0) << t;
    }
    if (closed) {  // the seam joins: a period on, the same point
      QxgVector3d a, b;
      ASSERT_EQ(curve->EvaluatePoint(range.start + 0.3, 0, a), 0);
      ASSERT_EQ(curve->EvaluatePoint(range.start + 0.3 + curve->GetPeriod(), 0, b), 0);
      EXPECT_LT((a - b).Length(), 1e-12);
    }
  }
}

TEST(IntersectionFit, ABuiltSpanEvaluatesNoSurfaceForTheCurveItsCopiesOrAMovedCopy) {
  int count = 0;
  const QxSmartPtr<QxgCurve> curve = Cut(false, &count);
  const QxgInterval range = curve->GetInterval();
  auto at = [&](int i, double shift) { return range.start + range.Length() * (i + shift) / 100; };
  std::vector<QxgVector3d> points;
  for (int i = 0; i <= 100; ++i) {
    QxgVector3d d[3];
    ASSERT_EQ(curve->EvaluateDerivatives(at(i, 0), 2, d), 0);
    points.push_back(d[0]);
  }
  const int built = count;
  EXPECT_GT(built, 0);
  for (int i = 0; i < 100; ++i) {  // parameters not met before
    QxgVector3d d[3];
    ASSERT_EQ(curve->EvaluateDerivatives(at(i, 0.37), 2, d), 0);
  }
  EXPECT_EQ(count, built);

  const QxSmartPtr<QxgCurve> copy(curve->Copy());
  QxSmartPtr<QxgCurve> moved(curve->Copy());
  // Metres to millimetres, turned about z and moved.
  const double c = 1000 * std::cos(0.7), s = 1000 * std::sin(0.7);
  const double values[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1000, 0, 10, -20, 30, 1};
  const QxMatrix map(values);
  ASSERT_EQ(moved->Transform(map), 0);
  const int copied = count;  // moving copies the surfaces, which evaluates nothing
  for (int i = 0; i <= 100; ++i) {
    QxgVector3d p, q;
    ASSERT_EQ(copy->EvaluatePoint(at(i, 0), 0, p), 0);
    EXPECT_EQ((p - points[static_cast<size_t>(i)]).Length(), 0);
    ASSERT_EQ(moved->EvaluatePoint(at(i, 0), 0, q), 0);
    EXPECT_LT((q - map.Apply(points[static_cast<size_t>(i)])).Length(), 1e-9);
  }
  EXPECT_EQ(count, copied);
}
}  // namespace
