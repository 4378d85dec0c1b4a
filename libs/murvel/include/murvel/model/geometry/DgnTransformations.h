// Kernel transformations from stored values: three rows of four, a translation, or a
// translation with a unit quaternion; translations are multiplied by the file's unit scale.
#pragma once

#include <span>

#include "kernel/QxTransformation.h"

namespace murvel::model::geometry {

// A new transformation owned by the caller alone, or null.
QxTransformation* CreateTransformationFromMatrix(std::span<const double, 12> rows, double factor);
// 12, 3 or 7 values; other counts of at least 3 send "Skipping invalid transformation." and
// give none, fewer than 3 give none quietly.
QxTransformation* CreateTransformationFromValues(std::span<const double> values, double factor);

}  // namespace murvel::model::geometry
