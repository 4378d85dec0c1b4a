// Angles in the kernel: a full turn is the period of every closed curve and surface direction,
// and the creation calls that take degrees convert them here.
#pragma once

#include <numbers>

namespace kgeom {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2 * std::numbers::pi;
inline constexpr double kHalfPi = std::numbers::pi / 2;

constexpr double Radians(double degrees) {
  return degrees * kPi / 180;
}
constexpr double Degrees(double radians) {
  return radians * 180 / kPi;
}

}  // namespace kgeom
