// What the transmit-file conversion relies on beyond evaluation: intersection curves on both
// surfaces, blends rolling at their radius, exact interpolation and joins, laws, seams,
// writable handles and refusals.
#include "kernel/geometry/QxgBlend.h"
#include "kernel/geometry/QxgHandles.h"
#include "kernel/geometry/QxgLaw.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;

double DistanceTo(const QxgSurface& s, const QxgVector3d& p) {
  std::vector<QxgSurfaceSolution> feet;
  return s.ProjectPoint(p, 1e-12, feet) == 0 ? feet.front().distance : INFINITY;
}

TEST(TransmitRequests, IntersectionCurveLiesOnBothSurfaces) {
  QxgSurface *sphere = nullptr, *plane = nullptr;
  QxgAxis2Placement centre, cut;
  (void)cut.Set({0, 0, 0.6}, {1, 0, 0.2}, {0, 1, 0}, false);
  ASSERT_EQ(QxgSurface::CreateSphere(centre, 1.0, sphere), 0);
  ASSERT_EQ(QxgSurface::CreatePlane(cut, plane), 0);
  QxSmartPtr<QxgSurface> hold1(sphere), hold2(plane);
  // An open arc of the circle, from a chart a little off the true curve.
  std::vector<QxgVector3d> chart;
  for (int i = 0; i <= 6; ++i) {
    const double a = 0.2 + 0.5 * i;
    chart.push_back({0.75 * std::cos(a), 0.8 * std::sin(a), 0.6 + 0.15 * std::cos(a)});
  }
  QxgCurve* c = nullptr;
  ASSERT_EQ(QxgCurve::CreateIntersection(sphere, plane, 0, 0, chart, 2.0, 0.5, nullptr, nullptr, nullptr,
                                         nullptr, 1.0, 1e-6, c),
            0);
  QxSmartPtr<QxgCurve> curve(c);
  EXPECT_EQ(curve->GetClassId(), QxClassId::kIntersectionCurve);
  EXPECT_EQ(curve->GetInterval(), QxgInterval(2.0, 5.0));
  for (int k = 0; k <= 20; ++k) {
    QxgVector3d p;
    ASSERT_EQ(curve->EvaluatePoint(2.0 + 3.0 * k / 20, 0, p), 0);
    // Points come from the fit, within its tolerance of points refined onto both surfaces.
    EXPECT_LT(DistanceTo(*sphere, p), QxgIntersectionCurve::kFitTolerance);
    EXPECT_LT(DistanceTo(*plane, p), QxgIntersectionCurve::kFitTolerance);
  }
  EXPECT_NE(QxgCurve::CreateIntersection(sphere, plane, 0, 0, {chart[0]}, 0, 1, nullptr, nullptr, nullptr,
                                         nullptr, 1, 1e-6, c),
            0);
  EXPECT_NE(QxgCurve::CreateIntersection(nullptr, plane, 0, 0, chart, 0, 1, nullptr, nullptr, nullptr,
                                         nullptr, 1, 1e-6, c),
            0);
}

