// The elements of one file queued for the geometry pass, by the occurrence that is to hold
// their items; occurrences are visited in the order of their first use.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "dgn/DGNElemCore.h"
#include "kernel/QxModel.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::structure {

class DgnGlobalElementsReader;

class DgnGeometriesToCreateManager : public utils::DgnPerFileLoggerHolder {
 public:
  DgnGeometriesToCreateManager(utils::DgnPerFileLogger* logger, DgnGlobalElementsReader* reader,
                               double unitScale)
      : DgnPerFileLoggerHolder(logger), reader_(reader), unitScale_(unitScale) {}

  void AddElement(QxProductOccurrence* occurrence, const DgnElementPtr& element);
  DgnError CreateGeometries();
  DgnError CreateElementGeometry(const DgnElementPtr& element, QxSmartPtr<QxRepresentationItem>& item);
  // Drops the queue, and with it the elements it keeps alive.
  void Clear();

  std::size_t QueuedOccurrences() const { return queue_.size(); }

 private:
  using Queue = std::pair<QxSmartPtr<QxProductOccurrence>, DgnElementList>;
  DgnGlobalElementsReader* reader_;
  double unitScale_;
  std::vector<Queue> queue_;
  std::unordered_map<const QxProductOccurrence*, std::size_t> index_;
};

}  // namespace murvel::model::structure
