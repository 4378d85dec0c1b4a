// The kernel's value types, used by value or on the stack: vectors, intervals, boxes, axis
// placements and 4 x 4 affine matrices.
#pragma once

#include <cmath>
#include <cstdint>

struct QxgVector3d {
  double x = 0.0, y = 0.0, z = 0.0;

  constexpr QxgVector3d() = default;
  constexpr QxgVector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  explicit QxgVector3d(const double* xyz) : x(xyz[0]), y(xyz[1]), z(xyz[2]) {}

  double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
  constexpr QxgVector3d operator+(const QxgVector3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr QxgVector3d operator-(const QxgVector3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr QxgVector3d operator-() const { return {-x, -y, -z}; }
  constexpr QxgVector3d operator*(double k) const { return {x * k, y * k, z * k}; }
  constexpr QxgVector3d operator/(double k) const { return {x / k, y / k, z / k}; }
  QxgVector3d& operator+=(const QxgVector3d& o) { return *this = *this + o; }
  QxgVector3d& operator-=(const QxgVector3d& o) { return *this = *this - o; }
  QxgVector3d& operator*=(double k) { return *this = *this * k; }
  constexpr bool operator==(const QxgVector3d&) const = default;

  constexpr double Dot(const QxgVector3d& o) const { return x * o.x + y * o.y + z * o.z; }
  constexpr QxgVector3d Cross(const QxgVector3d& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  double Length() const { return std::sqrt(Dot(*this)); }
  constexpr double SquaredLength() const { return Dot(*this); }
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
  // This vector of length 1; false (and unchanged) for a zero or non-finite vector.
  bool Normalize();
  QxgVector3d Normalized() const {
    QxgVector3d v = *this;
    v.Normalize();
    return v;
  }
};
inline constexpr QxgVector3d operator*(double k, const QxgVector3d& v) {
  return v * k;
}

// {start, end}; empty when end < start.
struct QxgInterval {
  double start = 1.0, end = -1.0;  // empty as built

  constexpr QxgInterval() = default;
  constexpr QxgInterval(double s, double e) : start(s), end(e) {}
  constexpr bool IsEmpty() const { return end < start; }
  constexpr double Length() const { return end - start; }
  constexpr bool Contains(double t, double tolerance = 0.0) const {
    return t >= start - tolerance && t <= end + tolerance;
  }
  constexpr bool operator==(const QxgInterval&) const = default;
};

// Minimum and maximum corners; empty as built (minimum (1, 0, 0), maximum (-1, 0, 0)).
struct QxgBoundingBox {
  QxgVector3d min{1.0, 0.0, 0.0};
  QxgVector3d max{-1.0, 0.0, 0.0};

  constexpr bool IsEmpty() const { return max.x < min.x || max.y < min.y || max.z < min.z; }
  void Add(const QxgVector3d& p);
  void Add(const QxgBoundingBox& box);
};

// {umin, vmin, umax, vmax}; empty as built.
struct QxgBoundingBox2d {
  double umin = 1.0, vmin = 0.0, umax = -1.0, vmax = 0.0;

  constexpr QxgBoundingBox2d() = default;
  constexpr QxgBoundingBox2d(double u0, double v0, double u1, double v1)
      : umin(u0), vmin(v0), umax(u1), vmax(v1) {}
  constexpr bool IsEmpty() const { return umax < umin || vmax < vmin; }
  void Add(double u, double v);
  constexpr bool operator==(const QxgBoundingBox2d&) const = default;
};

class QxMatrix;

// A right-handed orthonormal frame: X, Y and Z directions and an origin (identity as built).
// As a map it takes (x, y, z) to origin + x X + y Y + z Z.
struct QxgAxis2Placement {
  QxgVector3d origin{0.0, 0.0, 0.0};
  QxgVector3d xAxis{1.0, 0.0, 0.0};
  QxgVector3d yAxis{0.0, 1.0, 0.0};
  QxgVector3d zAxis{0.0, 0.0, 1.0};

  // From an origin, the X direction and a second vector: with lastIsZ the second vector is Z
  // (X is made perpendicular to it), otherwise it is Y. Zero or parallel inputs still give a
  // finite frame (a perpendicular is chosen). Answers 0, or 1 when a vector had to be chosen
  // because the inputs were zero, parallel or not finite.
  int Set(const QxgVector3d& origin, const QxgVector3d& x, const QxgVector3d& second, bool lastIsZ);
  // Turns the placement about the line through `point` along `axis` (any length) by `angle`
  // radians, right-handed. Answers 0, or 1 for a zero axis (placement unchanged).
  int SetRotation(const QxgVector3d& point, const QxgVector3d& axis, double angle);
  // Brings the frame up to date after its members were written: re-orthonormalises from X
  // and Y as Set does.
  void Update();

  QxgVector3d Apply(const QxgVector3d& p) const { return origin + xAxis * p.x + yAxis * p.y + zAxis * p.z; }
  QxgVector3d ApplyVector(const QxgVector3d& v) const { return xAxis * v.x + yAxis * v.y + zAxis * v.z; }
  // The local coordinates of a world point (the inverse map).
  QxgVector3d ToLocal(const QxgVector3d& p) const {
    const QxgVector3d d = p - origin;
    return {d.Dot(xAxis), d.Dot(yAxis), d.Dot(zAxis)};
  }
  QxMatrix ToMatrix() const;
};

// A 4 x 4 affine matrix acting on column vectors, x' = L x + t. The 16 values are numbered as
// QxMatrix(values) takes them: the images of X, Y and Z at 0-2, 4-6 and 8-10, the translation at
// 12-14; value 15 is kept but never used (the last row is taken as (0, 0, 0, 1)).
class QxMatrix {
 public:
  QxMatrix();  // identity
  // From a block of 16 values in the numbering above.
  explicit QxMatrix(const double values[16]);
  // From 16 values row by row: row i is (L[i][0], L[i][1], L[i][2], t[i]), the transpose of the
  // numbering above; the last row is ignored.
  struct Rows {
    double values[16];
  };
  explicit QxMatrix(const Rows& rows);
  static QxMatrix FromRows(const double rows[16]);

  double operator[](int index) const { return values_[index]; }
  double& operator[](int index) { return values_[index]; }
  const double* GetValues() const { return values_; }
  // Column c of L (c < 3), or the translation (c == 3).
  QxgVector3d GetColumn(int c) const {
    const double* column = values_ + 4 * static_cast<std::ptrdiff_t>(c);
    return {column[0], column[1], column[2]};
  }
  void SetColumn(int c, const QxgVector3d& v);

  QxgVector3d GetTranslation() const { return GetColumn(3); }
  void SetTranslation(const QxgVector3d& t) { SetColumn(3, t); }
  // Multiplies the translation only.
  void SetScaleFactor(double k);
  // Gives each column of L the length k, keeping its direction (a zero column stays zero).
  void SetScale(double k);
  // Gives the columns of L the lengths sx, sy, sz; the translation stays.
  void SetScales(double sx, double sy, double sz);
  // This matrix becomes a . t (t acts first).
  void Multiply(const QxMatrix& a, const QxMatrix& t);
  QxMatrix operator*(const QxMatrix& t) const;

  QxgVector3d Apply(const QxgVector3d& p) const { return ApplyVector(p) + GetTranslation(); }
  QxgVector3d ApplyVector(const QxgVector3d& v) const {
    return GetColumn(0) * v.x + GetColumn(1) * v.y + GetColumn(2) * v.z;
  }
  double Determinant() const;  // of L
  bool IsFinite() const;
  bool IsIdentity(double tolerance = 0.0) const;
  // The inverse affine map; false (and identity) when L is singular.
  bool Invert(QxMatrix& inverse) const;

 private:
  double values_[16];
};

// The placement of a matrix: origin its translation, axes its columns normalised (with a zero
// Z column, Z = X x Y). `scales`, when given, receives the column lengths. Answers 0, or 1
// when a column of L is zero or not finite.
int QxMatrixToAxisPlacement(const QxMatrix& matrix, QxgAxis2Placement& placement, QxgVector3d* scales,
                            bool normalize);
