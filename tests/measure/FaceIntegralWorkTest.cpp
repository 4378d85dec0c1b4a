// What integrating a face costs on a surface of which the integrals know nothing: evaluations
// counted, never timed.
#include "kernel/topology/QxFaceIntegrals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

// A quarter of a cylinder's wall, r (cos u, sin u, 0) + v z, as a surface of no known kind, that
// counts its evaluations.
class CountingWall : public QxgSurface {
 public:
  CountingWall(double radius, double height, std::size_t& count) : radius_(radius), count_(count) {
    const double box[4] = {0, 0, kPi / 2, height};
    (void)SetParameterBox(box);
  }
  QxgSurface* Copy() const override { return new CountingWall(*this); }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override {
    ++count_;
    s[0] = {radius_ * std::cos(u), radius_ * std::sin(u), v};
    if (order < 1) return;
    s[1] = {-radius_ * std::sin(u), radius_ * std::cos(u), 0};
    s[2] = {0, 0, 1};
    if (order < 2) return;
    s[3] = {-radius_ * std::cos(u), -radius_ * std::sin(u), 0};
    s[4] = s[5] = {0, 0, 0};
  }

 protected:
  void ApplyTransform(const QxMatrix&) override {}

 private:
  double radius_;
  std::size_t& count_;
};

// Coedges along straight parameter-space curves from each corner to the next, closing the loop
// when the last corner is the first; then the loop integrated as a face's only one.
void AddSides(QxLoop& loop, const std::vector<std::array<double, 2>>& corners) {
  for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
    QxgCurve* uv = nullptr;
    ASSERT_EQ(QxgCurve::CreateSegment({corners[k][0], corners[k][1], 0},
                                      {corners[k + 1][0], corners[k + 1][1], 0}, 2, uv),
              0);
    auto* co = new QxCoEdge(nullptr);
    co->SetUVCurve(uv);
    (void)loop.AddCoEdge(co);
  }
}

double Area(QxgSurface* surface, QxLoop* loop) {
  QxSmartPtr<QxFace> face(new QxFace());
  face->SetSurface(surface);
  (void)face->AddLoop(loop);
  QxFaceIntegrals out;
  EXPECT_EQ(QxIntegrateFace(*face, QxMatrix(), {}, out), 0);
  return out.area;
}

// Along v the wall's integrand is affine: two Gauss panels give its primitive, whatever the
// span, where sixteen to the box's height did before.
TEST(FaceIntegralWork, SmoothIntegrandTakesTwoPanelsOfThePrimitive) {
  const double r = 2, h = 3;
  std::size_t evaluations = 0;
  auto* loop = new QxLoop(1);
  AddSides(*loop, {{0, 0}, {kPi / 2, 0}, {kPi / 2, h}, {0, h}, {0, 0}});
  EXPECT_NEAR(Area(new CountingWall(r, h, evaluations), loop), r * kPi / 2 * h, 1e-12 * r * h);
  // Of 4 coedges of 24 panels of 8 nodes, the two along v add nothing to -G du: at most three
  // panels of the primitive at each node of the other two.
  EXPECT_LE(evaluations, 3u * 8u * 2u * 24u * 8u);
}

// A sector of an annulus in the xy plane, (R + w v)(cos u, sin u, 0), its width w small against
// R: v is short in space, as across a blend.
class CountingSector : public QxgSurface {
 public:
  CountingSector(double radius, double width, std::size_t& count)
      : radius_(radius), width_(width), count_(count) {
    const double box[4] = {0, 0, kPi / 2, 1};
    (void)SetParameterBox(box);
  }
  QxgSurface* Copy() const override { return new CountingSector(*this); }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override {
    ++count_;
    const double rho = radius_ + width_ * v, cu = std::cos(u), su = std::sin(u);
    s[0] = {rho * cu, rho * su, 0};
    if (order < 1) return;
    s[1] = {-rho * su, rho * cu, 0};
    s[2] = {width_ * cu, width_ * su, 0};
    if (order < 2) return;
    s[3] = {-rho * cu, -rho * su, 0};
    s[4] = {-width_ * su, width_ * cu, 0};
    s[5] = {0, 0, 0};
  }

 protected:
  void ApplyTransform(const QxMatrix&) override {}

 private:
  double radius_, width_;
  std::size_t& count_;
};

