// A model's elements as occurrences: one per cell and shared cell instance, one shared
// prototype per shared cell definition and per smart geometry; every other element is queued
// for the geometry pass under the occurrence that will hold it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

#include "dgn/DgnElements.h"
#include "dgn/TDgnFile.h"
#include "kernel/QxModel.h"
#include "kernel/QxTransformation.h"
#include "murvel/model/structure/DgnGlobalElementsReader.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::structure {

class DgnGeometriesToCreateManager;

class DgnModelStructureCreator : public utils::DgnPerFileLoggerHolder {
 public:
  // Nesting of shared cells beyond which an instance stays without prototype.
  static constexpr int kMaxSharedCellNesting = 256;

  DgnModelStructureCreator(utils::DgnPerFileLogger* logger, DgnGlobalElementsReader* reader,
                           DgnGeometriesToCreateManager* geometries, TDgnFile* file,
                           const QxProductInformationGeneric& productInformation);
  ~DgnModelStructureCreator() override;

  DgnError Create(QxProductOccurrence* parent, const DgnElementList& elements);
  DgnError CreateOccurrences(QxProductOccurrence* parent, const DgnElementList& elements);
  QxSmartPtr<QxProductOccurrence> CreateCellOccurrence(const DGNElemCore& cell);
  QxSmartPtr<QxProductOccurrence> CreateSharedCellOccurrence(const DGNElemSharedCellElem& instance);
  QxSmartPtr<QxProductOccurrence> GetSharedCellPrototype(const TString& name);
  QxSmartPtr<QxProductOccurrence> GetSmartGeometryPrototype(const DGNElemCore& element, bool forParametric);
  QxSmartPtr<QxProductOccurrence> GetSmartGeometryOccurrence(const DGNElemCore& element, bool forParametric);
  virtual bool IsSmartSolidCell(const DGNElemCore& cell) const;
  virtual DgnSmartGeometryRef GetDependencySmartGeometries(const DGNElemCore& element) const;
  DgnElementPtr FindSmartGeometryChild(const DGNElemHeader& element);
  DgnError GetCellLevel(const DGNElemHeader& cell, std::uint32_t& level);
  QxTransformation* ComputeCellTransformation(const DGNElemCore& element) const;

  void SetModel(const QxProductInformationGeneric& information, double cellScaleValue);

 private:
  QxSmartPtr<QxProductOccurrence> NewOccurrence(const DGNElemCore& element);
  double UnitScale() const;

  DgnGlobalElementsReader* reader_;
  DgnGeometriesToCreateManager* geometries_;
  QxProductInformationGeneric productInformation_;
  TDgnFile* file_;
  double cellScaleValue_ = 0.0;
  std::map<std::int64_t, QxSmartPtr<QxProductOccurrence>> smartGeometryOccurrences_;
  std::map<TString, QxSmartPtr<QxProductOccurrence>> sharedCellPrototypes_;
  // Definitions whose prototype is being built: a request for one of them gets none.
  std::set<TString> inProgress_;
  int sharedCellNesting_ = 0;
  std::unordered_map<const DGNElemHeader*, DgnElementPtr> smartGeometryChildren_;
};

}  // namespace murvel::model::structure
