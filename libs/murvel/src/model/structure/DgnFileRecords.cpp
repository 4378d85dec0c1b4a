/*
 * Loads the models of a drawing file on request and remembers them. DgnFileRecord::GetModel
 * answers from its caches or has a DgnModelRecord read the model, and ReadModel also builds an
 * "Elements" occurrence carrying unit and scale. AttachElementsInstance then places instances of
 * that occurrence under root occurrences, one root per depth, so the content is referenced instead
 * of rebuilt.
 */
#include "murvel/model/structure/DgnFileRecords.h"

#include <cmath>

#include "kernel/QxTransformation.h"

namespace murvel::model::structure {
namespace {

constexpr std::int32_t kUnitKindLength = 4;

// True when s differs from 1 by more than rounding.
bool IsScaling(double s) {
  // NaN, infinities, zero and negative factors do not count as scaling. Near 1 the margin is about
  // 2e-12; at s = 1000 it is about 1e-9.
  return std::isfinite(s) && s > 0.0 && std::fabs(s - 1.0) >= (std::fmax(std::fabs(s), 1.0) + 1.0) * 1e-12;
}

}  // namespace

TString GetDgnModelName(const DGNModel* model) {
  if (!model || !model->modelHeader) return TString();
  return model->modelHeader->GetName();
}

void DgnModelRecord::ReadModel(const std::shared_ptr<TDgnFile>& file, const TString& name, bool active) {
  if (!file) {
    error = kNullPointer;
    return;
  }
  // A name takes precedence over active; the default model is read when neither is given.
  if (!name.IsEmpty()) {
    error = file->ReadDGNModel(name, model);
  } else if (active) {
    error = file->ReadDGNActiveModel(model);
  } else {
    error = file->ReadDGNDefaultModel(model);
  }
  if (!error.IsOk()) return;
  // The unit has to be set before the Clone below, so that the copy carries it. A negative
  // masterUnitMM leaves the unit as it was.
  if (model && model->masterUnitMM >= 0.0) {
    productInformation.SetUnit(model->masterUnitMM);
    productInformation.SetUnitSource(kUnitKindLength, true);
  }
  elements = new QxProductOccurrence(productInformation.Clone());
  if (!elements) return;
  elements->SetName(QxWideString(u"Elements"));
  elements->GetFlags().Set(QxOccurrenceFlags::kPrototype);
  if (model) {
    const double s = model->GetUorToMasterScale();
    if (IsScaling(s)) {
      const double values[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
      elements->SetLocation(new QxMatrixTransformation(QxMatrix(values)));
    }
  }
}

TString DgnModelRecord::GetDisplayName() const {
  const TString name = GetDgnModelName(model.get());
  return name.IsEmpty() ? TString("Default") : name;
}

bool DgnModelRecord::IsSameModel(const TString& name) const {
  if (!model) return false;
  if (name.IsEmpty() && model->isDefault) return true;
  return name == GetDgnModelName(model.get());
}

QxProductOccurrence* DgnModelRecord::FindRootOccurrence(std::uint16_t depth) const {
  const auto found = roots.find(depth);
  return found == roots.end() ? nullptr : found->second.Get();
}

void DgnModelRecord::AttachElementsInstance(std::uint16_t depth, QxProductOccurrence* root) {
  if (root) {
    root->GetFlags().Set(QxOccurrenceFlags::kPrototype);
    QxSmartPtr<QxProductOccurrence> instance(new QxProductOccurrence(productInformation.Clone()));
    if (instance) {
      instance->SetName(QxWideString(u"Elements"));
      (void)instance->SetPrototype(elements.Get(), false, false);
      instance->GetFlags().Update();
      (void)root->AddChild(instance.Get());
    }
  }
  // A null root is stored too; FindRootOccurrence then answers nullptr, just as for a depth that
  // was not attached.
  roots[depth] = root;
}

const DgnElementList& DgnModelRecord::Attachments() {
  // Collected on the first call and kept, so ReadModel has to come first: without a model an empty
  // list would be cached.
  if (!attachments_) {
    attachments_.emplace();
    if (model) {
      for (const DgnElementPtr& element : model->elements) {
        if (element && element->IsKindOf(DgnClass::DGNElemReferenceFile)) attachments_->push_back(element);
      }
    }
  }
  return *attachments_;
}

DgnModelRecord& DgnFileRecord::GetModel(const TString& name, bool active) {
  // The active flag matters just for an empty name, so it is cleared for named requests and both
  // forms share one cache entry.
  const Request request{name, name.IsEmpty() && active};
  if (name.IsEmpty()) {
    for (auto& [key, record] : models) {
      if (record.model && record.model->isDefault) return record;
    }
  }
  if (const auto asked = requests_.find(request); asked != requests_.end()) return *asked->second;
  if (!name.IsEmpty()) {
    if (const auto found = models.find(name); found != models.end()) return found->second;
  }
  DgnModelRecord fresh(productInformation);
  fresh.ReadModel(file, name, active);
  DgnModelRecord* kept = nullptr;
  if (!fresh.error.IsOk()) {
    // Failures are kept as well, so the same request gets the stored error instead of reading the
    // file again.
    failed.push_back(std::move(fresh));
    kept = &failed.back();
  } else {
    const TString key = GetDgnModelName(fresh.model.get());
    // The model's own name is the key, so a model first read as the active one and later asked for
    // by name is found as one record. If the key is taken, try_emplace keeps the old record and
    // fresh is dropped.
    kept = &models.try_emplace(key, std::move(fresh)).first->second;
  }
  // Stores a pointer into models or failed, so both need containers whose elements keep their
  // address when more are added.
  requests_[request] = kept;
  return *kept;
}

}  // namespace murvel::model::structure
