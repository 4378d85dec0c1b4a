// Kernel curves: every kind evaluates with derivatives, inverts points, measures its length,
// reverses (C(-t) on (-end, -start)) and transforms. Curves of dimension 2 live in a surface's
// parameter space with z = 0. Copies share their poles.
#pragma once

#include "kernel/geometry/QxgGeometryBase.h"

#include <memory>
#include <vector>

namespace kgeom {
struct BSplineCurveData;
}
class QxgSurface;
class QxgLaw;
class QxgIntersectionCurveLimit;

// A curve parameter at or beyond this magnitude means "unbounded".
inline constexpr double kQxgUnboundedCurve = 1e100;

// A foot point of a projection: parameter, distance and the point on the curve.
struct QxgCurveSolution {
  double parameter = 0.0;
  double distance = 0.0;
  QxgVector3d point{};
};

class QxgCurve : public QxMemoryManageableObject {
  QX_CLASS(QxgCurve, QxClassId::kCurve, QxMemoryManageableObject)

 public:
  // ---- creation; every one returns 0 and a new curve (count 0), or a non-zero status ----
  static int CreateLine(const QxgVector3d& point, const QxgVector3d& direction,
                        QxgCurve*& out);  // by arc length
  static int CreateLineThroughPoints(const QxgVector3d& p1, const QxgVector3d& p2, int dimension,
                                     QxgCurve*& out);
  static int CreateSegment(const QxgVector3d& p1, const QxgVector3d& p2, int dimension,
                           QxgCurve*& out);  // degree 1
  // O + a cos t X + b sin t Y on [0, 2pi); the frame's X and Y give the axes' directions.
  static int CreateEllipse(const QxgAxis2Placement& placement, double a, double b, QxgCurve*& out,
                           int dimension = 3);
  // The transmit file's ellipse: major radius along the placement's X, minor along its Y.
  static int CreateEllipseXt(const QxgAxis2Placement& placement, double major, double minor, int dimension,
                             QxgCurve*& out) {
    return CreateEllipse(placement, major, minor, out, dimension);
  }
  // A circle of the given radius, from start to end degrees (the interval is in radians).
  static int CreateCircle(const QxgAxis2Placement& placement, double radius, double startDegrees,
                          double endDegrees, QxgCurve*& out);
  // Full knot vector, Cartesian poles with separate weights (empty: polynomial).
  static int CreateBSplineCurve(const std::vector<QxgVector3d>& poles, const std::vector<double>& weights,
                                const std::vector<double>& knots, int degree, int dimension, bool periodic,
                                QxgCurve*& out);
  // Distinct knots with multiplicities; poles unweighted; periodic knots wrap.
  static int CreateBSplineCurveXt(const std::vector<QxgVector3d>& poles, const std::vector<double>& weights,
                                  const std::vector<double>& knots, const std::vector<int>& multiplicities,
                                  int degree, int dimension, bool periodic, QxgCurve*& out);
  // Coefficients per coordinate from the constant term up, on [0, length].
  static int CreatePolynomial(double length, const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<double>& z, int dimension, QxgCurve*& out);
  // The pieces in order, joined end to end; parameters follow the pieces' own lengths of interval.
  static int CreateComposite(const std::vector<QxgCurve*>& pieces, int dimension, QxgCurve*& out);
  // The curve that a parameter-space curve traces on a surface.
  static int CreateOnSurface(QxgSurface* surface, QxgCurve* uvCurve, QxgCurve*& out);
  // Where two surfaces meet, through the chart points (at least two), chart point i at
  // parameter base + scale i. The limits and parameter lists may be null; the errors are kept.
  static int CreateIntersection(QxgSurface* s1, QxgSurface* s2, int r1, int r2,
                                const std::vector<QxgVector3d>& points, double base, double scale,
                                const QxgIntersectionCurveLimit* start, const QxgIntersectionCurveLimit* end,
                                const std::vector<double>* uv1, const std::vector<double>* uv2,
                                double chordalError, double angularError, QxgCurve*& out);

