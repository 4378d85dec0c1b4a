/*
 * Turns a B-spline surface element into a kernel surface and wraps it in a representation item
 * with a single face. ReadSurface sorts the children into pole rows, weight rows and one flat knot
 * list; CreateSurface then checks them against the header's counts, reorders poles and weights,
 * splits the knots and calls the kernel. The rows are pointers into the child elements, so the
 * children must stay alive and unchanged until CreateSurface returns. Both checks must pass before
 * the copy loops, which index the rows without testing their length.
 */
#include "murvel/model/geometry/surface/DgnElemBSplineSurfaceReader.h"

#include <algorithm>
#include <span>

#include "dgn/DgnElementTypes.h"
#include "kernel/topology/QxTopology.h"
#include "murvel/model/geometry/body/DgnBRepModelCreator.h"

namespace murvel::model::geometry::surface {
namespace {

constexpr std::uint32_t kOrderMask = DGNElemBSplineCurveHeader::kOrderMask;

// Equal neighbours pass, since knots may repeat, and so does an empty or one-value span.
bool NonDecreasing(std::span<const double> values) {
  return std::is_sorted(values.begin(), values.end());
}

// The walk for knots whose U count does not split them: U values until the first fall, V values
// until the next one, the rest dropped.
void SplitAtFalls(const std::vector<double>& knots, std::vector<double>& u, std::vector<double>& v) {
  std::vector<double>* filling = &u;
  double previous = 0.0;
  for (double knot : knots) {
    if (knot < previous) {
      // A second fall ends the walk: 0 0 1 1 0 0 2 2 0 gives U 0 0 1 1 and V 0 0 2 2, and the last
      // 0 is left out.
      if (filling == &v) break;
      filling = &v;
    }
    filling->push_back(knot);
    previous = knot;
  }
}

}  // namespace

BSplineSurfaceCounts DgnElemBSplineSurfaceReader::CountsOf(const DGNElemBSplineSurfaceHeader& header) {
  // The parser stores the orders themselves, not the orders minus 2.
  return {header.uOrderInfo & kOrderMask,
          header.vOrderInfo & kOrderMask,
          header.numPolesU,
          header.numPolesV,
          header.numKnotsU,
          header.numKnotsV};
}

DgnError DgnElemBSplineSurfaceReader::Read(const DGNElemBSplineSurfaceHeader& header,
                                           QxSmartPtr<QxRepresentationItem>& item) const {
  QxSmartPtr<QxgSurface> surface;
  DGN_TRY(ReadSurface(header, surface));
  QxSmartPtr<QxFace> face(new QxFace());
  face->SetSurface(surface.Get());
  return body::DgnBRepModelCreator(logger_).CreateItem({face}, item);
}

DgnError DgnElemBSplineSurfaceReader::ReadSurface(const DGNElemBSplineSurfaceHeader& header,
                                                  QxSmartPtr<QxgSurface>& surface) const {
  BSplineSurfaceComponents components;
  // Child order matters: it sets the order of the pole and weight rows and the order in which
  // knots are joined. Null children and children of other classes are passed over.
  for (const DgnElementPtr& child : header.children) {
    if (!child) continue;
    if (child->IsKindOf(DgnClass::DGNElemMultiPoint)) {
      const auto* row = DgnCast<const DGNElemMultiPoint>(child.get());
      if (!row) return kNullPointer;
      if (row->Type() == kDgnBSplinePole) components.poleRows.push_back(&row->points);
    } else if (child->IsKindOf(DgnClass::DGNElemKnotWeight)) {
      const auto* values = DgnCast<const DGNElemKnotWeight>(child.get());
      if (!values) return kNullPointer;
      if (values->Type() == kDgnBSplineKnot) {
        // Knots are appended, so it makes no difference whether U and V come in one child or in
        // several. CreateKnotVectors finds the border between them later.
        components.knots.insert(components.knots.end(), values->values.begin(), values->values.end());
      } else if (values->Type() == kDgnBSplineWeight) {
        components.weightRows.push_back(&values->values);
      }
    } else if (child->IsKindOf(DgnClass::DGNElemBSplineSurfaceBoundary)) {
      const auto* boundary = DgnCast<const DGNElemBSplineSurfaceBoundary>(child.get());
      if (!boundary) return kNullPointer;
      components.boundaries.push_back(boundary);
    }
  }
  return CreateSurface(CountsOf(header), components, surface);
}

DgnError DgnElemBSplineSurfaceReader::CreateSurface(const BSplineSurfaceCounts& counts,
                                                    const BSplineSurfaceComponents& components,
                                                    QxSmartPtr<QxgSurface>& surface) const {
  DGN_TRY(CheckSurfaceData(counts, components));
  // The header's V count may give way to the number of rows found. The knot vectors below must use
  // this corrected value, or they would not fit the poles handed to the kernel.
  std::uint32_t polesV = counts.polesV;
  DGN_TRY(CheckTotalPoles(counts, components, polesV));
  // The checks leave every row polesU long, and as many rows (and weight rows) as polesV.
  const std::size_t rows = components.poleRows.size();
  const std::size_t columns = counts.polesU;
  std::vector<QxgVector3d> poles(rows * columns);
  // The elements store one row per V with U running along it, while the target array runs through
  // V first. With 2 rows of 3 poles, row 1, column 2 goes to 2 * 2 + 1 = 5.
  for (std::size_t r = 0; r < rows; ++r) {
    const std::vector<DGNPoint>& row = *components.poleRows[r];
    for (std::size_t c = 0; c < columns; ++c)
      poles[c * rows + r] = QxgVector3d(row[c].x, row[c].y, row[c].z);
  }
  std::vector<double> uKnots, vKnots;
  DGN_TRY(CreateKnotVectors(counts, polesV, components.knots, uKnots, vKnots));
  std::vector<double> weights;
  // Without weight rows the array stays empty. Otherwise it must use the same index order as the
  // poles, so that each weight meets its own pole.
  if (!components.weightRows.empty()) {
    weights.resize(rows * columns);
    for (std::size_t r = 0; r < rows; ++r) {
      const std::vector<double>& row = *components.weightRows[r];
      for (std::size_t c = 0; c < columns; ++c)
        weights[c * rows + r] = row[c];
    }
  }
  QxgSurface* made = nullptr;
  // Closed flags are not read: a closed surface repeats its poles.
  if (QxgSurface::CreateBSplineSurface(poles, weights, uKnots, vKnots, static_cast<int>(counts.orderU) - 1,
                                       static_cast<int>(counts.orderV) - 1, false, false, made) != 0 ||
      !made) {
    // The pointer is handed over on failure too, null or not, so callers must go by the returned
    // error and not by whether surface is set.
    surface = made;
    Count(Problem::BSplineSurfaceCreationFailure);
    return kDgnFailedToBuildGeometry;
  }
  surface = made;
  return kSuccess;
}

DgnError DgnElemBSplineSurfaceReader::CheckSurfaceData(const BSplineSurfaceCounts& counts,
                                                       const BSplineSurfaceComponents& components) const {
  const auto& rows = components.poleRows;
  // CreateSurface passes order minus 1 as the degree, so an order of 0 would become -1.
  if (counts.orderU == 0 || counts.orderV == 0) {
    Count(Problem::BSplineSurfaceWithInvalidOrder);
    return kInvalidValue;
  }
  // With no rows the length is 0, which passes here only if the header also gives 0 poles in U.
  // CheckTotalPoles then turns that case down.
  const std::size_t length = rows.empty() ? 0 : rows.front()->size();
  if (std::any_of(rows.begin(), rows.end(), [&](const auto* row) { return row->size() != length; })) {
    Count(Problem::BSplineSurfaceWithInconsistentNumberOfPolesInUDirection);
    return kInvalidValue;
  }
  if (length != counts.polesU) {
    Count(Problem::BSplineSurfaceWithUnexpectedNumberOfPolesInUDirection);
    return kInvalidValue;
  }
  // The sum is made in 64 bits so that two large header counts cannot wrap round to the real list
  // size.
  if (components.knots.size() != std::uint64_t{counts.knotsU} + counts.knotsV) {
    Count(Problem::BSplineSurfaceWithInconsistentNumberOfKnots);
    return kInvalidValue;
  }
  const auto& weights = components.weightRows;
  if (weights.empty()) return kSuccess;
  // This compares the first weight row with the pole rows, and the last check below compares the
  // other weight rows with the first. Together they make each weight row as long as a pole row.
  if (!rows.empty() && weights.front()->size() != length) {
    Count(Problem::BSplineSurfaceWeightsUnlikeVPoles);
    return kInvalidValue;
  }
  // One weight row per pole row, or the weight array would be short (or a pole without weight).
  if (weights.size() != rows.size()) {
    Count(Problem::BSplineSurfaceWithInconsistentNumberOfWeights);
    return kInvalidValue;
  }
  const std::size_t weightLength = weights.front()->size();
  if (std::any_of(weights.begin(), weights.end(),
                  [&](const auto* row) { return row->size() != weightLength; })) {
    Count(Problem::BSplineSurfaceWithInconsistentNumberOfWeights);
    return kInvalidValue;
  }
  return kSuccess;
}

DgnError DgnElemBSplineSurfaceReader::CheckTotalPoles(const BSplineSurfaceCounts& counts,
                                                      const BSplineSurfaceComponents& components,
                                                      std::uint32_t& polesV) const {
  std::uint64_t total = 0;
  for (const auto* row : components.poleRows)
    total += row->size();
  // In 64 bits: two 32-bit counts must not wrap into a small product.
  polesV = counts.polesV;
  // A header that announces too many rows is corrected to the rows present. With polesU 4, polesV
  // 6 and 5 rows, the total 20 is below 24, so polesV becomes 5 and 5 * 4 matches. With 7 rows the
  // total 28 is above 24, polesV stays 6 and the check below fails.
  if (total < std::uint64_t{counts.polesU} * counts.polesV) {
    Count(Problem::UnexpectedTotalNumberOfPoles);
    polesV = static_cast<std::uint32_t>(components.poleRows.size());
  }
  // No pole at all is no surface, whatever the header announces.
  if (total == 0 || total != std::uint64_t{polesV} * counts.polesU) {
    Count(Problem::BSplineSurfacePoleTotalUnlikeUAndV);
    return kInvalidValue;
  }
  return kSuccess;
}

DgnError DgnElemBSplineSurfaceReader::CreateKnotVectors(const BSplineSurfaceCounts& counts,
                                                        std::uint32_t polesV,
                                                        const std::vector<double>& knots,
                                                        std::vector<double>& uKnots,
                                                        std::vector<double>& vKnots) const {
  std::vector<double> u, v;
  // With no V knots announced the whole list belongs to U, and V goes to the knot creator as an
  // empty list.
  if (counts.knotsV == 0) {
    u = knots;
  } else {
    // The header's U count splits the list when both parts can be knot vectors; a single
    // U knot above the first V knot must not pull that V knot into U.
    const std::span<const double> all(knots);
    const std::size_t split = std::min<std::size_t>(counts.knotsU, knots.size());
    // For 0 0 1 1 0 0 2 2 and a U count of 4 both parts are sorted and the count is used. With a U
    // count of 5 the first part would be 0 0 1 1 0, which falls, so SplitAtFalls finds the border
    // after the fourth knot instead.
    if (NonDecreasing(all.first(split)) && NonDecreasing(all.subspan(split))) {
      u.assign(knots.begin(), knots.begin() + static_cast<std::ptrdiff_t>(split));
      v.assign(knots.begin() + static_cast<std::ptrdiff_t>(split), knots.end());
    } else {
      SplitAtFalls(knots, u, v);
    }
  }
  DGN_TRY(knots_.CreateKnotVector(counts.orderU, counts.polesU, u, uKnots));
  DGN_TRY(knots_.CreateKnotVector(counts.orderV, polesV, v, vKnots));
  return kSuccess;
}

}  // namespace murvel::model::geometry::surface
