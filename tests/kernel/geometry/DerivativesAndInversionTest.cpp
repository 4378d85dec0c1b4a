// Every curve and surface kind: derivatives agree with finite differences, a point evaluated
// and projected back comes back within 5e-9, seams and poles included, and a surface answers
// the same whatever it evaluated before.
#include "CountedSurface.h"
#include "GeometryTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {
constexpr double kInversion = 5e-9;

double Dist(const QxgVector3d& a, const QxgVector3d& b) {
  return (a - b).Length();
}

// Parameters spread over an interval, ends included.
std::vector<double> Spread(double a, double b, int n) {
  std::vector<double> t;
  for (int i = 0; i <= n; ++i)
    t.push_back(a + (b - a) * i / n);
  return t;
}

QxgInterval Finite(const QxgInterval& i) {
  return {std::max(i.start, -3.0), std::min(i.end, 3.0)};
}

// A surface's parameter box, cut to [-limit, limit] in both directions.
struct Box {
  double u0, v0, u1, v1;
};
Box Finite(const QxgSurface& surface, double limit) {
  double box[4];
  surface.GetParameterBox(box);
  return {std::max(box[0], -limit), std::max(box[1], -limit), std::min(box[2], limit),
          std::min(box[3], limit)};
}

TEST(CurveTable, DerivativesAgreeWithFiniteDifferences) {
  for (const CurveCase& c : AllCurves()) {
    SCOPED_TRACE(c.name);
    QxSmartPtr<QxgCurve> curve(c.make());
    ASSERT_TRUE(curve);
    const QxgInterval r = Finite(curve->GetInterval());
    const double h = 1e-5 * std::max(1.0, r.Length());
    for (double t : Spread(r.start + 2 * h, r.end - 2 * h, 7)) {
      QxgVector3d d[3], a[3], b[3];
      ASSERT_EQ(curve->EvaluateDerivatives(t, 2, d), 0);
      ASSERT_EQ(curve->EvaluateDerivatives(t + h, 1, a), 0);
      ASSERT_EQ(curve->EvaluateDerivatives(t - h, 1, b), 0);
      const double scale = 1 + d[1].Length() + d[2].Length();
      EXPECT_LT(Dist((a[0] - b[0]) / (2 * h), d[1]), 1e-6 * scale) << "first derivative at " << t;
      EXPECT_LT(Dist((a[1] - b[1]) / (2 * h), d[2]), 1e-5 * scale) << "second derivative at " << t;
    }
  }
}

TEST(CurveTable, EvaluateThenProjectReturnsToThePoint) {
  for (const CurveCase& c : AllCurves()) {
    SCOPED_TRACE(c.name);
    QxSmartPtr<QxgCurve> curve(c.make());
    ASSERT_TRUE(curve);
    const QxgInterval r = Finite(curve->GetInterval());
    for (double t : Spread(r.start, r.end, 9)) {
      QxgVector3d p;
      ASSERT_EQ(curve->EvaluatePoint(t, 0, p), 0);
      std::vector<QxgCurveSolution> feet;
      const QxgInterval* range = curve->IsBounded() ? nullptr : &r;
      ASSERT_EQ(curve->ProjectPoint(range, p, kInversion, feet), 0) << t;
      EXPECT_LT(feet.front().distance, kInversion) << t;
      QxgVector3d q;
      ASSERT_EQ(curve->EvaluatePoint(feet.front().parameter, 0, q), 0);
      EXPECT_LT(Dist(p, q), kInversion) << t;
      // A point off the curve projects to a foot whose chord is normal to the tangent.
      QxgVector3d d[2];
      ASSERT_EQ(curve->EvaluateDerivatives(t, 1, d), 0);
      const QxgVector3d off = p + QxgVector3d(d[1].y, -d[1].x, 0.3).Cross(d[1]).Normalized() * 0.01;
      ASSERT_EQ(curve->ProjectPoint(range, off, kInversion, feet), 0);
      EXPECT_LE(feet.front().distance, 0.01 + 1e-12);
    }
  }
}

