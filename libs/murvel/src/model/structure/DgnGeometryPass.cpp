// The geometry pass of DgnFilesManager: each file's queued elements converted, and the file
// let go as soon as its geometry is made.
#include "kernel/QxReading.h"
#include "murvel/model/structure/DgnFilesManager.h"
#include "murvel/model/structure/DgnGeometriesToCreateManager.h"

namespace murvel::model::structure {
namespace {

// Empties the element lists of a file's models (the parsed file shares them), so that each
// element can go as soon as the geometry pass has converted it.
void ReleaseModelElements(DgnFileRecord& record) {
  for (auto& [name, model] : record.models) {
    if (model.model) DgnElementList().swap(model.model->elements);
  }
}

}  // namespace

DgnError DgnFilesManager::CreateGeometries(GeometriesMap& geometries) {
  DgnError result = kSuccess;
  const bool skipped = IsGeometryCreationSkipped();
  for (auto& [path, record] : files_) {
    if (!record.file) continue;
    const auto manager = geometries.find(path);
    if (!skipped) {
      if (manager == geometries.end()) continue;
      // Every structure is built: the queue alone keeps the elements to convert from here on.
      ReleaseModelElements(record);
      if (const DgnError made = manager->second->CreateGeometries(); !made.IsOk()) result = made;
    }
    // Everything that keeps the file's elements alive goes with it.
    if (manager != geometries.end()) manager->second->Clear();
    for (auto& [name, model] : record.models)
      model.model.reset();
    for (DgnModelRecord& model : record.failed)
      model.model.reset();
    record.file.reset();
  }
  return result;
}

bool DgnFilesManager::IsGeometryCreationSkipped() const {
  const QxReadParameters copy = load_.GetReadParameters();
  return copy.mode == QxReadParameters::kStructureOnly;
}

}  // namespace murvel::model::structure