  // ---- evaluation ----
  // d[0] the point, d[k] the k-th derivative, k <= order <= 2. A parameter a rounding error past
  // the interval is accepted; periodic curves accept any parameter.
  int EvaluateDerivatives(double t, int order, QxgVector3d* d) const;
  // Whether t lies where EvaluateDerivatives may evaluate (within the domain, with its slack).
  bool Reaches(double t) const;
  int EvaluatePoint(double t, double tolerance, QxgVector3d& point) const;
  int GetEndPoints(QxgVector3d* start, QxgVector3d* end) const;
  int ComputeLength(const QxgInterval& range, double tolerance, double& length) const;
  int GetBox(const QxgInterval* range, QxgBoundingBox& box) const;

  // ---- parameters ----
  QxgInterval GetInterval() const { return interval_; }
  // Refuses an interval outside a bounded curve's domain, except [t, t + period] on periodic ones.
  virtual int SetInterval(const QxgInterval& range);
  virtual bool IsPeriodic() const;
  double GetPeriod() const;
  bool IsClosed(int = 0) const;
  bool IsBounded(int = 0) const { return bounded_; }
  bool IsDegenerate() const;
  bool IsReversed(int = 0) const { return reversed_; }
  // A curve's own parameter, the one its law, chart and parameter-space line take, and its public
  // one: a reversed curve runs its own parameter backwards, negated.
  double OwnParameter(double t) const { return reversed_ ? -t : t; }
  double PublicParameter(double own) const { return reversed_ ? -own : own; }
  QxgInterval OwnInterval() const {
    return reversed_ ? QxgInterval{-interval_.end, -interval_.start} : interval_;
  }
  bool IsOnInterval(const QxgInterval& range, double tolerance) const;

  // ---- inversion: foot points nearest first, within `range` (the curve's interval when null) ----
  int ProjectPoint(const QxgInterval* range, const QxgVector3d& p, double tolerance,
                   std::vector<QxgCurveSolution>& out) const;
  // As ProjectPoint, keeping only feet within `radius`.
  int ProjectPointWithin(const QxgInterval* range, const QxgVector3d& p, double tolerance, double radius,
                         std::vector<QxgCurveSolution>& out) const;
  // The nearest parameter, or a non-zero status when there is none.
  int LocatePoint(const QxgVector3d& p, double tolerance, double& t) const;

  // ---- changes ----
  int Reverse();
  // x' = L x + t on every defining point and vector.
  virtual int Transform(const QxMatrix& map);
  virtual QxgCurve* Copy() const = 0;
  // Appends `next` so that this curve runs on into it (a composite of the two).
  // Exact: B-splines of one degree join into one B-spline, curves on one surface join their
  // parameter-space curves, composites take the curve as a piece; other kinds refuse.
  virtual int ConcatenateWith(const QxgCurve& next);
  // The interval trimmed to `range`, within the curve's own (a joined curve stays joined).
  int SetTrimInterval(const QxgInterval& range);
  // Whether p lies at the ends of a closed periodic curve, where its parameter jumps.
  int IsOnSeam(const QxgVector3d& p, bool& onSeam) const;
  // Moves the interval of a closed periodic curve by whole periods so that p's parameter lies
  // inside; the point set stays.
  int MoveSeam(const QxgVector3d& p);
  // Called on every new circle and ellipse; nothing is left to do after creation.
  void PostCreate(void*) {}

  int GetDimension() const { return dimension_; }
  // Evaluation in the curve's own parameter (before reversal); order <= 2.
  virtual void Evaluate(double t, int order, QxgVector3d* d) const = 0;

 protected:
  QxgCurve(int dimension, QxgInterval interval, bool bounded);
  QxgCurve(const QxgCurve&) = default;
  QxgCurve& operator=(const QxgCurve&) = delete;
  // The domain evaluation is defined on (own parameters); infinite for lines and periodic curves.
  virtual QxgInterval Domain() const = 0;
  virtual double NaturalPeriod() const { return 0.0; }
  virtual std::vector<double> ProjectionSeeds(const QxgVector3d&) const { return {}; }
  virtual int SampleCount() const { return 32; }
  // A point near the curve at t (own parameter) for choosing where inversion starts; the
  // curve's own point unless that is costly to find.
  virtual QxgVector3d SamplePoint(double t) const;
  // Where SamplePoint follows a cheap curve near this one rather than this one: that curve's
  // point and first two derivatives at t, on which inversion brings its starts to their feet
  // before refining on this curve. False where the samples are the curve's own points.
  virtual bool SampleDerivatives(double t, QxgVector3d d[3]) const;
  // How far that cheap curve may lie from this one (infinite where it is not known): a foot
  // there farther from the point than this beyond the radius searched is not refined.
  virtual double SampleDeviation() const;
  virtual void ApplyTransform(const QxMatrix& map) = 0;

