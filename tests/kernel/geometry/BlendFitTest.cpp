// A blend's points come from one fit of its contacts along u, built from exact contacts the
// first time a part of it is asked for and shared by its copies and by a blend on the same
// supports, spine and radii that takes it: once built, no point of it, nor of a blend rolling on
// it, asks its supports for anything; a moved copy moves the fit;
// where the spine gives no point, the fit nearest continues across the gap; a contact held on a
// crease of its support runs along it; a contact at the spine point leaves the blend's derivatives
// bounded; a search of a blend along a winding spine finds the foot on the point's own turn; a
// support that holds no ball costs a fixed multiple of one that does.
#include "kernel/QxValues.h"
#include "kernel/geometry/QxgBlend.h"

#include <gtest/gtest.h>

#include "CountedSurface.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
constexpr double kPi = std::numbers::pi;

// The segment from a to b on [0, 1], with no point on the open interval (gap0, gap1).
class GappedSpine : public QxgCurve {
 public:
  GappedSpine(const QxgVector3d& a, const QxgVector3d& b, double gap0, double gap1)
      : QxgCurve(3, {0, 1}, true), a_(a), b_(b), gap0_(gap0), gap1_(gap1) {}
  QxgCurve* Copy() const override { return new GappedSpine(*this); }
  void Evaluate(double t, int order, QxgVector3d* d) const override {
    const bool gap = t > gap0_ && t < gap1_;
    d[0] = gap ? QxgVector3d{NAN, NAN, NAN} : a_ + (b_ - a_) * t;
    if (order >= 1) d[1] = gap ? QxgVector3d{NAN, NAN, NAN} : b_ - a_;
    if (order >= 2) d[2] = {};
  }

 protected:
  QxgInterval Domain() const override { return {0, 1}; }
  void ApplyTransform(const QxMatrix&) override {}

 private:
  QxgVector3d a_, b_;
  double gap0_, gap1_;
};

// The floor z = 0 at (u, v, 0) for u from `crease` on, folded down below it: (u, v, 3 (u - crease)).
class FoldedFloor : public QxgSurface {
 public:
  explicit FoldedFloor(double crease) : crease_(crease) {
    const double box[4] = {-1, -10, 2, 10};
    (void)SetParameterBox(box);
  }
  QxgSurface* Copy() const override { return new FoldedFloor(*this); }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override {
    const double slope = u < crease_ ? 3 : 0;
    const QxgVector3d partials[6] = {{u, v, slope * (u - crease_)}, {1, 0, slope}, {0, 1, 0}, {}, {}, {}};
    std::copy(partials, partials + (order < 1 ? 1 : order < 2 ? 3 : 6), s);
  }

 protected:
  void ApplyTransform(const QxMatrix&) override {}

 private:
  double crease_;
};

// The sheet swept along y by a hairpin in the xz-plane: the floor z = 0 run from x = 40 to the
// origin (t from -40 to 0), a half turn of radius `turn` up to z = 2 turn (t to pi turn), and the
// same sheet run back above the floor. Feet on the two sheets lie a few units of t apart.
class Hairpin : public QxgSurface {
 public:
  explicit Hairpin(double turn) : turn_(turn) {
    const double box[4] = {-40, -20, 40, 30};
    (void)SetParameterBox(box);
  }
  QxgSurface* Copy() const override { return new Hairpin(*this); }
  void Evaluate(double t, double y, int order, QxgVector3d* s) const override {
    const double a = t / turn_, end = kPi * turn_;
    QxgVector3d p{-t, y, 0}, d{-1, 0, 0}, dd{0, 0, 0};
    if (t > end) {
      p = {t - end, y, 2 * turn_};
      d = {1, 0, 0};
    } else if (t > 0) {
      p = {-turn_ * std::sin(a), y, turn_ * (1 - std::cos(a))};
      d = {-std::cos(a), 0, std::sin(a)};
      dd = QxgVector3d{std::sin(a), 0, std::cos(a)} / turn_;
    }
    s[0] = p;
    if (order < 1) return;
    s[1] = d;
    s[2] = {0, 1, 0};
    if (order < 2) return;
    s[3] = dd;
    s[4] = s[5] = {0, 0, 0};
  }

 protected:
  void ApplyTransform(const QxMatrix&) override {}

 private:
  double turn_;
};

// A screw surface about the z axis, c of rise a radian, over `turns` turns:
// (rho + w) e_r(t) + shift e_t(t) + (c t + lift) z at (t, w), e_r and e_t the radial and angular
// directions at angle t. Its grid takes eight samples a turn, so that its own searches find the
// turn a point lies on.
class Screw : public QxgSurface {
 public:
  Screw(double rho, double shift, double c, double lift, double turns, double w0, double w1)
      : rho_(rho), shift_(shift), c_(c), lift_(lift), turns_(turns) {
    const double box[4] = {-0.5, w0, 2 * kPi * turns + 0.5, w1};
    (void)SetParameterBox(box);
  }
  QxgSurface* Copy() const override { return new Screw(*this); }
  void Evaluate(double t, double w, int order, QxgVector3d* s) const override {
    const QxgVector3d er{std::cos(t), std::sin(t), 0}, et{-std::sin(t), std::cos(t), 0}, z{0, 0, 1};
    const double r = rho_ + w;
    s[0] = er * r + et * shift_ + z * (c_ * t + lift_);
    if (order < 1) return;
    s[1] = et * r - er * shift_ + z * c_;
    s[2] = er;
    if (order < 2) return;
    s[3] = er * -r - et * shift_;
    s[4] = et;
    s[5] = {0, 0, 0};
  }

