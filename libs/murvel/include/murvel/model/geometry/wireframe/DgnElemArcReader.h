// Arcs and ellipses of a design file as kernel ellipses bounded by the element's angular range.
#pragma once

#include "dgn/DgnElements.h"
#include "kernel/geometry/QxgCurve.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::wireframe {

class DgnElemArcReader : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  // The ellipse of the arc over [start, start + sweep] radians; a clockwise arc is reversed.
  DgnError Read(const DGNElemArc& arc, QxSmartPtr<QxgCurve>& curve) const;
};

}  // namespace murvel::model::geometry::wireframe
