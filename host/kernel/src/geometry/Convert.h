// Between the kernel's plain values and Eigen, inside the geometry sources only.
#pragma once

#include "kernel/geometry/QxgGeometryBase.h"
#include "src/geometry/BSplineBasis.h"

#include <cmath>
#include <utility>

namespace kgeom {

inline Vec3 V(const QxgVector3d& p) {
  return Vec3(p[0], p[1], p[2]);
}
inline QxgVector3d X(const Vec3& v) {
  return {v.x(), v.y(), v.z()};
}
inline bool Finite(const QxgVector3d& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}
inline bool Finite(double d) {
  return std::isfinite(d);
}

inline bool Finite(const QxMatrix& a) {
  return a.IsFinite();
}

// Status codes of the geometry: 0 success, otherwise why it was refused.
enum Status : int {
  kOk = 0,
  kBadInput = 1,
  kOutOfRange = 2,
  kNoSolution = 3,
  kUnsupported = 4,
  kNoMemory = 5
};

// A new kernel object from the kernel's storage, which answers null when it is exhausted.
template <class T, class Base, class... A>
int Make(Base*& out, A&&... args) {
  T* made = new T(std::forward<A>(args)...);
  if (made == nullptr) return kNoMemory;
  out = made;
  return kOk;
}

// Relative slack for a parameter "a rounding error past the end".
inline double ParamSlack(double a, double b) {
  return 1e-9 * (1.0 + std::abs(a) + std::abs(b));
}

}  // namespace kgeom