 protected:
  void ApplyTransform(const QxMatrix&) override {}
  int SamplesU() const override { return static_cast<int>(8 * turns_); }

 private:
  double rho_, shift_, c_, lift_, turns_;
};

QxSmartPtr<QxgSurface> Blend(QxgSurface* first, QxgSurface* second, QxgCurve* spine, double radius) {
  QxgSurface* made = nullptr;
  EXPECT_EQ(QxgBlendXt::Create(first, second, spine, radius, radius, 1, nullptr, nullptr, nullptr, made), 0);
  return QxSmartPtr<QxgSurface>(made);
}

// The floor z = 0 and the wall x = 0 of the fillet's corner, both counting their evaluations in
// one count.
struct CountedCorner {
  explicit CountedCorner(int* count)
      : floor(new CountedSurface(Plane({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), count)),
        wall(new CountedSurface(Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), count)) {}
  QxSmartPtr<QxgSurface> floor, wall;
};

// The fillet's spine, the segment along y from 0 to 2 through the corner's axis; a kernel code.
int FilletSpine(QxgCurve*& spine) {
  return QxgCurve::CreateSegment({0.5, 0, 0.5}, {0.5, 2, 0.5}, 3, spine);
}

// The counted corner with the fillet's spine, and the blends of a radius rolling along it.
struct CountedFillet : CountedCorner {
  explicit CountedFillet(int* count) : CountedCorner(count) {
    QxgCurve* made = nullptr;
    EXPECT_EQ(FilletSpine(made), 0);
    spine = made;
  }
  // Between the floor and the wall, or the other way round.
  QxSmartPtr<QxgSurface> Roll(double radius, bool crossed = false) const {
    return crossed ? Blend(wall.Get(), floor.Get(), spine.Get(), radius)
                   : Blend(floor.Get(), wall.Get(), spine.Get(), radius);
  }
  QxSmartPtr<QxgCurve> spine;
};

// The fillet of radius 0.5 in the corner of the floor z = 0 and the wall x = 0, along y from 0
// to 2: at v it is the quarter circle about (0.5, y, 0.5) from the floor to the wall.
QxgVector3d Fillet(double y, double v) {
  const double a = v * kPi / 2;
  return {0.5 - 0.5 * std::sin(a), y, 0.5 - 0.5 * std::cos(a)};
}

// Derivatives that agree with the points they come from: central differences of the points.
void ExpectDerivativesOfItsPoints(const QxgSurface& s, double u, double v) {
  QxgVector3d d[6], p[2][2], pp, pm, mp, mm;
  ASSERT_EQ(s.EvaluateDerivatives(u, v, 2, d), 0);
  constexpr double h = 1e-4;
  for (int k = 0; k < 2; ++k)
    for (int sign = 0; sign < 2; ++sign)
      ASSERT_EQ(s.EvaluatePoint(u + (k == 0 ? (sign ? h : -h) : 0), v + (k == 1 ? (sign ? h : -h) : 0), 0,
                                p[k][sign]),
                0);
  ASSERT_EQ(s.EvaluatePoint(u + h, v + h, 0, pp), 0);
  ASSERT_EQ(s.EvaluatePoint(u + h, v - h, 0, pm), 0);
  ASSERT_EQ(s.EvaluatePoint(u - h, v + h, 0, mp), 0);
  ASSERT_EQ(s.EvaluatePoint(u - h, v - h, 0, mm), 0);
  const QxgVector3d want[5] = {(p[0][1] - p[0][0]) / (2 * h), (p[1][1] - p[1][0]) / (2 * h),
                               (p[0][1] - d[0] * 2 + p[0][0]) / (h * h), (pp - pm - mp + mm) / (4 * h * h),
                               (p[1][1] - d[0] * 2 + p[1][0]) / (h * h)};
  for (int k = 0; k < 5; ++k)
    EXPECT_LT((d[k + 1] - want[k]).Length(), 1e-5 * (1 + want[k].Length())) << "derivative " << k + 1;
}

