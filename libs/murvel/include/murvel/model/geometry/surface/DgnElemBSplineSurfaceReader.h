// B-spline surfaces of a design file: a header (orders and counts) over pole rows, knot lists,
// weight rows and boundaries becomes one kernel NURBS surface on one untrimmed face, and the
// B-rep model of that face. Closed flags are not read and boundaries never trim the face.
#pragma once

#include <cstdint>
#include <vector>

#include "dgn/DgnElements.h"
#include "kernel/QxItems.h"
#include "kernel/geometry/QxgSurface.h"
#include "murvel/model/geometry/wireframe/DgnElemBSplineCurveReader.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::surface {

// What the header announces. V8 counts are full 32-bit values; the orders are stored plain.
struct BSplineSurfaceCounts {
  std::uint32_t orderU = 0;
  std::uint32_t orderV = 0;
  std::uint32_t polesU = 0;
  std::uint32_t polesV = 0;
  std::uint32_t knotsU = 0;
  std::uint32_t knotsV = 0;
};

// The header's children, gathered in child order. Rows point into the elements, which outlive
// the read.
struct BSplineSurfaceComponents {
  std::vector<const std::vector<DGNPoint>*> poleRows;  // one row of poles along U each
  std::vector<double> knots;                           // every knot child, appended
  std::vector<const std::vector<double>*> weightRows;  // the weights of one pole row each
  std::vector<const DGNElemBSplineSurfaceBoundary*> boundaries;
};

class DgnElemBSplineSurfaceReader : public utils::DgnPerFileLoggerHolder {
 public:
  explicit DgnElemBSplineSurfaceReader(utils::DgnPerFileLogger* logger)
      : DgnPerFileLoggerHolder(logger), knots_(logger) {}

  // The B-rep model of the surface's one face; `item` is written on success only.
  DgnError Read(const DGNElemBSplineSurfaceHeader& header, QxSmartPtr<QxRepresentationItem>& item) const;
  DgnError ReadSurface(const DGNElemBSplineSurfaceHeader& header, QxSmartPtr<QxgSurface>& surface) const;
  DgnError CreateSurface(const BSplineSurfaceCounts& counts, const BSplineSurfaceComponents& components,
                         QxSmartPtr<QxgSurface>& surface) const;
  DgnError CheckSurfaceData(const BSplineSurfaceCounts& counts,
                            const BSplineSurfaceComponents& components) const;
  // The rows' total against poles U x poles V; `polesV` becomes the number of rows when the rows
  // hold fewer poles than announced.
  DgnError CheckTotalPoles(const BSplineSurfaceCounts& counts, const BSplineSurfaceComponents& components,
                           std::uint32_t& polesV) const;
  DgnError CreateKnotVectors(const BSplineSurfaceCounts& counts, std::uint32_t polesV,
                             const std::vector<double>& knots, std::vector<double>& uKnots,
                             std::vector<double>& vKnots) const;

  static BSplineSurfaceCounts CountsOf(const DGNElemBSplineSurfaceHeader& header);

 private:
  wireframe::DgnElemKnotWeightReader knots_;
};

}  // namespace murvel::model::geometry::surface
