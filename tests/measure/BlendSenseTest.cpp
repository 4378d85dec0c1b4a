// A blend's reversal swaps its sides (v to 1 - v), which already turns the normal its parameters
// give: a face of one sense measures the opposite flux on the reversed blend, as on any other
// reversed surface.
#include "kernel/geometry/QxgBlend.h"
#include "kernel/topology/QxFaceIntegrals.h"
#include "kernel/topology/QxTopology.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kRelative = 1e-9;

QxSmartPtr<QxgSurface> Plane(const QxgVector3d& origin, const QxgVector3d& x, const QxgVector3d& y) {
  QxgAxis2Placement placement;
  placement.Set(origin, x, y, false);
  QxgSurface* s = nullptr;
  EXPECT_EQ(QxgSurface::CreatePlane(placement, s), 0);
  return QxSmartPtr<QxgSurface>(s);
}

// The volume contribution of a face without loops over the whole surface box.
double Flux(QxgSurface* surface, bool sense, const QxgVector3d& centre) {
  QxSmartPtr<QxFace> face(new QxFace());
  face->SetSurface(surface);
  face->SetSense(sense);
  QxFaceIntegrals out;
  EXPECT_EQ(QxIntegrateFace(*face, QxMatrix(), centre, out), 0);
  return out.volume;
}

TEST(MeasureBlendSense, AReversedBlendTurnsTheFluxOfItsFaces) {
  // A ball of radius 1 rolling in the corner between the planes y = 0 and z = 0, along x.
  const double r = 1.0;
  QxSmartPtr<QxgSurface> floor = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  QxSmartPtr<QxgSurface> wall = Plane({0, 0, 0}, {1, 0, 0}, {0, 0, -1});
  QxgCurve* spine = nullptr;
  ASSERT_EQ(QxgCurve::CreateSegment({0, r, r}, {2, r, r}, 3, spine), 0);
  QxSmartPtr<QxgCurve> hold(spine);
  QxgSurface* made = nullptr;
  ASSERT_EQ(QxgBlendXt::Create(floor.Get(), wall.Get(), spine, r, r, 1, nullptr, nullptr, nullptr, made), 0);
  QxSmartPtr<QxgSurface> blend(made);
  const QxgVector3d centre{1, 3, 3};
  const double forward = Flux(blend.Get(), true, centre);
  ASSERT_TRUE(std::isfinite(forward));
  ASSERT_GT(std::abs(forward), 0.1);
  QxSmartPtr<QxgSurface> reversed(blend->Copy());
  ASSERT_EQ(reversed->Reverse(0), 0);
  ASSERT_TRUE(reversed->IsReversed(0));
  EXPECT_NEAR(Flux(reversed.Get(), true, centre), -forward, kRelative * std::abs(forward));
  EXPECT_NEAR(Flux(reversed.Get(), false, centre), forward, kRelative * std::abs(forward));
}

}  // namespace
