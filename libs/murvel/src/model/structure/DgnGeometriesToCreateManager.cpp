#include "murvel/model/structure/DgnGeometriesToCreateManager.h"

#include <utility>

#include "murvel/model/geometry/DgnGeometryCreator.h"
#include "murvel/model/structure/DgnGlobalElementsReader.h"
#include "murvel/plugin/HostMessages.h"
#include "murvel/utils/Problems.h"

namespace murvel::model::structure {

void DgnGeometriesToCreateManager::AddElement(QxProductOccurrence* occurrence, const DgnElementPtr& element) {
  const auto [at, added] = index_.try_emplace(occurrence, queue_.size());
  if (added) queue_.emplace_back(QxSmartPtr<QxProductOccurrence>(occurrence), DgnElementList());
  queue_[at->second].second.push_back(element);
}

void DgnGeometriesToCreateManager::Clear() {
  queue_.clear();
  index_.clear();
}

DgnError DgnGeometriesToCreateManager::CreateGeometries() {
  DgnError result = kSuccess;
  for (auto& [occurrence, elements] : queue_) {
    if (!occurrence) {
      SendNotice(Notice::NullProductOccurrence);
      continue;
    }
    // Each element goes once converted: with the models' lists dropped, its memory is free for
    // the items that follow, so a read never holds all elements and all items at once.
    DgnElementList queued = std::exchange(elements, DgnElementList());
    for (DgnElementPtr& slot : queued) {
      const DgnElementPtr element = std::move(slot);
      if (!element) {
        SendNotice(Notice::NullElementForGeometry);
        continue;
      }
      QxSmartPtr<QxRepresentationItem> item;
      if (const DgnError made = CreateElementGeometry(element, item); !made.IsOk()) {
        result = made;
        continue;
      }
      if (!occurrence->GetPartDefinition()) {
        QxSmartPtr<QxPartDefinition> part(new QxPartDefinition());
        if (!part) continue;
        occurrence->SetPartDefinition(part.Get());
      }
      // An empty item still leaves its occurrence a part definition, holding nothing.
      if (item) (void)occurrence->GetPartDefinition()->AddItem(item.Get(), false);
    }
  }
  return result;
}

DgnError DgnGeometriesToCreateManager::CreateElementGeometry(const DgnElementPtr& element,
                                                             QxSmartPtr<QxRepresentationItem>& item) {
  if (!element) {
    SendNotice(Notice::NullElementForItem);
    return kNullPointer;
  }
  geometry::DgnGeometryCreator creator(logger_, unitScale_);
  DGN_TRY(creator.CreateRepresentationItem(element.get(), item, true));
  if (item && reader_) (void)reader_->SetEntityAttributes(*item, *element);
  return kSuccess;
}

}  // namespace murvel::model::structure
