/*
 * Computes the unit normal of a loop of edges by treating it as a polygon of sample points.
 * Compute has the edges sampled in order, sums the cross products of a triangle fan over the
 * points and scales the sum to length one. The edge order decides the sign: edges that run
 * counterclockwise to a viewer give a normal towards that viewer.
 */
#include "murvel/model/geometry/topology/DgnNormalFromLoopComputer.h"

#include <cmath>

namespace murvel::model::geometry::topology {
namespace {

constexpr double kSampleTolerance = 1e-12;
constexpr double kZeroSquared = 1e-24;

}  // namespace

// The threshold applies to the squared length. v and out may be the same object, as in Compute,
// because the length is taken before out is written. On failure out holds the fallback, or v
// unscaled if there is none.
bool NormalizeVector3d(const QxgVector3d& v, QxgVector3d& out, const QxgVector3d* fallback,
                       double threshold) {
  const double s = v.x * v.x + v.y * v.y + v.z * v.z;
  if (s > threshold) {
    out = v / std::sqrt(s);
    return true;
  }
  out = fallback ? *fallback : v;
  return false;
}

DgnError DgnNormalFromLoopComputer::DiscretizeCurve(const QxgCurve& curve,
                                                    std::vector<QxgVector3d>& points) const {
  const QxgInterval interval = curve.GetInterval();
  if (interval.end < interval.start || interval.end - interval.start == 0.0) {
    Count(Problem::CurveWithNullIntervalLengthWhenDiscretizingLoop);
    return kDgnMalformedData;
  }
  const std::uint32_t n = samples_ == 0 ? 1 : samples_;
  const double step = (interval.end - interval.start) / n;
  double t = interval.start;
  for (std::uint32_t i = 0; i < n; ++i) {
    // Stepping before evaluating leaves out the start point, which the preceding edge supplies as
    // its end. An interval from 0 to 1 with 4 samples gives 0.25, 0.5, 0.75 and 1.
    t += step;
    QxgVector3d point;
    if (curve.EvaluatePoint(t, kSampleTolerance, point) == 0) {
      points.push_back(point);
    } else {
      Count(Problem::FailureToEvaluatePointOnCurveDuringDiscretization);
    }
  }
  return kSuccess;
}

DgnError DgnNormalFromLoopComputer::DiscretizeEdge(const QxSmartPtr<QxEdge>& edge,
                                                   std::vector<QxgVector3d>& points) const {
  if (!edge) {
    Count(Problem::NullEdgeWhenDiscretizingLoop);
    return kNullPointer;
  }
  const QxgCurve* curve = edge->GetCurve();
  // A straight edge, or one without a curve, needs only its end vertex; more points along it would
  // add no area.
  if (curve && !curve->IsKindOf(QxClassId::kLine)) return DiscretizeCurve(*curve, points);
  if (const QxVertex* end = edge->GetEndVertex()) {
    points.push_back(end->GetPoint());
    return kSuccess;
  }
  Count(Problem::EdgeWithNoCurveAndNoExtremityVertex);
  return kNullPointer;
}

DgnError DgnNormalFromLoopComputer::DiscretizeLoop(const std::vector<QxSmartPtr<QxEdge>>& edges,
                                                   std::vector<QxgVector3d>& points) const {
  DgnError result = kSuccess;
  for (const QxSmartPtr<QxEdge>& edge : edges) {
    if (DgnError made = DiscretizeEdge(edge, points); !made.IsOk()) result = made;
  }
  return result;
}

DgnError DgnNormalFromLoopComputer::ComputePolygonNormal(const std::vector<QxgVector3d>& points,
                                                         QxgVector3d& vector) const {
  if (points.size() < 3) {
    Count(Problem::DegeneratePolygonWithLessThan3Vertices);
    return kDgnMalformedData;
  }
  QxgVector3d sum;
  const QxgVector3d& p0 = points.front();
  // The sum is twice the area vector. For the unit square (0,0), (1,0), (1,1), (0,1) both
  // triangles give 1 along Z, in total 2. Triangles outside a concave outline count negative and
  // cancel out.
  for (std::size_t i = 1; i + 1 < points.size(); ++i)
    sum += (points[i] - p0).Cross(points[i + 1] - p0);
  if (sum.Dot(sum) < kZeroSquared) {
    Count(Problem::DegeneratePolygonWithInvalidNormal);
    return kDgnMalformedData;
  }
  vector = sum;
  return kSuccess;
}

DgnError DgnNormalFromLoopComputer::ComputeAreaVector(const std::vector<QxSmartPtr<QxEdge>>& edges,
                                                      QxgVector3d& vector) const {
  std::vector<QxgVector3d> points;
  DGN_TRY(DiscretizeLoop(edges, points));
  return ComputePolygonNormal(points, vector);
}

DgnError DgnNormalFromLoopComputer::Compute(const std::vector<QxSmartPtr<QxEdge>>& edges,
                                            QxgVector3d& normal) const {
  DGN_TRY(ComputeAreaVector(edges, normal));
  const QxgVector3d zero;
  // Near-zero sums were already turned down with the same bound, so this mainly catches a vector
  // with a NaN component, which passes the earlier comparison.
  if (!NormalizeVector3d(normal, normal, &zero, kZeroSquared)) {
    Count(Problem::NormalNormalizationFailure);
    return DgnError(0xFFFFFFFFu);
  }
  return kSuccess;
}

}  // namespace murvel::model::geometry::topology
