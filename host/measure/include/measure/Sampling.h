// Samples of kernel geometry in the coordinates a placement maps it to, shared by the host's
// JSON and the tests: curves at evenly spaced parameters, faces without loops on a grid, and a
// B-rep's vertices, edges and face loops with their tolerances and gaps. A value that cannot be
// evaluated is NaN.
#pragma once

#include "kernel/QxValues.h"
#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgSurface.h"
#include "kernel/topology/QxBrep.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace measure {

inline constexpr int kCurveSamples = 9;    // per curve or edge, both ends included
inline constexpr int kSurfaceSamples = 9;  // per direction over a face without loops

// kCurveSamples points evenly over `range` (both ends), mapped by `map`.
std::vector<QxgVector3d> SampleCurve(const QxgCurve& curve, const QxgInterval& range, const QxMatrix& map);
// kSurfaceSamples x kSurfaceSamples points over the box, u major: point (i, j) at i * 9 + j has
// u at step i and v at step j. Empty when the box is empty or unbounded.
std::vector<QxgVector3d> SampleSurface(const QxgSurface& surface, const QxgBoundingBox2d& box,
                                       const QxMatrix& map);

struct SampledVertex {
  QxgVector3d point;
  double tolerance = 0.0;  // the larger of its own and the B-rep's, mapped
};

struct SampledEdge {
  std::string type;  // the curve's class, "point" for a degenerate edge; empty when unknown
  std::optional<std::size_t> start, end;  // into the vertices; none for a ring edge
  double tolerance = 0.0;                 // the larger of its own and the B-rep's, mapped
  std::vector<QxgVector3d> points;        // from start to end; empty without geometry
};

// A coedge of a loop: the edge it lies on, whether the loop runs along it (the face on the
// loop's left seen from outside, in the mapped coordinates) and the largest distance of the
// edge's points from the face's surface.
struct SampledCoEdge {
  std::size_t edge = 0;
  bool forward = true;
  double gap = 0.0;
};

struct SampledFace {
  std::string type;  // the surface's class; empty without a surface
  std::vector<std::vector<SampledCoEdge>> loops;
  std::vector<QxgVector3d> points;  // the grid of a face without loops
};

struct SampledBrep {
  std::vector<SampledVertex> vertices;
  std::vector<SampledEdge> edges;
  std::vector<SampledFace> faces;
};

// The B-rep data mapped by `placement` (its unit scale applied first). Under a mirroring map
// each loop is listed the other way round, so that it keeps the face on its left.
SampledBrep SampleBrepData(const QxBrepData& data, const QxMatrix& placement);
// A B-rep model placed by `world` (as the model walk gives it); the model's and the data's unit
// scales apply first.
SampledBrep SampleBrepModel(const QxBrepModel& model, const QxMatrix& world);

// The samples of the B-reps a walk meets. The gaps, the costly part (a search on the surface for
// each point), are found once per B-rep data: under a placement that differs from the first only
// by turning, moving, mirroring or scaling uniformly, they are that placement's lengths scaled.
class BrepSamples {
 public:
  SampledBrep Of(const QxBrepModel& model, const QxMatrix& world);

 private:
  struct Known {
    std::vector<double> gaps;  // per coedge with an edge, in the order the faces list them
    QxMatrix map;              // the placement they were measured under
  };
  std::map<const QxBrepData*, Known> known_;
};

// How much `map` can stretch a length: its largest singular value.
double LargestStretch(const QxMatrix& map);
// The factor by which `to` scales the lengths that `from` gives, when `to` is `from` followed by
// a rigid motion (mirrored or not) and a uniform scaling; none otherwise.
std::optional<double> SimilarityRatio(const QxMatrix& from, const QxMatrix& to);

}  // namespace measure