  int dimension_;
  QxgInterval interval_;  // in the public parameter (after reversal)
  bool bounded_;
  bool reversed_ = false;

 private:
  // The feet within `radius` (infinite: all) nearest first, and perhaps some beyond it.
  int Project(const QxgInterval* range, const QxgVector3d& p, double tolerance, double radius,
              std::vector<QxgCurveSolution>& out) const;
};

// The straight line A + t D (class 14305); through two points D = B - A on [0, 1].
class QxgLine : public QxgCurve {
  QX_CLASS(QxgLine, QxClassId::kLine, QxgCurve)

 public:
  QxgLine(const QxgVector3d& origin, const QxgVector3d& direction, QxgInterval interval, bool bounded,
          int dimension);
  QxgCurve* Copy() const override { return new QxgLine(*this); }
  void Evaluate(double t, int order, QxgVector3d* d) const override;
  const QxgVector3d& Origin() const { return origin_; }
  const QxgVector3d& Direction() const { return direction_; }
  // The exact point at parameter 1 of a line through two points.
  void SetEndPoint(const QxgVector3d& end) {
    end_ = end;
    has_end_ = true;
  }

 protected:
  QxgInterval Domain() const override;
  std::vector<double> ProjectionSeeds(const QxgVector3d& p) const override;
  void ApplyTransform(const QxMatrix& map) override;

 private:
  QxgVector3d origin_, direction_;
  QxgVector3d end_{};
  bool has_end_ = false;
};

// O + cos t A + sin t B with A, B the scaled axes (class 14303; 14304 when a circle).
class QxgEllipse : public QxgCurve {
  QX_CLASS(QxgEllipse, QxClassId::kConic, QxgCurve)

 public:
  QxgEllipse(const QxgVector3d& centre, const QxgVector3d& a, const QxgVector3d& b, QxgInterval interval,
             int dimension);
  QxgCurve* Copy() const override { return new QxgEllipse(*this); }
  // A circle answers 14304 as well as the conic's id.
  int GetClassId() const override { return IsCircle() ? QxClassId::kCircle : QxClassId::kConic; }
  bool IsKindOf(int id) const override {
    return (id == QxClassId::kCircle && IsCircle()) || QxgCurve::IsKindOf(id);
  }
  void Evaluate(double t, int order, QxgVector3d* d) const override;
  bool IsCircle() const;
  const QxgVector3d& Centre() const { return centre_; }
  const QxgVector3d& AxisA() const { return a_; }
  const QxgVector3d& AxisB() const { return b_; }

 protected:
  QxgInterval Domain() const override;
  double NaturalPeriod() const override;
  std::vector<double> ProjectionSeeds(const QxgVector3d& p) const override;
  void ApplyTransform(const QxMatrix& map) override;

 private:
  QxgVector3d centre_, a_, b_;
};

// A rational or polynomial B-spline (class 14033); copies share the poles until one changes.
class QxgBSplineCurve : public QxgCurve {
  QX_CLASS(QxgBSplineCurve, QxClassId::kBSplineCurve, QxgCurve)

 public:
  QxgBSplineCurve(std::shared_ptr<const kgeom::BSplineCurveData> data, int dimension);
  QxgCurve* Copy() const override { return new QxgBSplineCurve(*this); }
  void Evaluate(double t, int order, QxgVector3d* d) const override;
  // 2 when every pole lies on the line through the first and last (a straight curve), else 0.
  int GetBSplineKind() const;
  int ConcatenateWith(const QxgCurve& next) override;
  // The curve over its interval in its public parameter as clamped B-spline data.
  std::shared_ptr<kgeom::BSplineCurveData> Trimmed() const;
  const kgeom::BSplineCurveData& Data() const { return *data_; }
  bool SharesPolesWith(const QxgBSplineCurve& other) const { return data_ == other.data_; }
  bool IsPeriodic() const override;

 protected:
  QxgInterval Domain() const override;
  double NaturalPeriod() const override;
  int SampleCount() const override;
  std::vector<double> ProjectionSeeds(const QxgVector3d& p) const override;
  void ApplyTransform(const QxMatrix& map) override;

