// Vectors, boxes, placements and matrices.
#include "kernel/QxValues.h"

#include <algorithm>

// Returns false and leaves the vector as it was when its length is zero, NaN or infinite.
bool QxgVector3d::Normalize() {
  const double length = Length();
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  x /= length;
  y /= length;
  z /= length;
  return true;
}

void QxgBoundingBox::Add(const QxgVector3d& p) {
  if (IsEmpty()) {
    min = max = p;
    return;
  }
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void QxgBoundingBox::Add(const QxgBoundingBox& box) {
  if (box.IsEmpty()) return;
  Add(box.min);
  Add(box.max);
}

void QxgBoundingBox2d::Add(double u, double v) {
  if (IsEmpty()) {
    umin = umax = u;
    vmin = vmax = v;
    return;
  }
  umin = std::min(umin, u);
  umax = std::max(umax, u);
  vmin = std::min(vmin, v);
  vmax = std::max(vmax, v);
}

namespace {

// A unit vector perpendicular to the unit vector `n`.
QxgVector3d AnyPerpendicular(const QxgVector3d& n) {
  // The helper axis must stay well away from `n`, or the cross product nears zero. Below 0.9 the
  // sine of the angle to X is above 0.43; otherwise |n.y| is below 0.44, so Y is far enough off.
  const QxgVector3d helper = std::abs(n.x) < 0.9 ? QxgVector3d{1, 0, 0} : QxgVector3d{0, 1, 0};
  return n.Cross(helper).Normalized();
}

// The part of `v` perpendicular to the unit vector `n`, normalised; false when none is left.
bool Perpendicular(const QxgVector3d& v, const QxgVector3d& n, QxgVector3d& out) {
  QxgVector3d p = v - n * v.Dot(n);
  // Relative to |v|: an X almost along Z is parallel, not a direction.
  if (!v.IsFinite() || !(p.Length() > 1e-12 * v.Length())) return false;
  if (!p.Normalize()) return false;
  out = p;
  return true;
}

}  // namespace

// Builds a right-handed orthonormal frame whatever the input. The main direction (X, or Z when
// `lastIsZ`) is kept and the other is made perpendicular to it. Returns 0 when all input was
// usable, 1 when something was replaced. With `lastIsZ`, x = (1, 0, 1) and second = (0, 0, 2) give
// Z = (0, 0, 1), X = (1, 0, 0) and Y = (0, 1, 0).
int QxgAxis2Placement::Set(const QxgVector3d& o, const QxgVector3d& x, const QxgVector3d& second,
                           bool lastIsZ) {
  int chosen = 0;
  origin = o.IsFinite() ? o : (chosen = 1, QxgVector3d{});
  QxgVector3d first = x;
  QxgVector3d other = second;
  if (lastIsZ) std::swap(first, other);  // build from Z, then X perpendicular to it
  QxgVector3d a = first;
  if (!a.IsFinite() || !a.Normalize()) {
    chosen = 1;
    QxgVector3d b = other;
    if (b.IsFinite() && b.Normalize()) {
      // Chosen perpendicular to the remaining direction, so that one survives unchanged in the
      // step below.
      a = AnyPerpendicular(b);
    } else {
      a = lastIsZ ? QxgVector3d{0, 0, 1} : QxgVector3d{1, 0, 0};
    }
  }
  QxgVector3d b;
  if (!Perpendicular(other, a, b)) {
    chosen = 1;
    b = AnyPerpendicular(a);
  }
  // The axes are written only after all input has been read, because Update passes this
  // placement's own axes by reference.
  if (lastIsZ) {
    zAxis = a;
    xAxis = b;
    yAxis = zAxis.Cross(xAxis);
  } else {
    xAxis = a;
    yAxis = b;
    zAxis = xAxis.Cross(yAxis);
  }
  return chosen;
}

// Turns the placement from where it now stands, about the axis through `point`, by `angle` in
// radians. Bad input returns 1 before anything is changed.
int QxgAxis2Placement::SetRotation(const QxgVector3d& point, const QxgVector3d& axis, double angle) {
  QxgVector3d k = axis;
  if (!k.Normalize() || !std::isfinite(angle) || !point.IsFinite()) return 1;
  const double c = std::cos(angle), s = std::sin(angle);
  // Rodrigues: v cos + (k x v) sin + k (k . v)(1 - cos).
  auto turn = [&](const QxgVector3d& v) { return v * c + k.Cross(v) * s + k * (k.Dot(v) * (1 - c)); };
  origin = point + turn(origin - point);
  xAxis = turn(xAxis);
  yAxis = turn(yAxis);
  zAxis = turn(zAxis);
  return 0;
}

void QxgAxis2Placement::Update() {
  Set(origin, xAxis, yAxis, false);
}

QxMatrix QxgAxis2Placement::ToMatrix() const {
  QxMatrix m;
  m.SetColumn(0, xAxis);
  m.SetColumn(1, yAxis);
  m.SetColumn(2, zAxis);
  m.SetTranslation(origin);
  return m;
}

QxMatrix::QxMatrix() : values_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

QxMatrix::QxMatrix(const double values[16]) {
  std::copy(values, values + 16, values_);
}

// Transposes row order into the column order stored here: the X translation at row-order index 3
// lands at index 12.
QxMatrix::QxMatrix(const Rows& rows) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c)
      values_[4 * c + r] = rows.values[4 * r + c];
  }
}

