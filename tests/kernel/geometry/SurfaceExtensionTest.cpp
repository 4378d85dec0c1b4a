// Beyond its knots a B-spline surface runs on linearly, as the ruled spans of a transmit file's
// extended surfaces do, and so does an offset of one; an offset of a patch with a collapsed side
// takes its normal's limit there instead of a direction of rounding noise. Surfaces swept from a
// profile run on along the profile's end tangent beyond its ends.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel/QxValues.h"
#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgSurface.h"

namespace {

double Dist(const QxgVector3d& a, const QxgVector3d& b) {
  return (a - b).Length();
}

// A biquadratic patch over [0, 2] x [0, 3] with an inner knot each way; with `apex` its u = 0
// side collapses to one point, as at the corner of a triangular patch.
QxSmartPtr<QxgSurface> Patch(bool apex) {
  std::vector<QxgVector3d> poles;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 5; ++r)
      poles.push_back(apex && c == 0
                          ? QxgVector3d{0, 0, 0}
                          : QxgVector3d{double(c), double(r) - 2 + 0.3 * c, std::sin(c + 0.7 * r)});
  QxgSurface* s = nullptr;
  EXPECT_EQ(QxgSurface::CreateBSplineSurfaceXt(poles, {}, {0, 1, 2}, {0, 1.5, 3}, {3, 1, 3}, {3, 2, 3}, 2, 2,
                                               false, false, s),
            0);
  return QxSmartPtr<QxgSurface>(s);
}

