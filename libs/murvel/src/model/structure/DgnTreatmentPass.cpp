// The treatment pass of DgnFilesManager: per file a logger and the global elements, layers
// numbered across files, the model structures, then the geometry pass and the layer filter.
#include <set>

#include "kernel/QxReading.h"
#include "murvel/model/structure/DgnFilesManager.h"
#include "murvel/model/structure/DgnGeometriesToCreateManager.h"
#include "murvel/model/structure/DgnGlobalElementsReader.h"
#include "murvel/model/structure/DgnModelStructureCreator.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::structure {

DgnError DgnFilesManager::TreatParsedData(ProgressScope& parent, QxProductOccurrence* root) {
  LoggerMap loggers;
  ReaderMap readers;
  std::vector<std::uint32_t> numbers;
  GeometriesMap geometries;
  bool stopped = false;
  {
    ProgressScope scope(&parent, kTreatmentWeight, true);
    std::size_t models = 0;
    for (const auto& [path, record] : files_)
      models += record.CountModels();
    scope.SetRange(static_cast<int>(models));
    scope.Start(1);
    CreateFileLoggers(loggers);
    (void)CreateGlobalElementsReaders(loggers, readers);
    RenumberLayers(readers, numbers);
    (void)CreateModelStructures(loggers, readers, scope, geometries);
    (void)CreateGeometries(geometries);
    if (QxSmartPtr<QxFilter> filter = CreateLayerFilter(numbers); filter && root)
      root->SetFilter(filter.Get());
    stopped = scope.Close();
  }
  // Geometries first, loggers last: their summaries end the pass, also after a stop.
  geometries.clear();
  numbers.clear();
  readers.clear();
  // A map clears in no stated order: the loggers end one by one, in path order.
  for (auto& [path, logger] : loggers)
    logger.reset();
  loggers.clear();
  return stopped ? DgnError(kDgnStopRequested) : DgnError(kSuccess);
}

void DgnFilesManager::CreateFileLoggers(LoggerMap& loggers) {
  for (const auto& [path, record] : files_) {
    if (record.file) loggers.try_emplace(path, std::make_unique<utils::DgnPerFileLogger>(path));
  }
}

DgnError DgnFilesManager::CreateGlobalElementsReaders(LoggerMap& loggers, ReaderMap& readers) {
  for (auto& [path, record] : files_) {
    if (!record.file) continue;
    auto reader = std::make_unique<DgnGlobalElementsReader>(loggers[path].get());
    const DgnElementList& globals = record.file->GetGlobalElements();
    if (!globals.empty()) (void)reader->Read(globals);
    readers.try_emplace(path, std::move(reader));
  }
  return kSuccess;
}

namespace {

// Numbers in use, handing out fresh ones: the largest plus one while that fits a filter's 16
// bits, else the lowest unused non-zero number (a cursor that only moves up, as numbers are
// never given back).
class LayerNumbers {
 public:
  bool Contains(std::uint32_t n) const { return used_.count(n) != 0; }
  void Add(std::uint32_t n) { used_.insert(n); }
  std::uint32_t Fresh() {
    const std::uint32_t largest = used_.empty() ? 0 : *used_.rbegin();
    if (largest < DgnReaderLimits::kMaxFilterNumber) return largest + 1;
    while (used_.count(lowest_))
      ++lowest_;
    return lowest_;
  }
  const std::set<std::uint32_t>& Used() const { return used_; }

 private:
  std::set<std::uint32_t> used_;
  std::uint32_t lowest_ = 1;
};

}  // namespace

void DgnFilesManager::RenumberLayers(ReaderMap& readers, std::vector<std::uint32_t>& numbers) {
  LayerNumbers listed;
  for (auto& [path, reader] : readers) {
    for (const QxSmartPtr<QxLayer>& layer : reader->layers) {
      if (!layer) continue;
      auto n = static_cast<std::uint32_t>(layer->GetNumber());
      if (n != 0 && listed.Contains(n)) {
        n = listed.Fresh();
        layer->SetNumber(static_cast<int>(n));
      }
      listed.Add(n);
    }
  }
  numbers.assign(listed.Used().begin(), listed.Used().end());
  // Hidden layers are not in the filter's lists: one sharing a listed number would show. Each
  // gets a number of its own, which the filter does not list.
  LayerNumbers taken = listed;
  for (auto& [path, reader] : readers) {
    std::set<const QxLayer*> inList;
    for (const QxSmartPtr<QxLayer>& layer : reader->layers)
      inList.insert(layer.Get());
    for (const auto& [levelId, layer] : reader->levels.Levels()) {
      if (!layer || inList.count(layer.Get())) continue;
      const auto n = static_cast<std::uint32_t>(layer->GetNumber());
      if (n == 0 || !listed.Contains(n)) continue;
      const std::uint32_t spare = taken.Fresh();
      layer->SetNumber(static_cast<int>(spare));
      taken.Add(spare);
    }
  }
}

DgnError DgnFilesManager::CreateModelStructures(LoggerMap& loggers, ReaderMap& readers, ProgressScope& scope,
                                                GeometriesMap& geometries) {
  DgnError result = kSuccess;
  for (auto& [path, record] : files_) {
    if (!record.file) continue;
    utils::DgnPerFileLogger* logger = loggers[path].get();
    DgnGlobalElementsReader* reader = readers[path].get();
    const double unitScale = record.file->Storage() ? record.file->Storage()->Info().scale : 1.0;
    auto manager = std::make_unique<DgnGeometriesToCreateManager>(logger, reader, unitScale);
    DgnModelStructureCreator creator(logger, reader, manager.get(), record.file.get(),
                                     DgnModelStack::DefaultProductInformation());
    for (auto& [name, model] : record.models) {
      if (!model.model || !model.elements) continue;
      const double cellScale = model.model->modelHeader ? model.model->modelHeader->cellScaleValue : 0.0;
      creator.SetModel(model.productInformation, cellScale);
      if (const DgnError made = creator.Create(model.elements.Get(), model.model->elements); !made.IsOk()) {
        result = made;
        continue;
      }
      if (scope.Step(1)) return kDgnStopRequested;
    }
    geometries.try_emplace(path, std::move(manager));
  }
  return result;
}

QxSmartPtr<QxFilter> DgnFilesManager::CreateLayerFilter(const std::vector<std::uint32_t>& numbers) const {
  if (numbers.empty()) return {};
  QxSmartPtr<QxFilter> filter(new QxFilter());
  if (!filter) return filter;
  QxLayerFilterItem& item = filter->GetLayerItem();
  item.active = true;
  item.layers.Reserve(static_cast<std::uint32_t>(numbers.size()));
  for (std::uint32_t n : numbers) {
    // Numbers that do not fit in 16 bits would list another layer.
    if (n <= DgnReaderLimits::kMaxFilterNumber) item.layers.Add(static_cast<std::uint16_t>(n));
  }
  filter->entityItemFlags = 1;
  filter->SetName(QxWideString(u"Default"));
  return filter;
}

}  // namespace murvel::model::structure
