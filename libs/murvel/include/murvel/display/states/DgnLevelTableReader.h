// A file's levels as kernel layers: one layer per level table entry, found by the level id
// that elements carry, and the layer number written into the entities made from them.
#pragma once

#include <cstdint>
#include <map>

#include "dgn/DgnElements.h"
#include "kernel/QxContext.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::display::states {

class DgnLevelTableReader : public utils::DgnPerFileLoggerHolder {
 public:
  static constexpr std::uint32_t kLayerRecordKind = 3;
  static constexpr std::uint32_t kMaxLayerNumber = 0xFFFF;

  explicit DgnLevelTableReader(utils::DgnPerFileLogger* logger) : DgnPerFileLoggerHolder(logger) {}

  DgnError ReadLevelTable(const DGNElemTableHeader& header);
  DgnError AddLevel(const DGNElemTableEntry& entry);
  DgnError CreateLayer(const DGNElemTableEntry& entry, QxSmartPtr<QxLayer>& layer);
  DgnError GetLayerIndex(std::uint32_t levelId, std::uint32_t& number);
  DgnError SetEntityLayer(std::uint32_t levelId, QxEntity& entity);

  const std::map<std::uint32_t, QxSmartPtr<QxLayer>>& Levels() const { return levels_; }
  // Whether a layer made here is hidden: unless the entry is marked shown and not hidden.
  static bool IsHidden(const QxLayer& layer);

 private:
  static QxWideString LayerName(const DGNElemTableEntry& entry);
  // The description and the hidden flag of the entry's layer.
  static void Describe(const DGNElemTableEntry& entry, QxLayer& layer);

  std::map<std::uint32_t, QxSmartPtr<QxLayer>> levels_;
};

}  // namespace murvel::display::states