TEST(SurfaceExtension, ABSplineRunsOnAlongItsPartialsAtTheKnotsEdge) {
  const QxSmartPtr<QxgSurface> s = Patch(false);
  ASSERT_TRUE(s);
  // Past one side, past the other way, and past a corner: S + a Su + b Sv + a b Suv at the edge.
  const struct {
    double u, v, cu, cv;
  } cases[] = {{0.7, -0.8, 0.7, 0.0}, {2.6, 1.1, 2.0, 1.1}, {-0.5, 3.4, 0.0, 3.0}, {2.3, -1.2, 2.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at (" << c.u << ", " << c.v << ")");
    QxgVector3d edge[6], at[6];
    ASSERT_EQ(s->EvaluateDerivatives(c.cu, c.cv, 2, edge), 0);
    ASSERT_EQ(s->EvaluateDerivatives(c.u, c.v, 2, at), 0);
    const double a = c.u - c.cu, b = c.v - c.cv;
    // The mixed partial is that of the edge point's: a difference of Su along v.
    QxgVector3d up[6], down[6];
    const double h = 1e-5;
    ASSERT_EQ(s->EvaluateDerivatives(c.cu, c.cv + (b > 0 ? -h : h), 1, up), 0);
    ASSERT_EQ(s->EvaluateDerivatives(c.cu, c.cv, 1, down), 0);
    const QxgVector3d suv = (down[1] - up[1]) / (b > 0 ? h : -h);
    const QxgVector3d expected = edge[0] + edge[1] * a + edge[2] * b + suv * (a * b);
    EXPECT_LT(Dist(at[0], expected), 1e-4 * (1 + std::abs(a * b)));
    if (a == 0) {
      EXPECT_LT(Dist(at[0], edge[0] + edge[2] * b), 1e-12);
    }
    if (b == 0) {
      EXPECT_LT(Dist(at[0], edge[0] + edge[1] * a), 1e-12);
    }
    // The partials are those of the extension itself.
    QxgVector3d pu[6], pv[6];
    ASSERT_EQ(s->EvaluateDerivatives(c.u + h, c.v, 0, pu), 0);
    ASSERT_EQ(s->EvaluateDerivatives(c.u, c.v + h, 0, pv), 0);
    EXPECT_LT(Dist((pu[0] - at[0]) / h, at[1]), 1e-4);
    EXPECT_LT(Dist((pv[0] - at[0]) / h, at[2]), 1e-4);
  }
}

// A cubic profile in the plane z = 0 over [0, 1], curving to its end.
QxSmartPtr<QxgCurve> Profile() {
  QxgCurve* c = nullptr;
  EXPECT_EQ(QxgCurve::CreateBSplineCurveXt({{0, 0, 0}, {1, 0.2, 0}, {2, 0.9, 0}, {2.5, 2, 0}}, {}, {0, 1},
                                           {4, 4}, 3, 3, false, c),
            0);
  return QxSmartPtr<QxgCurve>(c);
}

TEST(SurfaceExtension, ASweptSurfaceRunsOnAlongItsProfilesEndTangent) {
  const QxSmartPtr<QxgCurve> profile = Profile();
  ASSERT_TRUE(profile);
  QxgSurface *extrusion = nullptr, *revolution = nullptr;
  ASSERT_EQ(QxgSurface::CreateExtrusion(profile->Copy(), {0, 0, 1}, extrusion), 0);
  const QxSmartPtr<QxgSurface> holdExtrusion(extrusion);
  ASSERT_EQ(QxgSurface::CreateRevolution(profile->Copy(), {-1, 0, 0}, {0, 1, 0}, revolution), 0);
  const QxSmartPtr<QxgSurface> holdRevolution(revolution);
  for (const double u : {-0.4, 1.3}) {
    const double end = u < 0 ? 0.0 : 1.0;
    QxgVector3d c[2];
    ASSERT_EQ(profile->EvaluateDerivatives(end, 1, c), 0);
    const QxgVector3d beyond = c[0] + c[1] * (u - end);
    for (const double v : {0.0, 0.7}) {
      SCOPED_TRACE(testing::Message() << "at (" << u << ", " << v << ")");
      QxgVector3d e[6], r[6], at[6];
      ASSERT_EQ(extrusion->EvaluateDerivatives(u, v, 2, e), 0);
      EXPECT_LT(Dist(e[0], beyond + QxgVector3d{0, 0, v}), 1e-12);
      EXPECT_LT(Dist(e[1], c[1]), 1e-12);
      EXPECT_LT(e[3].Length(), 1e-12);
      ASSERT_EQ(revolution->EvaluateDerivatives(u, v, 2, r), 0);
      ASSERT_EQ(revolution->EvaluateDerivatives(end, v, 1, at), 0);
      // Turning commutes with the linear run: the edge point's turned tangent carries it on.
      EXPECT_LT(Dist(r[0], at[0] + at[1] * (u - end)), 1e-12);
      EXPECT_LT(Dist(r[1], at[1]), 1e-12);
    }
  }
}

TEST(SurfaceExtension, AnOffsetOfAnExtrusionWidenedPastItsProfileFindsFeetThere) {
  // As a blend's support is widened so that its ball rolls on: the foot of a point that lies
  // off the profile's end is found on the extension, at the offset's distance.
  const QxSmartPtr<QxgCurve> profile = Profile();
  QxgSurface *extrusion = nullptr, *offset = nullptr;
  ASSERT_EQ(QxgSurface::CreateExtrusion(profile->Copy(), {0, 0, 1}, extrusion), 0);
  ASSERT_EQ(QxgSurface::CreateOffset(0.25, extrusion, offset), 0);
  const QxSmartPtr<QxgSurface> hold(offset);
  double box[4];
  offset->GetParameterBox(box);
  box[0] = -1;
  box[2] = 2;
  ASSERT_EQ(offset->SetParameterBox(box), 0);
  QxgVector3d at[3], n;
  ASSERT_EQ(offset->EvaluateDerivatives(1.4, 0.3, 1, at), 0);
  ASSERT_EQ(offset->GetNormal(1.4, 0.3, 0, n), 0);
  std::vector<QxgSurfaceSolution> feet;
  ASSERT_EQ(offset->ProjectPoint(at[0] + n * 0.01, 1e-12, feet), 0);
  ASSERT_FALSE(feet.empty());
  EXPECT_NEAR(feet.front().u, 1.4, 1e-9);
  EXPECT_NEAR(feet.front().distance, 0.01, 1e-12);
}

TEST(SurfaceExtension, AnOffsetRunsOnOverItsBasesExtension) {
  const QxSmartPtr<QxgSurface> base = Patch(false);
  QxgSurface* offset = nullptr;
  ASSERT_EQ(QxgSurface::CreateOffset(-0.25, base->Copy(), offset), 0);
  const QxSmartPtr<QxgSurface> hold(offset);
  for (const auto& [u, v] : {std::pair{0.4, -0.9}, std::pair{2.5, 2.0}, std::pair{-0.6, 3.5}}) {
    QxgVector3d b[6], o[6], n;
    ASSERT_EQ(base->EvaluateDerivatives(u, v, 1, b), 0);
    ASSERT_EQ(offset->EvaluateDerivatives(u, v, 2, o), 0);
    ASSERT_EQ(base->GetNormal(u, v, 0, n), 0);
    EXPECT_LT(Dist(o[0], b[0] + n * -0.25), 1e-12) << "at (" << u << ", " << v << ")";
  }
}

TEST(SurfaceExtension, AnOffsetTakesItsNormalsLimitWhereASideCollapses) {
  const QxSmartPtr<QxgSurface> base = Patch(true);
  QxgSurface* offset = nullptr;
  ASSERT_EQ(QxgSurface::CreateOffset(0.5, base->Copy(), offset), 0);
  const QxSmartPtr<QxgSurface> hold(offset);
  for (double v : {0.0, 0.4, 1.5, 2.2, 3.0, -0.5}) {
    SCOPED_TRACE(testing::Message() << "at v " << v);
    QxgVector3d on[6], near[6];
    ASSERT_EQ(offset->EvaluateDerivatives(0.0, v, 1, on), 0);
    ASSERT_EQ(offset->EvaluateDerivatives(1e-7, v, 1, near), 0);
    // The offset leaves the apex along the normal's limit, not along rounding noise.
    EXPECT_LT(Dist(on[0], near[0]), 1e-5);
    EXPECT_NEAR(on[0].Length(), 0.5, 1e-9);  // the apex is the origin
    EXPECT_LT(Dist(on[1], near[1]), 1e-4);
  }
}

TEST(SurfaceExtension, AMovedCopyRunsOnFromItsOwnEdge) {
  // Points beyond one side stand on one edge point, whose partials the surface keeps: a moved
  // copy, met at the same points right after the original, gives the moved points.
  const QxSmartPtr<QxgSurface> s = Patch(false);
  QxMatrix shift;
  shift.SetTranslation({0.5, -1, 2});
  for (const auto& [u, v] : {std::pair{0.7, -0.8}, std::pair{2.6, 1.1}, std::pair{-0.5, 3.4}}) {
    SCOPED_TRACE(testing::Message() << "at (" << u << ", " << v << ")");
    QxgVector3d at[6], moved[6];
    ASSERT_EQ(s->EvaluateDerivatives(u, v, 2, at), 0);
    const QxSmartPtr<QxgSurface> copy(s->Copy());
    ASSERT_EQ(copy->Transform(shift), 0);
    ASSERT_EQ(copy->EvaluateDerivatives(u, v, 2, moved), 0);
    EXPECT_LT(Dist(moved[0], at[0] + QxgVector3d(0.5, -1, 2)), 1e-12);
    for (int k = 1; k < 6; ++k)
      EXPECT_LT(Dist(moved[k], at[k]), 1e-12) << k;
    QxgVector3d again[6];
    ASSERT_EQ(s->EvaluateDerivatives(u, v, 2, again), 0);
    EXPECT_EQ(Dist(again[0], at[0]), 0.0);
  }
}
TEST(SurfaceExtension, AMovedCopyOfAnOffsetGivesItsOwnPoints) {
  // Copies of an offset of a B-spline share its last evaluation; a moved copy must not.
  const QxSmartPtr<QxgSurface> base = Patch(false);
  QxgSurface* made = nullptr;
  ASSERT_EQ(QxgSurface::CreateOffset(0.5, base->Copy(), made), 0);
  const QxSmartPtr<QxgSurface> offset(made);
  QxMatrix shift;
  shift.SetTranslation({0.5, -1, 2});
  for (const auto& [u, v] : {std::pair{0.7, 1.2}, std::pair{2.6, 1.1}}) {
    SCOPED_TRACE(testing::Message() << "at (" << u << ", " << v << ")");
    QxgVector3d at[6], moved[6], again[6];
    ASSERT_EQ(offset->EvaluateDerivatives(u, v, 2, at), 0);
    const QxSmartPtr<QxgSurface> copy(offset->Copy());
    ASSERT_EQ(copy->Transform(shift), 0);
    ASSERT_EQ(copy->EvaluateDerivatives(u, v, 2, moved), 0);
    EXPECT_LT(Dist(moved[0], at[0] + QxgVector3d(0.5, -1, 2)), 1e-12);
    ASSERT_EQ(offset->EvaluateDerivatives(u, v, 1, again), 0);
    EXPECT_EQ(Dist(again[0], at[0]), 0.0);
  }
}
}  // namespace