TEST(TransmitRequests, BlendRollsAtItsRadiusAndItsBoundariesTouchTheSupports) {
  // A ball of radius 0.5 rolling between the plane z = 0 and a cylinder of radius 2 about z.
  QxgSurface *floor = nullptr, *drum = nullptr, *blend = nullptr;
  QxgAxis2Placement axis;
  ASSERT_EQ(QxgSurface::CreatePlane(axis, floor), 0);
  ASSERT_EQ(QxgSurface::CreateCylinder(axis, 2.0, drum), 0);
  QxgCurve* spine = nullptr;
  QxgAxis2Placement ring;
  (void)ring.Set({0, 0, 0.5}, {1, 0, 0}, {0, 0, 1}, true);
  ASSERT_EQ(QxgCurve::CreateCircle(ring, 1.5, 0, 90, spine), 0);
  ASSERT_EQ(QxgBlendXt::Create(floor, drum, spine, 0.5, 0.5, 1, nullptr, nullptr, nullptr, blend), 0);
  QxSmartPtr<QxgSurface> held(blend);
  auto* b = static_cast<QxgBlendXt*>(blend);
  EXPECT_EQ(blend->GetClassId(), QxClassId::kRollingBallBlend);
  for (double u : {0.1, 0.7, 1.4})
    for (double v : {0.0, 0.3, 1.0}) {
      QxgVector3d p, c;
      ASSERT_EQ(blend->EvaluatePoint(u, v, 0, p), 0);
      ASSERT_EQ(spine->EvaluatePoint(u, 0, c), 0);
      EXPECT_NEAR((p - c).Length(), 0.5, 1e-10);
    }
  // Side 0 lies on the floor, side 1 on the drum; each call gives a new curve with a law.
  QxSmartPtr<QxgCurve> side0(b->GetBoundaryCurve(0)), side1(b->GetBoundaryCurve(1)),
      again(b->GetBoundaryCurve(0));
  ASSERT_TRUE(side0 && side1 && again);
  EXPECT_NE(side0.Get(), again.Get());
  EXPECT_EQ(side0->GetClassId(), QxClassId::kCurveOnSurface);
  auto* on = static_cast<QxgCurveOnSurface*>(side0.Get());
  ASSERT_NE(on->GetLaw(), nullptr);
  EXPECT_TRUE(on->GetLaw()->IsKindOf(QxClassId::kLinearLaw));
  for (double t : {0.2, 0.9, 1.5}) {
    QxgVector3d p0, p1;
    ASSERT_EQ(side0->EvaluatePoint(t, 0, p0), 0);
    ASSERT_EQ(side1->EvaluatePoint(t, 0, p1), 0);
    EXPECT_NEAR(p0.z, 0.0, 1e-10);
    EXPECT_NEAR(std::hypot(p1.x, p1.y), 2.0, 1e-10);
  }
  // Setting the law's interval sets the curve's.
  ASSERT_EQ(on->GetLaw()->SetInterval({0.3, 1.2}), 0);
  EXPECT_EQ(side0->GetInterval(), QxgInterval(0.3, 1.2));
  // Reversing swaps the sides (v to 1 - v) and turns the normal.
  QxgVector3d before, after, nb, na;
  ASSERT_EQ(blend->EvaluatePoint(0.5, 0.2, 0, before), 0);
  ASSERT_EQ(blend->GetNormal(0.5, 0.2, 0, nb), 0);
  ASSERT_EQ(blend->Reverse(0), 0);
  ASSERT_EQ(blend->EvaluatePoint(0.5, 0.8, 0, after), 0);
  ASSERT_EQ(blend->GetNormal(0.5, 0.8, 0, na), 0);
  EXPECT_LT((before - after).Length(), 1e-12);
  EXPECT_LT((nb + na).Length(), 1e-6);
  // Sides name supports, so a reversed blend's side 0 still lies on the floor.
  QxSmartPtr<QxgCurve> reversedSide0(b->GetBoundaryCurve(0));
  for (double t : {0.2, 0.9, 1.5}) {
    QxgVector3d p;
    ASSERT_EQ(reversedSide0->EvaluatePoint(t, 0, p), 0);
    EXPECT_NEAR(p.z, 0.0, 1e-10);
  }
  // A boundary surface cuts its support along the blend's edge, reversed blend or not: boundary
  // 0 on the second support (the drum), boundary 1 on the first (the floor). Their intersection,
  // from a chart a little off, runs on the blend.
  for (int boundary : {0, 1}) {
    QxgSurface* bound = nullptr;
    ASSERT_EQ(b->GetBoundarySurface(boundary, bound), 0);
    QxSmartPtr<QxgSurface> boundHeld(bound);
    EXPECT_EQ(bound->GetClassId(), QxClassId::kBlendBoundarySurface);
    QxgSurface* support = boundary == 0 ? drum : floor;
    const double radius = boundary == 0 ? 2.0 : 1.5, height = boundary == 0 ? 0.5 : 0.0;
    std::vector<QxgVector3d> chart;
    for (int i = 0; i <= 6; ++i) {
      const double a = 0.1 + 1.35 * i / 6;  // inside the blend's quarter turn
      chart.push_back({1.02 * radius * std::cos(a), 0.99 * radius * std::sin(a), height + 0.01});
    }
    QxgCurve* c = nullptr;
    ASSERT_EQ(QxgCurve::CreateIntersection(bound, support, 0, 0, chart, 0.0, 1.0, nullptr, nullptr, nullptr,
                                           nullptr, 1.0, 1e-6, c),
              0);
    QxSmartPtr<QxgCurve> edge(c);
    for (int k = 0; k <= 12; ++k) {
      QxgVector3d p;
      ASSERT_EQ(edge->EvaluatePoint(0.5 * k, 0, p), 0);
      EXPECT_NEAR(std::hypot(p.x, p.y), radius, 1e-9);
      EXPECT_NEAR(p.z, height, 1e-9);
      EXPECT_LT(DistanceTo(*blend, p), 1e-9);
    }
  }
  EXPECT_NE(QxgBlendXt::Create(floor, drum, nullptr, 0.5, 0.5, 1, nullptr, nullptr, nullptr, blend), 0);
}