TEST(BlendFit, OnceBuiltNoPointOfABlendOrOfItsCopiesAsksItsSupports) {
  // Along a segment (u from 0 to 1 runs y from 0 to 2) and along an unbounded line (u is y).
  for (const bool unbounded : {false, true}) {
    int count = 0;
    const CountedCorner corner(&count);
    QxgSurface *floor = corner.floor.Get(), *wall = corner.wall.Get();
    QxgCurve* spine = nullptr;
    ASSERT_EQ(unbounded ? QxgCurve::CreateLine({0.5, 0, 0.5}, {0, 1, 0}, spine) : FilletSpine(spine), 0);
    const QxSmartPtr<QxgSurface> blend = Blend(floor, wall, spine, 0.5);
    const double scale = unbounded ? 20 : 1, y = unbounded ? 1 : 2, from = unbounded ? -10 : 0;
    for (int k = 0; k <= 16; ++k) {
      QxgVector3d p;
      const double u = from + scale * k / 16.0;
      ASSERT_EQ(blend->EvaluatePoint(u, 0.3, 0, p), 0);
      EXPECT_LT((p - Fillet(y * u, 0.3)).Length(), 1e-9) << u;
    }
    ASSERT_GT(count, 0);
    // Every further point, of any order, anywhere, of the blend or a copy, and the curves on it.
    const int built = count;
    const QxSmartPtr<QxgSurface> copy(blend->Copy());
    const QxSmartPtr<QxgCurve> side(static_cast<const QxgBlendXt&>(*blend).GetBoundaryCurve(1));
    ASSERT_TRUE(side);
    for (int k = 0; k < 500; ++k) {
      const double u = from + scale * std::fmod(0.618034 * k, 1.0), v = std::fmod(0.414214 * k, 1.0);
      QxgVector3d d[6];
      ASSERT_EQ((k % 2 ? copy : blend)->EvaluateDerivatives(u, v, 2, d), 0);
      EXPECT_LT((d[0] - Fillet(y * u, v)).Length(), 1e-9) << u << " " << v;
      if (unbounded) continue;  // the boundary curve's interval is the blend's unbounded box
      ASSERT_EQ(side->EvaluateDerivatives(u, 2, d), 0);
      EXPECT_LT((d[0] - Fillet(y * u, 1)).Length(), 1e-9) << u;
    }
    EXPECT_EQ(count, built) << unbounded;
    for (double u : {0.05, 0.3, 0.95})
      ExpectDerivativesOfItsPoints(*blend, from + scale * u, 0.4);
  }
}

TEST(BlendFit, ABlendOnTheSameSupportsSpineAndRadiiSharesTheFitOfAnother) {
  int count = 0;
  const CountedFillet corner(&count);
  ASSERT_TRUE(corner.spine);
  const QxSmartPtr<QxgSurface> blend = corner.Roll(0.5);
  const QxSmartPtr<QxgSurface> same = corner.Roll(0.5);
  const QxSmartPtr<QxgSurface> crossed = corner.Roll(0.5, true);
  const QxSmartPtr<QxgSurface> wider = corner.Roll(0.6);
  auto& own = static_cast<const QxgBlendXt&>(*blend);
  EXPECT_FALSE(static_cast<QxgBlendXt&>(*crossed).ShareFit(own));
  EXPECT_FALSE(static_cast<QxgBlendXt&>(*wider).ShareFit(own));
  ASSERT_TRUE(static_cast<QxgBlendXt&>(*same).ShareFit(own));
  QxgVector3d p;
  for (int k = 0; k <= 16; ++k)
    ASSERT_EQ(blend->EvaluatePoint(k / 16.0, 0.3, 0, p), 0);
  const int built = count;
  ASSERT_GT(built, 0);
  for (int k = 0; k <= 16; ++k) {
    ASSERT_EQ(same->EvaluatePoint(k / 16.0, 0.7, 0, p), 0);
    EXPECT_LT((p - Fillet(2 * k / 16.0, 0.7)).Length(), 1e-9) << k;
  }
  EXPECT_EQ(count, built);
  ASSERT_EQ(crossed->EvaluatePoint(0.5, 0.3, 0, p), 0);
  EXPECT_GT(count, built);
}

TEST(BlendFit, ABlendRollingOnABlendAsksNothingOfTheInnerOnceBuilt) {
  // The inner fillet of radius 0.5 between the floor z = 0 and the wall x = 0; a ball of radius
  // 0.1 rolls between it and the end wall y = 0, its centre on the circle of radius 0.4 about
  // (0.5, 0.1, 0.5), from below the axis (angle 0) to beside it (angle 90). Once the outer fit
  // is built, its points ask nothing of the inner fillet, nor of the inner's supports.
  int count = 0;
  const CountedFillet corner(&count);
  ASSERT_TRUE(corner.spine);
  int innerCount = 0;
  QxSmartPtr<QxgSurface> inner(new CountedSurface(corner.Roll(0.5), &innerCount));
  QxSmartPtr<QxgSurface> end = Plane({0, 0, 0}, {0, 1, 0}, {0, 0, -1});
  QxgAxis2Placement ring;
  (void)ring.Set({0.5, 0.1, 0.5}, {0, 0, -1}, {0, 1, 0}, true);
  QxgCurve* arc = nullptr;
  ASSERT_EQ(QxgCurve::CreateCircle(ring, 0.4, 0, 90, arc), 0);
  const QxSmartPtr<QxgSurface> outer = Blend(inner.Get(), end.Get(), arc, 0.1);
  const auto* blend = static_cast<const QxgBlendXt*>(outer.Get());
  for (int k = 0; k <= 8; ++k) {
    const double a = kPi / 2 * k / 8;
    const QxgVector3d out{-std::sin(a), 0, -std::cos(a)};
    QxgVector3d contact, centre;
    ASSERT_TRUE(blend->ContactOn(a, 0, contact, centre));
    EXPECT_LT((contact - (QxgVector3d{0.5, 0.1, 0.5} + out * 0.5)).Length(), 1e-9) << k;
    ASSERT_TRUE(blend->ContactOn(a, 1, contact, centre));
    EXPECT_LT((contact - (QxgVector3d{0.5, 0, 0.5} + out * 0.4)).Length(), 1e-9) << k;
  }
  const int built = count, innerBuilt = innerCount;
  for (int k = 0; k < 200; ++k) {
    QxgVector3d d[6];
    ASSERT_EQ(outer->EvaluateDerivatives(kPi / 2 * std::fmod(0.618034 * k, 1.0), std::fmod(0.414214 * k, 1.0),
                                         2, d),
              0);
  }
  EXPECT_EQ(count, built);
  EXPECT_EQ(innerCount, innerBuilt);
  ExpectDerivativesOfItsPoints(*outer, 0.7, 0.5);
}

