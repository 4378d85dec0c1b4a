// Geometry stored as a global property of a V8 file: a list of sub-properties holding embedded
// transmit-file solids, meshes and placement matrices. Each solid or mesh becomes one item,
// placed by its own matrix and then by the last matrix sub-property before it; one item stands
// alone, several make a set.
#pragma once

#include <cstdint>

#include "dgn/DgnGlobalProperty.h"
#include "dgn/DgnProperty.h"
#include "kernel/QxItems.h"
#include "kernel/QxTransformation.h"
#include "murvel/model/geometry/body/DgnElemSmartGeometryReader.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry {

// The route code of a sub-property before a smart-geometry route has made its item.
inline constexpr std::uint32_t kPropertyRouteUnset = 55;

class DgnGlobalPropertyGeometryReader : public utils::DgnPerFileLoggerHolder {
 public:
  // `smart` reads the embedded solids; it outlives the reader.
  DgnGlobalPropertyGeometryReader(utils::DgnPerFileLogger* logger, body::DgnElemSmartGeometryReader& smart)
      : DgnPerFileLoggerHolder(logger), smart_(&smart) {}

  // 14 when no sub-property gave an item; `item` is written on success only.
  DgnError Read(const DGNGlobalPropertyGeometry& property, QxSmartPtr<QxRepresentationItem>& item,
                double unitScale) const;
  // The item of one sub-property; `route` tells which route made a solid.
  DgnError ReadParametricGeometry(const DGNProperty& property, QxSmartPtr<QxRepresentationItem>& item,
                                  std::uint32_t& route) const;
  // The placement of a sub-property's item: its own matrix (solids) applied first, then the
  // current matrix sub-property; none when neither is there.
  QxOwnedPtr<QxTransformation> ApplyTransformations(const DGNProperty& property, std::uint32_t route,
                                                    double unitScale, const DGNPropertyMatrix* matrix) const;

 private:
  DgnError ReadMesh(const DGNPropertyMesh& mesh, QxSmartPtr<QxRepresentationItem>& item) const;

  body::DgnElemSmartGeometryReader* smart_;
};

}  // namespace murvel::model::geometry
