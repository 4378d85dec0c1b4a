// Test surfaces that stand for another: a wrapper that takes its box and follows its transforms,
// and one that counts its evaluations, for tests that some evaluations ask nothing of it; and the
// plane such tests most often wrap.
#pragma once

#include <gtest/gtest.h>

#include "kernel/QxValues.h"
#include "kernel/geometry/QxgSurface.h"

#include <utility>

// Another surface's box and transforms; a subclass gives the points.
class WrappedSurface : public QxgSurface {
 public:
  explicit WrappedSurface(QxSmartPtr<QxgSurface> surface) : surface_(std::move(surface)) {
    double box[4];
    surface_->GetParameterBox(box);
    (void)SetParameterBox(box);
  }

 protected:
  void ApplyTransform(const QxMatrix& map) override {
    QxgSurface* s = surface_->Copy();
    (void)s->Transform(map);
    surface_ = s;
  }
  const QxgSurface& Wrapped() const { return *surface_; }

 private:
  QxSmartPtr<QxgSurface> surface_;
};

class CountedSurface : public WrappedSurface {
 public:
  CountedSurface(QxSmartPtr<QxgSurface> surface, int* count)
      : WrappedSurface(std::move(surface)), count_(count) {}
  QxgSurface* Copy() const override { return new CountedSurface(*this); }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override {
    ++*count_;
    Wrapped().Evaluate(u, v, order, s);
  }

 private:
  int* count_;
};

// The plane through `origin` with the given normal, its u along x.
inline QxSmartPtr<QxgSurface> Plane(const QxgVector3d& origin, const QxgVector3d& normal,
                                    const QxgVector3d& x) {
  QxgAxis2Placement placement;
  (void)placement.Set(origin, x, normal, true);
  QxgSurface* s = nullptr;
  EXPECT_EQ(QxgSurface::CreatePlane(placement, s), 0);
  return QxSmartPtr<QxgSurface>(s);
}
