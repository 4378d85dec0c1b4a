// What the conversion of one file needs of its global elements: colour tables and graphics,
// levels and layers, shared cell definitions by name, and the registry of global
// transformations and smart geometries; it also gives entities their element's attributes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "dgn/DgnElements.h"
#include "murvel/display/graphics/DgnGraphicsManager.h"
#include "murvel/display/states/DgnLevelTableReader.h"
#include "murvel/utils/DgnPerFileLogger.h"

class QxProductOccurrence;

namespace murvel::model::structure {

class DgnSharedCellManager : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;
  void Add(const TString& name, const DGNElemSharedCellDefn* definition) { definitions_[name] = definition; }
  const DGNElemSharedCellDefn* Find(const TString& name) const;

 private:
  // Not owned: the file's global elements keep the definitions alive.
  std::map<TString, const DGNElemSharedCellDefn*> definitions_;
};

struct DgnSmartGeometryRef {
  std::int64_t id = 0;
  DgnElementPtr element;
};

class DgnDependencyManager : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  void Register(const DgnElementPtr& element);
  void RegisterTransformation(std::int64_t id, const DgnElementPtr& element);
  void RegisterSmartGeometry(std::int64_t id, const DgnElementPtr& element);
  bool IsRegistered(const DgnElementPtr& element) const;
  DgnSmartGeometryRef GetDependencySmartGeometries(const DGNElemCore& element) const;
  void ApplyGlobalTransformation(QxProductOccurrence& occurrence, const DGNElemCore& element,
                                 double unitScale) const;

 private:
  std::map<std::int64_t, DgnElementPtr> smartGeometries_;
  std::map<std::int64_t, DgnElementPtr> transformations_;
};

class DgnGlobalElementsReader : public utils::DgnPerFileLoggerHolder {
 public:
  explicit DgnGlobalElementsReader(utils::DgnPerFileLogger* logger);

  DgnError Read(const DgnElementList& globals);
  DgnError SetEntityAttributes(QxEntity& entity, const DGNElemCore& element);
  DgnError SetEntityLayer(std::uint32_t levelId, QxEntity& entity) {
    return levels.SetEntityLayer(levelId, entity);
  }

  display::graphics::DgnGraphicsManager graphics;
  display::states::DgnLevelTableReader levels;
  DgnSharedCellManager sharedCells;
  DgnDependencyManager dependencies;
  std::vector<QxSmartPtr<QxLayer>> layers;  // for the layer filter, in ascending level id

 private:
  // One global element into the manager of its class; other classes are passed over.
  void ReadGlobal(const DgnElementPtr& element);
  // The layers of the level table that are shown, and the active one in any case.
  void CollectLayers();

  std::optional<std::uint32_t> activeLevel_;
};

}  // namespace murvel::model::structure
