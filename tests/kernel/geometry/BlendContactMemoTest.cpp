// A blend about an intersection spine keeps the contacts it found: a copy of it (as a curve on
// the blend holds) meets a spine parameter met before without new feet on its supports, and
// gives the same points, while a moved copy finds its own.
#include "kernel/QxValues.h"
#include "kernel/geometry/QxgBlend.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// A support that counts its evaluations.
class CountedSurface : public QxgSurface {
 public:
  CountedSurface(QxSmartPtr<QxgSurface> surface, int* count) : surface_(std::move(surface)), count_(count) {
    double box[4];
    surface_->GetParameterBox(box);
    (void)SetParameterBox(box);
  }
  QxgSurface* Copy() const override { return new CountedSurface(*this); }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override {
    ++*count_;
    surface_->Evaluate(u, v, order, s);
  }

 protected:
  void ApplyTransform(const QxMatrix& map) override {
    QxgSurface* s = surface_->Copy();
    (void)s->Transform(map);
    surface_ = s;
  }

 private:
  QxSmartPtr<QxgSurface> surface_;
  int* count_;
};

QxSmartPtr<QxgSurface> Plane(const QxgVector3d& origin, const QxgVector3d& normal, const QxgVector3d& x) {
  QxgAxis2Placement placement;
  (void)placement.Set(origin, x, normal, true);
  QxgSurface* s = nullptr;
  EXPECT_EQ(QxgSurface::CreatePlane(placement, s), 0);
  return QxSmartPtr<QxgSurface>(s);
}

TEST(BlendContactMemo, ACopyMeetsAParameterMetBeforeWithoutNewFeet) {
  // A ball of radius 0.5 in the corner of the floor z = 0 and the wall x = 0; its spine is where
  // the floor and the wall moved out by the radius meet.
  int count = 0;
  auto* floor = new CountedSurface(Plane({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), &count);
  auto* wall = new CountedSurface(Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), &count);
  std::vector<QxgVector3d> chart;
  for (int k = 0; k <= 4; ++k)
    chart.push_back({0.5, 0.5 * k, 0.5});
  const QxSmartPtr<QxgSurface> raised = Plane({0, 0, 0.5}, {0, 0, 1}, {1, 0, 0}),
                               drawn = Plane({0.5, 0, 0}, {1, 0, 0}, {0, 1, 0});
  QxgCurve* spine = nullptr;
  ASSERT_EQ(QxgCurve::CreateIntersection(raised.Get(), drawn.Get(), 0, 0, chart, 0.0, 0.5, nullptr, nullptr,
                                         nullptr, nullptr, 1.0, 1e-6, spine),
            0);
  QxgSurface* made = nullptr;
  ASSERT_EQ(QxgBlendXt::Create(floor, wall, spine, 0.5, 0.5, 1, nullptr, nullptr, nullptr, made), 0);
  QxSmartPtr<QxgSurface> blend(made);
  // More parameters than the blend keeps among those met last.
  std::vector<double> us;
  for (int k = 0; k <= 40; ++k)
    us.push_back(0.05 * k);
  std::vector<QxgVector3d> first;
  for (double u : us) {
    QxgVector3d p;
    ASSERT_EQ(blend->EvaluatePoint(u, 0.3, 0, p), 0);
    first.push_back(p);
  }
  ASSERT_GT(count, 0);
  QxSmartPtr<QxgSurface> copy(blend->Copy());
  const int before = count;
  for (size_t k = 0; k < us.size(); ++k) {
    QxgVector3d p;
    ASSERT_EQ(copy->EvaluatePoint(us[k], 0.3, 0, p), 0);
    EXPECT_EQ((p - first[k]).Length(), 0.0) << us[k];
  }
  EXPECT_EQ(count, before);
  // Moved, a copy finds its contacts afresh, about the moved spine.
  QxSmartPtr<QxgSurface> moved(blend->Copy());
  QxMatrix shift;
  shift.SetTranslation({0, 0, 1});
  ASSERT_EQ(moved->Transform(shift), 0);
  for (size_t k = 0; k < us.size(); ++k) {
    QxgVector3d p;
    ASSERT_EQ(moved->EvaluatePoint(us[k], 0.3, 0, p), 0);
    EXPECT_LT((p - (first[k] + QxgVector3d(0, 0, 1))).Length(), 1e-12) << us[k];
  }
  EXPECT_GT(count, before);
}
}  // namespace
