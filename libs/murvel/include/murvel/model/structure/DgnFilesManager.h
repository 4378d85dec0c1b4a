// The state of one read: the model file being filled, the load, the model stack and the open
// files with their models. It runs the structure pass (DgnStructurePass.cpp), the treatment
// pass (DgnTreatmentPass.cpp) and the geometry pass (DgnGeometryPass.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/ProgressScope.h"
#include "base/TString.h"
#include "dgn/DgnElements.h"
#include "murvel/model/structure/DgnFileRecords.h"
#include "murvel/model/structure/DgnModelStack.h"
#include "murvel/model/structure/DgnReferenceCreator.h"

class QxInfoLoadFile;
class QxModelFile;
class QxFilter;

namespace murvel::utils {
class DgnPerFileLogger;
}

namespace murvel::model::structure {

class DgnGlobalElementsReader;
class DgnGeometriesToCreateManager;

struct DgnReaderLimits {
  // Layer numbers that a filter can list (16 bits).
  static constexpr std::uint32_t kMaxFilterNumber = 0xFFFF;
};

using LoggerMap = std::map<TString, std::unique_ptr<utils::DgnPerFileLogger>>;
using ReaderMap = std::map<TString, std::unique_ptr<DgnGlobalElementsReader>>;
using GeometriesMap = std::map<TString, std::unique_ptr<DgnGeometriesToCreateManager>>;

class DgnFilesManager {
 public:
  DgnFilesManager(QxModelFile& modelFile, QxInfoLoadFile& load);
  ~DgnFilesManager();
  DgnFilesManager(const DgnFilesManager&) = delete;
  DgnFilesManager& operator=(const DgnFilesManager&) = delete;

  DgnError Read();

  // ---- structure pass ----
  DgnError LoadFilesStructure(const TString& path, ProgressScope& parent, TString& version,
                              QxSmartPtr<QxProductOccurrence>& root);
  QxProductOccurrence* LoadModel(DgnModelRecord& record, std::uint16_t depth);
  DgnError LoadModelStructure(DgnModelRecord& record, QxSmartPtr<QxProductOccurrence>& root);
  QxSmartPtr<QxProductOccurrence> LoadReferences(const DgnElementList& elements);
  QxSmartPtr<QxProductOccurrence> LoadReference(const DGNElemReferenceFile& element);
  void AddRootEntry(QxProductOccurrence* root);

  // ---- files and models ----
  DgnFileRecord* GetOrLoadFile(const TString& path);
  std::shared_ptr<TDgnFile> OpenFile(const TString& path);

  // ---- treatment and geometry passes ----
  DgnError TreatParsedData(ProgressScope& parent, QxProductOccurrence* root);
  void CreateFileLoggers(LoggerMap& loggers);
  DgnError CreateGlobalElementsReaders(LoggerMap& loggers, ReaderMap& readers);
  void RenumberLayers(ReaderMap& readers, std::vector<std::uint32_t>& numbers);
  DgnError CreateModelStructures(LoggerMap& loggers, ReaderMap& readers, ProgressScope& scope,
                                 GeometriesMap& geometries);
  DgnError CreateGeometries(GeometriesMap& geometries);
  QxSmartPtr<QxFilter> CreateLayerFilter(const std::vector<std::uint32_t>& numbers) const;
  bool IsGeometryCreationSkipped() const;

 private:
  // Shares of the read's progress: the structure pass, then the treatment pass.
  static constexpr int kStructureWeight = 30;
  static constexpr int kTreatmentWeight = 70;

  QxModelFile& modelFile_;
  QxInfoLoadFile& load_;
  DgnModelStack modelStack_;
  std::map<TString, DgnFileRecord> files_;
  // Paths that failed to open: their reports are repeated without opening them again.
  std::map<TString, DgnError> failedOpens_;
  DgnFileSearchCache searches_;
};

}  // namespace murvel::model::structure
