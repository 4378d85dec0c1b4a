// A design-file complex shape (the components of one closed boundary) as a B-rep model of
// one planar face.
#pragma once

#include "dgn/DgnElements.h"
#include "kernel/QxItems.h"
#include "kernel/topology/QxTopology.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry {

class DgnElemComplexShapeReader : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  DgnError Read(const DGNElemComplexHeader& shape, QxSmartPtr<QxRepresentationItem>& item) const;
  DgnError CreateFace(const DGNElemComplexHeader& shape, QxSmartPtr<QxFace>& face) const;
};

}  // namespace murvel::model::geometry
