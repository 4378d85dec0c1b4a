// Kernel surfaces in the transmit file's parameters (angles in radians): each evaluates with
// partial derivatives, gives normals, inverts points (seams and poles included) and transforms.
// Reversing a surface turns its normal and keeps its parameters, so parameter-space curves stay
// valid. Direction 1 is u and 0 is v in IsPeriodic and IsClosed.
#pragma once

#include "kernel/geometry/QxgGeometryBase.h"

#include <memory>
#include <vector>

namespace kgeom {
struct BSplineSurfaceData;
struct SurfaceGrid;
}  // namespace kgeom
class QxgCurve;

// A parameter bound at or beyond this magnitude means "unbounded".
inline constexpr double kQxgUnbounded = 1e100;

struct QxgSurfaceSolution {
  double u = 0.0, v = 0.0;
  double distance = 0.0;
  QxgVector3d point{};
};

// s[0] = S, s[1] = Su, s[2] = Sv, s[3] = Suu, s[4] = Suv, s[5] = Svv.
using QxgSurfaceDerivatives = QxgVector3d[6];

class QxgSurface : public QxMemoryManageableObject {
  QX_CLASS(QxgSurface, 15000, QxMemoryManageableObject)

 public:
  // ---- creation (frames give origin and axes; angles passed in degrees where named so) ----
  static int CreatePlane(const QxgAxis2Placement& placement, QxgSurface*& out);
  static int CreateCylinder(const QxgAxis2Placement& placement, double radius, QxgSurface*& out);
  static int CreateCone(const QxgAxis2Placement& placement, double radius, double halfAngleDegrees,
                        QxgSurface*& out);
  static int CreateSphere(const QxgAxis2Placement& placement, double radius, QxgSurface*& out);
  static int CreateTorus(const QxgAxis2Placement& placement, double majorRadius, double minorRadius,
                         QxgSurface*& out);
  // Full knot vectors; pole (c, r) at c * rows + r, the counts following from knots and degrees.
  static int CreateBSplineSurface(const std::vector<QxgVector3d>& poles, const std::vector<double>& weights,
                                  const std::vector<double>& uKnots, const std::vector<double>& vKnots,
                                  int uDegree, int vDegree, bool periodicU, bool periodicV, QxgSurface*& out);
  // Distinct knots with multiplicities.
  static int CreateBSplineSurfaceXt(const std::vector<QxgVector3d>& poles, const std::vector<double>& weights,
                                    const std::vector<double>& uKnots, const std::vector<double>& vKnots,
                                    const std::vector<int>& uMult, const std::vector<int>& vMult, int uDegree,
                                    int vDegree, bool periodicU, bool periodicV, QxgSurface*& out);
  // C(u) + v d.
  static int CreateExtrusion(QxgCurve* curve, const QxgVector3d& direction, QxgSurface*& out);
  // The profile C(u) turned by v radians, right-handed about the axis.
  static int CreateRevolution(QxgCurve* profile, const QxgVector3d& axisPoint,
                              const QxgVector3d& axisDirection, QxgSurface*& out);
  // The base moved by `distance` along its natural normal, in the base's parameters.
  static int CreateOffset(double distance, QxgSurface* base, QxgSurface*& out);

  // ---- evaluation ----
  int EvaluateDerivatives(double u, double v, int order, QxgVector3d* s) const;
  int EvaluatePoint(double u, double v, double tolerance, QxgVector3d& point) const;
  // The unit normal, turned when the surface is reversed; at a pole the limit from inside.
  int GetNormal(double u, double v, double tolerance, QxgVector3d& normal) const;

  // ---- parameters ----
  // {umin, vmin, umax, vmax}
  void GetParameterBox(double box[4]) const;
  virtual int SetParameterBox(const double box[4]);
  virtual bool IsPeriodic(int direction, int = 0) const;
  virtual double GetPeriod(int direction) const;
  bool IsClosed(int direction, int = 0) const;
  // Whether a derivative vanishes at (u, v): a pole or an apex.
  bool IsDegeneratePoint(double u, double v, double tolerance) const;
  virtual int GetSingularParameter(double& v) const;

