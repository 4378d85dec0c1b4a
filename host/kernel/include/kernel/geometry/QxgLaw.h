// Parameter laws: how a curve on a surface runs through its parameter-space line. The linear
// law (class 14411) is u = a t + b on an interval.
#pragma once

#include "kernel/geometry/QxgGeometryBase.h"

class QxgCurve;

class QxgLaw : public QxMemoryManageableObject {
  QX_CLASS(QxgLaw, 14400, QxMemoryManageableObject)

 public:
  virtual double Evaluate(double t) const = 0;
  virtual bool IsPeriodic() const { return period_ > 0; }
  virtual double GetPeriod() const { return period_; }
  virtual int SetInterval(const QxgInterval& interval);
  QxgInterval GetInterval() const { return interval_; }

 protected:
  QxgInterval interval_;
  double period_ = 0.0;
  QxgCurve* owner_ = nullptr;  // the curve the law runs, uncounted: its interval follows

  friend class QxgCurveOnSurface;
};

class QxgLinearLaw : public QxgLaw {
  QX_CLASS(QxgLinearLaw, QxClassId::kLinearLaw, QxgLaw)

 public:
  QxgLinearLaw(double a, double b, const QxgInterval& interval, double period);
  double Evaluate(double t) const override { return a_ * t + b_; }
  double A() const { return a_; }
  double B() const { return b_; }

 private:
  double a_, b_;
};
