// The plane normal of a loop of kernel edges: the area vector of the polygon through samples
// of its edges (straight edges give their end point alone), normalised.
#pragma once

#include <cstdint>
#include <vector>

#include "dgn/DgnError.h"
#include "kernel/topology/QxTopology.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::topology {

// out = v / |v| when |v|^2 > threshold (true); otherwise the fallback, or v, and false.
bool NormalizeVector3d(const QxgVector3d& v, QxgVector3d& out, const QxgVector3d* fallback, double threshold);

class DgnNormalFromLoopComputer : public utils::DgnPerFileLoggerHolder {
 public:
  DgnNormalFromLoopComputer(utils::DgnPerFileLogger* logger, std::uint32_t samplesPerCurve)
      : DgnPerFileLoggerHolder(logger), samples_(samplesPerCurve) {}

  DgnError Compute(const std::vector<QxSmartPtr<QxEdge>>& edges, QxgVector3d& normal) const;
  // Twice the area vector, pointing where the loop turns counter-clockwise.
  DgnError ComputeAreaVector(const std::vector<QxSmartPtr<QxEdge>>& edges, QxgVector3d& vector) const;
  DgnError DiscretizeLoop(const std::vector<QxSmartPtr<QxEdge>>& edges,
                          std::vector<QxgVector3d>& points) const;
  DgnError DiscretizeEdge(const QxSmartPtr<QxEdge>& edge, std::vector<QxgVector3d>& points) const;
  DgnError DiscretizeCurve(const QxgCurve& curve, std::vector<QxgVector3d>& points) const;
  DgnError ComputePolygonNormal(const std::vector<QxgVector3d>& points, QxgVector3d& vector) const;

 private:
  std::uint32_t samples_;
};

}  // namespace murvel::model::geometry::topology