  // ---- inversion: foot points nearest first ----
  int ProjectPoint(const QxgVector3d& p, double tolerance, std::vector<QxgSurfaceSolution>& out) const;
  // The foot reached from the starting parameters (u0, v0), without a search of the whole box:
  // for following points along a curve. It may be a local foot only.
  int ProjectPointFrom(const QxgVector3d& p, double u0, double v0, double tolerance,
                       QxgSurfaceSolution& out) const;

  // ---- changes ----
  virtual int Reverse(int = 0) {
    reversed_ = !reversed_;
    ForgetGrid();
    return 0;
  }
  virtual bool IsReversed(int = 0) const { return reversed_; }
  virtual int Transform(const QxMatrix& map);
  virtual QxgSurface* Copy() const = 0;

  // ---- the transmit-file conversion's requests ----
  // Form and option codes are recorded only: no caller relies on an effect.
  void SetForm(int form) { form_ = form; }
  void SetOption(int option) { option_ = option; }
  // Brings derived data up to date after members changed; nothing is cached, so nothing to do.
  int Update() { return 0; }
  // Parameter-space curves of fins on this surface are used as given.
  virtual bool KeepsFinPCurves() const { return true; }
  // Blends whose normal may disagree with their faces' neighbours; the kernel's checks need none.
  virtual bool NeedsNormalCheck() const { return false; }
  // Whether p lies on the seam of a periodic direction (its foot at the box's edge).
  int IsOnSeam(const QxgVector3d& p, bool& onSeam, int = 0) const;
  // Moves the box of periodic directions so that p's foot lies inside, not on the seam; no
  // point in space moves. `scale` and `shift` (when given) receive the parameter map applied,
  // u' = scale u + shift (scale 1).
  int MoveSeam(const QxgVector3d& p, double* scale, double* shift);
  // The axis, radius and placement of a cylinder, cone, sphere, torus or revolution.
  virtual int GetAxisData(QxgAxis2Placement& placement, double& radius, QxgVector3d& axis) const;
  // Joins two B-spline surfaces along u (or v) into a new one; other kinds refuse.
  virtual int Join(const QxgSurface& other, bool alongU, QxgSurface*& out) const;
  // Blend queries; other surfaces refuse or answer null.
  virtual const QxgCurve* GetBlendSpine() const { return nullptr; }
  virtual double GetBlendRadius(int = 0) const { return 0.0; }
  virtual QxgCurve* GetBlendBoundary(int side) const;

  // Evaluation in the surface's own parameters, order <= 2.
  virtual void Evaluate(double u, double v, int order, QxgVector3d* s) const = 0;

 protected:
  QxgSurface() = default;
  QxgSurface(const QxgSurface&) = default;
  QxgSurface& operator=(const QxgSurface&) = delete;
  virtual void ApplyTransform(const QxMatrix& map) = 0;
  virtual std::vector<std::pair<double, double>> ProjectionSeeds(const QxgVector3d&) const { return {}; }
  virtual int SamplesU() const { return 16; }
  int Project(const QxgVector3d& p, double tolerance, std::vector<QxgSurfaceSolution>& out) const;
  virtual int SamplesV() const { return 16; }
  // After a change to the surface's points: the searches' grid kept is dropped.
  void ForgetGrid() { grid_.reset(); }

  double box_[4] = {0, 0, 0, 0};
  bool periodic_[2] = {false, false};  // [0] v, [1] u
  double period_[2] = {0.0, 0.0};
  int form_ = 0, option_ = 0;
  bool reversed_ = false;

 private:
  // The searches' grid of points, kept from the first search (see Projection.h); copies share it
  // until either changes.
  mutable std::shared_ptr<kgeom::SurfaceGrid> grid_;
};

