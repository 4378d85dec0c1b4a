// A walk over a model for hosts and tests: every occurrence and representation item with its
// world placement (root coordinates: prototypes expanded, locations composed parent x child)
// and its effective graphics (layer and style inherited where unset, hidden when any holder is).
#pragma once

#include "kernel/QxModel.h"
#include "kernel/QxValues.h"

#include <functional>

struct QxWalkNode {
  const QxProductOccurrence* occurrence = nullptr;  // set for an occurrence
  const QxRepresentationItem* item = nullptr;       // set for an item
  int depth = 0;                                    // 0 for the root
  QxMatrix world;                                   // own coordinates to the root's
  QxGraphics graphics;                              // effective graphics, name included
  bool shownByFilter = true;                        // the root's layer filter shows its layer
};

// Visits the root and everything below it, parents before children: an occurrence, then the
// items of its effective part definition (items of sets after their set), then its effective
// children. Answering false from `visit` skips what is below that node. The walk keeps its own
// stack, so any depth is walked.
void QxWalkModel(const QxProductOccurrence& root, const std::function<bool(const QxWalkNode&)>& visit);