QxMatrix QxMatrix::FromRows(const double rows[16]) {
  Rows r;
  std::copy(rows, rows + 16, r.values);
  return QxMatrix(r);
}

void QxMatrix::SetColumn(int c, const QxgVector3d& v) {
  values_[4 * static_cast<std::ptrdiff_t>(c)] = v.x;
  values_[4 * c + 1] = v.y;
  values_[4 * c + 2] = v.z;
}

// Scales the translation only; the three axis columns stay as they are.
void QxMatrix::SetScaleFactor(double k) {
  SetTranslation(GetTranslation() * k);
}

void QxMatrix::SetScale(double k) {
  SetScales(k, k, k);
}

// Sets the column lengths rather than multiplying them: a column of length 2 given 3 ends up 3
// long. A zero or non-finite column has no direction to keep and is left alone.
void QxMatrix::SetScales(double sx, double sy, double sz) {
  const double lengths[3] = {sx, sy, sz};
  for (int c = 0; c < 3; ++c) {
    const QxgVector3d column = GetColumn(c);
    const double length = column.Length();
    if (length > 0.0 && std::isfinite(length)) SetColumn(c, column * (lengths[c] / length));
  }
}

// The product is gathered in a local matrix, so `a` or `t` may be this very object.
void QxMatrix::Multiply(const QxMatrix& a, const QxMatrix& t) {
  QxMatrix r;
  for (int c = 0; c < 3; ++c)
    r.SetColumn(c, a.ApplyVector(t.GetColumn(c)));
  r.SetTranslation(a.Apply(t.GetTranslation()));
  *this = r;
}

QxMatrix QxMatrix::operator*(const QxMatrix& t) const {
  QxMatrix r;
  r.Multiply(*this, t);
  return r;
}

double QxMatrix::Determinant() const {
  return GetColumn(0).Dot(GetColumn(1).Cross(GetColumn(2)));
}

bool QxMatrix::IsFinite() const {
  for (int c = 0; c < 4; ++c) {
    if (!GetColumn(c).IsFinite()) return false;
  }
  return true;
}

bool QxMatrix::IsIdentity(double tolerance) const {
  const QxMatrix identity;
  for (int i = 0; i < 15; ++i) {
    if (i % 4 == 3) continue;
    if (!(std::abs(values_[i] - identity.values_[i]) <= tolerance)) return false;
  }
  return true;
}

bool QxMatrix::Invert(QxMatrix& inverse) const {
  // Reset first, so a failed inversion leaves the identity in `inverse`. It must not be this same
  // matrix, whose values are still to be read.
  inverse = QxMatrix();
  const double det = Determinant();
  if (!(std::abs(det) > 0.0) || !std::isfinite(det)) return false;
  const QxgVector3d a = GetColumn(0), b = GetColumn(1), c = GetColumn(2);
  // Rows of L^-1 are the cross products of the columns over the determinant.
  const QxgVector3d r0 = b.Cross(c) / det, r1 = c.Cross(a) / det, r2 = a.Cross(b) / det;
  for (int col = 0; col < 3; ++col)
    inverse.SetColumn(col, {r0[col], r1[col], r2[col]});
  const QxgVector3d t = GetTranslation();
  // Undoes x -> Lx + t, hence -L^-1 t: with L twice the identity and t = (4, 0, 0) it is (-2, 0,
  // 0).
  inverse.SetTranslation(-QxgVector3d{r0.Dot(t), r1.Dot(t), r2.Dot(t)});
  return true;
}

int QxMatrixToAxisPlacement(const QxMatrix& matrix, QxgAxis2Placement& placement, QxgVector3d* scales,
                            bool normalize) {
  int status = 0;
  QxgVector3d axes[3];
  QxgVector3d lengths;
  for (int c = 0; c < 3; ++c) {
    axes[c] = matrix.GetColumn(c);
    lengths[c] = axes[c].Length();
    if (!std::isfinite(lengths[c]) || lengths[c] == 0.0) status = 1;
    if (normalize) axes[c].Normalize();
  }
  // A Z column of zero length is rebuilt from X and Y, while `scales` still reports its length as
  // 0.
  if (lengths[2] == 0.0) axes[2] = axes[0].Cross(axes[1]).Normalized();
  placement.origin = matrix.GetTranslation();
  placement.xAxis = axes[0];
  placement.yAxis = axes[1];
  placement.zAxis = axes[2];
  if (scales != nullptr) *scales = lengths;
  return status;
}
