// Solids built the way the design-file conversion builds them: faces from the kernel's face
// builders, added with orientation left to the kernel. The kernel must close and orient the
// shells, and the volumes must come out right.
#include "measure/BrepMeasure.h"

#include "kernel/topology/QxFaceBuilders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRelative = 1e-9;

QxgCurve* Line(const QxgVector3d& a, const QxgVector3d& b) {
  QxgCurve* c = nullptr;
  return QxgCurve::CreateLineThroughPoints(a, b, 3, c) == 0 ? c : nullptr;
}

QxEdge* Edge(QxVertex* a, QxVertex* b) {
  return new QxEdge(a, b, Line(a->GetPoint(), b->GetPoint()));
}

// One closed shell of the faces, each added with "the kernel decides", then closed.
QxSmartPtr<QxBrepData> Body(const std::vector<QxSmartPtr<QxFace>>& faces) {
  QxSmartPtr<QxBrepData> data(QxBrepData::Create(nullptr, 11));
  auto* connex = new QxConnex();
  auto* shell = new QxShell();
  for (const auto& f : faces)
    (void)shell->AddFace(f.Get(), 2);
  (void)shell->ComputeClosed();
  (void)connex->AddShell(shell);
  (void)data->AddConnex(connex);
  return data;
}

bool IsClosed(const QxBrepData& data) {
  return data.GetConnexes()[0]->GetShells()[0]->IsClosed();
}

// A prism over a polygon profile, extruded by d: end faces from edges, side faces without loops
// and a loop added afterwards (generating, next side, projected back, previous side back).
QxSmartPtr<QxBrepData> Prism(const std::vector<QxgVector3d>& profile, const QxgVector3d& d,
                             bool flipEndNormal) {
  const size_t n = profile.size();
  std::vector<QxSmartPtr<QxVertex>> low, high;
  for (const auto& p : profile) {
    low.emplace_back(new QxVertex(p));
    high.emplace_back(new QxVertex(p + d));
  }
  std::vector<QxSmartPtr<QxEdge>> gen, proj, side;
  for (size_t i = 0; i < n; ++i) {
    gen.emplace_back(Edge(low[i].Get(), low[(i + 1) % n].Get()));
    proj.emplace_back(Edge(high[i].Get(), high[(i + 1) % n].Get()));
    side.emplace_back(Edge(low[i].Get(), high[i].Get()));
  }
  std::vector<QxSmartPtr<QxFace>> faces;
  for (size_t i = 0; i < n; ++i) {
    const QxgVector3d u = profile[(i + 1) % n] - profile[i];
    QxSmartPtr<QxFace> face;
    EXPECT_EQ(QxCreatePlanarSideFace(profile[i], u.Cross(d).Normalized(), face), 0);
    auto* loop = new QxLoop(0);
    (void)loop->AddCoEdge(new QxCoEdge(gen[i].Get(), true));
    (void)loop->AddCoEdge(new QxCoEdge(side[(i + 1) % n].Get(), true));
    (void)loop->AddCoEdge(new QxCoEdge(proj[i].Get(), false));
    (void)loop->AddCoEdge(new QxCoEdge(side[i].Get(), false));
    (void)face->AddLoop(loop);
    faces.push_back(face);
  }
  // Both end faces get the same normal: the kernel must turn one of them.
  QxSmartPtr<QxFace> bottom, top;
  EXPECT_EQ(QxCreatePlanarFace(gen, flipEndNormal ? -d : d, bottom), 0);
  EXPECT_EQ(QxCreatePlanarFace(proj, d * 0.3 + QxgVector3d(0.1, 0, 0), top), 0);
  faces.push_back(bottom);
  faces.push_back(top);
  return Body(faces);
}

QxSmartPtr<QxBrepData> Revolved(const std::vector<QxgCurve*>& profile, double sweepDegrees) {
  std::vector<QxSmartPtr<QxFace>> faces;
  for (QxgCurve* c : profile) {
    QxSmartPtr<QxFace> face;
    EXPECT_EQ(QxCreateRevolvedFace({c, 1}, {0, 0, 0}, {0, 0, 2}, 0.001, sweepDegrees, face), 0);
    QxSmartPtr<QxgCurve> release(c);
    faces.push_back(face);
  }
  return Body(faces);
}

