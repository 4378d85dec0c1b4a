// One reference attachment on its way into the model: finds the referenced file, decides how
// deep its own references may still go, and makes the occurrence that places its model.
#pragma once

#include <cstdint>
#include <memory>

#include "base/TString.h"
#include "dgn/DgnElements.h"
#include "dgn/DgnError.h"
#include "kernel/QxModel.h"
#include "kernel/QxReading.h"
#include "kernel/QxTransformation.h"

namespace murvel::model::structure {

class DgnModelStack;

class DgnReferenceCreator {
 public:
  static constexpr std::uint16_t kMaxDepth = 99;

  DgnReferenceCreator(const DGNElemReferenceFile* element, DgnModelStack* modelStack)
      : element(element), modelStack(modelStack) {}
  virtual ~DgnReferenceCreator() = default;

  void Init(const QxReadParameters& parameters);
  DgnError Locate(const QxProductInformation& current, const QxReadParameters& parameters, TString& found);
  virtual std::unique_ptr<QxAssemblySearchData> CreateSearchData(const TString& fullName,
                                                                 const TString& referencing,
                                                                 const QxReadParameters& parameters);
  std::uint16_t ComputeDepth() const;

  bool IsFileFound() const { return status.IsOk() && !foundPath.IsEmpty(); }
  bool IsDisplayed() const;
  bool IsModelToLoad() const { return IsDisplayed() && IsFileFound(); }
  bool IsDepthExhausted() const { return depth == 0; }

  void CreateProductInformation(QxProductInformationGeneric& out) const;
  QxSmartPtr<QxProductOccurrence> CreateOccurrence(QxProductOccurrence* root);
  QxTransformation* ComputeTransformation(const QxProductOccurrence* root) const;
  static TString BuildOccurrenceName(const TString& foundPath, const TString& rootName,
                                     const TString& logicalName);

  TString GetFileName() const { return element->GetStringAttribute(kDgnKeyFileName); }
  TString GetFullFileName() const { return element->GetStringAttribute(kDgnKeyFullFileName); }

  const DGNElemReferenceFile* element;
  DgnModelStack* modelStack;
  DgnError status = kCantOpenFile;
  TString foundPath;
  std::uint16_t depth = 0;
};

}  // namespace murvel::model::structure
