#include "murvel/model/structure/DgnFilesManager.h"

#include <algorithm>
#include <set>

#include "kernel/QxReading.h"
#include "murvel/model/structure/DgnGeometriesToCreateManager.h"
#include "murvel/model/structure/DgnGlobalElementsReader.h"
#include "murvel/model/structure/DgnModelStructureCreator.h"
#include "murvel/model/structure/DgnReferenceCreator.h"
#include "murvel/plugin/HostMessages.h"
#include "murvel/plugin/HostReadContext.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::structure {
namespace {

constexpr int kStructureWeight = 30;
constexpr int kTreatmentWeight = 70;
constexpr int kRootRange = 100;
constexpr std::uint16_t kMainDepth = 99;
constexpr std::int32_t kUnitKindLength = 4;
constexpr double kNoUnit = -9090.0;
constexpr const char16_t* kProgressTitle = u"Murvel";

// Empties the element lists of a file's models (the parsed file shares them), so that each
// element can go as soon as the geometry pass has converted it.
void ReleaseModelElements(DgnFileRecord& record) {
  for (auto& [name, model] : record.models) {
    if (model.model) DgnElementList().swap(model.model->elements);
  }
}

TString PathOf(const QxFileInformation& information) {
  return information.path.Text() ? TString(information.path.Text()) : TString();
}

}  // namespace

DgnFilesManager::DgnFilesManager(QxModelFile& modelFile, QxInfoLoadFile& load)
    : modelFile_(modelFile), load_(load) {}

DgnFilesManager::~DgnFilesManager() = default;

DgnError DgnFilesManager::Read() {
  ProgressScope root;
  root.Attach(&CurrentIoAndProgress());
  root.SetRange(kRootRange);
  root.SetTitle(kProgressTitle);
  root.Start(1);
  const TString path = PathOf(load_.GetFileInformation());
  TString version;
  QxSmartPtr<QxProductOccurrence> main;
  DGN_TRY(LoadFilesStructure(path, root, version, main));
  DGN_TRY(TreatParsedData(root, main.Get()));
  (void)modelFile_.SetRoot(main.Get(), true);
  double unit = kNoUnit;
  if (main) {
    QxProductInformationGeneric& information = main->GetProductInformation();
    if (information.QueryUnit(kUnitKindLength, unit)) {
      unit = information.GetUnit();
      modelFile_.GetProductInformation().SetUnit(unit);
      modelFile_.GetProductInformation().SetUnitSource(kUnitKindLength, true);
    } else {
      unit = kNoUnit;
    }
  }
  HostReportFile(modelFile_.GetName(), version, unit);
  QxPostReadProcessor processor;
  const QxReadParameters* parameters = &load_.GetReadParameters();
  if (QxPostReadTask* task = processor.Create(modelFile_, parameters)) {
    (void)task->Run();
    delete task;
  }
  for (const auto& entry : modelFile_.GetEntries()) {
    if (entry) (void)entry->PostProcess(parameters);
  }
  (void)root.Close();
  return kSuccess;
}

// ---- structure pass ---------------------------------------------------------------------

DgnError DgnFilesManager::LoadFilesStructure(const TString& path, ProgressScope& parent, TString& version,
                                             QxSmartPtr<QxProductOccurrence>& root) {
  ProgressScope scope(&parent, kStructureWeight, true);
  scope.SetRange(1);
  scope.Start(1);
  modelStack_.PushProductInformation(modelFile_);
  DgnFileRecord* file = GetOrLoadFile(path);
  if (!file) {
    modelStack_.PopProductInformation();
    return kCantOpenFile;
  }
  DgnModelRecord& record = file->GetModel(TString(), true);
  root = LoadModel(record, kMainDepth);
  if (!root) {
    modelStack_.PopProductInformation();
    return kNullPointer;
  }
  root->GetFlags().Clear(QxOccurrenceFlags::kPrototype);
  modelStack_.PopProductInformation();
  const auto found = files_.find(path);
  if (found == files_.end() || !found->second.file) return kCantOpenFile;
  version = TDgnFile::GetVersionName(found->second.file->Version());
  if (scope.Step(1)) return kDgnStopRequested;
  (void)scope.Close();
  return kSuccess;
}

QxProductOccurrence* DgnFilesManager::LoadModel(DgnModelRecord& record, std::uint16_t depth) {
  QxProductOccurrence* root = record.FindRootOccurrence(depth);
  if (record.error.GetCode() != kSuccess || root) return root;
  modelStack_.PushModel(&record);
  QxSmartPtr<QxProductOccurrence> made;
  (void)LoadModelStructure(record, made);
  modelStack_.PopModel();
  AddRootEntry(made.Get());
  record.AttachElementsInstance(depth, made.Get());
  return record.FindRootOccurrence(depth);
}

