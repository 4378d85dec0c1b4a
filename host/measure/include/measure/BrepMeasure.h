// Area and signed volume of B-reps over their trimmed faces, in the coordinates a placement
// maps them to. Volumes are positive when the faces point outwards, mirrored placement or not.
#pragma once

#include "kernel/QxValues.h"
#include "kernel/topology/QxBrep.h"

namespace measure {

struct BrepMeasure {
  bool closed = false;
  double area = 0.0;
  double volume = 0.0;  // NaN when the body is not closed or a face could not be integrated
  int failedFaces = 0;  // faces whose boundary could not be followed (area NaN when any)
};

// The B-rep data mapped by `placement` (its unit scale applied first).
BrepMeasure MeasureBrepData(const QxBrepData& data, const QxMatrix& placement);
// A B-rep model in its holder's coordinates times `parent`: the model's and the data's unit
// scales, its location and applied transformations, then `parent`.
BrepMeasure MeasureBrepModel(const QxBrepModel& model, const QxMatrix& parent);

}  // namespace measure
