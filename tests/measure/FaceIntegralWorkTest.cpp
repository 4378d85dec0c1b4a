// What integrating a face costs on a surface of which the integrals know nothing: evaluations
// counted, never timed.
#include "kernel/topology/QxFaceIntegrals.h"

#include <gtest/gtest.h>

#include <cmath>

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

QxgCurve* UV(double u0, double v0, double u1, double v1) {
  QxgCurve* c = nullptr;
  return QxgCurve::CreateSegment({u0, v0, 0}, {u1, v1, 0}, 2, c) == 0 ? c : nullptr;
}

// Along v the wall's integrand is affine: two Gauss panels give its primitive, whatever the
// span, where sixteen to the box's height did before.
TEST(FaceIntegralWork, SmoothIntegrandTakesTwoPanelsOfThePrimitive) {
  const double r = 2, h = 3;
  std::size_t evaluations = 0;
  QxSmartPtr<QxFace> face(new QxFace());
  face->SetSurface(new CountingWall(r, h, evaluations));
  auto* loop = new QxLoop(1);
  const double corners[5][2] = {{0, 0}, {kPi / 2, 0}, {kPi / 2, h}, {0, h}, {0, 0}};
  for (int k = 0; k < 4; ++k) {
    auto* co = new QxCoEdge(nullptr);
    co->SetUVCurve(UV(corners[k][0], corners[k][1], corners[k + 1][0], corners[k + 1][1]));
    (void)loop->AddCoEdge(co);
  }
  (void)face->AddLoop(loop);
  QxFaceIntegrals out;
  ASSERT_EQ(QxIntegrateFace(*face, QxMatrix(), {}, out), 0);
  EXPECT_NEAR(out.area, r * kPi / 2 * h, 1e-12 * r * h);
  // 4 coedges of 24 panels of 8 nodes: at most three panels of the primitive at each.
  EXPECT_LE(evaluations, 3u * 8u * 4u * 24u * 8u);
}

}  // namespace
