/*
 * Keeps two tables keyed by id, transformations_ and smartGeometries_, through which one element
 * can refer to another. Register sorts an element into one of them by its class;
 * GetDependencySmartGeometries and ApplyGlobalTransformation later look ids up, so elements have
 * to be registered before references to them are resolved.
 */
#include "murvel/model/structure/DgnGlobalElementsReader.h"

#include "dgn/DgnGlobalProperty.h"
#include "dgn/DgnProperty.h"
#include "kernel/QxModel.h"
#include "murvel/model/geometry/DgnTransformations.h"
#include "murvel/utils/Problems.h"

namespace murvel::model::structure {
namespace {

// The id an element is registered under: its element id, else its ordinal.
std::optional<std::int64_t> RegistrationId(const DGNElemCore& element) {
  // The value -1 marks an absent number. With neither number present, Register ignores the
  // element.
  if (element.elementHeader.elementId != -1) return element.elementHeader.elementId;
  if (element.elementOrdinal != -1) return element.elementOrdinal;
  return std::nullopt;
}

}  // namespace

void DgnDependencyManager::Register(const DgnElementPtr& element) {
  if (!element) return;
  const std::optional<std::int64_t> id = RegistrationId(*element);
  if (!id) return;
  if (element->IsKindOf(DgnClass::DGNGlobalPropertyGeometry)) {
    if (const auto* geometry = DgnCast<DGNGlobalPropertyGeometry>(element.get())) {
      for (const auto& property : geometry->properties) {
        // A geometry property that carries a transformation is filed as a transformation and not
        // as smart geometry; the first such property decides.
        if (property && property->IsKindOf(DgnClass::DGNPropertyTransformation)) {
          RegisterTransformation(*id, property);
          return;
        }
      }
    }
    RegisterSmartGeometry(*id, element);
  } else if (element->IsKindOf(DgnClass::DGNGlobalPropertyMatrix)) {
    RegisterTransformation(*id, element);
  } else if (element->HasSmartGeometry()) {
    RegisterSmartGeometry(*id, element);
  }
}

void DgnDependencyManager::RegisterTransformation(std::int64_t id, const DgnElementPtr& element) {
  // A repeated id is reported and the newer transformation replaces the older, unlike
  // RegisterSmartGeometry, where the first element keeps the id.
  if (transformations_.count(id)) {
    SendNotice(Notice::GlobalTransformationIdTaken);
  }
  transformations_[id] = element;
}

void DgnDependencyManager::RegisterSmartGeometry(std::int64_t id, const DgnElementPtr& element) {
  if (smartGeometries_.count(id)) {
    SendNotice(Notice::SmartGeometryIdTaken);
    return;
  }
  smartGeometries_[id] = element;
}

// Also true for null and for global geometry, without a lookup. Otherwise the pointers are
// compared, because another element may hold the same id: one turned away by RegisterSmartGeometry
// gives false.
bool DgnDependencyManager::IsRegistered(const DgnElementPtr& element) const {
  if (!element || element->IsKindOf(DgnClass::DGNGlobalPropertyGeometry)) return true;
  const auto found = smartGeometries_.find(element->elementHeader.elementId);
  return found != smartGeometries_.end() && found->second == element;
}

DgnSmartGeometryRef DgnDependencyManager::GetDependencySmartGeometries(const DGNElemCore& element) const {
  // Dependency entries are tried in order, and the first id found ends the search. The element's
  // own id is just the fallback, and an empty reference means neither matched.
  for (const DGNDependencyAttribute& entry : element.DependencyEntries()) {
    const auto found = smartGeometries_.find(static_cast<std::int64_t>(entry.referencedId));
    if (found != smartGeometries_.end()) return {found->first, found->second};
  }
  const auto own = smartGeometries_.find(element.elementHeader.elementId);
  if (own != smartGeometries_.end()) return {own->first, own->second};
  return {};
}

void DgnDependencyManager::ApplyGlobalTransformation(QxProductOccurrence& occurrence,
                                                     const DGNElemCore& element, double unitScale) const {
  const auto found = transformations_.find(element.elementHeader.elementId);
  if (found == transformations_.end() || !found->second) return;
  QxTransformation* t = nullptr;
  // Both kinds can turn up, since Register files transformation properties and global matrices in
  // the same table. If neither cast fits or no transformation is made, the occurrence keeps its
  // location.
  if (const auto* values = DgnCast<DGNPropertyTransformation>(found->second.get())) {
    t = geometry::CreateTransformationFromValues(values->values, unitScale);
  } else if (const auto* matrix = DgnCast<DGNGlobalPropertyMatrix>(found->second.get())) {
    t = geometry::CreateTransformationFromMatrix(matrix->matrix, unitScale);
  }
  if (t) occurrence.SetLocation(t);
}

}  // namespace murvel::model::structure
