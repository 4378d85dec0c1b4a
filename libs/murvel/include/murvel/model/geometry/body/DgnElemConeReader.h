// A design-file cone or cylinder as a B-rep model of its lateral face over the full turn,
// placed by the element's rotation and its two end circles.
#pragma once

#include "dgn/DgnElements.h"
#include "kernel/QxItems.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::body {

class DgnElemConeReader : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  DgnError Read(const DGNElemCone& cone, QxSmartPtr<QxRepresentationItem>& item) const;
};

}  // namespace murvel::model::geometry::body
