// Where the structure pass is while it descends from the main model through references: the
// models being built, the product information new occurrences inherit, the depth left.
#pragma once

#include <cstdint>
#include <vector>

#include "base/TString.h"
#include "kernel/QxModel.h"

namespace murvel::model::structure {

class DgnModelRecord;
class DgnReferenceCreator;

class DgnModelStack {
 public:
  void PushModel(DgnModelRecord* record);
  void PopModel();
  void PushProductInformation(const QxModelFile& modelFile);
  void PushProductInformation(const QxProductInformationGeneric& information);
  void PopProductInformation();
  void PushReference(DgnReferenceCreator& creator);
  void PopReference();

  bool GetTopDepth(std::uint16_t& depth) const;
  // The last pushed, or the process-wide default (in the plug-in state) when none is stacked.
  QxProductInformationGeneric& GetCurrentProductInformation();
  double GetUorToMasterScale() const;
  double GetUnitScale(const QxProductOccurrence* occurrence) const;
  // Whether the model of that file and name is being built (a cycle).
  bool ContainsModel(const TString& path, const TString& modelName) const;

  bool HasModel() const { return !models_.empty(); }
  DgnModelRecord* TopModel() const { return models_.empty() ? nullptr : models_.back(); }

  static QxProductInformationGeneric& DefaultProductInformation();

 private:
  std::vector<DgnModelRecord*> models_;
  std::vector<QxProductInformationGeneric> informations_;
  std::vector<std::uint16_t> depths_;
};

// A unit or scale that is not positive and finite counts as 1.0.
double SaneScale(double value);
// The path of a product information's file, as the reader's string.
TString FilePathOf(const QxProductInformation& information);

}  // namespace murvel::model::structure
