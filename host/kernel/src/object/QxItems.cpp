// Representation items, sets, coordinate systems and occurrence items.
#include "kernel/QxItems.h"

#include "kernel/QxModel.h"
#include "kernel/QxTransformation.h"

#include <vector>

// Implements the item hierarchy: a base item with a shared location and an owned applied
// transformation, sets that nest, coordinate systems, and items that refer to an occurrence. A
// placement is built from the location's matrix followed by the applied transformation. Sets count
// how many set memberships hold them, and AddItem uses that count to decide whether it must search
// for a cycle. That count has to change together with the member list, in adding, removing and
// destruction alike.
QxRepresentationItem::QxRepresentationItem() = default;

QxRepresentationItem::QxRepresentationItem(const QxRepresentationItem& other)
    : QxEntity(other), kind_(other.kind_) {
  // The copy refers to the same coordinate system object as the source, but gets its own clone of
  // the applied transformation.
  SetLocation(other.location_.Get());
  if (other.applied_) SetAppliedTransformation(other.applied_->Clone());
}

QxRepresentationItem::~QxRepresentationItem() = default;

void QxRepresentationItem::SetLocation(QxCoordinateSystem* location) {
  location_ = location;
}

QxCoordinateSystem* QxRepresentationItem::GetLocation() const {
  return location_.Get();
}

int QxRepresentationItem::ApplyTransformation(const QxTransformation& transformation) {
  if (!transformation.GetMatrix().IsFinite()) return 1;
  // The new transformation is the left operand of Combine and the one applied so far is its
  // argument. A non-finite matrix or a null result returns 1 and leaves the item as it was.
  QxTransformation* combined = applied_ ? transformation.Combine(*applied_) : transformation.Clone();
  if (combined == nullptr) return 1;
  SetAppliedTransformation(combined);
  return 0;
}

const QxTransformation* QxRepresentationItem::GetAppliedTransformation() const {
  return applied_.Get();
}

void QxRepresentationItem::SetAppliedTransformation(QxTransformation* transformation) {
  applied_.Set(transformation);
}

void QxRepresentationItem::GetPlacement(QxMatrix& out) const {
  QxMatrix location;
  if (location_) location_->GetMatrix(location);
  out = applied_ ? location * applied_->GetMatrix() : location;
}

QxRepresentationItemSet::~QxRepresentationItemSet() {
  // Members are released one by one; nested sets queue their own releases (no recursion).
  for (const auto& member : items_) {
    // The count is lowered while the member pointers are still valid; RemoveAll may destroy the
    // nested sets.
    if (auto* nested = QxDynamicCast<QxRepresentationItemSet>(member.Get())) --nested->held_by_sets_;
  }
  items_.RemoveAll();
}

void QxRepresentationItemSet::RemoveItem(std::uint32_t index) {
  // Must come before RemoveAt, which may release the last reference to the nested set.
  if (auto* nested = QxDynamicCast<QxRepresentationItemSet>(items_[index].Get())) {
    --nested->held_by_sets_;
  }
  items_.RemoveAt(index);
}

bool QxRepresentationItemSet::Contains(const QxRepresentationItem* item) const {
  // Iterative walk over nested sets; sets cannot hold themselves, so the walk ends.
  std::vector<const QxRepresentationItemSet*> open{this};
  while (!open.empty()) {
    const QxRepresentationItemSet* set = open.back();
    open.pop_back();
    if (set == item) return true;
    for (const auto& member : set->items_) {
      // Compares by pointer identity, not by content.
      if (member.Get() == item) return true;
      if (auto* nested = QxDynamicCast<const QxRepresentationItemSet>(member.Get())) {
        open.push_back(nested);
      }
    }
  }
  return false;
}

int QxRepresentationItemSet::AddItem(QxRepresentationItem* item) {
  if (item == nullptr) return 1;
  auto* set = QxDynamicCast<QxRepresentationItemSet>(item);
  // A cycle needs this set to lie somewhere inside the added one. If no set holds this one that is
  // impossible, so the walk in Contains is skipped, which keeps building a set from the outside in
  // cheap.
  if (set == this || (set != nullptr && held_by_sets_ != 0 && set->Contains(this))) return 1;
  items_.Add(QxSmartPtr<QxRepresentationItem>(item));
  // Counts memberships, not distinct holders: a set added twice to the same parent gets 2,
  // matching the two decrements when that parent is destroyed.
  if (set != nullptr) ++set->held_by_sets_;
  return 0;
}

QxCoordinateSystem::QxCoordinateSystem() = default;

QxCoordinateSystem::QxCoordinateSystem(QxTransformation* transformation) : transformation_(transformation) {}

QxCoordinateSystem::QxCoordinateSystem(const QxCoordinateSystem& other) : QxRepresentationItem(other) {
  // The transformation is cloned, so changing it in the copy leaves the source alone.
  if (other.transformation_) transformation_.Set(other.transformation_->Clone());
}

QxCoordinateSystem::~QxCoordinateSystem() = default;

QxCoordinateSystem* QxCoordinateSystem::Clone() const {
  return new QxCoordinateSystem(*this);
}

void QxCoordinateSystem::SetTransformation(QxTransformation* transformation) {
  transformation_.Set(transformation);
}

void QxCoordinateSystem::GetMatrix(QxMatrix& out) const {
  out = transformation_ ? transformation_->GetMatrix() : QxMatrix();
}

QxOccurrenceItem::QxOccurrenceItem(QxProductOccurrence* occurrence) : occurrence_(occurrence) {
  if (occurrence_ != nullptr) occurrence_->AddReference();
}

QxOccurrenceItem::~QxOccurrenceItem() {
  if (occurrence_ != nullptr) occurrence_->ReleaseReference();
}
