// Transformations: kernel objects that map points, held exclusively (QxOwnedPtr) by the
// occurrence, item or coordinate system they place.
#pragma once

#include "kernel/QxEntity.h"
#include "kernel/QxValues.h"

// An affine map with a virtual clone and combine.
class QxTransformation : public QxMemoryManageableObject {
  QX_CLASS(QxTransformation, 1000200, QxMemoryManageableObject)
 public:
  // The map as a matrix (x' = L x + t).
  virtual QxMatrix GetMatrix() const = 0;
  // A new object equal to this one (count 0); null when it cannot be allocated.
  virtual QxTransformation* Clone() const = 0;
  // A new transformation applying `first` and then this one (this . first); null when it
  // cannot be allocated.
  virtual QxTransformation* Combine(const QxTransformation& first) const;

  QxgVector3d Apply(const QxgVector3d& p) const { return GetMatrix().Apply(p); }
  bool IsMirrored() const { return GetMatrix().Determinant() < 0.0; }
  // Equal maps within `tolerance` on every value.
  bool IsEqual(const QxTransformation& other, double tolerance) const;
};

class QxMatrixTransformation : public QxTransformation {
  QX_CLASS(QxMatrixTransformation, 1000201, QxTransformation)
 public:
  QxMatrixTransformation() = default;
  explicit QxMatrixTransformation(const QxMatrix& matrix) : matrix_(matrix) {}
  QxMatrix GetMatrix() const override { return matrix_; }
  QxTransformation* Clone() const override;
  void SetMatrix(const QxMatrix& matrix) { matrix_ = matrix; }

 private:
  QxMatrix matrix_;
};

// x' = O + s0 x X + s1 y Y + s2 z Z with Z = X x Y, the Z term negated when mirrored.
class QxAxisTransformation : public QxTransformation {
  QX_CLASS(QxAxisTransformation, 1000202, QxTransformation)
 public:
  QxAxisTransformation() = default;  // identity
  QxAxisTransformation(const QxgAxis2Placement& placement, const QxgVector3d& scales, bool mirrored);
  QxAxisTransformation(const QxgAxis2Placement& placement, bool mirrored, double scale);
  QxMatrix GetMatrix() const override;
  QxTransformation* Clone() const override;

  // Uniform scale on all three axes.
  void SetScale(const double& scale) { scales_ = {scale, scale, scale}; }
  const QxgAxis2Placement& GetPlacement() const { return placement_; }
  const QxgVector3d& GetScales() const { return scales_; }
  bool GetMirrored() const { return mirrored_; }

 private:
  QxgAxis2Placement placement_;
  QxgVector3d scales_{1.0, 1.0, 1.0};
  bool mirrored_ = false;
};
