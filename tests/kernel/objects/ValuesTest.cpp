// Matrix conventions, placements and transformations.
#include "kernel/QxTransformation.h"
#include "kernel/QxValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Fixes the conventions of the geometric values with points worked out by hand. Matrices hold
// columns and act on points, products apply the right factor first, and placements are
// right-handed unit frames. The last test carries a placement through scaling, mirroring,
// combining and back again. Comparisons allow 1e-12 per component because the results are rounded.
void ExpectNear(const QxgVector3d& a, const QxgVector3d& b, double tolerance = 1e-12) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Matrix, ValuesAndRowsAreTransposesAndValue15IsIgnored) {
  // Columns X = (0, 1, 0), Y = (-1, 0, 0), Z = (0, 0, 2), translation (5, 6, 7); value 15 junk.
  const double values[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 5, 6, 7, 0};
  const QxMatrix m(values);
  ExpectNear(m.Apply({1, 0, 0}), {5, 7, 7});
  // Y plus Z plus the translation: (-1, 0, 0) + (0, 0, 2) + (5, 6, 7) = (4, 6, 9). Value 15 is 0
  // and must not be used as a divisor.
  ExpectNear(m.Apply({0, 1, 1}), {4, 6, 9});
  const double rows[16] = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 2, 7, 9, 9, 9, 9};
  const QxMatrix r = QxMatrix::FromRows(rows);
  for (int i = 0; i < 15; ++i) {
    if (i % 4 == 3) continue;  // the last row is not used
    EXPECT_EQ(r[i], m[i]) << i;
  }
}

TEST(Matrix, MultiplyLetsTheSecondActFirst) {
  QxMatrix a, t;
  a.SetScales(2, 2, 2);
  t.SetTranslation({1, 0, 0});
  QxMatrix r;
  r.Multiply(a, t);
  ExpectNear(r.Apply({0, 0, 0}), {2, 0, 0});  // translate, then scale
}

TEST(Matrix, ScaleKeepsDirectionsAndMirrorsAndScaleFactorTouchesTheTranslation) {
  const double values[16] = {3, 0, 0, 0, 0, -4, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1};
  QxMatrix m(values);
  // Each column is brought to length 2 along its own direction, so the mirrored -4 becomes -2. A
  // zero column has no direction to scale.
  m.SetScale(2);
  ExpectNear(m.GetColumn(0), {2, 0, 0});
  ExpectNear(m.GetColumn(1), {0, -2, 0});
  ExpectNear(m.GetColumn(2), {0, 0, 0});  // a zero column stays zero
  ExpectNear(m.GetTranslation(), {1, 2, 3});
  m.SetScaleFactor(10);
  ExpectNear(m.GetTranslation(), {10, 20, 30});
  ExpectNear(m.GetColumn(0), {2, 0, 0});
  QxMatrix inverse;
  EXPECT_FALSE(m.Invert(inverse));  // singular
}

TEST(Placement, SetGivesAFiniteRightHandedFrameForAnyInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    QxgVector3d x, second;
    bool lastIsZ;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, false},     {{2, 1, 0}, {0, 0, 5}, true},  {{0, 0, 0}, {0, 0, 1}, true},
      {{1, 0, 0}, {0, 0, 0}, false},     {{1, 1, 0}, {2, 2, 0}, false}, {{0, 0, 3}, {0, 0, 1}, true},
      {{nan, 0, 0}, {0, nan, 0}, false}, {{0, 0, 0}, {0, 0, 0}, true},
  };
  // Among the cases are zero, parallel and NaN vectors, which define no frame by themselves; Set
  // must still supply unit axes at right angles.
  for (const Case& c : cases) {
    QxgAxis2Placement p;
    p.Set({1, 2, 3}, c.x, c.second, c.lastIsZ);
    for (const QxgVector3d& axis : {p.xAxis, p.yAxis, p.zAxis}) {
      ASSERT_TRUE(axis.IsFinite());
      EXPECT_NEAR(axis.Length(), 1.0, 1e-12);
    }
    EXPECT_NEAR(p.xAxis.Dot(p.yAxis), 0.0, 1e-12);
    ExpectNear(p.xAxis.Cross(p.yAxis), p.zAxis);
  }
  QxgAxis2Placement p;
  p.Set({0, 0, 0}, {1, 1, 0}, {0, 0, 2}, true);  // with true the second vector is Z
  ExpectNear(p.zAxis, {0, 0, 1});
  ExpectNear(p.xAxis, QxgVector3d{1, 1, 0}.Normalized());
}

TEST(Placement, RotationIsRightHandedAboutAnUnnormalisedAxisLine) {
  QxgAxis2Placement p;
  ASSERT_EQ(p.SetRotation({1, 0, 0}, {0, 0, 7}, std::numbers::pi / 2), 0);
  // Relative to the axis line the point is (1, 0, 0), a quarter turn makes it (0, 1, 0), and
  // adding the line's point gives (1, 1, 0).
  ExpectNear(p.Apply({2, 0, 0}), {1, 1, 0});
  ExpectNear(p.Apply({0, 0, 0}), {1, -1, 0});
  EXPECT_NE(p.SetRotation({0, 0, 0}, {0, 0, 0}, 1.0), 0);
}

TEST(Transformation, AxisTransformationScalesAndMirrorsAndCombines) {
  QxgAxis2Placement p;
  p.Set({10, 0, 0}, {0, 1, 0}, {-1, 0, 0}, false);  // X -> y, Y -> -x
  const QxAxisTransformation mirrored(p, QxgVector3d{2, 3, 4}, true);
  // Scaling gives (2, 3, 4) and the mirror turns z to -4. The frame sends 2 along y and 3 along
  // -x, from an origin at x = 10.
  ExpectNear(mirrored.Apply({1, 1, 1}), {10 - 3, 2, -4});
  EXPECT_TRUE(mirrored.IsMirrored());
  QxMatrixTransformation shift(QxMatrix{});
  QxMatrix t;
  t.SetTranslation({0, 0, 1});
  shift.SetMatrix(t);
  QxOwnedPtr<QxTransformation> both(mirrored.Combine(shift));  // shift first
  // The shift gives z = 1, which is then scaled by 4 and mirrored. Applied last, it would give -4
  // + 0 + 1 = -3 for no such point.
  ExpectNear(both->Apply({0, 0, 0}), {10, 0, -4});
  EXPECT_EQ(both->GetReferenceCount(), -1);
  QxMatrix placement;
  QxgVector3d scales;
  EXPECT_EQ(QxMatrixToAxisPlacement(mirrored.GetMatrix(), p, &scales, true), 0);
  // The scales come back positive, so the mirror shows in the z axis, which was (0, 0, 1) in the
  // original frame.
  ExpectNear(scales, {2, 3, 4});
  ExpectNear(p.zAxis, {0, 0, -1});
}

}  // namespace