DgnError DgnFilesManager::LoadModelStructure(DgnModelRecord& record, QxSmartPtr<QxProductOccurrence>& root) {
  if (!record.model) return kNullPointer;
  // Only the attachments, listed once: a model built at several depths must not copy or walk
  // all its elements each time.
  const DgnElementList& elements = record.Attachments();
  root = new QxProductOccurrence(record.productInformation.Clone(), 0, 0);
  if (!root) return kAllocationError;
  root->SetName(QxWideString(record.GetDisplayName()));
  if (QxSmartPtr<QxProductOccurrence> references = LoadReferences(elements))
    (void)root->AddChild(references.Get());
  root->GetFlags().Update();
  return kSuccess;
}

QxSmartPtr<QxProductOccurrence> DgnFilesManager::LoadReferences(const DgnElementList& elements) {
  QxSmartPtr<QxProductOccurrence> references;
  for (const DgnElementPtr& element : elements) {
    if (!element || !element->IsKindOf(DgnClass::DGNElemReferenceFile)) continue;
    const auto* attachment = DgnCast<DGNElemReferenceFile>(element.get());
    if (!attachment) continue;
    QxSmartPtr<QxProductOccurrence> occurrence = LoadReference(*attachment);
    if (!occurrence) continue;
    if (!references) {
      references = new QxProductOccurrence(modelStack_.GetCurrentProductInformation().Clone(), 0, 0);
      if (!references) return references;
      references->GetFlags().Update();
      references->SetName(QxWideString(u"References"));
    }
    (void)references->AddChild(occurrence.Get());
  }
  return references;
}

QxSmartPtr<QxProductOccurrence> DgnFilesManager::LoadReference(const DGNElemReferenceFile& element) {
  DgnReferenceCreator creator(&element, &modelStack_, &searches_);
  creator.Init(load_.GetReadParameters());
  if (creator.IsDepthExhausted()) return {};
  modelStack_.PushReference(creator);
  DgnFileRecord* file = nullptr;
  if (!creator.IsFileFound()) {
    TString name = element.GetStringAttribute(kDgnKeyFullFileName);
    if (name.IsEmpty()) name = element.GetStringAttribute(kDgnKeyFileName);
    ReportMessage(kWarning, 135, "Failed to find reference file: %s", name.CStr());
  } else {
    file = GetOrLoadFile(creator.foundPath);
  }
  DgnModelRecord* model = nullptr;
  if (file) {
    const TString modelName = element.GetModelName();
    model = &file->GetModel(modelName, !modelStack_.HasModel());
    if (!model->error.IsOk()) {
      ReportMessage(kWarning, 145,
                    "Failed to load the model %s from referenced file: %s, this model will be skipped",
                    modelName.CStr(), creator.foundPath.CStr());
      modelStack_.PopReference();
      return {};
    }
  }
  QxProductOccurrence* root = nullptr;
  if (creator.IsModelToLoad() && model) root = LoadModel(*model, creator.depth);
  modelStack_.PopReference();
  return creator.CreateOccurrence(root);
}

void DgnFilesManager::AddRootEntry(QxProductOccurrence* root) {
  if (!root) return;
  if (QxModelFileEntry* entry = new QxModelFileEntry(root)) modelFile_.AddEntry(entry);
}

// ---- files and models -------------------------------------------------------------------

DgnFileRecord* DgnFilesManager::GetOrLoadFile(const TString& path) {
  if (const auto found = files_.find(path); found != files_.end()) return &found->second;
  std::shared_ptr<TDgnFile> file = OpenFile(path);
  if (!file) return nullptr;
  return &files_.try_emplace(path, std::move(file), modelStack_.GetCurrentProductInformation()).first->second;
}

std::shared_ptr<TDgnFile> DgnFilesManager::OpenFile(const TString& path) {
  // A path that failed once fails again: its reports are repeated, the file not reopened.
  if (const auto failed = failedOpens_.find(path); failed != failedOpens_.end()) {
    HostReportBeginFile();
    ReportDgnError(failed->second);
    return nullptr;
  }
  std::shared_ptr<TDgnFile> file;
  DgnError error = TDgnFile::Open(path, file, nullptr);
  if (error.IsOk() && file) {
    HostReportBeginFile();
    if (!file->UpdateVersion().IsOk()) return nullptr;
    return file;
  }
  if (error.IsOk()) error = kCantOpenFile;
  HostReportBeginFile();
  ReportDgnError(error);
  failedOpens_.emplace(path, error);
  return nullptr;
}

// ---- treatment pass ---------------------------------------------------------------------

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
