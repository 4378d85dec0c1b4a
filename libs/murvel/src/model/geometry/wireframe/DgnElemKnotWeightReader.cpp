/*
 * Produces a knot vector of exactly poles + order values, the length a B-spline needs.
 * CreateKnotVector takes the stored knots as they are when their count fits, else tries to frame
 * them with order zeros and order ones, and falls back on evenly spaced knots when neither gives
 * the right length.
 */
#include "murvel/model/geometry/wireframe/DgnElemBSplineCurveReader.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace murvel::model::geometry::wireframe {

DgnError DgnElemKnotWeightReader::CreateKnotVector(std::uint32_t order, std::uint64_t poles,
                                                   const std::vector<double>& stored,
                                                   std::vector<double>& vector) const {
  if (order == 0) {
    Count(Problem::BSplineCurveOrSurfaceWithInvalidOrderWhenCreatingKnotsVector);
    return kInvalidValue;
  }
  const std::uint64_t total = poles + order;
  const std::uint64_t count = stored.size();
  if (count == total) {
    vector = stored;
    return kSuccess;
  }
  if (count + 2ull * order == total || count > 0) {
    // With 6 poles and order 4 the total is 10. Two stored knots count as interior and are framed
    // as 4 + 2 + 4; a stored {0, 0.3, 0.6, 1} first loses its exact 0 and 1 and then reaches the
    // same length.
    std::vector<double> built(order, 0.0);
    const bool interior = count + 2ull * order == total;
    for (double knot : stored) {
      if (interior || (knot != 0.0 && knot != 1.0)) built.push_back(knot);
    }
    built.insert(built.end(), order, 1.0);
    if (built.size() == total) {
      vector = std::move(built);
      return kSuccess;
    }
  }
  return CreateUniformKnotVector(total, order, vector);
}

DgnError DgnElemKnotWeightReader::CreateUniformKnotVector(std::uint64_t count, std::uint32_t order,
                                                          std::vector<double>& vector) const {
  if (count == 0) return kSuccess;
  if (count < 2ull * order) {
    Count(Problem::BSplineWithNumberOfKnotsTooLowWhenCreatingKnotsVector);
    return kInvalidValue;
  }
  // The check above keeps this unsigned subtraction from wrapping. Count 10 and order 4 leave two
  // interior knots, 1/3 and 2/3.
  const std::uint64_t interior = count - 2ull * order;
  std::vector<double> built(order, 0.0);
  built.reserve(count);
  for (std::uint64_t j = 1; j <= interior; ++j)
    built.push_back(static_cast<double>(j) / static_cast<double>(interior + 1));
  built.insert(built.end(), order, 1.0);
  vector = std::move(built);
  return kSuccess;
}

}  // namespace murvel::model::geometry::wireframe
