/*
 * Tracks where the structure pass stands while it descends through models and references. Three
 * stacks work together: a model adds to models_ and informations_, a reference to informations_
 * and depths_, and plain product information to informations_ alone. Each push therefore needs its
 * own matching pop, in reverse order, or the current information no longer belongs to the current
 * model.
 */
#include "murvel/model/structure/DgnModelStack.h"

#include <cmath>

#include "murvel/model/structure/DgnFileRecords.h"
#include "murvel/model/structure/DgnReferenceCreator.h"
#include "src/plugin/PluginState.h"

namespace murvel::model::structure {

// Zero, negative, infinite and NaN values become 1, so the result can be used as a divisor.
double SaneScale(double value) {
  return std::isfinite(value) && value > 0.0 ? value : 1.0;
}

TString FilePathOf(const QxProductInformation& information) {
  const char16_t* text = information.GetFileInformation().path.Text();
  return text ? TString(text) : TString();
}

QxProductInformationGeneric& DgnModelStack::DefaultProductInformation() {
  return detail::State().defaultProductInformation;
}

// A null record still pushes an information, the default one, so that PopModel can take one entry
// off both stacks.
void DgnModelStack::PushModel(DgnModelRecord* record) {
  models_.push_back(record);
  informations_.push_back(record ? record->productInformation : DefaultProductInformation());
}

void DgnModelStack::PopModel() {
  if (!models_.empty()) models_.pop_back();
  if (!informations_.empty()) informations_.pop_back();
}

void DgnModelStack::PushProductInformation(const QxModelFile& modelFile) {
  informations_.push_back(modelFile.GetProductInformation());
}

void DgnModelStack::PushProductInformation(const QxProductInformationGeneric& information) {
  informations_.push_back(information);
}

void DgnModelStack::PopProductInformation() {
  if (!informations_.empty()) informations_.pop_back();
}

// The creator must have been through Init, since its foundPath and depth are read here.
void DgnModelStack::PushReference(DgnReferenceCreator& creator) {
  QxProductInformationGeneric information;
  creator.CreateProductInformation(information);
  informations_.push_back(information);
  depths_.push_back(creator.depth);
}

void DgnModelStack::PopReference() {
  if (!informations_.empty()) informations_.pop_back();
  if (!depths_.empty()) depths_.pop_back();
}

bool DgnModelStack::GetTopDepth(std::uint16_t& depth) const {
  if (depths_.empty()) return false;
  depth = depths_.back();
  return true;
}

// The reference is to the top entry itself, so it must not be kept past the pop of that entry.
QxProductInformationGeneric& DgnModelStack::GetCurrentProductInformation() {
  return informations_.empty() ? DefaultProductInformation() : informations_.back();
}

double DgnModelStack::GetUorToMasterScale() const {
  const DgnModelRecord* top = TopModel();
  if (!top || !top->model) return 1.0;
  const double s = top->model->GetUorToMasterScale();
  if (!std::isfinite(s) || s <= 0.0) return 1.0;
  // Rounding noise around 1 is flattened to exactly 1. Near 1 the tolerance is about 2e-12, so 1 +
  // 1e-12 returns 1 while 1.001 is returned unchanged.
  if (std::fabs(s - 1.0) < (std::fmax(std::fabs(s), 1.0) + 1.0) * 1e-12) return 1.0;
  return s;
}

double DgnModelStack::GetUnitScale(const QxProductOccurrence* occurrence) const {
  const DgnModelRecord* top = TopModel();
  if (!occurrence || !top || !top->model) return 1.0;
  double unit = 1.0;
  (void)occurrence->GetProductInformation().QueryUnit(4, unit);
  // An occurrence unit of 25.4 under a model with a masterUnitMM of 1000 gives 0.0254. A unit that
  // cannot be queried counts as 1.
  return SaneScale(unit) / SaneScale(top->model->masterUnitMM);
}

bool DgnModelStack::ContainsModel(const TString& path, const TString& modelName) const {
  // Each model record against the path of its own file, wherever it sits on the stack.
  for (auto it = models_.rbegin(); it != models_.rend(); ++it) {
    const DgnModelRecord* record = *it;
    if (record && FilePathOf(record->productInformation) == path && record->IsSameModel(modelName))
      return true;
  }
  return false;
}

}  // namespace murvel::model::structure
