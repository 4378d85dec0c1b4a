// Geometric questions about kernel points and edges: equal points, collinear segments, edge
// lengths, and whether edges follow one another. Two points are the same when closer than the
// distance tolerance, or, near an edge, closer than the relative tolerance times its length.
#pragma once

#include <vector>

#include "dgn/DgnError.h"
#include "kernel/topology/QxTopology.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::topology {

using EdgeHandle = QxSmartPtr<QxEdge>;

// The conversion's tolerances: a distance in model units, and a fraction of an edge's length.
inline constexpr double kPointTolerance = 1e-12;
inline constexpr double kRelativeTolerance = 0.0001;

class DgnToleranceChecker : public utils::DgnPerFileLoggerHolder {
 public:
  explicit DgnToleranceChecker(utils::DgnPerFileLogger* logger, double distanceTolerance = kPointTolerance,
                               double relativeTolerance = kRelativeTolerance)
      : DgnPerFileLoggerHolder(logger), distance_(distanceTolerance), relative_(relativeTolerance) {}

  bool ArePointsEqual(const QxgVector3d& p, const QxgVector3d& q) const;
  // Segment a-b and segment c-d on one line (absolute bound on squared cross products).
  static bool AreSegmentsCollinear(const QxgVector3d& a, const QxgVector3d& b, const QxgVector3d& c,
                                   const QxgVector3d& d);
  DgnError ComputeEdgeLength(const EdgeHandle& edge, double& length) const;
  bool HasLength(const EdgeHandle& edge) const;
  // The ratio distance / length (not a percentage despite the name).
  DgnError ComputeTolerancePercentage(double distance, double length, double& percentage) const;
  DgnError AreVerticesClose(const QxgVector3d& p, const QxgVector3d& q, double length, bool& close) const;
  DgnError AreVerticesCloseOnEdge(const QxgVector3d& p, const QxgVector3d& q, const EdgeHandle& edge,
                                  bool& close) const;
  DgnError CheckEdgePairConsecutivity(const EdgeHandle& previous, const EdgeHandle& next,
                                      bool& consecutive) const;
  DgnError CheckTwoEdgesConsecutivity(const EdgeHandle* previous, const EdgeHandle* next,
                                      bool& consecutive) const;
  // Whether the edges form one closed chain in order.
  DgnError CheckEdgesConsecutivity(const std::vector<EdgeHandle>& edges, bool& closed) const;
  DgnError CheckSelfClosure(const EdgeHandle& edge, bool& closed) const;

 private:
  double distance_;
  double relative_;
};

}  // namespace murvel::model::geometry::topology
