// Inversion onto a curve whose points come from nested solves: once the Newton steps are down to
// the evaluation's own noise, the iteration stops instead of halving a step that cannot bring the
// point nearer, and the foot it gives is the one a noise-free curve has.
#include "kernel/geometry/QxgCurve.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The x axis over [0, 1] with a tangent that wobbles off it by `wobble`, as a refined point's
// tangent does; it counts its evaluations.
class WobblingLine : public QxgCurve {
 public:
  explicit WobblingLine(double wobble) : QxgCurve(3, {0, 1}, true), wobble_(wobble) {}
  QxgCurve* Copy() const override { return new WobblingLine(*this); }
  void Evaluate(double t, int order, QxgVector3d* d) const override {
    ++evaluations;
    d[0] = {t, 0, 0};
    if (order >= 1) d[1] = {1, wobble_ * std::sin(1e7 * t), 0};
    if (order >= 2) d[2] = {0, 0, 0};
  }
  mutable int evaluations = 0;

 protected:
  QxgInterval Domain() const override { return {0, 1}; }
  int SampleCount() const override { return 4; }
  void ApplyTransform(const QxMatrix&) override {}

 private:
  double wobble_;
};

TEST(InversionNoise, ANoisyTangentCostsNoHalvingsBelowTheNoise) {
  struct Case {
    double wobble, x;
  };
  for (const Case& c : {Case{1e-4, 0.3}, Case{1e-3, 0.55}, Case{3e-4, 0.8}}) {
    SCOPED_TRACE(c.wobble);
    WobblingLine line(c.wobble);
    std::vector<QxgCurveSolution> feet;
    ASSERT_EQ(line.ProjectPoint(nullptr, {c.x, 1e-3, 0}, 1e-8, feet), 0);
    // The wobble tilts the gradient by as much, times the distance.
    EXPECT_NEAR(feet.front().parameter, c.x, 2 * c.wobble * 1e-3);
    EXPECT_NEAR(feet.front().distance, std::hypot(1e-3, feet.front().parameter - c.x), 1e-15);
    // Five samples, then from each of the two starts a few steps, each a point and its
    // derivatives, and a few halvings down to the noise (some fifteen more each without the stop).
    EXPECT_LE(line.evaluations, 5 + 2 * 10);
  }
}
}  // namespace
