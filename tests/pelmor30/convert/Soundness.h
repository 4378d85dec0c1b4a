// What makes a converted B-rep sound: loops whose coedges meet end to start, edge curves that
// end at their vertices and lie on the faces they bound, shells in which every edge is used
// twice; with its area and signed volume.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kernel/QxItems.h"
#include "kernel/topology/QxBrep.h"
#include "transmit/XtNodes.h"

namespace convtest {

struct Soundness {
  int faces = 0, loops = 0, coedges = 0;
  int openLoops = 0;    // a coedge whose end is not the next one's start
  int badEnds = 0;      // an edge curve that does not end at its vertices
  int offFace = 0;      // an edge farther from its face than the tolerance
  int curveless = 0;    // an edge without curve that is not degenerate
  bool solid = false;   // a closed B-rep model (sheets are open by nature)
  bool closed = false;  // every shell closed by the kernel's test
  double area = 0, volume = 0;
  double worstGap = 0;             // largest distance of an edge sample from its face (model units)
  std::vector<std::string> notes;  // the first few faults, in words
  bool Sound() const {
    return openLoops == 0 && badEnds == 0 && offFace == 0 && curveless == 0 && (closed || !solid);
  }
};

// Every B-rep model inside `item` (sets are walked).
void CollectBreps(const QxRepresentationItem* item, std::vector<const QxBrepModel*>& out);
// Converts the bodies of the node store one at a time (only those that no other body owns when
// `topLevelOnly`) and gives each B-rep model inside one to `each`, with its BODY, while it lives.
void ForEachConvertedModel(bool topLevelOnly,
                           const std::function<void(const xt_node&, const QxBrepModel&)>& each);
// Checks and measures one model; `tolerance` in the B-rep's own lengths.
Soundness CheckBrep(const QxBrepModel& model, double tolerance);

}  // namespace convtest
