// A design-file shape (a closed multi-point element) as a B-rep model of one planar face.
#pragma once

#include "dgn/DgnElements.h"
#include "kernel/QxItems.h"
#include "kernel/topology/QxTopology.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::surface {

class DgnPolygonalSurfaceReader : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  DgnError Read(const DgnElementPtr& element, QxSmartPtr<QxRepresentationItem>& item) const;
  DgnError CreateFace(const DgnElementPtr& element, QxSmartPtr<QxFace>& face) const;
};

}  // namespace murvel::model::geometry::surface
