// One reference attachment on its way into the model: finds the referenced file, decides how
// deep its own references may still go, and makes the occurrence that places its model.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "base/TString.h"
#include "dgn/DgnElements.h"
#include "dgn/DgnError.h"
#include "kernel/QxModel.h"
#include "kernel/QxReading.h"
#include "kernel/QxTransformation.h"

namespace murvel::model::structure {

class DgnModelStack;

// The host's file search answers alike for alike questions within one read: a model built at
// many depths asks the same ones again for every attachment.
class DgnFileSearchCache {
 public:
  // The found path, or an empty optional when the search found nothing.
  using Answer = std::optional<TString>;
  const Answer* Find(const TString& target, const TString& fullName, const TString& referencing) const;
  void Store(const TString& target, const TString& fullName, const TString& referencing, Answer answer);
  std::size_t Size() const { return answers_.size(); }

 private:
  // The search paths are these two and the read's own items, which stay the same in a read.
  using Key = std::tuple<TString, TString, TString>;
  std::map<Key, Answer> answers_;
};

class DgnReferenceCreator {
 public:
  static constexpr std::uint16_t kMaxDepth = 99;

  DgnReferenceCreator(const DGNElemReferenceFile* element, DgnModelStack* modelStack,
                      DgnFileSearchCache* searches = nullptr)
      : element(element), modelStack(modelStack), searches_(searches) {}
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

 private:
  // Runs the host's search, or answers from the read's cache.
  DgnFileSearchCache::Answer Search(const TString& target, const TString& fullName,
                                    const TString& referencing, const QxReadParameters& parameters);

  DgnFileSearchCache* searches_;
};

}  // namespace murvel::model::structure