// A surface defined in a frame: O + x-axis, y-axis and z-axis combinations (affinely exact).
class QxgFrameSurface : public QxgSurface {
  QX_CLASS(QxgFrameSurface, 15001, QxgSurface)

 public:
  const QxgFrame& Frame() const { return frame_; }
  int GetAxisData(QxgAxis2Placement& placement, double& radius, QxgVector3d& axis) const override;
  // The radius the axis data names: the circle's of a cylinder or cone at v = 0, a sphere's, a
  // torus's major one.
  virtual double AxisRadius() const { return 0.0; }

 protected:
  explicit QxgFrameSurface(const QxgFrame& frame) : frame_(frame) {}
  void ApplyTransform(const QxMatrix& map) override;
  // Coordinates of p in the frame (solving with the frame's axes).
  QxgVector3d Local(const QxgVector3d& p) const;
  // The box of a surface turned about the frame's Z: u once around from 0, periodic, and v from
  // `vLow` to `vHigh`.
  void SetTurnedBox(double vLow, double vHigh);
  QxgFrame frame_;
};

// O + u X + v Y (class 15011).
class QxgPlane : public QxgFrameSurface {
  QX_CLASS(QxgPlane, QxClassId::kPlane, QxgFrameSurface)

 public:
  explicit QxgPlane(const QxgFrame& frame);
  QxgSurface* Copy() const override { return new QxgPlane(*this); }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override;

 protected:
  std::vector<std::pair<double, double>> ProjectionSeeds(const QxgVector3d& p) const override;
  int SamplesU() const override { return 2; }
  int SamplesV() const override { return 2; }
};

// O + r (cos u X + sin u Y) + v Z.
class QxgCylinder : public QxgFrameSurface {
  QX_CLASS(QxgCylinder, 15032, QxgFrameSurface)

 public:
  QxgCylinder(const QxgFrame& frame, double radius);
  QxgSurface* Copy() const override { return new QxgCylinder(*this); }
  double AxisRadius() const override { return radius_; }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override;
  double Radius() const { return radius_; }

 protected:
  std::vector<std::pair<double, double>> ProjectionSeeds(const QxgVector3d& p) const override;

 private:
  double radius_;
};

// O + (r + v tan a)(cos u X + sin u Y) + v Z; the apex at v = -r / tan a (class 15033).
class QxgCone : public QxgFrameSurface {
  QX_CLASS(QxgCone, QxClassId::kCone, QxgFrameSurface)

 public:
  QxgCone(const QxgFrame& frame, double radius, double halfAngle);
  QxgSurface* Copy() const override { return new QxgCone(*this); }
  double AxisRadius() const override { return radius_; }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override;
  int GetSingularParameter(double& v) const override;
  double Radius() const { return radius_; }
  double HalfAngle() const { return half_angle_; }

 protected:
  std::vector<std::pair<double, double>> ProjectionSeeds(const QxgVector3d& p) const override;

 private:
  double radius_, half_angle_;
};

// O + R (cos v (cos u X + sin u Y) + sin v Z): u longitude, v latitude.
class QxgSphere : public QxgFrameSurface {
  QX_CLASS(QxgSphere, 15034, QxgFrameSurface)

 public:
  QxgSphere(const QxgFrame& frame, double radius);
  QxgSurface* Copy() const override { return new QxgSphere(*this); }
  double AxisRadius() const override { return radius_; }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override;
  double Radius() const { return radius_; }

 protected:
  std::vector<std::pair<double, double>> ProjectionSeeds(const QxgVector3d& p) const override;

 private:
  double radius_;
};

// O + (R + r cos v)(cos u X + sin u Y) + r sin v Z; R may be negative or below r.
class QxgTorus : public QxgFrameSurface {
  QX_CLASS(QxgTorus, 15035, QxgFrameSurface)

 public:
  QxgTorus(const QxgFrame& frame, double majorRadius, double minorRadius);
  QxgSurface* Copy() const override { return new QxgTorus(*this); }
  double AxisRadius() const override { return major_; }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override;