TEST(BlendFit, ABallTouchesABlendSupportOnTheWholeCircleOfItsSection) {
  // The inner fillet of radius 0.5 about the axis (0.5, y, 0.5), whose arc runs from the floor
  // (below the axis) to the wall (beside it, at smaller x). A ball rolls along y with its centre
  // at d from that axis, in the direction at `angle` (degrees, in the xz-plane, from +x towards
  // +z), and on a plane beside it. It touches the fillet's circle at 0.5 from the axis towards its
  // centre, or away from it where the ball encloses the tube; often past the arc's ends, and at a
  // maximum of the distance on the far side, where no foot on the arc lies.
  const struct {
    const char* what;
    double angle, d, radius;
    bool reversed;  // the inner fillet turned, which swaps its v
  } cases[] = {
      {"enclosing, centred on the fillet's face", 225, 0.5, 1.0, false},
      {"enclosing, negative radius, inner turned", 200, 0.3, -0.8, true},
      {"inside the tube, behind the arc", 45, 0.3, 0.2, false},
      {"beside the tube, facing the arc", 225, 0.8, 0.3, false},
      {"beside the tube, past the arc's end, inner turned", 0, 0.9, -0.4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QxgCurve* line = nullptr;
    ASSERT_EQ(FilletSpine(line), 0);
    const QxSmartPtr<QxgSurface> inner = Blend(Plane({0, 0, 0}, {0, 0, 1}, {1, 0, 0}).Get(),
                                               Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}).Get(), line, 0.5);
    if (c.reversed) {
      ASSERT_EQ(inner->Reverse(), 0);
    }
    const double a = c.angle * kPi / 180, r = std::abs(c.radius);
    const QxgVector3d towards{std::cos(a), 0, std::sin(a)}, across{-std::sin(a), 0, std::cos(a)};
    const QxgVector3d start = QxgVector3d{0.5, 0, 0.5} + towards * c.d;
    const QxSmartPtr<QxgSurface> side = Plane(start + across * r, across, towards);
    QxgCurve* spine = nullptr;
    ASSERT_EQ(QxgCurve::CreateSegment(start, start + QxgVector3d{0, 2, 0}, 3, spine), 0);
    const QxSmartPtr<QxgSurface> outer = Blend(inner.Get(), side.Get(), spine, c.radius);
    const double sign = c.d + 0.5 - r < std::abs(std::abs(c.d - 0.5) - r) ? -1 : 1;
    for (int k = 0; k <= 8; ++k) {
      const double u = k / 8.0;
      QxgVector3d contact, centre;
      ASSERT_TRUE(static_cast<const QxgBlendXt&>(*outer).ContactOn(u, 0, contact, centre)) << u;
      const QxgVector3d want = QxgVector3d{0.5, 2 * u, 0.5} + towards * (0.5 * sign);
      EXPECT_LT((contact - want).Length(), 1e-9) << u;
      EXPECT_LT(std::abs((contact - centre).Length() - r), 1e-9) << u;
    }
    ExpectDerivativesOfItsPoints(*outer, 0.4, 0.5);
  }
}

// Along u, the contact of a ball enclosing its first support, a tube of radius `tube`: on the
// ball's radius, a tube's radius beyond the centre of the tube's section (`middle` of the ball's
// centre) from the ball's centre.
template <typename F>
void ExpectFarSideContacts(const QxgSurface& blend, double tube, double ball, F middle) {
  double box[4];
  blend.GetParameterBox(box);
  for (int k = 0; k <= 8; ++k) {
    const double u = box[0] + (box[2] - box[0]) * k / 8.0;
    QxgVector3d contact, centre;
    ASSERT_TRUE(static_cast<const QxgBlendXt&>(blend).ContactOn(u, 0, contact, centre)) << u;
    const QxgVector3d at = middle(centre), towards = (centre - at) / (centre - at).Length();
    EXPECT_LT((contact - (at - towards * tube)).Length(), 1e-9) << u;
    EXPECT_LT(std::abs((contact - centre).Length() - ball), 1e-9) << u;
  }
}