void ExpectClose(double measured, double expected) {
  EXPECT_NEAR(measured, expected, kRelative * std::abs(expected));
}

TEST(KernelSolids, PrismsAreClosedAndPointOutwardsWhateverTheCallersSenses) {
  const std::vector<QxgVector3d> square{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  const std::vector<QxgVector3d> clockwise{{0, 0, 0}, {0, 1, 0}, {2, 1, 0}, {2, 0, 0}};
  const std::vector<QxgVector3d> lShape{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  struct Case {
    const std::vector<QxgVector3d>* profile;
    QxgVector3d d;
    bool flip;
    double volume, area;
  } cases[] = {
      {&square, {0, 0, 3}, false, 6, 2 * 2 + 3 * 6},
      {&square, {0, 0, -3}, true, 6, 2 * 2 + 3 * 6},
      {&clockwise, {0, 0, 3}, false, 6, 2 * 2 + 3 * 6},
      {&lShape, {1, 0.5, 2}, false, 4 * 2, 0},  // oblique: volume is base area x height
  };
  for (const Case& c : cases) {
    const QxSmartPtr<QxBrepData> data = Prism(*c.profile, c.d, c.flip);
    EXPECT_TRUE(IsClosed(*data));
    const measure::BrepMeasure m = measure::MeasureBrepData(*data, QxMatrix());
    ExpectClose(m.volume, c.volume);
    if (c.area > 0) ExpectClose(m.area, c.area);
  }
}

TEST(KernelSolids, RevolvedProfilesCloseGeometrically) {
  const double r = 1.5, h = 2.0;
  // A half circle with its ends on the axis: a sphere (the seam meets itself, poles collapse).
  QxgCurve* half = nullptr;
  QxgAxis2Placement meridian;
  (void)meridian.Set({0, 0, 0}, {0, 0, -1}, {0, -1, 0}, true);
  ASSERT_EQ(QxgCurve::CreateCircle(meridian, r, 0, 180, half), 0);
  const QxSmartPtr<QxBrepData> sphere = Revolved({half}, 360);
  EXPECT_TRUE(IsClosed(*sphere));
  const measure::BrepMeasure ms = measure::MeasureBrepData(*sphere, QxMatrix());
  ExpectClose(ms.volume, 4 * kPi * r * r * r / 3);
  ExpectClose(ms.area, 4 * kPi * r * r);

  // Three lines from the axis out, up and back: a cylinder of three faces sharing no edges.
  const QxSmartPtr<QxBrepData> cylinder =
      Revolved({Line({0, 0, 0}, {r, 0, 0}), Line({r, 0, 0}, {r, 0, h}), Line({r, 0, h}, {0, 0, h})}, -360);
  EXPECT_TRUE(IsClosed(*cylinder));
  const measure::BrepMeasure mc = measure::MeasureBrepData(*cylinder, QxMatrix());
  ExpectClose(mc.volume, kPi * r * r * h);
  ExpectClose(mc.area, 2 * kPi * r * (r + h));

  // A quarter turn leaves the body open.
  const QxSmartPtr<QxBrepData> quarter = Revolved({Line({1, 0, 0}, {1, 0, 1})}, 90);
  EXPECT_FALSE(IsClosed(*quarter));
  const measure::BrepMeasure mq = measure::MeasureBrepData(*quarter, QxMatrix());
  ExpectClose(mq.area, kPi / 2);
  EXPECT_TRUE(std::isnan(mq.volume));
}

TEST(KernelSolids, ConeAndCylinderBuildersMakeOpenLateralFaces) {
  // Axis from the second centre (0,0,0) to the first (0,0,4); radius1 at the second centre.
  const QxConeRecord frustum{{1, 0, 0}, {0, 0, 4}, {0, 0, 0}, 2.0, 1.0, 0.0, 2 * kPi};
  const QxConeRecord apex{{0, 1, 0}, {0, 0, 4}, {0, 0, 0}, 0.0, 3.0, 2 * kPi, 0.0};
  const QxConeRecord tube{{1, 1, 0}, {1, 1, 5}, {1, 1, 1}, 0.5, 0.5, 0.0, kPi};
  struct Case {
    const QxConeRecord* record;
    bool cylinder;
    double area;
  } cases[] = {
      {&frustum, false, kPi * (2.0 + 1.0) * std::hypot(1.0, 4.0)},
      {&apex, false, kPi * 3.0 * std::hypot(3.0, 4.0)},
      {&tube, true, kPi * 0.5 * 4},
  };
  for (const Case& c : cases) {
    QxConeFaceBuilder cone;
    QxCylinderFaceBuilder cylinder;
    QxConeFaceBuilder& builder = c.cylinder ? cylinder : cone;
    std::vector<QxSmartPtr<QxFace>> faces;
    ASSERT_EQ(builder.BuildFaces(faces, *c.record), 0);
    ASSERT_EQ(faces.size(), 1u);
    const QxSmartPtr<QxBrepData> data = Body(faces);
    EXPECT_FALSE(IsClosed(*data));
    ExpectClose(measure::MeasureBrepData(*data, QxMatrix()).area, c.area);
  }
  const QxConeRecord flat{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0, 1.0, 0.0, 1.0};
  std::vector<QxSmartPtr<QxFace>> faces;
  EXPECT_NE(QxConeFaceBuilder().BuildFaces(faces, flat), 0);
}

TEST(KernelSolids, WholeSphereIsClosedAndASinglePlanarFaceIsOpen) {
  QxSmartPtr<QxFace> ball;
  ASSERT_EQ(QxCreateRevolutionBody({0, 0, 2}, {2, 0, 0}, {1, 2, 3}, 0.5, ball), 0);
  const QxSmartPtr<QxBrepData> sphere = Body({ball});
  EXPECT_TRUE(IsClosed(*sphere));
  ExpectClose(measure::MeasureBrepData(*sphere, QxMatrix()).volume, 4 * kPi * 0.125 / 3);

  QxSmartPtr<QxVertex> a(new QxVertex({0, 0, 0})), b(new QxVertex({1, 0, 0})), c(new QxVertex({0, 1, 0}));
  std::vector<QxSmartPtr<QxEdge>> edges{QxSmartPtr<QxEdge>(Edge(a.Get(), b.Get())),
                                        QxSmartPtr<QxEdge>(Edge(c.Get(), b.Get())),
                                        QxSmartPtr<QxEdge>(Edge(c.Get(), a.Get()))};
  QxSmartPtr<QxFace> triangle;
  ASSERT_EQ(QxCreatePlanarFace(edges, {0.3, 0, -1}, triangle), 0);  // oblique, pointing down
  const QxSmartPtr<QxBrepData> sheet = Body({triangle});
  EXPECT_FALSE(IsClosed(*sheet));
  ExpectClose(measure::MeasureBrepData(*sheet, QxMatrix()).area, 0.5);
  QxgVector3d n;
  const QxFace& f = *triangle;
  ASSERT_EQ(f.GetSurface()->GetNormal(0, 0, 0, n), 0);
  EXPECT_NEAR(n.z * (f.GetSense() ? 1 : -1), -1.0, 1e-12);  // the caller's side is outside
}

TEST(KernelSolids, BuildersRefuseBadInput) {
  QxSmartPtr<QxFace> face;
  EXPECT_NE(QxCreatePlanarFace(std::vector<QxEdge*>{}, {0, 0, 1}, face), 0);
  EXPECT_NE(QxCreatePlanarSideFace({0, 0, 0}, {0, 0, 0}, face), 0);
  EXPECT_NE(QxCreatePlanarSideFace({NAN, 0, 0}, {0, 0, 1}, face), 0);
  EXPECT_NE(QxCreateBSplineSideFace(nullptr, {0, 0, 1}, face), 0);
  EXPECT_NE(QxCreateRevolvedFace({nullptr, 1}, {0, 0, 0}, {0, 0, 1}, 0.001, 90, face), 0);
  EXPECT_NE(QxCreateRevolutionBody({1, 0, 0}, {0, 1, 0}, {0, 0, 0}, -1, face), 0);
  EXPECT_FALSE(face);
}

}  // namespace