TEST(SurfaceTable, DerivativesAgreeWithFiniteDifferences) {
  for (const SurfaceCase& c : AllSurfaces()) {
    SCOPED_TRACE(c.name);
    QxSmartPtr<QxgSurface> surface(c.make());
    ASSERT_TRUE(surface);
    const Box b = Finite(*surface, 2.0);
    const double h = 1e-5;
    // Five steps keep the samples off the B-splines' interior knots, where derivatives jump.
    for (double u : Spread(b.u0 + 0.1, b.u1 - 0.1, 5))
      for (double v : Spread(b.v0 + 0.1, b.v1 - 0.1, 5)) {
        QxgVector3d s[6], pu[6], mu[6], pv[6], mv[6];
        ASSERT_EQ(surface->EvaluateDerivatives(u, v, 2, s), 0);
        ASSERT_EQ(surface->EvaluateDerivatives(u + h, v, 1, pu), 0);
        ASSERT_EQ(surface->EvaluateDerivatives(u - h, v, 1, mu), 0);
        ASSERT_EQ(surface->EvaluateDerivatives(u, v + h, 1, pv), 0);
        ASSERT_EQ(surface->EvaluateDerivatives(u, v - h, 1, mv), 0);
        double scale = 1;
        for (int k = 1; k < 6; ++k)
          scale += s[k].Length();
        EXPECT_LT(Dist((pu[0] - mu[0]) / (2 * h), s[1]), 1e-6 * scale);
        EXPECT_LT(Dist((pv[0] - mv[0]) / (2 * h), s[2]), 1e-6 * scale);
        EXPECT_LT(Dist((pu[1] - mu[1]) / (2 * h), s[3]), 1e-5 * scale);
        EXPECT_LT(Dist((pv[1] - mv[1]) / (2 * h), s[4]), 1e-5 * scale);
        EXPECT_LT(Dist((pv[2] - mv[2]) / (2 * h), s[5]), 1e-5 * scale);
      }
  }
}

TEST(SurfaceTable, AnEvaluationAnswersAsAFreshOneWhateverWasAskedBefore) {
  // A surface that remembers its last evaluation must give the same bits as a fresh copy,
  // whichever order was asked at the same point just before.
  for (const SurfaceCase& c : AllSurfaces()) {
    SCOPED_TRACE(c.name);
    QxSmartPtr<QxgSurface> surface(c.make());
    ASSERT_TRUE(surface);
    const Box b = Finite(*surface, 1.0);
    for (double u : Spread(b.u0 + 0.1, b.u1 - 0.1, 2))
      for (double v : Spread(b.v0 + 0.1, b.v1 - 0.1, 2))
        for (int before = 0; before <= 2; ++before)
          for (int order = 0; order <= 2; ++order) {
            QxSmartPtr<QxgSurface> fresh(surface->Copy()), used(surface->Copy());
            ASSERT_TRUE(fresh && used);
            QxgVector3d expected[6], s[6];
            ASSERT_EQ(fresh->EvaluateDerivatives(u, v, order, expected), 0);
            ASSERT_EQ(used->EvaluateDerivatives(u, v, before, s), 0);
            ASSERT_EQ(used->EvaluateDerivatives(u, v, order, s), 0);
            for (int k = 0; k < (order == 0 ? 1 : order == 1 ? 3 : 6); ++k)
              EXPECT_EQ(Dist(s[k], expected[k]), 0.0)
                  << "order " << before << " then " << order << ", partial " << k;
          }
  }
}

TEST(SurfaceTable, EvaluateThenProjectReturnsToThePointAtSeamsAndPoles) {
  for (const SurfaceCase& c : AllSurfaces()) {
    SCOPED_TRACE(c.name);
    QxSmartPtr<QxgSurface> surface(c.make());
    ASSERT_TRUE(surface);
    // The box's edges are included: seams, poles and the B-splines' boundaries.
    const Box b = Finite(*surface, 2.0);
    for (double u : Spread(b.u0, b.u1, 6))
      for (double v : Spread(b.v0, b.v1, 6)) {
        QxgVector3d p;
        ASSERT_EQ(surface->EvaluatePoint(u, v, 0, p), 0);
        std::vector<QxgSurfaceSolution> feet;
        ASSERT_EQ(surface->ProjectPoint(p, kInversion, feet), 0) << u << ", " << v;
        EXPECT_LT(feet.front().distance, kInversion) << u << ", " << v;
        QxgVector3d q;
        ASSERT_EQ(surface->EvaluatePoint(feet.front().u, feet.front().v, 0, q), 0);
        EXPECT_LT(Dist(p, q), kInversion) << u << ", " << v;
      }
  }
}

