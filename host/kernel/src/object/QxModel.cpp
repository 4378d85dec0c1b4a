// Product information, occurrences, part definitions, filters and model files.
#include "kernel/QxModel.h"

#include "kernel/QxTransformation.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

// Walks an occurrence and its prototypes, nearest first (the chain has no cycles).
template <class Visit>
auto FirstUpPrototypes(const QxProductOccurrence* occurrence, Visit visit) -> decltype(visit(occurrence)) {
  for (const QxProductOccurrence* o = occurrence; o != nullptr; o = o->GetPrototype()) {
    if (auto found = visit(o)) return found;
  }
  return {};
}

}  // namespace

QxProductInformation& QxProductInformation::operator=(const QxProductInformation& other) {
  modellerType = other.modellerType;
  file_ = other.file_;
  source_file_ = other.source_file_;
  unit_ = other.unit_;
  has_unit_ = other.has_unit_;
  unit_source_ = other.unit_source_;
  return *this;
}

QxProductInformationGeneric* QxProductInformation::Clone(int, int) const {
  return new QxProductInformationGeneric(*this);
}

void QxProductInformation::SetUnit(double millimetresPerUnit) {
  unit_ = millimetresPerUnit;
  has_unit_ = true;
}

bool QxProductInformation::QueryUnit(int /*kind*/, double& unit) const {
  if (!has_unit_) return false;
  unit = unit_;
  return true;
}

void QxProductInformation::SetUnitSource(int source, bool set) {
  unit_source_ = set ? source : 0;
}

std::uint16_t QxProductInformation::GetDefault2135() {
  return 0;
}

QxPartDefinition::~QxPartDefinition() = default;

int QxPartDefinition::AddItem(QxRepresentationItem* item, bool /*reserved*/) {
  if (item != nullptr) items_.Add(QxSmartPtr<QxRepresentationItem>(item));
  return 0;
}

bool QxLayerFilterItem::Shows(std::uint16_t layer) const {
  if (!active || layer == 0xFFFF) return true;
  for (std::uint16_t listed : layers) {
    if (listed == layer) return true;
  }
  return false;
}

QxProductOccurrence::QxProductOccurrence(QxProductInformationGeneric* information, int, int) {
  information_.Set(information != nullptr ? information : new QxProductInformationGeneric());
  if (!information_) throw QxuMallocException(sizeof(QxProductInformationGeneric));
}

QxProductOccurrence::~QxProductOccurrence() {
  for (const auto& child : children_)
    Unlink(child.Get());
  Unlink(prototype_.Get());
  Unlink(link_.Get());
}

bool QxProductOccurrence::WouldCloseCycle(const QxProductOccurrence* target) const {
  if (target == this) return true;
  if (incoming_ == 0 || target == nullptr) return false;
  const QxProductOccurrence* other = this;
  std::vector<const QxProductOccurrence*> open{target};
  std::unordered_set<const QxProductOccurrence*> seen{target};
  while (!open.empty()) {
    const QxProductOccurrence* o = open.back();
    open.pop_back();
    if (o == other) return true;
    auto visit = [&](const QxProductOccurrence* next) {
      if (next != nullptr && seen.insert(next).second) open.push_back(next);
    };
    for (const auto& child : o->children_)
      visit(child.Get());
    visit(o->prototype_.Get());
    visit(o->link_.Get());
  }
  return false;
}

int QxProductOccurrence::AddChild(QxProductOccurrence* child) {
  if (child == nullptr || WouldCloseCycle(child)) return 1;
  children_.Add(QxSmartPtr<QxProductOccurrence>(child));
  Link(child);
  return 0;
}

void QxProductOccurrence::RemoveChild(std::uint32_t index) {
  Unlink(children_[index].Get());
  children_.RemoveAt(index);
}

int QxProductOccurrence::SetLink(QxProductOccurrence* link) {
  if (link == link_.Get()) return 0;
  if (WouldCloseCycle(link)) return 1;
  Link(link);
  Unlink(link_.Get());
  link_ = link;
  return 0;
}

const QxTArray<QxSmartPtr<QxProductOccurrence>>& QxProductOccurrence::GetEffectiveChildren() const {
  for (const QxProductOccurrence* o = this; o != nullptr; o = o->GetPrototype()) {
    if (!o->children_.IsEmpty()) return o->children_;
  }
  return children_;
}

