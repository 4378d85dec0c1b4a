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
  // Stops at the first occurrence for which visit returns something non-null; if there is none,
  // the result is a null value of visit's return type.
  for (const QxProductOccurrence* o = occurrence; o != nullptr; o = o->GetPrototype()) {
    if (auto found = visit(o)) return found;
  }
  return {};
}

// Running total over all cycle searches, raised by one for each step in either direction.
std::uint64_t g_cycle_search_steps = 0;

}  // namespace

// Copies member by member, so a field added to the class has to be added here as well.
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

// Returns false and leaves unit untouched until SetUnit has been called.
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
  // A null item is skipped, yet the call still reports 0.
  if (item != nullptr) items_.Add(QxSmartPtr<QxRepresentationItem>(item));
  return 0;
}

bool QxLayerFilterItem::Shows(std::uint16_t layer) const {
  // An inactive filter hides nothing, and layer 0xFFFF passes whatever the list says. An active
  // filter with an empty list hides every other layer.
  if (!active || layer == 0xFFFF) return true;
  for (std::uint16_t listed : layers) {
    if (listed == layer) return true;
  }
  return false;
}

QxProductOccurrence::QxProductOccurrence(QxProductInformationGeneric* information, int, int) {
  // Information is never null after construction: a missing one is replaced by a default object,
  // and failure to allocate that throws.
  information_.Set(information != nullptr ? information : new QxProductInformationGeneric());
  if (!information_) throw QxuMallocException(sizeof(QxProductInformationGeneric));
}

// The targets may outlive this occurrence through other owners, and their parents_ maps use its
// address as a key. Each outgoing edge is therefore taken out before the members go.
QxProductOccurrence::~QxProductOccurrence() {
  for (const auto& child : children_)
    Unlink(child.Get());
  Unlink(prototype_.Get());
  Unlink(link_.Get());
}

void QxProductOccurrence::Link(QxProductOccurrence* target) {
  // parents_ is the reverse of the children, prototype and link edges, with a count per source. A
  // child added twice to one parent has count 2, and one RemoveChild leaves it at 1, so the parent
  // is still known.
  if (target != nullptr) ++target->parents_[this];
}

void QxProductOccurrence::Unlink(QxProductOccurrence* target) {
  if (target == nullptr) return;
  auto edge = target->parents_.find(this);
  if (edge != target->parents_.end() && --edge->second == 0) target->parents_.erase(edge);
}

std::uint64_t QxProductOccurrence::CycleSearchSteps() {
  return g_cycle_search_steps;
}

