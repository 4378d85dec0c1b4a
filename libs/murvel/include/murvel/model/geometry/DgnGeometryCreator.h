// The one entry of the geometry conversion: one element in, at most one kernel representation
// item out, chosen by the element's parser class; the element is counted in the statistics.
#pragma once

#include "dgn/DgnElements.h"
#include "kernel/QxItems.h"
#include "kernel/QxValues.h"
#include "murvel/utils/DgnPerFileLogger.h"

class QxgCurve;

namespace murvel::model::geometry {

class DgnGeometryCreator : public utils::DgnPerFileLoggerHolder {
 public:
  DgnGeometryCreator(utils::DgnPerFileLogger* logger, double unitScale)
      : DgnPerFileLoggerHolder(logger), unitScale_(unitScale) {}

  DgnError CreateRepresentationItem(DGNElemCore* element, QxSmartPtr<QxRepresentationItem>& item,
                                    bool countStatistics);
  DgnError CreateGeometry(DGNElemCore* element, QxSmartPtr<QxRepresentationItem>& item,
                          bool& countStatistics);
  DgnError CreateCurveItem(const QxSmartPtr<QxgCurve>& curve, QxSmartPtr<QxRepresentationItem>& item);
  DgnError CreateMultiPointItem(const DGNElemMultiPoint& element, QxSmartPtr<QxRepresentationItem>& item);
  // A set of one item per component; failing components are left out.
  DgnError CreateComplexChain(const DgnElementList& children, QxSmartPtr<QxRepresentationItem>& item,
                              bool countStatistics);
  static bool IsCountedAsNotImplemented(const DGNElemCore& element);
  DgnError CreateSolid(const DGNElemGeometryHeader& header, QxSmartPtr<QxRepresentationItem>& item);
  DgnError CreateSurface(const DGNElemGeometryHeader& header, QxSmartPtr<QxRepresentationItem>& item);
  bool IsSphericalRevolution(const DGNElemGeometryHeader& header) const;
  DgnError CreateSphericalRevolution(const DGNElemGeometryHeader& header,
                                     QxSmartPtr<QxRepresentationItem>& item);
  DgnError CreateSphere(const QxgVector3d& firstAxis, const QxgVector3d& secondAxis,
                        const QxgVector3d& centre, double radius, QxSmartPtr<QxRepresentationItem>& item);

  double GetUnitScale() const { return unitScale_; }

 private:
  // Shapes as planar faces, curve elements as interpolation curves, other point lists as line
  // segments.
  DgnError CreatePointsItem(DGNElemCore* element, QxSmartPtr<QxRepresentationItem>& item);
  DgnError CreateSmartGeometryItem(DGNElemCore* element, QxSmartPtr<QxRepresentationItem>& item,
                                   bool& countStatistics);
  DgnError CreateComplexItem(DGNElemCore* element, QxSmartPtr<QxRepresentationItem>& item,
                             bool countStatistics);
  DgnError CreateInterpolationCurveItem(const DGNElemMultiPoint& element,
                                        QxSmartPtr<QxRepresentationItem>& item);
  DgnError CreateGeometryHeaderItem(DGNElemCore* element, QxSmartPtr<QxRepresentationItem>& item);
  DgnError CreateArcItem(const DGNElemArc& arc, QxSmartPtr<QxRepresentationItem>& item);

  double unitScale_;
};

}  // namespace murvel::model::geometry
