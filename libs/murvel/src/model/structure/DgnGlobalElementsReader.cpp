/*
 * Sorts a file's global elements into lookup tables for shared cells, colours and levels, and uses
 * them to give names, layers and graphics to the entities built later. Read must therefore run
 * before SetEntityAttributes can find levels and colours from the file. It goes through all the
 * elements first and collects the layers last.
 */
#include "murvel/model/structure/DgnGlobalElementsReader.h"

#include "dgn/DGNModel.h"
#include "dgn/DgnGlobalProperty.h"
#include "kernel/QxModel.h"
#include "murvel/plugin/HostMessages.h"
#include "murvel/utils/MurvelTools.h"
#include "murvel/utils/Problems.h"

namespace murvel::model::structure {

// Returns null for an unknown name. The table holds plain pointers, so the definition elements
// must outlive its use.
const DGNElemSharedCellDefn* DgnSharedCellManager::Find(const TString& name) const {
  const auto found = definitions_.find(name);
  return found == definitions_.end() ? nullptr : found->second;
}

DgnGlobalElementsReader::DgnGlobalElementsReader(utils::DgnPerFileLogger* logger)
    : DgnPerFileLoggerHolder(logger),
      graphics(logger),
      levels(logger),
      sharedCells(logger),
      dependencies(logger) {}

DgnError DgnGlobalElementsReader::Read(const DgnElementList& globals) {
  for (const DgnElementPtr& element : globals) {
    if (element) ReadGlobal(element);
  }
  // Must follow the loop: the active level and the level table come from different elements, in
  // whatever order the file lists them, and the choice of layers needs both.
  CollectLayers();
  return kSuccess;
}

void DgnGlobalElementsReader::ReadGlobal(const DgnElementPtr& element) {
  if (element->IsKindOf(DgnClass::DGNElemSharedCellDefn)) {
    const auto* definition =
        CastOrCount<DGNElemSharedCellDefn>(element.get(), Problem::SharedCellDefinitionTypeMismatch);
    if (definition) sharedCells.Add(definition->GetName(), definition);
  } else if (element->IsKindOf(DgnClass::DGNElemColorTable)) {
    if (auto table = CastOrCount<DGNElemColorTable>(element, Problem::ColorTableTypeMismatch))
      graphics.SetColorTable(std::move(table));
  } else if (element->IsKindOf(DgnClass::DGNExtendedColors)) {
    if (auto colours = CastOrCount<DGNExtendedColors>(element, Problem::ExtendedColorsTypeMismatch))
      graphics.SetExtendedColors(std::move(colours));
  } else if (element->IsKindOf(DgnClass::DGNElemTCB)) {
    if (const auto* tcb = CastOrCount<DGNElemTCB>(element.get(), Problem::TCBTypeMismatch))
      activeLevel_ = tcb->activeLevel;
  } else if (element->IsKindOf(DgnClass::DGNElemTableHeader)) {
    const auto* header = CastOrCount<DGNElemTableHeader>(element.get(), Problem::TableHeaderTypeMismatch);
    // A reference attachment's copy of its file's levels is not this file's level table: the
    // attached file's elements take their layers from that file's own table.
    if (header && header->Level() == DGNElemTableEntry::kLevelTable && header->attachmentId == 0)
      (void)levels.ReadLevelTable(*header);
  }
}

void DgnGlobalElementsReader::CollectLayers() {
  for (const auto& [levelId, layer] : levels.Levels()) {
    if (!layer) {
      Count(Problem::NullLayerCreatedForLevelOriginalNumber);
      continue;
    }
    const bool hidden = display::states::DgnLevelTableReader::IsHidden(*layer);
    // A hidden layer is kept only when it is the active level. With active level 5, hidden level 5
    // is collected and hidden level 7 is not; visible levels are collected in either case.
    if (!hidden || (activeLevel_ && *activeLevel_ == levelId)) layers.push_back(layer);
  }
}

// A failing layer does not stop the graphics from being set. If both steps fail, the caller gets
// the error of the graphics, because it is assigned last.
DgnError DgnGlobalElementsReader::SetEntityAttributes(QxEntity& entity, const DGNElemCore& element) {
  utils::MurvelTools::SetEntityNameAndIds(entity, element);
  DgnError out = kSuccess;
  if (const DgnError layer = levels.SetEntityLayer(element.Level(), entity); !layer.IsOk()) out = layer;
  if (const DgnError style = graphics.SetEntityGraphics(entity, element); !style.IsOk()) out = style;
  return out;
}

}  // namespace murvel::model::structure