// A thread's flank as the files hold it: linear across, and along it rational quarter circles
// that climb a pitch a turn, far more spans than the projection's grid samples. Each turn lies
// within the grid's spacing of the next, so a point is found only where the search starts on its
// own turn.
QxSmartPtr<QxgSurface> ThreadFlank(int turns) {
  constexpr double kInner = 0.010, kOuter = 0.0125, kPitch = 0.002;
  const int arcs = 4 * turns, rows = 2 * arcs + 1;
  std::vector<QxgVector3d> poles;
  std::vector<double> weights;
  for (const double radius : {kInner, kOuter})
    for (int r = 0; r < rows; ++r) {
      const double angle = std::numbers::pi / 4 * r, corner = r % 2 ? std::sqrt(2.0) : 1.0;
      poles.push_back({radius * corner * std::cos(angle), radius * corner * std::sin(angle),
                       kPitch * r / 8 + (radius - kInner)});
      weights.push_back(1.0 / corner);
    }
  std::vector<double> knots;
  std::vector<int> mult;
  for (int k = 0; k <= arcs; ++k) {
    knots.push_back(k);
    mult.push_back(k == 0 || k == arcs ? 3 : 2);
  }
  QxgSurface* s = nullptr;
  EXPECT_EQ(
      QxgSurface::CreateBSplineSurfaceXt(poles, weights, {0, 1}, knots, {2, 2}, mult, 1, 2, false, false, s),
      0);
  return QxSmartPtr<QxgSurface>(s);
}

TEST(SurfaceInversion, FindsEveryTurnOfASurfaceWithMoreSpansThanSamples) {
  const QxSmartPtr<QxgSurface> flank = ThreadFlank(250);
  ASSERT_TRUE(flank);
  for (const double u : {0.0, 0.4, 1.0})
    for (const double v : {0.3, 17.5, 401.0, 512.25, 999.9}) {
      QxgVector3d p;
      ASSERT_EQ(flank->EvaluatePoint(u, v, 0, p), 0);
      std::vector<QxgSurfaceSolution> feet;
      ASSERT_EQ(flank->ProjectPoint(p, kInversion, feet), 0);
      EXPECT_LT(feet.front().distance, kInversion) << u << ", " << v;
    }
}

// A surface searched again samples its grid of starting points once: the search of a point again
// asks for one point in place of the grid's (17 by 17). Moved or given another box, the surface is
// sampled afresh and its feet are its own, while a copy made before keeps the grid.
TEST(SurfaceInversion, SamplesItsGridOnceUntilTheSurfaceChanges) {
  constexpr int kGrid = 17 * 17;
  QxgSurface* made = nullptr;
  ASSERT_EQ(QxgSurface::CreateTorus(TiltedPlacement(), 3.0, 1.0, made), 0);
  int count = 0;
  const QxSmartPtr<QxgSurface> torus(new CountedSurface(QxSmartPtr<QxgSurface>(made), &count));
  std::vector<QxgSurfaceSolution> feet;
  const auto search = [&](const QxgSurface& s, const QxgVector3d& p) {
    const int before = count;
    EXPECT_EQ(s.ProjectPoint(p, kInversion, feet), 0);
    EXPECT_LT(feet.front().distance, kInversion);
    return count - before;
  };
  QxgVector3d p;
  ASSERT_EQ(torus->EvaluatePoint(1.1, 2.3, 0, p), 0);
  const int first = search(*torus, p);
  EXPECT_GT(first, kGrid);
  EXPECT_EQ(first - search(*torus, p), kGrid);
  const QxSmartPtr<QxgSurface> copy(torus->Copy());
  QxMatrix shift;
  shift.SetTranslation({0.5, -1, 2});
  ASSERT_EQ(torus->Transform(shift), 0);
  EXPECT_GT(search(*torus, p + QxgVector3d(0.5, -1, 2)), kGrid);
  EXPECT_EQ(first - search(*copy, p), kGrid);
  double box[4];
  torus->GetParameterBox(box);
  box[3] = 3.0;
  ASSERT_EQ(torus->SetParameterBox(box), 0);
  EXPECT_GT(search(*torus, p + QxgVector3d(0.5, -1, 2)), kGrid);
  EXPECT_LE(feet.front().v, 3.0);
}

TEST(SurfaceTable, NormalsAreUnitAndTurnWithReverse) {
  for (const SurfaceCase& c : AllSurfaces()) {
    SCOPED_TRACE(c.name);
    QxSmartPtr<QxgSurface> surface(c.make());
    ASSERT_TRUE(surface);
    const Box b = Finite(*surface, 1.0);
    const double u = 0.5 * (b.u0 + b.u1);
    const double v = 0.5 * (b.v0 + b.v1);
    QxgVector3d n, m;
    ASSERT_EQ(surface->GetNormal(u, v, 0, n), 0);
    EXPECT_NEAR(n.Length(), 1.0, 1e-12);
    ASSERT_EQ(surface->Reverse(0), 0);
    ASSERT_EQ(surface->GetNormal(u, v, 0, m), 0);
    EXPECT_LT(Dist(n, -m), 1e-12);
  }
}

}  // namespace