TEST(TransmitRequests, BlendDerivativesHoldAtTheEndsOfABoundedSpine) {
  // A ball of radius 0.5 in the corner of the floor z = 0 and the wall x = 0, along a segment
  // that cannot be evaluated beyond its ends: there the differences are one-sided.
  QxgSurface *floor = nullptr, *wall = nullptr, *blend = nullptr;
  QxgAxis2Placement ground, side;
  (void)side.Set({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, false);
  ASSERT_EQ(QxgSurface::CreatePlane(ground, floor), 0);
  ASSERT_EQ(QxgSurface::CreatePlane(side, wall), 0);
  QxgCurve* spine = nullptr;
  ASSERT_EQ(QxgCurve::CreateSegment({0.5, 0, 0.5}, {0.5, 2, 0.5}, 3, spine), 0);
  ASSERT_EQ(QxgBlendXt::Create(floor, wall, spine, 0.5, 0.5, 1, nullptr, nullptr, nullptr, blend), 0);
  QxSmartPtr<QxgSurface> held(blend);
  const QxgInterval range = spine->GetInterval();
  QxgVector3d beyond;
  ASSERT_NE(spine->EvaluatePoint(range.end + 1e-3 * range.Length(), 0, beyond), 0);
  for (double u : {range.start, range.end}) {
    QxgVector3d end[6], inside[6];
    const double in = u == range.start ? u + 1e-3 * range.Length() : u - 1e-3 * range.Length();
    ASSERT_EQ(blend->EvaluateDerivatives(u, 0.3, 2, end), 0);
    ASSERT_EQ(blend->EvaluateDerivatives(in, 0.3, 2, inside), 0);
    for (int k = 1; k < 6; ++k)
      EXPECT_LT((end[k] - inside[k]).Length(), 1e-3 * (1 + inside[k].Length())) << k;
  }
}

TEST(TransmitRequests, BlendBeyondItsSupportFollowsTheFootHeldAtTheSupportsEdge) {
  // A ball of radius 0.5 between the wall x = 0 and a floor patch z = 0 that ends at y = 1,
  // along a spine to y = 2: beyond y = 1 the ball has rolled off the floor, whose foot is held
  // at the patch's edge, at (0.5, 1, 0). Followed there from the points before it, the blend
  // gives what a blend that searches the floor afresh gives.
  QxgSurface* wall = nullptr;
  QxgAxis2Placement side;
  (void)side.Set({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, false);
  ASSERT_EQ(QxgSurface::CreatePlane(side, wall), 0);
  QxSmartPtr<QxgSurface> wallHeld(wall);
  QxgSurface* floor = nullptr;
  ASSERT_EQ(QxgSurface::CreateBSplineSurfaceXt({{0, 0, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}}, {}, {0, 1},
                                               {0, 1}, {2, 2}, {2, 2}, 1, 1, false, false, floor),
            0);
  QxSmartPtr<QxgSurface> floorHeld(floor);
  QxgCurve* spine = nullptr;
  ASSERT_EQ(QxgCurve::CreateSegment({0.5, 0, 0.5}, {0.5, 2, 0.5}, 3, spine), 0);
  QxSmartPtr<QxgCurve> spineHeld(spine);
  const auto make = [&]() {
    QxgSurface* b = nullptr;
    EXPECT_EQ(QxgBlendXt::Create(floor, wall, spine, 0.5, 0.5, 1, nullptr, nullptr, nullptr, b), 0);
    return QxSmartPtr<QxgSurface>(b);
  };
  const QxSmartPtr<QxgSurface> followed = make();
  ASSERT_TRUE(followed);
  const QxgInterval range = spine->GetInterval();
  for (int k = 1; k <= 38; ++k) {
    const double u = range.start + range.Length() * k / 40;
    QxgVector3d p, fresh, contact;
    ASSERT_EQ(followed->EvaluatePoint(u, 0.4, 0, p), 0);
    if (k < 26) continue;  // the points beyond y = 1.25, more than 1 % off the radius
    const QxSmartPtr<QxgSurface> searched = make();
    ASSERT_TRUE(searched);
    ASSERT_EQ(searched->EvaluatePoint(u, 0.4, 0, fresh), 0);
    EXPECT_LT((p - fresh).Length(), 1e-12) << k;
    ASSERT_EQ(followed->EvaluatePoint(u, 0.0, 0, contact), 0);
    EXPECT_LT((contact - QxgVector3d{0.5, 1, 0}).Length(), 1e-9) << k;
  }
  // A parameter met again, once the contacts met since lie far from it, is searched for again,
  // or taken from the search before: the same point either way.
  const double early = range.start + 0.05 * range.Length();
  const QxSmartPtr<QxgSurface> fresh = make();
  QxgVector3d first, again;
  ASSERT_EQ(fresh->EvaluatePoint(early, 0.4, 0, first), 0);
  for (int k = 0; k < 20; ++k) {
    QxgVector3d p;
    ASSERT_EQ(fresh->EvaluatePoint(range.start + range.Length() * (0.5 + 0.02 * k), 0.4, 0, p), 0);
  }
  ASSERT_EQ(fresh->EvaluatePoint(early, 0.4, 0, again), 0);
  EXPECT_EQ(first.x, again.x);
  EXPECT_EQ(first.y, again.y);
  EXPECT_EQ(first.z, again.z);
}

TEST(TransmitRequests, BlendAndBoundaryDerivativesAreTheTorusOnes) {
  // The ball of radius 0.5 between the floor z = 0 and the drum of radius 2 about z sweeps a
  // torus: at spine angle u and arc share v, with w = pi v / 2, the blend is
  // ((1.5 + 0.5 sin w) cos u, (1.5 + 0.5 sin w) sin u, 0.5 - 0.5 cos w). Its derivatives, and
  // those of the boundary surfaces (the lines from a contact to the spine point), must be these
  // at the spine's ends too, and v must turn with the blend. They are the fit's of the contacts
  // along u, which holds its points within 1e-9 over spans up to a fifth long here: its second
  // derivatives in u may differ from the exact ones by up to 64e-9 / 0.2^2, some 2e-6.
  QxgSurface *floor = nullptr, *drum = nullptr, *blend = nullptr;
  QxgAxis2Placement axis, ring;
  ASSERT_EQ(QxgSurface::CreatePlane(axis, floor), 0);
  ASSERT_EQ(QxgSurface::CreateCylinder(axis, 2.0, drum), 0);
  (void)ring.Set({0, 0, 0.5}, {1, 0, 0}, {0, 0, 1}, true);
  QxgCurve* spine = nullptr;
  ASSERT_EQ(QxgCurve::CreateCircle(ring, 1.5, 0, 90, spine), 0);
  ASSERT_EQ(QxgBlendXt::Create(floor, drum, spine, 0.5, 0.5, 1, nullptr, nullptr, nullptr, blend), 0);
  QxSmartPtr<QxgSurface> held(blend);
  QxgSurface* bounds[2] = {nullptr, nullptr};
  for (int k : {0, 1})
    ASSERT_EQ(static_cast<QxgBlendXt*>(blend)->GetBoundarySurface(k, bounds[k]), 0);
  QxSmartPtr<QxgSurface> bound0(bounds[0]), bound1(bounds[1]);
  auto near = [](const QxgVector3d* got, const std::array<QxgVector3d, 6>& want, double tolerance) {
    EXPECT_LT((got[0] - want[0]).Length(), 1e-9);
    for (int k = 1; k < 6; ++k)
      EXPECT_LT((got[k] - want[k]).Length(), (k == 3 ? 2e-6 : tolerance) * (1 + want[k].Length()))
          << "derivative " << k;
  };
  for (bool reversed : {false, true}) {
    for (double u : {0.0, 0.4, kPi / 2})
      for (double v : {0.0, 0.35, 1.0}) {
        const double w = kPi * (reversed ? 1 - v : v) / 2, sign = reversed ? -1 : 1, c = std::cos(u),
                     s = std::sin(u), rho = 1.5 + 0.5 * std::sin(w), drho = kPi / 4 * std::cos(w) * sign,
                     dz = kPi / 4 * std::sin(w) * sign, ddrho = -kPi * kPi / 8 * std::sin(w),
                     ddz = kPi * kPi / 8 * std::cos(w);
        const std::array<QxgVector3d, 6> torus{QxgVector3d{rho * c, rho * s, 0.5 - 0.5 * std::cos(w)},
                                               {-rho * s, rho * c, 0},
                                               {drho * c, drho * s, dz},
                                               {-rho * c, -rho * s, 0},
                                               {-drho * s, drho * c, 0},
                                               {ddrho * c, ddrho * s, ddz}};
        QxgVector3d got[6];
        ASSERT_EQ(blend->EvaluateDerivatives(u, v, 2, got), 0);
        near(got, torus, 1e-8);
        if (reversed) continue;
        // Boundary 0 runs on the drum, boundary 1 on the floor, from the contact towards the spine.
        const std::array<QxgVector3d, 6> onDrum{QxgVector3d{(2 - 0.5 * v) * c, (2 - 0.5 * v) * s, 0.5},
                                                {-(2 - 0.5 * v) * s, (2 - 0.5 * v) * c, 0},
                                                {-0.5 * c, -0.5 * s, 0},
                                                {-(2 - 0.5 * v) * c, -(2 - 0.5 * v) * s, 0},
                                                {0.5 * s, -0.5 * c, 0},
                                                {0, 0, 0}};
        const std::array<QxgVector3d, 6> onFloor{QxgVector3d{1.5 * c, 1.5 * s, 0.5 * v},
                                                 {-1.5 * s, 1.5 * c, 0},
                                                 {0, 0, 0.5},
                                                 {-1.5 * c, -1.5 * s, 0},
                                                 {0, 0, 0},
                                                 {0, 0, 0}};
        ASSERT_EQ(bound0->EvaluateDerivatives(u, v, 2, got), 0);
        near(got, onDrum, 1e-8);
        ASSERT_EQ(bound1->EvaluateDerivatives(u, v, 2, got), 0);
        near(got, onFloor, 1e-8);
      }
    ASSERT_EQ(blend->Reverse(0), 0);
  }
}

TEST(TransmitRequests, InterpolationPassesThroughEveryPoint) {
  const std::vector<QxgVector3d> points{{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}, {6, 3, 1}};
  QxgCurve* c = nullptr;
  ASSERT_EQ(QxgCreateCurveThroughPoints(3, points, {}, c, 0), 0);
  QxSmartPtr<QxgCurve> curve(c);
  for (const auto& p : points) {
    std::vector<QxgCurveSolution> feet;
    ASSERT_EQ(curve->ProjectPoint(nullptr, p, 1e-12, feet), 0);
    EXPECT_LT(feet.front().distance, 1e-10);
  }
  EXPECT_NE(QxgCreateCurveThroughPoints(3, {points[0], points[0]}, {}, c, 0), 0);
  EXPECT_NE(QxgCreateCurveThroughPoints(3, {points[0]}, {}, c, 0), 0);
  // Given parameters, below zero as a reversed curve's are, are taken as they are; falling ones
  // are refused.
  const std::vector<double> at{-6, -4, -3, -1.5, -1};
  ASSERT_EQ(QxgCreateCurveThroughPoints(3, points, at, c, 0), 0);
  QxSmartPtr<QxgCurve> given(c);
  for (std::size_t i = 0; i < points.size(); ++i) {
    QxgVector3d p;
    ASSERT_EQ(given->EvaluatePoint(at[i], 0, p), 0);
    EXPECT_LT((p - points[i]).Length(), 1e-10) << "point " << i;
  }
  EXPECT_NE(QxgCreateCurveThroughPoints(3, points, {-6, -4, -5, -1.5, -1}, c, 0), 0);
  EXPECT_NE(QxgCreateCurveThroughPoints(3, points, {-1, -4, -3, -1.5, -0.5}, c, 0), 0);
}

TEST(TransmitRequests, JoinedSurfacesAreExact) {
  auto patch = [](double x0) {
    std::vector<QxgVector3d> poles;
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r)
        poles.push_back({x0 + c, double(r), std::sin(x0 + c) * r});
    QxgSurface* s = nullptr;
    EXPECT_EQ(
        QxgSurface::CreateBSplineSurfaceXt(poles, {}, {0, 1}, {0, 1}, {3, 3}, {3, 3}, 2, 2, false, false, s),
        0);
    return QxSmartPtr<QxgSurface>(s);
  };
  const auto a = patch(0), b = patch(2);
  QxgSurface* joined = nullptr;
  ASSERT_EQ(a->Join(*b, true, joined), 0);
  QxSmartPtr<QxgSurface> j(joined);
  double box[4];
  j->GetParameterBox(box);
  EXPECT_EQ(box[2], 2.0);
  for (double u : {0.0, 0.3, 1.0})
    for (double v : {0.0, 0.6}) {
      QxgVector3d p, q, r, s;
      ASSERT_EQ(a->EvaluatePoint(u, v, 0, p), 0);
      ASSERT_EQ(j->EvaluatePoint(u, v, 0, q), 0);
      ASSERT_EQ(b->EvaluatePoint(u, v, 0, r), 0);
      ASSERT_EQ(j->EvaluatePoint(u + 1, v, 0, s), 0);
      EXPECT_LT((p - q).Length(), 1e-14);
      EXPECT_LT((r - s).Length(), 1e-14);
    }
  const auto far = patch(5);
  EXPECT_NE(a->Join(*far, true, joined), 0);  // the boundaries do not meet
}

TEST(TransmitRequests, SeamsMoveParametersNotPoints) {
  QxgSurface* cyl = nullptr;
  ASSERT_EQ(QxgSurface::CreateCylinder(QxgAxis2Placement(), 1.0, cyl), 0);
  QxSmartPtr<QxgSurface> s(cyl);
  bool onSeam = false;
  ASSERT_EQ(s->IsOnSeam({1, 0, 0.5}, onSeam), 0);
  EXPECT_TRUE(onSeam);
  double scale[2], shift[2];
  ASSERT_EQ(s->MoveSeam({1, 0, 0.5}, scale, shift), 0);
  ASSERT_EQ(s->IsOnSeam({1, 0, 0.5}, onSeam), 0);
  EXPECT_FALSE(onSeam);
  EXPECT_EQ(shift[0], 0.0);  // parameter-space curves need not move
  QxgVector3d p;
  ASSERT_EQ(s->EvaluatePoint(0, 0.5, 0, p), 0);
  EXPECT_LT((p - QxgVector3d(1, 0, 0.5)).Length(), 1e-15);

  QxgCurve* circle = nullptr;
  ASSERT_EQ(QxgCurve::CreateCircle(QxgAxis2Placement(), 1.0, 0, 360, circle), 0);
  QxSmartPtr<QxgCurve> c(circle);
  ASSERT_EQ(c->IsOnSeam({1, 0, 0}, onSeam), 0);
  EXPECT_TRUE(onSeam);
  ASSERT_EQ(c->MoveSeam({1, 0, 0}), 0);
  ASSERT_EQ(c->IsOnSeam({1, 0, 0}, onSeam), 0);
  EXPECT_FALSE(onSeam);
  EXPECT_NEAR(c->GetInterval().Length(), 2 * kPi, 1e-12);
}

TEST(TransmitRequests, WritableHandlesCopySharedObjectsAndCopiesSharePoles) {
  QxgCurve* c = nullptr;
  ASSERT_EQ(
      QxgCurve::CreateBSplineCurve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {}, {0, 0, 0, 1, 1, 1}, 2, 3, false, c),
      0);
  QxSmartPtr<QxgCurve> cached(c);
  QxgCurveHandle handle(c);
  QxgCurve* writable = handle.GetWritable();
  ASSERT_NE(writable, nullptr);
  EXPECT_NE(writable, c);  // shared with the cache, so copied
  EXPECT_TRUE(static_cast<QxgBSplineCurve*>(writable)->SharesPolesWith(*static_cast<QxgBSplineCurve*>(c)));
  ASSERT_EQ(writable->SetInterval({0.2, 0.8}), 0);
  EXPECT_EQ(c->GetInterval(), QxgInterval(0, 1));
  EXPECT_EQ(handle.GetWritable(), writable);  // now held once: no further copy
  QxMatrix shift;
  shift.SetTranslation({1, 0, 0});
  ASSERT_EQ(writable->Transform(shift), 0);
  EXPECT_FALSE(static_cast<QxgBSplineCurve*>(writable)->SharesPolesWith(*static_cast<QxgBSplineCurve*>(c)));
  QxgVector3d p;
  ASSERT_EQ(c->EvaluatePoint(0, 0, p), 0);
  EXPECT_EQ(p, QxgVector3d(0, 0, 0));
}

