// Areas and volumes of hand-built solids against their closed forms, in place, moved, scaled
// and mirrored.
#include "BrepBuilders.h"
#include "kernel/topology/QxFaceIntegrals.h"
#include "measure/BrepMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Relative accuracy the measures must reach (the host promises 1e-4; we hold them far tighter).
constexpr double kRelative = 1e-9;

struct Solid {
  const char* name;
  std::function<QxSmartPtr<QxBrepData>()> make;
  double area, volume;
};

std::vector<Solid> Solids() {
  const double r = 1.5, h = 2.5, R = 3.0, t = 0.75;
  const double a = 4, b = 3, c = 2, rho = 0.8;
  return {
      {"box", [=] { return MakeBox(a, b, c); }, 2 * (a * b + b * c + a * c), a * b * c},
      {"cylinder with seam", [=] { return MakeCylinder(r, h, true); }, 2 * kPi * r * (r + h),
       kPi * r * r * h},
      {"cylinder with a seam p-curve a period ahead", [=] { return MakeCylinder(r, h, true, true); },
       2 * kPi * r * (r + h), kPi * r * r * h},
      {"cylinder of rings", [=] { return MakeCylinder(r, h, false); }, 2 * kPi * r * (r + h),
       kPi * r * r * h},
      {"cone", [=] { return MakeCone(r, h); }, kPi * r * (r + std::hypot(r, h)), kPi * r * r * h / 3},
      {"sphere without loops", [=] { return MakeSphere(R, 0); }, 4 * kPi * R * R, 4 * kPi * R * R * R / 3},
      {"sphere with seam", [=] { return MakeSphere(R, 1); }, 4 * kPi * R * R, 4 * kPi * R * R * R / 3},
      {"sphere of two caps", [=] { return MakeSphere(R, 2); }, 4 * kPi * R * R, 4 * kPi * R * R * R / 3},
      {"sphere halved through its poles", [=] { return MakeSphere(R, 3); }, 4 * kPi * R * R,
       4 * kPi * R * R * R / 3},
      {"torus", [=] { return MakeTorus(R, t); }, 4 * kPi * kPi * R * t, 2 * kPi * kPi * R * t * t},
      {"torus of a patch and a face with a hole", [=] { return MakeTorusWithPatch(R, t); },
       4 * kPi * kPi * R * t, 2 * kPi * kPi * R * t * t},
      {"torus in two bands, one ring on the seam", [=] { return MakeTorusBands(R, t, kPi / 2, kPi); },
       4 * kPi * kPi * R * t, 2 * kPi * kPi * R * t * t},
      {"torus in two bands, the rest across the seam", [=] { return MakeTorusBands(R, t, 0.3, 2.5); },
       4 * kPi * kPi * R * t, 2 * kPi * kPi * R * t * t},
      {"torus in two bands between meridians, the rest across the seam",
       [=] { return MakeTorusMeridianBands(R, t, 0.3, 2.0); }, 4 * kPi * kPi * R * t,
       2 * kPi * kPi * R * t * t},
      {"filleted block", [=] { return MakeFilletedBlock(a, b, c, rho); },
       2 * (a * b - (1 - kPi / 4) * rho * rho) + (a + b + (b - rho) + (a - rho)) * c + kPi * rho / 2 * c,
       (a * b - (1 - kPi / 4) * rho * rho) * c},
  };
}

QxMatrix Placement(double scale, bool mirrored) {
  // A rotation about (1, 2, 2) / 3, a scale, a mirror in x and a shift.
  QxgAxis2Placement p;
  (void)p.SetRotation({0, 0, 0}, {1, 2, 2}, 0.7);
  QxMatrix m = p.ToMatrix();
  QxMatrix s;
  s.SetColumn(0, {mirrored ? -scale : scale, 0, 0});
  s.SetColumn(1, {0, scale, 0});
  s.SetColumn(2, {0, 0, scale});
  s.SetTranslation({10, -20, 5});
  return s * m;
}

void ExpectClose(double measured, double expected, const char* what) {
  EXPECT_NEAR(measured, expected, kRelative * std::abs(expected)) << what;
}

TEST(BrepMeasure, ClosedFormsInPlace) {
  for (const Solid& s : Solids()) {
    SCOPED_TRACE(s.name);
    const QxSmartPtr<QxBrepData> data = s.make();
    const measure::BrepMeasure m = measure::MeasureBrepData(*data, QxMatrix());
    EXPECT_TRUE(m.closed);
    EXPECT_EQ(m.failedFaces, 0);
    ExpectClose(m.area, s.area, "area");
    ExpectClose(m.volume, s.volume, "volume");
  }
}

TEST(BrepMeasure, MovedScaledAndMirroredPlacements) {
  for (const Solid& s : Solids()) {
    SCOPED_TRACE(s.name);
    const QxSmartPtr<QxBrepData> data = s.make();
    for (bool mirrored : {false, true}) {
      const measure::BrepMeasure m = measure::MeasureBrepData(*data, Placement(2.0, mirrored));
      ExpectClose(m.area, 4 * s.area, mirrored ? "mirrored area" : "area");
      ExpectClose(m.volume, 8 * s.volume, mirrored ? "mirrored volume" : "volume");
    }
  }
}

