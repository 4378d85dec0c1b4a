/*
 * Decides whether points, segments and edges meet within two limits: distance_, an absolute
 * distance, and relative_, a gap divided by an edge length. Edge checks run through one chain:
 * null handles and vertices are rejected first, AreVerticesCloseOnEdge then measures the edge, and
 * AreVerticesClose compares the gap with both limits. Failures come back as a DgnError, while a
 * gap that is too wide is a successful check whose bool output is false, so callers need both
 * values.
 */
#include "murvel/model/geometry/topology/DgnToleranceChecker.h"

#include <cmath>
#include <limits>

namespace murvel::model::geometry::topology {
namespace {

constexpr double kLengthTolerance = 1e-12;
// Compared with squared cross products, so it stands for a cross product length of 1e-12.
constexpr double kParallelBound = 1e-24;
constexpr double kShortestLength = 1e-12;

double Distance(const QxgVector3d& p, const QxgVector3d& q) {
  return (p - q).Length();
}

}  // namespace

bool DgnToleranceChecker::ArePointsEqual(const QxgVector3d& p, const QxgVector3d& q) const {
  return distance_ > Distance(p, q);
}

// Tests the carrying lines, not overlap: the two directions must be parallel and c must lie on the
// line through a and b. The cross products are not normalised, so the allowed angle shrinks as the
// segments get longer, and a zero-length a-b passes both tests.
bool DgnToleranceChecker::AreSegmentsCollinear(const QxgVector3d& a, const QxgVector3d& b,
                                               const QxgVector3d& c, const QxgVector3d& d) {
  const QxgVector3d u = b - a;
  const QxgVector3d w = d - c;
  const QxgVector3d uw = u.Cross(w);
  if (uw.Dot(uw) > kParallelBound) return false;
  const QxgVector3d ru = (c - a).Cross(u);
  return !(ru.Dot(ru) > kParallelBound);
}

DgnError DgnToleranceChecker::ComputeEdgeLength(const EdgeHandle& edge, double& length) const {
  if (!edge) {
    Count(Problem::NullEdge);
    return kNullPointer;
  }
  // The curve is measured over its whole interval, so a closed curve gets its real length although
  // its end vertices coincide. Vertices are needed just for the straight-line fallback below.
  if (const QxgCurve* curve = edge->GetCurve()) {
    if (curve->ComputeLength(curve->GetInterval(), kLengthTolerance, length) != 0) {
      length = 0.0;
      return kDgnMalformedData;
    }
    return kSuccess;
  }
  if (!edge->GetStartVertex()) {
    Count(Problem::NullStartVertex);
    return kNullPointer;
  }
  if (!edge->GetEndVertex()) {
    Count(Problem::NullEndVertex);
    return kNullPointer;
  }
  length = Distance(edge->GetEndVertex()->GetPoint(), edge->GetStartVertex()->GetPoint());
  return kSuccess;
}

bool DgnToleranceChecker::HasLength(const EdgeHandle& edge) const {
  double length = 0.0;
  if (!ComputeEdgeLength(edge, length).IsOk()) return false;
  return length > distance_;
}

DgnError DgnToleranceChecker::ComputeTolerancePercentage(double distance, double length,
                                                         double& percentage) const {
  // Set first so that a failed call cannot leave a stale ratio behind. The result is a plain
  // fraction: distance 0.5 on length 10 gives 0.05, not 5.
  percentage = std::numeric_limits<double>::quiet_NaN();
  if (std::fabs(length) < kShortestLength) {
    Count(Problem::NullLengthCurveWhenComputingTolerancePercentageOfTwoVertices);
    return kDgnMalformedData;
  }
  percentage = distance / length;
  return kSuccess;
}

DgnError DgnToleranceChecker::AreVerticesClose(const QxgVector3d& p, const QxgVector3d& q, double length,
                                               bool& close) const {
  const double d = Distance(p, q);
  double percentage = 0.0;
  if (DgnError result = ComputeTolerancePercentage(d, length, percentage); !result.IsOk()) {
    close = false;
    return result;
  }
  // Either limit is enough. With distance_ 0.001, relative_ 0.01 and length 10, a gap of 0.05
  // fails the first test but passes the second, since its ratio is 0.005.
  close = distance_ > d || relative_ > percentage;
  return kSuccess;
}

DgnError DgnToleranceChecker::AreVerticesCloseOnEdge(const QxgVector3d& p, const QxgVector3d& q,
                                                     const EdgeHandle& edge, bool& close) const {
  close = false;
  double length = 0.0;
  DGN_TRY(ComputeEdgeLength(edge, length));
  return AreVerticesClose(p, q, length, close);
}

// Compares the end of previous with the start of next and does not try reversed edges. The
// relative limit is scaled by the length of previous, so swapping the two roles can change the
// answer.
DgnError DgnToleranceChecker::CheckEdgePairConsecutivity(const EdgeHandle& previous, const EdgeHandle& next,
                                                         bool& consecutive) const {
  consecutive = false;
  if (!previous) {
    Count(Problem::NullPreviousEdgeOfEdgePair);
    return kNullPointer;
  }
  if (!next) {
    Count(Problem::NullNextEdgeOfEdgePair);
    return kNullPointer;
  }
  if (!previous->GetEndVertex()) {
    Count(Problem::NullEndVertexOfPreviousEdgeWhenCheckingConsecutivity);
    return kNullPointer;
  }
  if (!next->GetStartVertex()) {
    Count(Problem::NullStartVertexOfNextEdgeWhenCheckingConsecutivity);
    return kNullPointer;
  }
  return AreVerticesCloseOnEdge(previous->GetEndVertex()->GetPoint(), next->GetStartVertex()->GetPoint(),
                                previous, consecutive);
}

DgnError DgnToleranceChecker::CheckTwoEdgesConsecutivity(const EdgeHandle* previous, const EdgeHandle* next,
                                                         bool& consecutive) const {
  consecutive = false;
  if (!previous || !*previous) {
    Count(Problem::NullPreviousEdgeOfTwoEdges);
    return kNullPointer;
  }
  if (!next || !*next) {
    Count(Problem::NullNextEdgeOfTwoEdges);
    return kNullPointer;
  }
  return CheckEdgePairConsecutivity(*previous, *next, consecutive);
}

DgnError DgnToleranceChecker::CheckEdgesConsecutivity(const std::vector<EdgeHandle>& edges,
                                                      bool& closed) const {
  closed = false;
  if (edges.empty()) return kSuccess;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    bool consecutive = false;
    DGN_TRY(CheckEdgePairConsecutivity(edges[i], edges[i + 1], consecutive));
    if (!consecutive) return kSuccess;
  }
  // The last edge must also lead back to the first. For a single edge the loop above is skipped,
  // and this compares its own end with its own start.
  return CheckEdgePairConsecutivity(edges.back(), edges.front(), closed);
}

DgnError DgnToleranceChecker::CheckSelfClosure(const EdgeHandle& edge, bool& closed) const {
  closed = false;
  if (!edge) {
    Count(Problem::NullEdgeWhenCheckingForSelfClositivity);
    return kNullPointer;
  }
  if (!edge->GetStartVertex()) {
    Count(Problem::NullStartVertexWhenCheckingForSelfClositivity);
    return kNullPointer;
  }
  if (!edge->GetEndVertex()) {
    Count(Problem::NullEndVertexWhenCheckingForSelfClositivity);
    return kNullPointer;
  }
  return AreVerticesCloseOnEdge(edge->GetEndVertex()->GetPoint(), edge->GetStartVertex()->GetPoint(), edge,
                                closed);
}

}  // namespace murvel::model::geometry::topology
