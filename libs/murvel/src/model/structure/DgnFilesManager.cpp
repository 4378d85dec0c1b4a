/*
 * Drives the read of one DGN file into the model file and hands out the parsed files that the read
 * needs. Read loads the file structure, then treats the parsed data, and only then sets the root,
 * passes on its unit and runs the post-processing. GetOrLoadFile keeps opened files by path in
 * files_, and OpenFile keeps errors from opening in failedOpens_, so a path met again can be
 * answered from either map.
 */
#include "murvel/model/structure/DgnFilesManager.h"

#include <memory>

#include "kernel/QxReading.h"
#include "murvel/plugin/HostMessages.h"
#include "murvel/plugin/HostReadContext.h"

namespace murvel::model::structure {
namespace {

constexpr std::int32_t kUnitKindLength = 4;
constexpr double kNoUnit = -9090.0;
constexpr const char16_t* kProgressTitle = u"Murvel";

TString PathOf(const QxFileInformation& information) {
  return TString(information.path);
}

}  // namespace

DgnFilesManager::DgnFilesManager(QxModelFile& modelFile, QxInfoLoadFile& load)
    : modelFile_(modelFile), load_(load) {}

DgnFilesManager::~DgnFilesManager() = default;

DgnError DgnFilesManager::Read() {
  ProgressScope root;
  root.Attach(&CurrentIoAndProgress());
  root.SetRange(kStructureWeight + kTreatmentWeight);
  root.SetTitle(kProgressTitle);
  root.Start(1);
  const TString path = PathOf(load_.GetFileInformation());
  TString version;
  QxSmartPtr<QxProductOccurrence> main;
  DGN_TRY(LoadFilesStructure(path, root, version, main));
  DGN_TRY(TreatParsedData(root, main.Get()));
  (void)modelFile_.SetRoot(main.Get(), true);
  // Stays at -9090.0 when there is no root or the root yields no unit; the host report still goes
  // out, carrying that value.
  double unit = kNoUnit;
  if (main) {
    QxProductInformationGeneric& information = main->GetProductInformation();
    if (information.QueryUnit(kUnitKindLength, unit)) {
      unit = information.GetUnit();
      modelFile_.GetProductInformation().SetUnit(unit);
      modelFile_.GetProductInformation().SetUnitSource(kUnitKindLength, true);
    } else {
      // QueryUnit takes unit as an output argument, so the sentinel is put back in case the failed
      // query changed it.
      unit = kNoUnit;
    }
  }
  HostReportFile(modelFile_.GetName(), version, unit);
  QxPostReadProcessor processor;
  const QxReadParameters* parameters = &load_.GetReadParameters();
  if (const std::unique_ptr<QxPostReadTask> task(processor.Create(modelFile_, parameters)); task) {
    (void)task->Run();
  }
  for (const auto& entry : modelFile_.GetEntries()) {
    if (entry) (void)entry->PostProcess(parameters);
  }
  (void)root.Close();
  return kSuccess;
}

DgnFileRecord* DgnFilesManager::GetOrLoadFile(const TString& path) {
  if (const auto found = files_.find(path); found != files_.end()) return &found->second;
  std::shared_ptr<TDgnFile> file = OpenFile(path);
  if (!file) return nullptr;
  // The record is built with the information on top of the model stack at the first load; later
  // calls for the same path get this record whatever is on top then.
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
  // An open that reports success but delivers no file would otherwise be reported and remembered
  // as a success.
  if (error.IsOk()) error = kCantOpenFile;
  HostReportBeginFile();
  ReportDgnError(error);
  failedOpens_.emplace(path, error);
  return nullptr;
}

}  // namespace murvel::model::structure