// Two rings cut a torus into two bands, and either band is between them: the loops' direction
// says which is the face's, whatever window of the periodic latitude their points fall in.
TEST(BrepMeasure, TorusBandsFollowTheirLoops) {
  const double R = 3.0, t = 0.75;
  // The band's area from latitude a to b: the integral of t (R + t cos v) over u and v.
  auto band = [&](double a, double b) {
    return 2 * kPi * t * (R * (b - a) + t * (std::sin(b) - std::sin(a)));
  };
  const struct {
    double v0, v1;
  } cuts[] = {{kPi / 2, kPi}, {-kPi, kPi / 2}, {0.3, 2.5}, {-2.5, -0.3}, {-0.4, 0.4}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.v0);
    const QxSmartPtr<QxBrepData> data = MakeTorusBands(R, t, cut.v0, cut.v1);
    QxTArray<QxFace*> faces;
    data->GetFaces(faces);
    ASSERT_EQ(faces.GetCount(), 2u);
    const double expected[2] = {band(cut.v0, cut.v1), band(cut.v1, cut.v0 + 2 * kPi)};
    for (int k = 0; k < 2; ++k) {
      for (bool turned : {false, true}) {
        QxFaceIntegrals f;
        ASSERT_EQ(QxIntegrateFace(*faces[k], QxMatrix(), {}, f), 0);
        ExpectClose(f.area, expected[k], turned ? "area of the turned face" : "area");
        faces[k]->Reverse();  // the same band, facing the other way
      }
    }
  }
}

// A reversed surface under a face of the other sense is the same face: its parameters, and so
// its loops in them, are unchanged, and only which side the surface calls its normal differs.
TEST(BrepMeasure, ReversedSurfacesUnderTurnedSensesMeasureAlike) {
  for (const Solid& s : Solids()) {
    SCOPED_TRACE(s.name);
    const QxSmartPtr<QxBrepData> data = s.make();
    QxTArray<QxFace*> faces;
    data->GetFaces(faces);
    for (QxFace* f : faces) {
      QxSmartPtr<QxgSurface> reversed(f->GetSurface()->Copy());
      ASSERT_EQ(reversed->Reverse(), 0);
      f->SetSurface(reversed.Get());
      f->SetSense(!f->GetSense());
    }
    const measure::BrepMeasure m = measure::MeasureBrepData(*data, QxMatrix());
    ExpectClose(m.area, s.area, "area");
    ExpectClose(m.volume, s.volume, "volume");
  }
}

TEST(BrepMeasure, FacesPointingInwardsGiveANegativeVolume) {
  const QxSmartPtr<QxBrepData> data = MakeCylinder(1, 2, true);
  QxTArray<QxFace*> faces;
  data->GetFaces(faces);
  for (QxFace* f : faces)
    f->Reverse();
  const measure::BrepMeasure m = measure::MeasureBrepData(*data, QxMatrix());
  ExpectClose(m.volume, -kPi * 2, "volume");
  ExpectClose(m.area, 2 * kPi * 3, "area");
}

TEST(BrepMeasure, UnitScalesOfModelAndDataApplyOnce) {
  const QxSmartPtr<QxBrepData> data = MakeBox(1, 2, 3);
  data->SetUnitScale(1000);
  QxSmartPtr<QxBrepModel> model(data->CreateBrepModel(1000026));
  ASSERT_TRUE(model);
  QxMatrix milli;
  for (int c = 0; c < 3; ++c)
    milli.SetColumn(c, QxgVector3d(c == 0, c == 1, c == 2) * 0.001);
  const measure::BrepMeasure m = measure::MeasureBrepModel(*model, milli);
  ExpectClose(m.volume, 6, "volume");
  ExpectClose(m.area, 22, "area");
}

// A walk that meets one body under several placements integrates it once where the placements
// differ by a similarity, and afresh where one shears it.
TEST(BrepMeasure, BodiesMetAgainScaleWithTheirPlacement) {
  const double a = 4, b = 3, c = 2;
  const QxSmartPtr<QxBrepData> data = MakeBox(a, b, c);
  QxSmartPtr<QxBrepModel> model(data->CreateBrepModel(1000026));
  ASSERT_TRUE(model);
  QxMatrix shear;
  shear.SetColumn(1, {0.5, 1, 0});  // y' = y + x / 2: the volume stays, the area does not
  const double sheared = 2 * (a * b + a * c + b * c * std::hypot(1.0, 0.5));
  measure::BrepMeasures measures;
  struct Case {
    const char* name;
    QxMatrix placement;
    double area, volume;
  };
  for (const Case& k :
       {Case{"in place", QxMatrix(), 2 * (a * b + b * c + a * c), a * b * c},
        Case{"moved and doubled", Placement(2.0, false), 8 * (a * b + b * c + a * c), 8 * a * b * c},
        Case{"mirrored and tripled", Placement(3.0, true), 18 * (a * b + b * c + a * c), 27 * a * b * c},
        Case{"sheared", shear, sheared, a * b * c},
        Case{"in place again", QxMatrix(), 2 * (a * b + b * c + a * c), a * b * c}}) {
    SCOPED_TRACE(k.name);
    const measure::BrepMeasure m = measures.Of(*model, k.placement);
    EXPECT_TRUE(m.closed);
    ExpectClose(m.area, k.area, "area");
    ExpectClose(m.volume, k.volume, "volume");
  }
}

TEST(BrepMeasure, OpenShellHasNoVolume) {
  const QxSmartPtr<QxBrepData> data = MakeBox(1, 1, 1);
  data->GetConnexes()[0]->GetShells()[0]->SetClosed(false);
  const measure::BrepMeasure m = measure::MeasureBrepData(*data, QxMatrix());
  EXPECT_FALSE(m.closed);
  EXPECT_TRUE(std::isnan(m.volume));
  ExpectClose(m.area, 6, "area");
}

}  // namespace