TEST(BlendFit, ABallWhoseCentreRunsOnATubeNarrowerThanItTouchesItsFarSide) {
  // A ball of radius 2 rolls with its centre on a tube of radius 1: a cylinder, or a torus of
  // major radius 6 along one of its parallels, in units of `size` (a millimetre, as in a part,
  // where the tube's curvature is small against the projection's scale along its axis). The
  // nearest foot of the centre is the centre itself; the ball touches the tube's section circle on
  // the far side, at a saddle or maximum of the distance, 1 beyond the section's centre.
  const struct {
    const char* what;
    bool torus;
    double size, angle;  // the angle in degrees round the section, from the frame's x-axis to z
    QxgVector3d origin, axis, x;
  } cases[] = {
      {"cylinder along y", false, 1, 225, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}},
      {"millimetre cylinder along y", false, 1e-3, 70.7, {0.04, 0.006, 0.003}, {0, 1, 0}, {-1, 0, 0}},
      {"millimetre cylinder on a slanted axis", false, 1e-3, 30, {0.03, -0.02, 0.07}, {1, 2, 3}, {3, 0, -1}},
      {"torus, above the major circle", true, 1, 60, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
      {"millimetre torus on a slanted axis, inside it",
       true,
       1e-3,
       160,
       {0.03, -0.02, 0.07},
       {1, 2, 3},
       {3, 0, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double kTube = c.size, kBall = 2 * c.size, kMajor = 6 * c.size;
    const double a = c.angle * kPi / 180;
    const QxgVector3d z = c.axis / c.axis.Length(), x = c.x / c.x.Length(), y = z.Cross(x);
    QxgAxis2Placement frame;
    (void)frame.Set(c.origin, x, z, true);
    QxgSurface* made[2] = {nullptr, nullptr};
    QxSmartPtr<QxgSurface> wall;
    QxgCurve* spine = nullptr;
    const double rho = kMajor + kTube * std::cos(a), height = kTube * std::sin(a);
    if (c.torus) {
      ASSERT_EQ(QxgSurface::CreateTorus(frame, kMajor, kTube, made[0]), 0);
      // The wall the ball leans on outside it: the cylinder coaxial with the torus.
      ASSERT_EQ(QxgSurface::CreateCylinder(frame, rho + kBall, made[1]), 0);
      wall = QxSmartPtr<QxgSurface>(made[1]);
      QxgAxis2Placement ring;
      (void)ring.Set(c.origin + z * height, x, z, true);
      ASSERT_EQ(QxgCurve::CreateCircle(ring, rho, 0, 90, spine), 0);
    } else {
      // The cylinder about z; the ball's centre runs along it at `angle` round, the wall beside it.
      ASSERT_EQ(QxgSurface::CreateCylinder(frame, kTube, made[0]), 0);
      const QxgVector3d towards = x * std::cos(a) - y * std::sin(a), across = z.Cross(towards);
      const QxgVector3d start = c.origin + towards * kTube;
      wall = Plane(start + across * kBall, across, towards);
      ASSERT_EQ(QxgCurve::CreateSegment(start, start + z * (8 * c.size), 3, spine), 0);
    }
    const QxSmartPtr<QxgSurface> tube(made[0]);
    const QxSmartPtr<QxgSurface> blend = Blend(tube.Get(), wall.Get(), spine, kBall);
    // The section's centre: on the axis, or on the torus's major circle, nearest the ball's.
    ExpectFarSideContacts(*blend, kTube, kBall, [&](const QxgVector3d& centre) {
      const QxgVector3d off = centre - c.origin, along = z * off.Dot(z);
      return c.torus ? c.origin + (off - along) * (kMajor / (off - along).Length()) : c.origin + along;
    });
    double box[4];
    blend->GetParameterBox(box);
    ExpectDerivativesOfItsPoints(*blend, box[0] + 0.4 * (box[2] - box[0]), 0.5);
  }
}

TEST(BlendFit, ABallEnclosingARingBlendIsNotTakenToTouchItAcrossTheRing) {
  // The fillet of radius 1 (in units of `size`) round the foot of a boss of radius 1 on the floor
  // z = 0: a ring blend about z whose spine is the whole circle of radius 2 at height 1, its arc
  // the quarter from the floor to the boss. A ball of radius 2 rolls under a ceiling with its
  // centre on the fillet's face near the arc's end at the boss, so that it encloses the tube and
  // touches its section circle on the far side, past the arc, at a maximum of the distance. The
  // foot found on the fillet nearest that radius is another: across the ring, by the boss's far
  // side.
  const struct {
    const char* what;
    double size, angle;  // the angle in degrees round the section, from outwards to up
  } cases[] = {
      {"on the arc, near its end", 1, 190},
      {"millimetre fillet, nearer the arc's end", 1e-3, 184},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double kTube = c.size, kBall = 2 * c.size, kMajor = 2 * c.size, a = c.angle * kPi / 180;
    QxgAxis2Placement frame;
    (void)frame.Set({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, true);
    QxgSurface* boss = nullptr;
    ASSERT_EQ(QxgSurface::CreateCylinder(frame, kMajor - kTube, boss), 0);
    const QxSmartPtr<QxgSurface> wall(boss);
    const QxSmartPtr<QxgSurface> floor = Plane({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    QxgAxis2Placement ring;
    (void)ring.Set({0, 0, kTube}, {1, 0, 0}, {0, 0, 1}, true);
    QxgCurve* round = nullptr;
    ASSERT_EQ(QxgCurve::CreateCircle(ring, kMajor, 0, 360, round), 0);
    const QxSmartPtr<QxgSurface> fillet = Blend(floor.Get(), wall.Get(), round, kTube);
    // The ball's centre on the section circle at `angle`, under the ceiling it touches.
    const double along = kMajor + kTube * std::cos(a), height = kTube + kTube * std::sin(a);
    const QxSmartPtr<QxgSurface> ceiling = Plane({0, 0, height + kBall}, {0, 0, -1}, {1, 0, 0});
    QxgAxis2Placement path;
    (void)path.Set({0, 0, height}, {1, 0, 0}, {0, 0, 1}, true);
    QxgCurve* spine = nullptr;
    ASSERT_EQ(QxgCurve::CreateCircle(path, along, 0, 90, spine), 0);
    const QxSmartPtr<QxgSurface> blend = Blend(fillet.Get(), ceiling.Get(), spine, kBall);
    // The section's centre, on the fillet's spine nearest the ball's centre.
    ExpectFarSideContacts(*blend, kTube, kBall, [&](const QxgVector3d& centre) {
      const QxgVector3d level{centre.x, centre.y, 0};
      return level * (kMajor / level.Length()) + QxgVector3d{0, 0, kTube};
    });
  }
}

TEST(BlendFit, AMovedCopyMovesItsFitAndItsRadii) {
  int count = 0;
  const CountedFillet corner(&count);
  ASSERT_TRUE(corner.spine);
  const QxSmartPtr<QxgSurface> blend = corner.Roll(0.5);
  std::vector<QxgVector3d> first;
  for (int k = 0; k <= 16; ++k) {
    first.emplace_back();
    ASSERT_EQ(blend->EvaluatePoint(k / 16.0, 0.3, 0, first.back()), 0);
  }
  // Turned a quarter about z, scaled by 3 and shifted.
  QxMatrix map;
  map.SetColumn(0, {0, 3, 0});
  map.SetColumn(1, {-3, 0, 0});
  map.SetColumn(2, {0, 0, 3});
  map.SetTranslation({1, 2, 3});
  const QxSmartPtr<QxgSurface> moved(blend->Copy());
  ASSERT_EQ(moved->Transform(map), 0);
  const int before = count;
  for (int k = 0; k <= 16; ++k) {
    QxgVector3d p;
    ASSERT_EQ(moved->EvaluatePoint(k / 16.0, 0.3, 0, p), 0);
    EXPECT_LT((p - map.Apply(first[static_cast<size_t>(k)])).Length(), 1e-12) << k;
  }
  EXPECT_EQ(count, before);
  EXPECT_DOUBLE_EQ(moved->GetBlendRadius(0), 1.5);
  EXPECT_DOUBLE_EQ(blend->GetBlendRadius(0), 0.5);
}

TEST(BlendFit, WhereTheSpineGivesNoPointTheNearestFitContinues) {
  // The fillet along a spine with no point for 0.45 < u < 0.55: its contacts there follow the
  // fit on either side, which for this fillet is exact, with derivatives of its points; no
  // point is asked of the supports twice.
  int count = 0;
  const CountedCorner corner(&count);
  QxgSurface *floor = corner.floor.Get(), *wall = corner.wall.Get();
  const QxSmartPtr<QxgSurface> blend =
      Blend(floor, wall, new GappedSpine({0.5, 0, 0.5}, {0.5, 2, 0.5}, 0.45, 0.55), 0.5);
  for (int pass = 0; pass < 2; ++pass) {
    const int before = count;
    for (double u : {0.3, 0.44, 0.46, 0.5, 0.54, 0.56, 0.7}) {
      QxgVector3d p;
      ASSERT_EQ(blend->EvaluatePoint(u, 0.6, 0, p), 0) << u;
      EXPECT_LT((p - Fillet(2 * u, 0.6)).Length(), 1e-9) << u;
    }
    if (pass == 1) {
      EXPECT_EQ(count, before);
    }
  }
  ExpectDerivativesOfItsPoints(*blend, 0.5, 0.6);
}
TEST(BlendFit, AContactHeldOnACreaseOfItsSupportRunsAlongItAtItsOwnRates) {
  // A ball of radius 0.5 against the wall x = 0, its centre on the circle of radius 1 about
  // (0.5, 0, 1.4) in the plane x = 0.5, from its lowest point (angle 0) to 60 degrees: the floor
  // z = 0 folds down at x = 0.6, so the contact on it is held on that crease, at (0.6, sin a, 0),
  // where the distance is not orthogonal to the floor across it. The foot settles along the
  // crease, and its rates follow from its being held there, as at the edge of a box.
  const QxSmartPtr<QxgSurface> floor(new FoldedFloor(0.6)), wall = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  QxgAxis2Placement ring;
  (void)ring.Set({0.5, 0, 1.4}, {0, 0, -1}, {1, 0, 0}, true);
  QxgCurve* arc = nullptr;
  ASSERT_EQ(QxgCurve::CreateCircle(ring, 1, 0, 60, arc), 0);
  const QxSmartPtr<QxgSurface> blend = Blend(floor.Get(), wall.Get(), arc, 0.5);
  const auto* fillet = static_cast<const QxgBlendXt*>(blend.Get());
  for (int k = 0; k <= 8; ++k) {
    const double a = kPi / 3 * k / 8;
    QxgVector3d contact[3], centre[3];
    ASSERT_TRUE(fillet->ContactRatesOn(a, 0, 2, contact, centre)) << k;
    EXPECT_LT((contact[0] - QxgVector3d{0.6, std::sin(a), 0}).Length(), 1e-9) << k;
    EXPECT_LT((contact[1] - QxgVector3d{0, std::cos(a), 0}).Length(), 1e-8) << k;
    EXPECT_LT((contact[2] - QxgVector3d{0, -std::sin(a), 0}).Length(), 1e-6) << k;
    ASSERT_TRUE(fillet->ContactOn(a, 1, contact[0], centre[0])) << k;
    EXPECT_LT((contact[0] - QxgVector3d{0, std::sin(a), 1.4 - std::cos(a)}).Length(), 1e-9) << k;
  }
  ExpectDerivativesOfItsPoints(*blend, 0.5, 0.4);
}
TEST(BlendFit, TheContactIsFollowedWhereTheSearchFindsAFootOnAnotherSheet) {
  // A ball of radius 1 rolls on the floor of the hairpin and on a wall, its centre running in
  // from x = 21.5 to x = 1.5 near the turn. The hairpin's upper sheet, at 1.998, passes through
  // the ball: near the turn the feet on the two sheets lie within a cell of the search's grid,
  // which then finds only the one on the upper sheet, 0.998 from the centre. Every contact lies
  // on the floor, followed there from where the search finds it.
  const QxgVector3d from{21.5, 10, 1}, to{1.5, 0, 1}, across = QxgVector3d{1, -2, 0} / std::sqrt(5.0);
  QxgCurve* spine = nullptr;
  ASSERT_EQ(QxgCurve::CreateSegment(from, to, 3, spine), 0);
  const QxSmartPtr<QxgSurface> wall = Plane(from + across, across, {0, 0, 1});
  const QxSmartPtr<QxgSurface> blend = Blend(new Hairpin(0.999), wall.Get(), spine, 1.0);
  const auto* ball = static_cast<const QxgBlendXt*>(blend.Get());
  for (int k = 0; k <= 64; ++k) {
    QxgVector3d contact, centre;
    ASSERT_TRUE(ball->ContactOn(k / 64.0, 0, contact, centre)) << k;
    EXPECT_LT(std::abs(contact.z), 1e-9) << k;
    EXPECT_LT(std::abs((contact - centre).Length() - 1), 1e-9) << k;
  }
}
TEST(BlendFit, AContactAtTheSpinePointTakesTheChordWithBoundedDerivatives) {
  // A spine on a tilted plane, so that the foot of the centre on it, the contact the search
  // finds there, is the centre but for rounding; the other support is a plane at the radius.
  // Across so short a distance the arc's directions are the rounding's: the blend is the chord,
  // its derivatives those of its points.
  const QxgVector3d normal = QxgVector3d{0.3, -0.7, 0.64}.Normalized();
  const QxgVector3d along = QxgVector3d{0.7, 0.3, 0}.Normalized(), across = normal.Cross(along);
  const QxgVector3d from = {0.1234567, 0.7654321, 0.31415926};
  const QxSmartPtr<QxgSurface> tilted = Plane(from, normal, along);
  const QxSmartPtr<QxgSurface> parallel = Plane(from + across * 0.3, across, along);
  const QxSmartPtr<QxgSurface> blend =
      Blend(tilted.Get(), parallel.Get(), new GappedSpine(from, from + along * 1.7, 2, 2), 0.3);
  for (const double u : {0.2, 0.5, 0.8})
    for (const double v : {0.25, 0.5, 0.75}) {
      QxgVector3d d[6];
      ASSERT_EQ(blend->EvaluateDerivatives(u, v, 2, d), 0);
      for (const QxgVector3d& partial : d)
        EXPECT_LT(partial.Length(), 10) << u << " " << v;
      ExpectDerivativesOfItsPoints(*blend, u, v);
    }
}
TEST(BlendFit, ASupportThatHoldsNoBallCostsAFixedMultipleOfOneThatDoes) {
  // A ball of radius 0.5 rolls on the floor z = 0, its centre on the half circle of radius `size`
  // about the z-axis at z = 0.5, and against a wall beside it: the cylinder about the z-axis that
  // holds it, or the plane x = -4 size, which holds no ball anywhere, its feet 3 size or more
  // from the centre. The fit takes more exact contacts the longer the spine; a whole-support
  // search for each on the plane would find the feet that following finds, and the plane costs
  // a fixed multiple of the cylinder whatever their count. Its contacts are the centre's feet.
  for (const double size : {1e3, 1e4}) {
    SCOPED_TRACE(size);
    int counts[2] = {0, 0};  // evaluations of the cylinder, of the plane
    for (const bool holds : {true, false}) {
      QxSmartPtr<QxgSurface> side;
      if (holds) {
        QxgAxis2Placement frame;  // its seam away from the spine
        (void)frame.Set({0, 0, 0}, {0, -1, 0}, {0, 0, 1}, true);
        QxgSurface* cylinder = nullptr;
        ASSERT_EQ(QxgSurface::CreateCylinder(frame, size + 0.5, cylinder), 0);
        side = QxSmartPtr<QxgSurface>(cylinder);
      } else {
        side = Plane({-4 * size, 0, 0}, {1, 0, 0}, {0, 1, 0});
      }
      auto* wall = new CountedSurface(side, &counts[holds ? 0 : 1]);
      if (!holds) {
        const double box[4] = {-10 * size, -10 * size, 10 * size, 10 * size};
        ASSERT_EQ(wall->SetParameterBox(box), 0);  // a bounded range for the search's grid
      }
      QxgAxis2Placement ring;
      (void)ring.Set({0, 0, 0.5}, {1, 0, 0}, {0, 0, 1}, true);
      QxgCurve* spine = nullptr;
      ASSERT_EQ(QxgCurve::CreateCircle(ring, size, 0, 180, spine), 0);
      const QxSmartPtr<QxgSurface> blend =
          Blend(Plane({0, 0, 0}, {0, 0, 1}, {1, 0, 0}).Get(), wall, spine, 0.5);
      for (int k = 0; k <= 16; ++k) {
        QxgVector3d contact, centre;
        ASSERT_TRUE(static_cast<const QxgBlendXt&>(*blend).ContactOn(kPi * k / 16, 1, contact, centre)) << k;
        const QxgVector3d want = holds ? centre + (centre - QxgVector3d{0, 0, 0.5}) * (0.5 / size)
                                       : QxgVector3d{-4 * size, centre.y, centre.z};
        EXPECT_LT((contact - want).Length(), 1e-9 * size) << k << " " << holds;
      }
    }
    EXPECT_LT(counts[1], 8 * counts[0]);
  }
}

TEST(BlendFit, ASearchOfABlendOnAWindingSpineFindsTheFootOnItsOwnTurn) {
  // A ball of radius 1 rolls outside the cylinder of radius 9 about z and under a screw surface,
  // its centre on the helix of radius 10 and pitch 3 over 20 turns: the intersection of the
  // cylinder of radius 10 with a helicoid, charted eight points a turn. A point of the blend has
  // a foot on each turn, 3 apart, and its own one's basin is about a turn wide along u; a grid
  // of a dozen samples along the spine (one every 1.7 turns) can miss it and return another
  // turn's.
  constexpr double rho = 10, ball = 1, turns = 20, c = 3 / (2 * kPi);
  const double length = std::hypot(rho, c);
  QxgAxis2Placement axis;
  (void)axis.Set({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, true);
  QxgSurface *inner = nullptr, *centres = nullptr;
  ASSERT_EQ(QxgSurface::CreateCylinder(axis, rho - ball, inner), 0);
  ASSERT_EQ(QxgSurface::CreateCylinder(axis, rho, centres), 0);
  const QxSmartPtr<QxgSurface> helicoid(new Screw(0, 0, c, 0, turns, rho / 2, 2 * rho));
  // The screw surface through centre + ball b, b the unit normal to the helix and to e_r.
  auto* roof = new Screw(rho, -ball * c / length, c, ball * rho / length, turns, -2 * ball, 2 * ball);
  std::vector<QxgVector3d> chart;
  for (int i = 0; i <= 8 * turns; ++i) {
    const double t = 2 * kPi * i / 8;
    chart.push_back({rho * std::cos(t), rho * std::sin(t), c * t});
  }
  QxgCurve* spine = nullptr;
  ASSERT_EQ(QxgCurve::CreateIntersection(centres, helicoid.Get(), 0, 0, chart, 0.0, 1.0, nullptr, nullptr,
                                         nullptr, nullptr, 1.0, 1e-6, spine),
            0);
  const QxSmartPtr<QxgSurface> blend = Blend(inner, roof, spine, ball);
  // Half-way between two samples of the dozen: 0.83 turns from each.
  const double u = 8 * turns * 6.5 / 12;
  QxgVector3d p;
  ASSERT_EQ(blend->EvaluatePoint(u, 0.5, 0, p), 0);
  std::vector<QxgSurfaceSolution> feet;
  ASSERT_EQ(blend->ProjectPoint(p, 1e-12, feet), 0);
  EXPECT_LT(feet.front().distance, 1e-9);
  EXPECT_NEAR(feet.front().u, u, 1e-6);
}
}  // namespace
