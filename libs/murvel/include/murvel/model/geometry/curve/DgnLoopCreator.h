// A kernel loop of one coedge per edge, each running along its edge.
#pragma once

#include <vector>

#include "dgn/DgnError.h"
#include "kernel/topology/QxTopology.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::curve {

class DgnLoopCreator : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  DgnError CreateLoop(const std::vector<QxSmartPtr<QxEdge>>& edges, QxSmartPtr<QxLoop>& loop) const;
};

}  // namespace murvel::model::geometry::curve
