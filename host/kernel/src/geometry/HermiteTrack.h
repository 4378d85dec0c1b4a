// A piecewise Hermite fit of a vector function of one parameter, f: [t0, t1] -> R^N, made from
// exact samples (f and its derivatives at a parameter) so that procedural curves and surfaces
// (intersections, a blend's spine and contacts) cost one polynomial per evaluation.
//
// The caller's breaks cut [t0, t1] into coarse spans. A span is built when a point in it is
// first asked for: sampled at its ends, then halved, worst span first, until the fit lies
// within the tolerance at each span's midpoint (its value there, and its first derivative, and
// for quintic spans its second, times the span's length), or until the span's cap of exact
// samples is spent. No search ever runs inside an evaluation of a built span.
//
// Where the exact function fails:
// - at a coarse span's end: the whole coarse span is a hole, and Evaluate fails there;
// - at a midpoint: the span keeps the fit between its ends (both exact) unchecked, and the
//   build's report counts it.
// Where the cap is hit, the spans not yet within the tolerance keep their fit and the build
// records the largest error found; nothing loops. A span kept out of tolerance never lies farther
// from its ends than a few times the spread of the exact points it was built from, and beyond
// a bounded track's ends the fit continues as a quadratic.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace kgeom {

// A caller's exact function, called without being owned or copied: f(t, out) fills out[k N + i]
// with derivative k of coordinate i for k up to the track's order, and returns false where f
// has no value at t. It may take the coarse span being built as a third argument, f(t, out,
// span), for a function whose derivatives jump at the breaks (see `smoothAtBreaks`).
class SampleFunction {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, SampleFunction>)
      SampleFunction(const F& f)  // NOLINT(google-explicit-constructor): passed as a lambda
      : object_(&f), call_([](const void* o, double t, double* out, size_t span) {
          if constexpr (std::is_invocable_v<const F&, double, double*, size_t>) {
            return (*static_cast<const F*>(o))(t, out, span);
          } else {
            (void)span;
            return (*static_cast<const F*>(o))(t, out);
          }
        }) {}
  bool operator()(double t, double* out, size_t span) const { return call_(object_, t, out, span); }

 private:
  const void* object_;
  bool (*call_)(const void*, double, double*, size_t);
};

struct HermiteTrackOptions {
  int dimension = 3;        // N, at most HermiteTrack::kMaxDimension
  int order = 1;            // derivatives per sample: 1 for cubic spans, 2 for quintic ones
  double tolerance = 1e-9;  // in f's units: the largest distance of each group of three
                            // coordinates (a point) from the exact one at a check point
  bool periodic = false;    // f(t0) = f(t1): parameters wrap, the last break's sample is the first's
  int samplesPerSpan = 64;  // the cap of exact samples a coarse span's build may take, ends included
  // Whether f is smooth across the breaks, so that neighbouring spans share the sample there.
  // Where its derivatives may jump at a break, each span samples its own ends as the limits
  // from inside it, telling f which span it builds.
  bool smoothAtBreaks = true;
};

class HermiteTrack {
 public:
  static constexpr int kMaxDimension = 9;
  static constexpr int kStride = 3 * kMaxDimension;  // doubles of one sample

  // An empty track, whose evaluations fail.
  HermiteTrack() = default;
  // Coarse spans between consecutive breaks (at least two, increasing).
  HermiteTrack(std::vector<double> breaks, const HermiteTrackOptions& options);

  bool Empty() const { return fit_ == nullptr; }
  // out[k N + i]: derivative k of coordinate i at t, for k <= order <= 2, from the span's
  // polynomial (beyond a bounded track's ends, its second-order Taylor polynomial from the
  // end). Builds t's coarse span with `exact` when it has not been built. False in a hole.
  bool Evaluate(double t, int order, double* out, SampleFunction exact) const;

  // The track of the function mapped by x -> A x + b on each group of three coordinates (A row
  // by row): built spans are mapped, since an affine map commutes with a fit of points, and the
  // tolerance is `stretch` (the map's longest stretch) times this one's. The copies of this
  // track keep sharing its fit.
  HermiteTrack Mapped(const double a[9], const double b[3], double stretch) const;

  // What the builds so far have made, for checks.
  struct Report {
    int spans = 0;      // coarse spans built, holes included
    int holes = 0;      // coarse spans with an end that has no exact sample
    int capped = 0;     // coarse spans whose cap was hit before every span was within tolerance
    int unchecked = 0;  // spans whose midpoint has no exact sample
    int bounded = 0;    // spans kept out of tolerance whose fit strayed, made bounded cubics
    int samples = 0;    // exact samples taken
    double error = 0;   // the largest error found at a check point of a span kept
  };
  Report Built() const;
  double Tolerance() const;

 private:
  struct Span;
  struct Fit;
  void Build(size_t span, SampleFunction exact) const;
  std::shared_ptr<Fit> fit_;
};

}  // namespace kgeom
