// The records of one read: one per opened design file, keyed by path, and one per loaded model
// of it, keyed by name, each with its root occurrences by remaining depth and its "Elements".
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "base/TString.h"
#include "dgn/DGNModel.h"
#include "dgn/DgnElements.h"
#include "dgn/TDgnFile.h"
#include "kernel/QxModel.h"

namespace murvel::model::structure {

class DgnModelRecord {
 public:
  explicit DgnModelRecord(const QxProductInformationGeneric& information) : productInformation(information) {}

  void ReadModel(const std::shared_ptr<TDgnFile>& file, const TString& name, bool active);
  TString GetDisplayName() const;
  bool IsSameModel(const TString& name) const;
  QxProductOccurrence* FindRootOccurrence(std::uint16_t depth) const;
  void AttachElementsInstance(std::uint16_t depth, QxProductOccurrence* root);
  // The model's reference attachments in element order, listed once: a model built at many
  // depths must not walk all its elements each time.
  const DgnElementList& Attachments();

  std::map<std::uint16_t, QxSmartPtr<QxProductOccurrence>> roots;
  QxSmartPtr<QxProductOccurrence> elements;  // the "Elements" holder
  std::shared_ptr<DGNModel> model;
  DgnError error;
  QxProductInformationGeneric productInformation;

 private:
  std::optional<DgnElementList> attachments_;
};

class DgnFileRecord {
 public:
  DgnFileRecord(std::shared_ptr<TDgnFile> dgnFile, const QxProductInformationGeneric& information)
      : file(std::move(dgnFile)), productInformation(information) {}

  // Never fails: a model that could not be read comes back with its error.
  DgnModelRecord& GetModel(const TString& name, bool active);
  std::size_t CountModels() const { return models.size() + failed.size(); }

  std::shared_ptr<TDgnFile> file;  // released when the file's geometry is done
  std::map<TString, DgnModelRecord> models;
  // Failed reads stay apart from the models, so that they never take an unnamed model's key.
  std::deque<DgnModelRecord> failed;
  QxProductInformationGeneric productInformation;

 private:
  struct Request {
    TString name;
    bool active;
    bool operator<(const Request& other) const {
      if (name != other.name) return name < other.name;
      return active < other.active;
    }
  };
  // Each request answered once: a V7 model asked for by name must not be parsed again.
  std::map<Request, DgnModelRecord*> requests_;
};

// The name of the model's header element; empty without one.
TString GetDgnModelName(const DGNModel* model);

}  // namespace murvel::model::structure