TEST(TransmitRequests, ConstructorsRefuseBadInput) {
  QxgCurve* c = nullptr;
  QxgSurface* s = nullptr;
  const QxgAxis2Placement p;
  EXPECT_NE(QxgCurve::CreateLineThroughPoints({1, 2, 3}, {1, 2, 3}, 3, c), 0);
  EXPECT_NE(QxgCurve::CreateLine({0, 0, 0}, {0, 0, 0}, c), 0);
  EXPECT_NE(QxgCurve::CreateEllipse(p, -1, 1, c), 0);
  EXPECT_NE(QxgCurve::CreateEllipse(p, NAN, 1, c), 0);
  EXPECT_NE(QxgCurve::CreateBSplineCurve({{0, 0, 0}, {1, 0, 0}}, {}, {0, 1, 0, 1}, 1, 3, false, c),
            0);  // falling
  EXPECT_NE(QxgCurve::CreateBSplineCurve({{0, 0, 0}, {1, 0, 0}}, {}, {0, 0, 1, 1}, 0, 3, false, c),
            0);                                                                               // degree 0
  EXPECT_NE(QxgCurve::CreateBSplineCurve({{0, 0, 0}}, {}, {0, 0, 1, 1}, 1, 3, false, c), 0);  // count
  EXPECT_NE(QxgCurve::CreateBSplineCurve({{0, 0, 0}, {1, 0, 0}}, {1, -1}, {0, 0, 1, 1}, 1, 3, false, c), 0);
  EXPECT_NE(QxgCurve::CreatePolynomial(0, {1}, {}, {}, 3, c), 0);
  EXPECT_NE(QxgSurface::CreateCylinder(p, 0, s), 0);
  EXPECT_NE(QxgSurface::CreateSphere(p, INFINITY, s), 0);
  EXPECT_NE(QxgSurface::CreateTorus(p, 2, -1, s), 0);
  EXPECT_NE(QxgSurface::CreateCone(p, 1, 90, s), 0);
  EXPECT_NE(QxgSurface::CreateBSplineSurfaceXt({{0, 0, 0}}, {}, {0, 1}, {0, 1}, {2, 2}, {2, 2}, 1, 1, false,
                                               false, s),
            0);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(s, nullptr);
  // The line through two points runs from p1 at 0 to p2 at 1 and gives its ends bit for bit.
  const QxgVector3d a{0.1, 0.2, 0.3}, b{1.0 / 3, 2.0 / 7, 5.0 / 11};
  ASSERT_EQ(QxgCurve::CreateLineThroughPoints(a, b, 3, c), 0);
  QxSmartPtr<QxgCurve> line(c);
  QxgVector3d s0, s1;
  ASSERT_EQ(line->GetEndPoints(&s0, &s1), 0);
  EXPECT_EQ(s0, a);
  EXPECT_EQ(s1, b);
  ASSERT_EQ(line->Reverse(), 0);
  EXPECT_EQ(line->GetInterval(), QxgInterval(-1, 0));
  ASSERT_EQ(line->GetEndPoints(&s0, &s1), 0);
  EXPECT_EQ(s0, b);
  EXPECT_EQ(s1, a);
  EXPECT_EQ(line->GetClassId(), QxClassId::kLine);
}

}  // namespace

