// Matrix and axis transformations.
#include "kernel/QxTransformation.h"

#include <cmath>

// The right-hand factor acts first, so the result applies `first` and then this transformation. It
// comes back as a newly allocated matrix transformation even when both operands are axis
// transformations.
QxTransformation* QxTransformation::Combine(const QxTransformation& first) const {
  return new QxMatrixTransformation(GetMatrix() * first.GetMatrix());
}

// Compares the twelve entries of the upper three rows; storage is by columns, so indices 3, 7 and
// 11 are bottom-row entries.
bool QxTransformation::IsEqual(const QxTransformation& other, double tolerance) const {
  const QxMatrix a = GetMatrix(), b = other.GetMatrix();
  for (int i = 0; i < 15; ++i) {
    if (i % 4 == 3) continue;
    // Written as a negated `<=` so that a NaN entry makes the two unequal; a plain `>` would let
    // it pass.
    if (!(std::abs(a[i] - b[i]) <= tolerance)) return false;
  }
  return true;
}

QxTransformation* QxMatrixTransformation::Clone() const {
  return new QxMatrixTransformation(matrix_);
}

QxAxisTransformation::QxAxisTransformation(const QxgAxis2Placement& placement, const QxgVector3d& scales,
                                           bool mirrored)
    : placement_(placement), scales_(scales), mirrored_(mirrored) {}

QxAxisTransformation::QxAxisTransformation(const QxgAxis2Placement& placement, bool mirrored, double scale)
    : placement_(placement), scales_{scale, scale, scale}, mirrored_(mirrored) {}

QxMatrix QxAxisTransformation::GetMatrix() const {
  QxMatrix m;
  m.SetColumn(0, placement_.xAxis * scales_.x);
  m.SetColumn(1, placement_.yAxis * scales_.y);
  // Z is X x Y whatever the placement's own Z holds, negated for a mirror.
  m.SetColumn(2, placement_.xAxis.Cross(placement_.yAxis) * (mirrored_ ? -scales_.z : scales_.z));
  m.SetTranslation(placement_.origin);
  return m;
}

QxTransformation* QxAxisTransformation::Clone() const {
  return new QxAxisTransformation(placement_, scales_, mirrored_);
}
