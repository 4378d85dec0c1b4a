// B-spline curves of a design file (a header with pole, knot and weight children) as kernel
// B-spline curves, and the complete knot vectors that curves and surfaces share.
#pragma once

#include <cstdint>
#include <vector>

#include "dgn/DgnElements.h"
#include "kernel/QxItems.h"
#include "kernel/geometry/QxgCurve.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::wireframe {

using CurveList = std::vector<QxSmartPtr<QxgCurve>>;

class DgnElemKnotWeightReader : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  // The n + k knots of order k over n poles from what the element stores: all of them, the
  // interior ones, or uniform knots when neither fits. `vector` is written only on success.
  DgnError CreateKnotVector(std::uint32_t order, std::uint64_t poles, const std::vector<double>& stored,
                            std::vector<double>& vector) const;
  // m clamped uniform knots on [0, 1]; m = 0 leaves `vector` alone.
  DgnError CreateUniformKnotVector(std::uint64_t count, std::uint32_t order,
                                   std::vector<double>& vector) const;
};

class DgnElemBSplineCurveReader : public utils::DgnPerFileLoggerHolder {
 public:
  explicit DgnElemBSplineCurveReader(utils::DgnPerFileLogger* logger)
      : DgnPerFileLoggerHolder(logger), knots_(logger) {}

  DgnError Read(const DGNElemBSplineCurveHeader& header, QxSmartPtr<QxRepresentationItem>& item) const;
  // Appends the header's curve.
  DgnError Parse(const DGNElemBSplineCurveHeader& header, CurveList& curves) const;
  DgnError CheckAndCreateCurve(std::uint32_t order, std::uint32_t poleCount, std::uint32_t knotCount,
                               const std::vector<DGNPoint>& poles, const std::vector<double>& knots,
                               const std::vector<double>& weights, QxSmartPtr<QxgCurve>& curve) const;
  DgnError CreateCurve(std::uint32_t order, const std::vector<QxgVector3d>& poles,
                       const std::vector<double>& knots, const std::vector<double>& weights,
                       QxSmartPtr<QxgCurve>& curve) const;

 private:
  DgnElemKnotWeightReader knots_;
};

}  // namespace murvel::model::geometry::wireframe
