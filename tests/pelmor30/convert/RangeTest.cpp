// Face parameter windows: a periodic window follows the face's parameter-space curves by whole
// periods on the face's own copy of the surface, and a blend face takes its range from its
// boundary curves and cross-section circles, whose boundary curves get parameter-space lines, and
// reaches past its arcs in v to the tolerated vertices on their section circles.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "CylinderSurface.h"
#include "convert/Internals.h"
#include "kernel/geometry/QxgBlend.h"
#include "kernel/topology/QxTopology.h"

namespace {

constexpr double kPi = std::numbers::pi;

QxSmartPtr<QxgCurve> Segment2d(double u0, double v0, double u1, double v1) {
  QxgCurve* c = nullptr;
  EXPECT_EQ(QxgCurve::CreateSegment({u0, v0, 0}, {u1, v1, 0}, 2, c), 0);
  return QxSmartPtr<QxgCurve>(c);
}

// A face on `surface` with one loop of coedges, each given a parameter-space curve and/or an
// edge with a curve (null for none).
struct Use {
  QxSmartPtr<QxgCurve> uv, curve;
  bool edge = true;
};
QxSmartPtr<QxFace> FaceOf(QxgSurface* surface, const std::vector<Use>& uses) {
  QxSmartPtr<QxFace> face(new QxFace());
  face->SetSurface(surface);
  QxSmartPtr<QxLoop> loop(new QxLoop());
  for (const Use& u : uses) {
    QxSmartPtr<QxCoEdge> c(new QxCoEdge());
    if (u.edge) {
      QxSmartPtr<QxEdge> e(new QxEdge());
      e->SetCurve(u.curve.Get());
      EXPECT_EQ(c->SetEdge(e.Get()), 0);
    }
    c->SetUVCurve(u.uv.Get());
    EXPECT_EQ(loop->AddCoEdge(c.Get()), 0);
  }
  EXPECT_EQ(face->AddLoop(loop.Get()), 0);
  return face;
}

std::vector<double> Window(const QxgSurface& s) {
  double w[4];
  s.GetParameterBox(w);
  return {w[0], w[1], w[2], w[3]};
}

TEST(ConvertRange, PeriodicWindowsMoveByWholePeriodsOnTheFacesOwnSurface) {
  struct Case {
    const char* what;
    double u0, u1;       // the p-curves' u extent
    double windowStart;  // expected window start (its width stays 2 pi)
  } const cases[] = {
      {"inside: unchanged", 1.0, 2.0, 0.0},
      {"one period above", 7.0, 9.0, 2 * kPi},
      {"two periods below", 1.0 - 4 * kPi, 2.0 - 4 * kPi, -4 * kPi},
      {"wider than the period: unchanged", -1.0, 7.0, 0.0},
      {"far away: found by division", 1.0 + 2e6 * kPi, 2.0 + 2e6 * kPi, 2e6 * kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QxSmartPtr<QxgSurface> shared = convtest::WindowedCylinder(10.0, 20.0);
    ASSERT_TRUE(shared);
    QxSmartPtr<QxFace> face = FaceOf(shared.Get(), {{Segment2d(c.u0, 5, c.u1, 5), nullptr},
                                                    {Segment2d(c.u1, 5, c.u1, 15), nullptr},
                                                    {Segment2d(c.u1, 15, c.u0, 15), nullptr},
                                                    {},
                                                    {nullptr, nullptr, false}});
    xtconv::FitXtPeriodicWindow(face.Get());
    const std::vector<double> w = Window(*face->GetSurface());
    EXPECT_NEAR(w[0], c.windowStart, 1e-9 * std::max(1.0, std::fabs(c.windowStart)));
    EXPECT_NEAR(w[2] - w[0], 2 * kPi, 1e-6);
    EXPECT_EQ(w[1], 0.0);
    EXPECT_EQ(w[3], 20.0);
    // The surface other faces share keeps its window.
    EXPECT_EQ(Window(*shared)[0], 0.0);
  }
}

TEST(ConvertRange, PeriodicWindowIgnoresFacesWithoutCurvesOrPeriods) {
  QxSmartPtr<QxgSurface> cylinder = convtest::WindowedCylinder(10.0, 20.0);
  ASSERT_TRUE(cylinder);
  QxSmartPtr<QxFace> bare = FaceOf(cylinder.Get(), {{nullptr, nullptr}});
  xtconv::FitXtPeriodicWindow(bare.Get());
  EXPECT_EQ(bare->GetSurface(), cylinder.Get());
  QxgSurface* plane = nullptr;
  ASSERT_EQ(QxgSurface::CreatePlane(QxgAxis2Placement{}, plane), 0);
  QxSmartPtr<QxgSurface> held(plane);
  QxSmartPtr<QxFace> flat = FaceOf(plane, {{Segment2d(7, 0, 9, 0), nullptr}});
  xtconv::FitXtPeriodicWindow(flat.Get());
  EXPECT_EQ(flat->GetSurface(), plane);
  xtconv::FitXtPeriodicWindow(nullptr);
}

// A blend of radius 5 between the planes z = 0 and y = 0 along the line y = z = 5.
struct Blend {
  QxSmartPtr<QxgSurface> surface;
  Blend() {
    QxgSurface *p1 = nullptr, *p2 = nullptr, *b = nullptr;
    QxgAxis2Placement onZ, onY;
    onY.Set({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true);
    EXPECT_EQ(QxgSurface::CreatePlane(onZ, p1), 0);
    EXPECT_EQ(QxgSurface::CreatePlane(onY, p2), 0);
    QxgCurve* spine = nullptr;
    EXPECT_EQ(QxgCurve::CreateLine({0, 5, 5}, {1, 0, 0}, spine), 0);
    EXPECT_EQ(QxgBlendXt::Create(p1, p2, spine, 5.0, 5.0, 1, nullptr, nullptr, nullptr, b), 0);
    surface = b;
  }
  QxSmartPtr<QxgCurve> Boundary(double u0, double u1, double v) {
    QxgCurve* c = nullptr;
    EXPECT_EQ(QxgCurve::CreateOnSurface(surface.Get(), Segment2d(u0, v, u1, v).Get(), c), 0);
    return QxSmartPtr<QxgCurve>(c);
  }
  static QxSmartPtr<QxgCurve> CrossSection(double x, double radius) {
    QxgAxis2Placement p;
    p.Set({x, 5, 5}, {0, 1, 0}, {1, 0, 0}, true);
    QxgCurve* c = nullptr;
    EXPECT_EQ(QxgCurve::CreateCircle(p, radius, 0.0, 360.0, c), 0);
    return QxSmartPtr<QxgCurve>(c);
  }
};

TEST(ConvertRange, BlendFacesTakeTheirRangeFromBoundariesAndCrossSections) {
  Blend blend;
  QxSmartPtr<QxFace> face = FaceOf(blend.surface.Get(), {{nullptr, blend.Boundary(2, 5, 0)},
                                                         {nullptr, Blend::CrossSection(5, 5.0)},
                                                         {nullptr, blend.Boundary(5, 2, 1)},
                                                         {nullptr, Blend::CrossSection(2, 5.0)},
                                                         {nullptr, nullptr, false}});
  ASSERT_EQ(xtconv::FitXtBlendFaceRange(face.Get(), blend.surface.Get()), 0);
  const std::vector<double> expected = {2, 0, 5, 1};
  const std::vector<double> window = Window(*face->GetSurface());
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(window[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 1e-9);
  const QxgBoundingBox2d box = face->GetParameterBox();
  EXPECT_NEAR(box.umin, 2, 1e-9);
  EXPECT_NEAR(box.umax, 5, 1e-9);
  // Each boundary curve now has its line along v = 0 or v = 1, running with its law.
  QxTArray<QxCoEdge*> coedges;
  face->GetCoEdges(coedges);
  const double sides[][3] = {{0, 2, 5}, {-1, 0, 0}, {1, 5, 2}, {-1, 0, 0}};
  for (std::uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QxgCurve* uv = coedges[i]->GetCurve();
    if (sides[i][0] < 0) {
      EXPECT_EQ(uv, nullptr);
      continue;
    }
    ASSERT_NE(uv, nullptr);
    QxgVector3d a, b;
    ASSERT_EQ(uv->GetEndPoints(&a, &b), 0);
    EXPECT_NEAR(a.x, sides[i][1], 1e-9);
    EXPECT_NEAR(b.x, sides[i][2], 1e-9);
    EXPECT_NEAR(a.y, sides[i][0], 1e-12);
    EXPECT_NEAR(b.y, sides[i][0], 1e-12);
  }
  // The blend other faces share keeps its window.
  EXPECT_NE(face->GetSurface(), blend.surface.Get());
}

TEST(ConvertRange, ReversedBoundaryCurvesBoundTheRangeByTheirLaws) {
  // A reversed curve's interval is its own one negated: its law, and the line given to its
  // coedge, run over the own one, here u from 2 to 5 on both sides.
  Blend blend;
  QxSmartPtr<QxgCurve> lower = blend.Boundary(2, 5, 0), upper = blend.Boundary(5, 2, 1);
  ASSERT_EQ(lower->Reverse(), 0);
  ASSERT_EQ(upper->Reverse(), 0);
  QxSmartPtr<QxFace> face = FaceOf(blend.surface.Get(), {{nullptr, lower}, {nullptr, upper}});
  ASSERT_EQ(xtconv::FitXtBlendFaceRange(face.Get(), blend.surface.Get()), 0);
  const std::vector<double> w = Window(*face->GetSurface());
  EXPECT_NEAR(w[0], 2, 1e-9);
  EXPECT_NEAR(w[2], 5, 1e-9);
  QxTArray<QxCoEdge*> coedges;
  face->GetCoEdges(coedges);
  for (std::uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QxgCurve* uv = coedges[i]->GetCurve();
    ASSERT_NE(uv, nullptr);
    QxgVector3d a, b;
    ASSERT_EQ(uv->GetEndPoints(&a, &b), 0);
    EXPECT_NEAR(std::min(a.x, b.x), 2, 1e-9);
    EXPECT_NEAR(std::max(a.x, b.x), 5, 1e-9);
  }
}

TEST(ConvertRange, OneCrossSectionBoundsTheSideItsCurvesLieOn) {
  struct Case {
    double middle;  // of the p-curves' u extent
    bool lower;     // the range ends at the cross-section (else starts there)
  } const cases[] = {{3.0, false}, {1.0, true}};
  for (const Case& c : cases) {
    Blend blend;
    const double before[4] = {-10, 0, 10, 1};
    ASSERT_EQ(blend.surface->SetParameterBox(before), 0);
    QxSmartPtr<QxFace> face = FaceOf(
        blend.surface.Get(), {{Segment2d(c.middle - 0.5, 0.2, c.middle + 0.5, 0.2), nullptr},
                              {nullptr, Blend::CrossSection(2, 5.0)},
                              {nullptr, Blend::CrossSection(7, 5.0 + 1e-8)}});  // radius off: not counted
    ASSERT_EQ(xtconv::FitXtBlendFaceRange(face.Get(), blend.surface.Get()), 0);
    const std::vector<double> w = Window(*face->GetSurface());
    EXPECT_NEAR(w[0], c.lower ? -10.0 : 2.0, 1e-9);
    EXPECT_NEAR(w[2], c.lower ? 2.0 : 10.0, 1e-9);
  }
}

TEST(ConvertRange, ACrossSectionArcEndingInsideTheSectionBoundsNeitherSide) {
  // The arc at u = 2 starts on the first support's boundary. Running to the other boundary, it
  // bounds the face's range with the p-curves, as a ring does; ending inside the section, where
  // another edge meets it that may run on to either side of it, it bounds neither.
  const double in = 5 - 5 * std::sqrt(0.5);
  struct Case {
    const char* what;
    QxgVector3d to;  // the arc's end
    double lo, hi;   // the window's u after
  } const cases[] = {{"across the section", {2, 0, 5}, 2, 3.5}, {"ending inside it", {2, in, in}, -10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Blend blend;
    const double before[4] = {-10, 0, 10, 1};
    ASSERT_EQ(blend.surface->SetParameterBox(before), 0);
    QxSmartPtr<QxFace> face = FaceOf(blend.surface.Get(), {{Segment2d(2.5, 0.2, 3.5, 0.2), nullptr},
                                                           {nullptr, Blend::CrossSection(2, 5.0)}});
    QxTArray<QxCoEdge*> coedges;
    face->GetCoEdges(coedges);
    QxEdge* arc = coedges[1]->GetEdge();
    arc->SetStartVertex(new QxVertex({2, 5, 0}));
    arc->SetEndVertex(new QxVertex(c.to));
    ASSERT_EQ(xtconv::FitXtBlendFaceRange(face.Get(), blend.surface.Get()), 0);
    const std::vector<double> w = Window(*face->GetSurface());
    EXPECT_NEAR(w[0], c.lo, 1e-9);
    EXPECT_NEAR(w[2], c.hi, 1e-9);
  }
}

TEST(ConvertRange, AToleratedVertexPastAnArcOnItsSectionCircleWidensTheBlendFacesWindow) {
  // The arc at u runs from (u, 5, 0) on z = 0 (v = 0) to (u, 0, 5) on y = 0 (v = 1), about
  // (u, 5, 5). A vertex that its tolerance lets lie off the face, 1 mm past the arc's end on
  // the circle carried on, takes the window in v with it; one as far off the circle does not.
  const double past = 2e-4;  // radians past the arc's end
  struct Case {
    const char* what;
    double radius;  // of the vertex about the spine
    double vmax;    // the window's after
  } const cases[] = {{"on the section circle", 5.0, 1 + past / (kPi / 2)}, {"off it", 5.001, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Blend blend;
    QxSmartPtr<QxFace> face =
        FaceOf(blend.surface.Get(), {{nullptr, blend.Boundary(2, 5, 0)}, {nullptr, blend.Boundary(5, 2, 1)}});
    QxTArray<QxCoEdge*> coedges;
    face->GetCoEdges(coedges);
    const QxgVector3d corner{5, 5 - c.radius * std::cos(past), 5 + c.radius * std::sin(past)};
    coedges[1]->GetEdge()->SetStartVertex(new QxVertex(corner, 2e-3));
    ASSERT_EQ(xtconv::FitXtBlendFaceRange(face.Get(), blend.surface.Get()), 0);
    const std::vector<double> w = Window(*face->GetSurface());
    EXPECT_NEAR(w[1], 0.0, 1e-12);
    EXPECT_NEAR(w[3], c.vmax, 1e-9);
    std::vector<QxgSurfaceSolution> feet;
    ASSERT_EQ(face->GetSurface()->ProjectPoint(corner, 1e-12, feet), 0);
    ASSERT_FALSE(feet.empty());
    if (c.radius == 5.0)
      EXPECT_LT(feet.front().distance, 1e-9);
    else
      EXPECT_GT(feet.front().distance, 1e-3);
  }
}

}  // namespace