int QxProductOccurrence::SetPrototype(QxProductOccurrence* prototype, bool, bool) {
  if (WouldCloseCycle(prototype)) return 1;
  Link(prototype);
  Unlink(prototype_.Get());
  prototype_ = prototype;
  if (location_ && prototype != nullptr) {
    if (const QxTransformation* inherited = prototype->GetEffectiveLocation()) {
      QxTransformation* combined = location_->Combine(*inherited);
      if (combined == nullptr) return 2;
      location_.Set(combined);
    }
  }
  return 0;
}

void QxProductOccurrence::SetLocation(QxTransformation* location) {
  location_.Set(location);
}

const QxTransformation* QxProductOccurrence::GetEffectiveLocation() const {
  return FirstUpPrototypes(
      this, [](const QxProductOccurrence* o) -> const QxTransformation* { return o->location_.Get(); });
}

void QxProductOccurrence::GetEffectiveMatrix(QxMatrix& out) const {
  const QxTransformation* location = GetEffectiveLocation();
  out = location != nullptr ? location->GetMatrix() : QxMatrix();
}

QxPartDefinition* QxProductOccurrence::GetEffectivePartDefinition() const {
  return FirstUpPrototypes(this, [](const QxProductOccurrence* o) { return o->part_.Get(); });
}

QxWideString QxProductOccurrence::GetEffectiveName() const {
  for (const QxProductOccurrence* o = this; o != nullptr; o = o->GetPrototype()) {
    const QxGraphics* graphics = o->FindGraphics();
    if (graphics != nullptr && graphics->name.Text() != nullptr) return graphics->name;
  }
  return QxWideString();
}

const QxGraphics* QxProductOccurrence::GetEffectiveGraphics() const {
  return FirstUpPrototypes(this, [](const QxProductOccurrence* o) { return o->FindGraphics(); });
}

QxModellerInformation::QxModellerInformation(int modellerType, int) {
  if (modellerType != 0) types_.Add(modellerType);
}

void QxModellerInformation::AddModellerType(int modellerType) {
  if (types_.Find(modellerType) < 0) types_.Add(modellerType);
}

QxModelFileEntry::QxModelFileEntry(QxProductOccurrence* root) {
  if (root != nullptr) products_.Add(QxSmartPtr<QxProductOccurrence>(root));
}

QxModelFileEntry::~QxModelFileEntry() = default;

int QxModelFileEntry::PostProcess(const QxReadParameters*) {
  return 0;
}

QxModelFile::QxModelFile() = default;
QxModelFile::~QxModelFile() = default;

int QxModelFile::Prepare() {
  return 0;
}

double QxModelFile::GetTolerance() const {
  if (has_units_ && units_.linearResolution > 0.0 && std::isfinite(units_.linearResolution)) {
    return units_.linearResolution;
  }
  return kDefaultTolerance;
}

void QxModelFile::SetModellerInformation(QxModellerInformation* information) {
  modeller_.Set(information);
}

int QxModelFile::SetRoot(QxProductOccurrence* root, bool) {
  if (root == nullptr) return 1;
  root_ = root;
  for (const auto& entry : entries_) {
    for (const auto& product : entry->GetProducts()) {
      if (product.Get() == root) return 0;
    }
  }
  QxModelFileEntry* entry = new QxModelFileEntry(root);
  if (entry == nullptr) return 2;
  AddEntry(entry);
  return 0;
}

void QxModelFile::AddEntry(QxModelFileEntry* entry) {
  if (entry != nullptr) entries_.Add(QxSmartPtr<QxModelFileEntry>(entry));
}

int QxModelFile::SetUnits(QxModellerInformation* information, const QxWideString& name, double lengthUnit,
                          double linearResolution, double modelUnit, double angleUnit,
                          double angularResolution, double sizeBox, std::uint16_t default2135) {
  if (information != nullptr) modeller_.Set(information);
  units_ = {name,      lengthUnit,        linearResolution, modelUnit,
            angleUnit, angularResolution, sizeBox,          default2135};
  has_units_ = true;
  return 0;
}

QxPostReadTask* QxPostReadProcessor::Create(QxModelFile&, const QxReadParameters*) {
  return nullptr;
}