 protected:
  std::vector<std::pair<double, double>> ProjectionSeeds(const QxgVector3d& p) const override;

 private:
  double major_, minor_;
};

// Rational or polynomial tensor-product B-spline (class 15002); copies share the poles.
class QxgBSplineSurface : public QxgSurface {
  QX_CLASS(QxgBSplineSurface, QxClassId::kBSplineSurface, QxgSurface)

 public:
  explicit QxgBSplineSurface(std::shared_ptr<const kgeom::BSplineSurfaceData> data);
  QxgSurface* Copy() const override { return new QxgBSplineSurface(*this); }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override;
  const kgeom::BSplineSurfaceData& Data() const { return *data_; }
  int Join(const QxgSurface& other, bool alongU, QxgSurface*& out) const override;
  std::vector<std::pair<double, double>> ProjectionSeeds(const QxgVector3d& p) const override;
  bool SharesPolesWith(const QxgBSplineSurface& other) const { return data_ == other.data_; }

 protected:
  void ApplyTransform(const QxMatrix& map) override;
  int SamplesU() const override;
  int SamplesV() const override;

 private:
  std::shared_ptr<const kgeom::BSplineSurfaceData> data_;
};

// C(u) + v d (class 15021).
class QxgExtrusion : public QxgSurface {
  QX_CLASS(QxgExtrusion, QxClassId::kExtrusion, QxgSurface)

 public:
  QxgExtrusion(QxSmartPtr<QxgCurve> curve, const QxgVector3d& direction);
  QxgSurface* Copy() const override;
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override;
  const QxgCurve& Curve() const { return *curve_; }

 protected:
  void ApplyTransform(const QxMatrix& map) override;
  std::vector<std::pair<double, double>> ProjectionSeeds(const QxgVector3d& p) const override;
  int SamplesU() const override { return 32; }

 private:
  QxSmartPtr<QxgCurve> curve_;
  QxgVector3d direction_;
};

// The profile turned by v about the axis (class 15022).
class QxgRevolution : public QxgSurface {
  QX_CLASS(QxgRevolution, QxClassId::kRevolution, QxgSurface)

 public:
  QxgRevolution(QxSmartPtr<QxgCurve> profile, const QxgVector3d& axisPoint, const QxgVector3d& axisDirection);
  QxgSurface* Copy() const override;
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override;
  const QxgCurve& Profile() const { return *profile_; }
  const QxgVector3d& AxisPoint() const { return axis_point_; }
  const QxgVector3d& AxisDirection() const { return axis_; }

 protected:
  void ApplyTransform(const QxMatrix& map) override;
  int SamplesU() const override { return 32; }

 private:
  QxSmartPtr<QxgCurve> profile_;
  QxgVector3d axis_point_, axis_;  // the axis is a unit vector
};

// S + d N in the base's parameters (class 15037).
class QxgOffsetSurface : public QxgSurface {
  QX_CLASS(QxgOffsetSurface, QxClassId::kOffsetSurface, QxgSurface)

 public:
  QxgOffsetSurface(QxSmartPtr<QxgSurface> base, double distance);
  QxgSurface* Copy() const override;
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override;
  const QxgSurface& Base() const { return *base_; }
  double Distance() const { return distance_; }

 protected:
  void ApplyTransform(const QxMatrix& map) override;

 private:
  // The second partials, by differences of the first (s[0..2] already set).
  bool OffsetSecond(double u, double v, QxgVector3d* s) const;
  QxSmartPtr<QxgSurface> base_;
  double distance_;
  // The last evaluation: an inversion evaluates its foot again for the point and the normal,
  // and each evaluation of second order costs five of the base. Copies over a B-spline share it:
  // their points depend on nothing met before, nor on their boxes, and a curve of two surfaces
  // widens copies of them, then asks the surfaces themselves for normals at the feet found.
  struct Last {
    double u = NAN, v = NAN;
    int order = -1;
    QxgVector3d s[6];
  };
  mutable std::shared_ptr<Last> last_ = std::make_shared<Last>();
};