 private:
  std::shared_ptr<const kgeom::BSplineCurveData> data_;
};

// Coefficient law of one coordinate: sum of c[i] t^i.
class QxgPolynomial {
 public:
  explicit QxgPolynomial(std::vector<double> coefficients) : c_(std::move(coefficients)) {}
  double Evaluate(double t, int derivative) const;
  const std::vector<double>& Coefficients() const { return c_; }

 private:
  std::vector<double> c_;
};

class QxgPolynomialCurve : public QxgCurve {
  QX_CLASS(QxgPolynomialCurve, 14312, QxgCurve)

 public:
  QxgPolynomialCurve(double length, std::vector<double> x, std::vector<double> y, std::vector<double> z,
                     int dimension);
  QxgCurve* Copy() const override { return new QxgPolynomialCurve(*this); }
  void Evaluate(double t, int order, QxgVector3d* d) const override;

 protected:
  QxgInterval Domain() const override { return {0.0, length_}; }
  void ApplyTransform(const QxMatrix& map) override;

 private:
  double length_;
  std::vector<double> c_[3];
};

// Pieces joined end to end (class 14313); piece k covers [offset_k, offset_k + length of its interval].
class QxgCompositeCurve : public QxgCurve {
  QX_CLASS(QxgCompositeCurve, QxClassId::kCompositeCurve, QxgCurve)

 public:
  QxgCompositeCurve(std::vector<QxSmartPtr<QxgCurve>> pieces, int dimension);
  QxgCurve* Copy() const override;
  void Evaluate(double t, int order, QxgVector3d* d) const override;
  // The pieces in order (new references to copies the caller owns).
  int GetCompositeData(std::vector<QxgCurve*>& pieces) const;
  size_t PieceCount() const { return pieces_.size(); }
  void Append(const QxgCurve& piece);

 protected:
  QxgInterval Domain() const override;
  int SampleCount() const override { return 32 * static_cast<int>(pieces_.size()); }
  void ApplyTransform(const QxMatrix& map) override;

 private:
  size_t Locate(double t) const;
  std::vector<QxSmartPtr<QxgCurve>> pieces_;
  std::vector<double> offsets_;  // the start of each piece in the composite's parameter
};

// S(c(t)) for a parameter-space curve c on a surface (class 14310).
class QxgCurveOnSurface : public QxgCurve {
  QX_CLASS(QxgCurveOnSurface, QxClassId::kCurveOnSurface, QxgCurve)

 public:
  QxgCurveOnSurface(QxSmartPtr<QxgSurface> surface, QxSmartPtr<QxgCurve> uv);
  ~QxgCurveOnSurface() override;
  QxgCurveOnSurface(const QxgCurveOnSurface&) = delete;
  QxgCurve* Copy() const override;
  void Evaluate(double t, int order, QxgVector3d* d) const override;
  const QxgSurface& Surface() const { return *surface_; }
  QxgSurface* GetSurface() const { return surface_.Get(); }
  const QxgCurve& UVCurve() const { return *uv_; }
  bool IsPeriodic() const override;
  // The parameter law when the parameter-space curve is a straight line: u = a t + b along
  // it (class 14411); null otherwise.
  QxgLaw* GetLaw() const { return law_.Get(); }
  int ConcatenateWith(const QxgCurve& next) override;
  void SetLaw(QxgLaw* law);

 protected:
  QxgInterval Domain() const override;
  double NaturalPeriod() const override;
  int SampleCount() const override { return 64; }
  void ApplyTransform(const QxMatrix& map) override;

 private:
  QxSmartPtr<QxgSurface> surface_;
  QxSmartPtr<QxgCurve> uv_;
  QxSmartPtr<QxgLaw> law_;
};

// Points through which a curve passes exactly: a cubic (or lower) interpolating B-spline in
// chord-length parameters, or through the given parameters when there is one per point.
int QxgCreateCurveThroughPoints(int dimension, const std::vector<QxgVector3d>& points,
                                const std::vector<double>& parameters, QxgCurve*& out, int reserved);

// Checks a curve before its law is changed; the stand-in kernel's curves need no repair.
int QxgEdgeCheck(QxgCurve* curve);
// Whether the host asked the running kernel operation to stop; the stand-in never does.
bool QxgIsAborted();
