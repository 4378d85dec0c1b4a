// What kernel curves and surfaces share besides the value types: the scaled frame that conics
// and elementary surfaces are defined in.
#pragma once

#include "kernel/QxObject.h"
#include "kernel/QxValues.h"

// Origin and three axis vectors, not necessarily unit or orthogonal: conics and elementary
// surfaces are defined in it, so that any affine map (mirrors included) transforms them exactly.
struct QxgFrame {
  QxgVector3d origin{0, 0, 0};
  QxgVector3d x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};

  QxgFrame() = default;
  QxgFrame(const QxgVector3d& o, const QxgVector3d& xAxis, const QxgVector3d& yAxis, const QxgVector3d& zAxis)
      : origin(o), x(xAxis), y(yAxis), z(zAxis) {}
  explicit QxgFrame(const QxgAxis2Placement& p) : origin(p.origin), x(p.xAxis), y(p.yAxis), z(p.zAxis) {}
};
