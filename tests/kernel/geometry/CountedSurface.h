// A surface that counts its evaluations, for tests that some evaluations ask nothing of it.
#pragma once

#include "kernel/QxValues.h"
#include "kernel/geometry/QxgSurface.h"

#include <utility>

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
