/*
 * Turns the entries of a DGN level table into kernel layers and assigns entities to them.
 * ReadLevelTable has to run before SetEntityLayer, which finds a layer through the map from level
 * id to layer that AddLevel fills.
 */
#include "murvel/display/states/DgnLevelTableReader.h"

namespace murvel::display::states {

bool DgnLevelTableReader::IsHidden(const QxLayer& layer) {
  const QxGraphics* graphics = layer.FindGraphics();
  return graphics && graphics->IsHidden();
}

// A failing entry does not stop the rest; the last failure is what the caller gets. Children of
// another class are passed over silently.
DgnError DgnLevelTableReader::ReadLevelTable(const DGNElemTableHeader& header) {
  DgnError out = kSuccess;
  for (const DgnElementPtr& child : header.children) {
    if (!child || !child->IsKindOf(DgnClass::DGNElemTableEntry)) continue;
    const auto* entry = CastOrCount<DGNElemTableEntry>(child.get(), Problem::TableEntryTypeMismatch);
    if (!entry) continue;
    if (const DgnError added = AddLevel(*entry); !added.IsOk()) out = added;
  }
  return out;
}

DgnError DgnLevelTableReader::AddLevel(const DGNElemTableEntry& entry) {
  // A redefined level id: the layer it names takes the later entry. The model keeps every layer
  // made, so a second layer for the id would stay there, stale, beside it.
  if (const auto found = levels_.find(entry.entryId); found != levels_.end() && found->second) {
    found->second->SetName(LayerName(entry));
    found->second->SetNumber(static_cast<int>(entry.entryNumber));
    Describe(entry, *found->second);
    return kSuccess;
  }
  QxSmartPtr<QxLayer> layer;
  DGN_TRY(CreateLayer(entry, layer));
  // Stored after CreateLayer succeeded, so a failure leaves no null layer under the id.
  levels_[entry.entryId] = layer;
  return kSuccess;
}

DgnError DgnLevelTableReader::CreateLayer(const DGNElemTableEntry& entry, QxSmartPtr<QxLayer>& layer) {
  layer =
      new QxLayer(LayerName(entry), static_cast<int>(entry.entryNumber), QxLayer::Record{kLayerRecordKind});
  if (!layer) return kAllocationError;
  Describe(entry, *layer);
  return kSuccess;
}

QxWideString DgnLevelTableReader::LayerName(const DGNElemTableEntry& entry) {
  const TString name = entry.GetName();
  return name.IsEmpty() ? QxWideString(u"") : QxWideString(name);
}

void DgnLevelTableReader::Describe(const DGNElemTableEntry& entry, QxLayer& layer) {
  layer.SetDescription(std::string(entry.GetDescription().View()));
  // Hidden wins when an entry carries both flags, and an entry with neither is hidden too.
  const bool shown = (entry.entryFlags & DGNElemTableEntry::kFlagVisible) != 0 &&
                     (entry.entryFlags & DGNElemTableEntry::kFlagHidden) == 0;
  if (QxGraphics* graphics = layer.GetGraphics()) {
    // Both bits are cleared first, so a redefined level cannot end up shown and hidden at once;
    // the other flags survive.
    const auto kept =
        static_cast<std::uint16_t>(graphics->flags & ~(QxGraphics::kShown | QxGraphics::kHidden));
    graphics->flags = static_cast<std::uint16_t>(kept | (shown ? QxGraphics::kShown : QxGraphics::kHidden));
  }
}

// Hands out the layer's own number, not its place in the table. On failure number is left alone.
DgnError DgnLevelTableReader::GetLayerIndex(std::uint32_t levelId, std::uint32_t& number) {
  const auto found = levels_.find(levelId);
  if (found == levels_.end()) {
    Count(Problem::UnhandledLevelIndex);
    return kInvalidValue;
  }
  if (!found->second) {
    Count(Problem::NullLayerInLevel);
    return kNullPointer;
  }
  number = static_cast<std::uint32_t>(found->second->GetNumber());
  return kSuccess;
}

DgnError DgnLevelTableReader::SetEntityLayer(std::uint32_t levelId, QxEntity& entity) {
  std::uint32_t number = 0;
  DGN_TRY(GetLayerIndex(levelId, number));
  // Tested before the cast to 16 bits, which drops the high bits: 65537 would turn into layer 1.
  if (number > kMaxLayerNumber) {
    Count(Problem::LevelNumberTooBig);
    return kNotSupported;
  }
  QxGraphics* graphics = entity.GetGraphics();
  if (!graphics) return kNullPointer;
  graphics->layer = static_cast<std::uint16_t>(number);
  return kSuccess;
}

}  // namespace murvel::display::states
