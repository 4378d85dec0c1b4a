// Smart solids and surfaces: the element's transmit-file bytes become the one kernel item that
// stands for the element. The bytes go to a private temporary file, which the host's own loader
// is asked to read first; when it cannot, the transmit-file reader parses the file and the
// conversion fills a fresh model file whose root occurrence is handed back, wrapped as an item.
// The temporary file is removed before the read returns, whatever the route or its outcome.
#pragma once

#include <cstdint>

#include "base/TString.h"
#include "dgn/DgnProperty.h"
#include "dgn/DgnSmartGeometry.h"
#include "kernel/QxItems.h"
#include "kernel/QxModel.h"
#include "kernel/QxTransformation.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::body {

// Which route made the item.
inline constexpr std::uint32_t kSmartRouteHostLoader = 15;
inline constexpr std::uint32_t kSmartRouteOwn = 6;

class DgnElemSmartGeometryReader : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  // The item of the element's buffer; `route` is written on success only.
  virtual DgnError Read(const DGNSmartGeometryInterface& element, QxSmartPtr<QxRepresentationItem>& item,
                        std::uint32_t& route);
  // The first item of the single product that the host's loader makes of the file, taken out of
  // its part definition; 1 when the loader fails or yields no item.
  virtual DgnError ReadWithHostLoader(const TString& path, int loaderCode,
                                      QxSmartPtr<QxRepresentationItem>& item);
  // The own route: one transmit-file session around ConvertParasolidFile.
  virtual DgnError ReadWithParasolidReader(const TString& path, QxSmartPtr<QxRepresentationItem>& item);
  // Parses the file (then removes it) and converts it into a fresh model file, current for the
  // time of the conversion only; the root occurrence comes back as an occurrence item. 1 when the file
  // cannot be reopened, 0x1a000069 when it cannot be parsed or converted.
  DgnError ConvertParasolidFile(const TString& path, std::uint8_t keepParsedData,
                                QxSmartPtr<QxRepresentationItem>& item);

  // The solid of a geometry property: success with an item, else 0x1a000068 (counted). `route`
  // is written when a route made the item.
  DgnError ReadPropertyGeometry(const DGNPropertyGeometry& property, QxSmartPtr<QxRepresentationItem>& item,
                                std::uint32_t& route);
};

// The placement of a property's solid: its stored rows with the translation times `unitScale`
// and the axes multiplied by `unitScale`, times 0.001 when the own route made it (the conversion
// gives millimetres, the host's loader the file's own units). The axes keep their stored length,
// the file's units per solid unit. Owned by the caller alone.
QxTransformation* CreatePropertyGeometryTransformation(const DGNPropertyGeometry& property,
                                                       std::uint32_t route, double unitScale);

// The link that stands for `occurrence`: its own when set, else the first set one up its
// prototypes, else the (empty) link of the last occurrence visited.
const QxSmartPtr<QxProductOccurrence>* FindLinkedOccurrenceSlot(QxProductOccurrence& occurrence);
// The part definition that serves `occurrence`: its own, a prototype's, or for an occurrence
// without children the one of its link; else its own empty slot. `owner`, when given, receives
// the occurrence that holds the part found (left alone for the empty slot).
QxSmartPtr<QxPartDefinition>* FindPartDefinitionSlot(QxProductOccurrence& occurrence,
                                                     QxProductOccurrence** owner = nullptr);

}  // namespace murvel::model::geometry::body
