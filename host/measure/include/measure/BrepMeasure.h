// Area and signed volume of B-reps over their trimmed faces, in the coordinates a placement
// maps them to. Volumes are positive when the faces point outwards, mirrored placement or not.
#pragma once

#include "kernel/QxValues.h"
#include "kernel/topology/QxBrep.h"

#include <map>

namespace measure {

struct BrepMeasure {
  bool closed = false;
  double area = 0.0;
  double volume = 0.0;  // NaN when the body is not closed or a face could not be integrated
  int failedFaces = 0;  // faces whose boundary could not be followed (area NaN when any)
};

// The B-rep data mapped by `placement` (its unit scale applied first).
BrepMeasure MeasureBrepData(const QxBrepData& data, const QxMatrix& placement);
// A B-rep model placed by `world`, the map from the model's own coordinates (its location and
// applied transformations included, as the model walk gives it); the model's and the data's
// unit scales apply first.
BrepMeasure MeasureBrepModel(const QxBrepModel& model, const QxMatrix& world);

// The measures of the B-reps a walk meets, each B-rep data integrated once: under a placement
// that differs from the first only by turning, moving, mirroring or scaling uniformly, its area
// and volume are the first ones times the square and the cube of the scale.
class BrepMeasures {
 public:
  BrepMeasure Of(const QxBrepModel& model, const QxMatrix& world);

 private:
  struct Known {
    BrepMeasure measure;
    QxMatrix map;  // the placement it was integrated under
  };
  std::map<const QxBrepData*, Known> known_;
};

}  // namespace measure
