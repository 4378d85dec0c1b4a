// The one point-inversion routine of the kernel: sampling for starting values, then a bounded
// damped Newton iteration on the squared distance. Every curve and surface inverts through it.
#pragma once

#include "src/geometry/BSplineBasis.h"

#include <cmath>
#include <functional>
#include <vector>

namespace kgeom {

using CurveEval = std::function<void(double t, int order, Vec3* d)>;
// s[0..5] = S, Su, Sv, Suu, Suv, Svv.
using SurfaceEval = std::function<void(double u, double v, int order, Vec3* s)>;

struct ParamRange {
  double lo = 0.0, hi = 0.0;
  bool periodic = false;  // solutions wrap into [lo, lo + period) with period hi - lo
  // Where starting values are sampled when that differs from [lo, hi] (an unbounded range).
  double sampleLo = NAN, sampleHi = NAN;
  double SampleLo() const { return std::isnan(sampleLo) ? lo : sampleLo; }
  double SampleHi() const { return std::isnan(sampleHi) ? hi : sampleHi; }
};

// Each foot carries its point, so that callers need not evaluate it again.
struct CurveFoot {
  double t;
  double distance;
  Vec3 point;
};
struct SurfaceFoot {
  double u, v;
  double distance;
  Vec3 point;
};

struct CurveProjection {
  ParamRange range;           // where solutions may lie (finite)
  std::vector<double> seeds;  // extra starting values, e.g. a closed-form guess or knots
  int samples = 32;
  // Points for the starting values where the curve's own are costly (null: the curve's).
  std::function<Vec3(double t)> sample;
  // A cheap curve within the samples' accuracy of this one (null: none). Each starting value is
  // first brought to its foot there, so that refining on the costly curve begins next to its
  // foot, and starts that meet at one foot there are refined once.
  CurveEval coarse;
  // The feet wanted lie within `radius` of the point; the coarse curve lies within
  // `coarseDeviation` of this one. A start whose foot on the coarse curve is farther than both
  // together can only lead to a foot that is not wanted, and is not refined.
  double radius = INFINITY;
  double coarseDeviation = INFINITY;
};
// A surface's points on the search's grid, kept from one search to the next: they depend on the
// surface and the grid alone, so a surface searched again and again (for each contact of a blend
// on one support, each chart point of an intersection) is sampled once. The grid is taken again
// where its counts or ranges differ, or where the point at `probe`, off the grid, is not the one
// kept: the surface has changed since.
struct SurfaceGrid {
  int nu = 0, nv = 0;
  double ranges[4] = {0, 0, 0, 0};  // sampled u and v ranges, lo and hi each
  double probe[2] = {0, 0};
  Vec3 probed;
  std::vector<Vec3> points;  // (nu + 1) (nv + 1), v fastest; non-finite where the surface has none
};

struct SurfaceProjection {
  ParamRange u, v;
  std::vector<std::pair<double, double>> seeds;
  int samplesU = 16, samplesV = 16;
  // Where the grid's points are kept between searches, when given.
  SurfaceGrid* grid = nullptr;
};

// Foot points of `p` nearest first; the first is the global nearest found. Empty only when the
// evaluation gives non-finite values throughout.
std::vector<CurveFoot> ProjectOnCurve(const CurveEval& eval, const CurveProjection& setup, const Vec3& p,
                                      double tolerance);
std::vector<SurfaceFoot> ProjectOnSurface(const SurfaceEval& eval, const SurfaceProjection& setup,
                                          const Vec3& p, double tolerance);

// The foot reached from (u, v) by refinement alone, without sampling the box: for following a
// point that moves a little from one whose foot is known. It may be a local foot only.
SurfaceFoot RefineOnSurface(const SurfaceEval& eval, const SurfaceProjection& setup, const Vec3& p, double u,
                            double v, double tolerance);

// The nearest parameter on a curve to `p` starting from `t`: a single refinement.
double RefineOnCurve(const CurveEval& eval, const ParamRange& range, const Vec3& p, double t,
                     double tolerance);

}  // namespace kgeom