namespace {

TEST(TransmitRequests, ConcatenatedBSplinesAreExact) {
  QxgCurve *a = nullptr, *b = nullptr;
  ASSERT_EQ(QxgCurve::CreateBSplineCurveXt({{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 1, 0}, {4, 0, 0}},
                                           {1, 2, 1, 1, 1}, {0, 1, 2}, {4, 1, 4}, 3, 3, false, a),
            0);
  QxSmartPtr<QxgCurve> first(a);
  // Trim the first, then append a second that starts where the trimmed one ends.
  ASSERT_EQ(first->SetInterval({0.3, 1.6}), 0);
  QxgVector3d end;
  ASSERT_EQ(first->GetEndPoints(nullptr, &end), 0);
  ASSERT_EQ(QxgCurve::CreateBSplineCurve({end, {5, 5, 5}, {6, 0, 1}, {7, 2, 2}}, {}, {0, 0, 0, 0, 2, 2, 2, 2},
                                         3, 3, false, b),
            0);
  QxSmartPtr<QxgCurve> second(b);
  ASSERT_EQ(second->Reverse(), 0);  // runs backwards now: append its reversal's reversal
  ASSERT_EQ(second->Reverse(), 0);
  QxSmartPtr<QxgCurve> before(first->Copy());
  ASSERT_EQ(first->ConcatenateWith(*second), 0);
  const QxgInterval joined = first->GetInterval();
  EXPECT_NEAR(joined.Length(), 1.3 + 2.0, 1e-12);
  for (int k = 0; k <= 10; ++k) {
    QxgVector3d p, q, r, s;
    const double t = 0.3 + 1.3 * k / 10, u = 2.0 * k / 10;
    ASSERT_EQ(before->EvaluatePoint(t, 0, p), 0);
    ASSERT_EQ(first->EvaluatePoint(joined.start + (t - 0.3), 0, q), 0);
    ASSERT_EQ(second->EvaluatePoint(u, 0, r), 0);
    ASSERT_EQ(first->EvaluatePoint(joined.start + 1.3 + u, 0, s), 0);
    EXPECT_LT((p - q).Length(), 1e-12) << t;
    EXPECT_LT((r - s).Length(), 1e-12) << u;
  }
  QxgCurve* line = nullptr;
  ASSERT_EQ(QxgCurve::CreateLineThroughPoints({9, 9, 9}, {10, 9, 9}, 3, line), 0);
  QxSmartPtr<QxgCurve> far(line);
  EXPECT_NE(first->ConcatenateWith(*far), 0);
}

}  // namespace

namespace {

// A drawing holds many lines: curve, item and graphics record together stay near 350 bytes.
TEST(TransmitRequests, LinesStaySmall) {
  EXPECT_LE(sizeof(QxgLine), 160u);
}

}  // namespace