// The sector's inner arc is an edge without a parameter-space curve. It turns within the surface,
// so that the tangent plane's step misses the next foot by more than v's short span allows; the
// feet's own rates still follow it, without a search of the whole surface for each node.
TEST(FaceIntegralWork, EdgeTurningWithinTheSurfaceIsFollowed) {
  const double R = 1, w = 0.001;
  std::size_t evaluations = 0;
  auto* loop = new QxLoop(1);
  QxgAxis2Placement frame;
  (void)frame.Set({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, true);
  QxgCurve* arc = nullptr;
  ASSERT_EQ(QxgCurve::CreateCircle(frame, R, 0, 90, arc), 0);
  QxSmartPtr<QxVertex> a(new QxVertex({R, 0, 0})), b(new QxVertex({0, R, 0}));
  (void)loop->AddCoEdge(new QxCoEdge(new QxEdge(a.Get(), b.Get(), arc), true));
  AddSides(*loop, {{kPi / 2, 0}, {kPi / 2, 1}, {0, 1}, {0, 0}});
  const double area = kPi / 2 * w * (R + w / 2);
  EXPECT_NEAR(Area(new CountingSector(R, w, evaluations), loop), area, 1e-9 * area);
  // The primitive's three panels at each node, a few evaluations to follow each foot, and the
  // searches at the arc's two ends.
  EXPECT_LE(evaluations, 40u * 4u * 24u * 8u);
}

// A 2 x 1 rectangle as a B-spline whose v runs fast up to its knot at 0.3 and slowly after it:
// the area element jumps there, which panels that straddle the knot do not integrate.
TEST(FaceIntegralWork, PrimitiveIsTakenKnotSpanByKnotSpan) {
  std::vector<QxgVector3d> poles;
  for (const double x : {0.0, 2.0})
    for (const double y : {0.0, 0.9, 1.0})
      poles.push_back({x, y, 0});
  QxgSurface* s = nullptr;
  ASSERT_EQ(QxgSurface::CreateBSplineSurfaceXt(poles, {}, {0, 1}, {0, 0.3, 1}, {2, 2}, {2, 1, 2}, 1, 1, false,
                                               false, s),
            0);
  auto* loop = new QxLoop(1);
  AddSides(*loop, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  EXPECT_NEAR(Area(s, loop), 2.0, 1e-12);
}

// A B-spline that counts its evaluations.
class CountingBSpline : public QxgBSplineSurface {
 public:
  CountingBSpline(const QxgBSplineSurface& surface, std::size_t& count)
      : QxgBSplineSurface(surface), count_(count) {}
  QxgSurface* Copy() const override { return new CountingBSpline(*this); }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override {
    ++count_;
    QxgBSplineSurface::Evaluate(u, v, order, s);
  }

 private:
  std::size_t& count_;
};

// The rectangle [0, 2] x [0, 1] as a B-spline, straight along u and with 40 knot spans along v,
// cubic or quadratic, polynomial or rational, its knots simple or double (where the surface only
// passes through a row of poles). The primitive runs along u, where it crosses no knot, rather
// than through the knot spans of v at every node; the sides that cross those knots take panels
// that end at them, where the integrand along the sides is not smooth.
TEST(FaceIntegralWork, PrimitiveRunsAcrossTheFewerKnots) {
  struct Case {
    int degree, multiplicity;
    double weight;  // of every other pole
  };
  for (const Case& c :
       {Case{3, 1, 1.0}, Case{3, 1, 0.8}, Case{2, 1, 0.8}, Case{2, 2, 1.0}, Case{2, 2, 0.8}}) {
    SCOPED_TRACE(testing::Message() << "degree " << c.degree << ", multiplicity " << c.multiplicity
                                    << ", weight " << c.weight);
    constexpr int kSpans = 40;
    std::vector<double> knots, all;
    std::vector<int> mult;
    for (int k = 0; k <= kSpans; ++k) {
      const int m = k == 0 || k == kSpans ? c.degree + 1 : c.multiplicity;
      knots.push_back(static_cast<double>(k) / kSpans);
      mult.push_back(m);
      all.insert(all.end(), static_cast<std::size_t>(m), knots.back());
    }
    // The poles of y = v^2 (its blossoms at `degree` consecutive knots: the mean of their
    // pairwise products), so that y runs from 0 to 1 whatever the weights.
    std::vector<QxgVector3d> poles;
    std::vector<double> weights;
    const std::size_t count = all.size() - static_cast<std::size_t>(c.degree) - 1;
    for (const double x : {0.0, 2.0})
      for (std::size_t i = 0; i < count; ++i) {
        double sum = 0;
        int pairs = 0;
        for (int a = 1; a <= c.degree; ++a)
          for (int b = a + 1; b <= c.degree; ++b, ++pairs)
            sum += all[i + static_cast<std::size_t>(a)] * all[i + static_cast<std::size_t>(b)];
        poles.push_back({x, sum / pairs, 0});
        weights.push_back(i % 2 == 1 ? c.weight : 1.0);
      }
    QxgSurface* s = nullptr;
    ASSERT_EQ(QxgSurface::CreateBSplineSurfaceXt(poles, c.weight == 1 ? std::vector<double>{} : weights,
                                                 {0, 1}, knots, {2, 2}, mult, 1, c.degree, false, false, s),
              0);
    const QxSmartPtr<QxgSurface> made(s);
    std::size_t evaluations = 0;
    auto* loop = new QxLoop(1);
    AddSides(*loop, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    // Four Gauss points on each rational span of v left errors of 1e-6 to 1e-5 here.
    EXPECT_NEAR(Area(new CountingBSpline(static_cast<const QxgBSplineSurface&>(*s), evaluations), loop), 2.0,
                1e-10);
    // The two sides along v add nothing to F dv; the other two cross 40 knots, each adding a
    // panel to their 24, with at most three panels of the primitive at each node.
    EXPECT_LE(evaluations, 3u * 8u * 2u * (24u + 40u) * 8u);
  }
}

// A polygon of 60 corners as a closed polyline, one B-spline of degree 1 whose knots lie at its
// corners, where the boundary integrand turns: as a plane's edge and as a parameter-space curve
// on the wall, whose area element is its radius. Panels across the corners left errors of a
// tenth of the area and more; panels that end at the curve's knots integrate each side exactly.
TEST(FaceIntegralWork, BoundaryPanelsEndAtTheCurvesKnots) {
  constexpr int kCorners = 60;
  std::vector<QxgVector3d> poles;
  std::vector<double> knots{0};
  for (int k = 0; k <= kCorners; ++k) {
    // Uneven corners at uneven knots, so that no symmetry cancels the panels' errors.
    const double a = 2 * kPi * k / kCorners, rho = k % kCorners == 0 ? 0.5 : 0.3 + 0.05 * (k * 7 % 5);
    poles.push_back({0.8 + rho * std::cos(a), 1.5 + rho * std::sin(a), 0});
    knots.push_back(k == kCorners ? 1.0 : (k + 0.3 * std::sin(k)) / kCorners);
  }
  knots.push_back(1);
  double polygon = 0;  // the shoelace area
  for (int k = 0; k < kCorners; ++k)
    polygon += 0.5 * (poles[k].x * poles[k + 1].y - poles[k + 1].x * poles[k].y);
  for (const bool onWall : {false, true}) {
    SCOPED_TRACE(onWall ? "parameter-space curve on the wall" : "edge on a plane");
    QxgCurve* star = nullptr;
    ASSERT_EQ(QxgCurve::CreateBSplineCurve(poles, {}, knots, 1, onWall ? 2 : 3, false, star), 0);
    auto* loop = new QxLoop(1);
    QxSmartPtr<QxVertex> corner(new QxVertex(poles.front()));
    std::size_t evaluations = 0;
    QxgSurface* surface = nullptr;
    if (onWall) {
      auto* co = new QxCoEdge(nullptr);
      co->SetUVCurve(star);
      (void)loop->AddCoEdge(co);
      surface = new CountingWall(2, 3, evaluations);
    } else {
      (void)loop->AddCoEdge(new QxCoEdge(new QxEdge(corner.Get(), corner.Get(), star), true));
      QxgAxis2Placement frame;
      (void)frame.Set({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, true);
      ASSERT_EQ(QxgSurface::CreatePlane(frame, surface), 0);
    }
    EXPECT_NEAR(Area(surface, loop), (onWall ? 2 : 1) * polygon, 1e-12);
  }
}

}  // namespace