// Tells whether an edge from this occurrence to target would close a loop, that is, whether target
// already reaches this one. Two searches take turns, one down from target and one up from here.
// Whichever runs out first settles the answer, so a small neighbourhood on either side keeps the
// search short even when the other side is huge.
bool QxProductOccurrence::WouldCloseCycle(const QxProductOccurrence* target) const {
  if (target == this) return true;
  if (target == nullptr || parents_.empty()) return false;  // nothing reaches this occurrence
  enum Step { kExhausted, kGoOn, kFound };

  // Down from `target` through children, prototype and link, looking for this occurrence.
  std::vector<const QxProductOccurrence*> down_open{target};
  // Shared parts can be reached along several paths; the seen set makes sure each is opened once.
  std::unordered_set<const QxProductOccurrence*> down_seen{target};
  const QxProductOccurrence* down = nullptr;
  std::uint32_t down_next = 0;  // children first, then the prototype, then the link
  auto step_down = [&]() -> Step {
    ++g_cycle_search_steps;
    if (down == nullptr) {
      if (down_open.empty()) return kExhausted;
      down = down_open.back();
      down_open.pop_back();
      down_next = 0;
    }
    const std::uint32_t count = down->children_.GetCount();
    // With two children, down_next 0 and 1 give the children, 2 the prototype and 3 the link. The
    // increment below then makes 4, which exceeds count + 1, and the next step opens another
    // occurrence.
    const QxProductOccurrence* next = down_next < count    ? down->children_[down_next].Get()
                                      : down_next == count ? down->prototype_.Get()
                                                           : down->link_.Get();
    if (++down_next > count + 1) down = nullptr;
    if (next == this) return kFound;
    if (next != nullptr && down_seen.insert(next).second) down_open.push_back(next);
    return kGoOn;
  };

  // Up from this occurrence through the edges that end at it, looking for `target`.
  std::vector<const QxProductOccurrence*> up_open{this};
  std::unordered_set<const QxProductOccurrence*> up_seen{this};
  const QxProductOccurrence* up = nullptr;
  decltype(parents_)::const_iterator up_next = parents_.cend();
  auto step_up = [&]() -> Step {
    ++g_cycle_search_steps;
    // The null test must come first: before the first occurrence is opened, up_next belongs to no
    // map that up could name.
    if (up == nullptr || up_next == up->parents_.end()) {
      if (up_open.empty()) return kExhausted;
      up = up_open.back();
      up_open.pop_back();
      up_next = up->parents_.begin();
      return kGoOn;
    }
    // Several edges from one source are a single map entry, so they cost one step here.
    const QxProductOccurrence* next = (up_next++)->first;
    if (next == target) return kFound;
    if (up_seen.insert(next).second) up_open.push_back(next);
    return kGoOn;
  };

  for (;;) {
    // Exhausting one side proves that no path exists, since a path would have been found from both
    // ends. That is why kExhausted returns false without finishing the other search.
    if (Step s = step_down(); s != kGoOn) return s == kFound;
    if (Step s = step_up(); s != kGoOn) return s == kFound;
  }
}

int QxProductOccurrence::AddChild(QxProductOccurrence* child) {
  // Refusing cycles here, in SetLink and in SetPrototype is what lets the prototype walks end.
  if (child == nullptr || WouldCloseCycle(child)) return 1;
  children_.Add(QxSmartPtr<QxProductOccurrence>(child));
  Link(child);
  return 0;
}

void QxProductOccurrence::RemoveChild(std::uint32_t index) {
  // Unlink needs the child alive, and RemoveAt may drop the last reference to it.
  Unlink(children_[index].Get());
  children_.RemoveAt(index);
}

// Null clears the link; it closes no cycle and Link ignores it. Setting the same link again
// returns 0 without a search.
int QxProductOccurrence::SetLink(QxProductOccurrence* link) {
  if (link == link_.Get()) return 0;
  if (WouldCloseCycle(link)) return 1;
  Link(link);
  // The old target is unlinked before the assignment below, which may release it.
  Unlink(link_.Get());
  link_ = link;
  return 0;
}

// Children are inherited as a whole list from the nearest occurrence that has some, not merged
// along the chain. With none anywhere, this occurrence's own empty list is returned, so the
// reference is valid either way.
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
  // An occurrence with its own location absorbs the prototype's effective one at this moment,
  // because GetEffectiveLocation stops at the nearest location and would not reach the
  // prototype's. Without its own location nothing is stored and the lookup falls through to the
  // prototype.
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

// Skips graphics records whose name has null text, whereas GetEffectiveGraphics takes the first
// record found. Name and graphics can thus come from different occurrences in the chain.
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
  // Type 0 adds nothing, so the list starts empty.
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
  // Zero, negative and NaN resolutions fail the comparison and infinity fails isfinite; those
  // cases use the default tolerance.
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
  // If an entry already lists this root no new one is made, so setting the same root twice does
  // not duplicate it.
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
  // Null keeps the modeller information set earlier, while the units below are overwritten in
  // full.
  if (information != nullptr) modeller_.Set(information);
  units_ = {name,      lengthUnit,        linearResolution, modelUnit,
            angleUnit, angularResolution, sizeBox,          default2135};
  has_units_ = true;
  return 0;
}

QxPostReadTask* QxPostReadProcessor::Create(QxModelFile&, const QxReadParameters*) {
  return nullptr;
}
