// Green's theorem in a surface's parameter space. For a loop that winds around the u period
// (a ring on a cylinder, a cap on a sphere) the v-primitive G(u, v) = integral of f(u, s) ds is
// periodic in u, so -G du integrates it without a cut; loops winding in v use the u-primitive
// with F dv. A net winding means part of the region's boundary lies on a pole or the box's edge,
// which is then added. Gaps between coedges are closed straight; at a pole they add nothing.
#include "kernel/topology/QxFaceIntegrals.h"

#include "kernel/geometry/QxgBlend.h"

#include "src/geometry/BSplineBasis.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {
constexpr double kGaussX[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                               -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                               0.7966664774136267,  0.9602898564975363};
constexpr double kGaussW[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                               0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                               0.2223810344533745, 0.1012285362903763};
constexpr double kGaussFourX[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563,
                                   0.8611363115940526};
constexpr double kGaussFourW[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461,
                                   0.3478548451374538};
// A knot span at least this many times shorter than an inner panel takes four Gauss points.
constexpr double kShortPiece = 2;
constexpr double kGaussTwo = 0.5773502691896258;  // the two-point rule's nodes, +-1/sqrt(3)
constexpr int kPanelsPerCoEdge = 24;              // Gauss panels along each coedge
constexpr int kInnerPanels = 16;                  // panels of the inner primitive over the whole box
// How closely one Gauss panel and two must agree, relative to the integrand's magnitude, for two
// to stand for the inner primitive: Gauss's error falls with the 16th power of the panel's
// length, so two then lie some 2^-16 of that agreement from the integral.
constexpr double kSmoothAgreement = 1e-11;
// The trial costs three panels: only where the span asks for more than this is it worth it.
constexpr int kTrialPanels = 4;
constexpr int kLoopless = 24;  // panels per direction over a face without loops
constexpr double kInversionTolerance = 1e-10;
constexpr double kPoleTolerance = 1e-9;  // a partial derivative this short marks a pole
// A foot followed from the previous node's that lies this near its point (in the surface's
// units), or within its edge's tolerance, is among those the whole surface's search would
// choose from: no other part of a sound surface comes that near the point.
constexpr double kFollowDistance = 1e-7;
// A curve that runs further off the surface than that (one that lies on it only to the
// surface's own accuracy) is followed at up to this multiple of the distance at which the last
// search found it: further, and the search decides again.
constexpr double kSearchedGrowth = 2.0;
// But never beyond this: a curve that far off its surface is not on it, and its nearest feet may
// lie anywhere.
constexpr double kFollowFarthest = 1e-5;
// How far a followed foot may stray from the step the previous foot's tangent plane predicts,
// as a share of that step: further, and it has slid along a direction the surface hardly maps
// (a blend running out), where the search decides instead.
constexpr double kFollowSlack = 0.25;
constexpr double kFollowRounding = 1e-9;  // parameter movement that counts as none, relative
// Below this ratio of the partials' Gram determinant to its largest possible value, the tangent
// plane predicts nothing (the surface nearly folds there): no foot is followed from it.
constexpr double kFollowConditioned = 1e-10;
// Nor may a followed foot move further than this share of the face's box.
constexpr double kFollowReach = 0.25;

// Along a parameter, the integrand of a cylinder's or cone's axis (or an extrusion's sweep) is a
// polynomial of degree two at most (on a cone, on either side of its apex), which two Gauss
// points integrate exactly; around an axis (or a sphere's or torus's meridian) it is a
// trigonometric polynomial of order three at most, which a panel a quarter turn long integrates
// to rounding. Elsewhere nothing is known of it.
enum class Variation { kGeneral, kQuadratic, kTrigonometric };
constexpr double kTrigonometricPanel = 0.7853981633974483;  // a quarter turn, in radians

// One node of the boundary quadrature: a point in (u, v) and the weighted differentials.
struct Node {
  double u, v, du, dv;
};

// A coedge's boundary in parameter space: quadrature nodes, and where it starts and ends.
struct CoEdgePath {
  std::vector<Node> nodes;
  std::array<double, 2> start{}, end{};
  bool valid = false;
};

struct Context {
  const QxgSurface& surface;
  double box[4];
  double period[2];  // [0] u, [1] v; 0 when not periodic
  const QxMatrix& map;
  QxgVector3d centre;
  double sign;  // +1 when the outside is the surface's natural normal side
  // On a plane the area element is constant and the volume element affine in (u, v), so the
  // inner primitive has a closed form.
  bool affine;
  QxgVector3d origin, axisU, axisV;  // the plane's point at (0, 0) and its derivatives
  QxgVector3d normal;                // on a plane: the mapped Su x Sv, the same everywhere
  double normalLength;
  // How the integrand varies along each parameter ([0] u, [1] v), which sets the inner
  // primitive's panels.
  Variation variation[2];
  double apex;  // a cone's v at its apex, where the area element's sign turns; NaN elsewhere
  QxEdgeNodes* shared = nullptr;
  // A B-spline's distinct knots along each parameter ([0] u, [1] v): the integrand is smooth
  // between them only, so the inner primitive is taken knot span by knot span.
  std::vector<double> knots[2];
  // The parameter (0 u, 1 v) whose knots the boundary's panels end at where a coedge crosses
  // them, or -1: the boundary integrand is only piecewise smooth across the knots along the
  // direction the primitive does not run.
  int breakAcross = -1;
};

double Wrap(double x, double ref, double period) {
  if (period <= 0) return x;
  return x + period * std::round((ref - x) / period);
}

// The integrand pair at (u, v): area element and volume element of the mapped surface.
void Integrand(const Context& c, double u, double v, double& area, double& volume) {
  QxgVector3d s[6];
  if (c.surface.EvaluateDerivatives(u, v, 1, s) != 0) {
    area = volume = NAN;
    return;
  }
  const QxgVector3d p = c.map.Apply(s[0]) - c.centre;
  const QxgVector3d n = c.map.ApplyVector(s[1]).Cross(c.map.ApplyVector(s[2]));
  area = n.Length();
  volume = p.Dot(n) / 3.0;
}

// Gauss sums of the integrand pair, and of their magnitudes.
struct Sums {
  double area = 0, volume = 0, absArea = 0, absVolume = 0;
};

// The integrand pair from `from` to `to` along v at fixed u (alongV) or along u at fixed v, in
// `panels` Gauss panels.
void GaussPanels(const Context& c, bool alongV, double fixed, double from, double to, int panels, Sums& out) {
  const double h = (to - from) / panels;
  for (int p = 0; p < panels; ++p) {
    const double mid = from + (p + 0.5) * h;
    for (int i = 0; i < 8; ++i) {
      const double w = mid + 0.5 * h * kGaussX[i];
      double a, vol;
      if (alongV)
        Integrand(c, fixed, w, a, vol);
      else
        Integrand(c, w, fixed, a, vol);
      const double weight = 0.5 * h * kGaussW[i];
      out.area += weight * a;
      out.volume += weight * vol;
      out.absArea += std::abs(weight * a);
      out.absVolume += std::abs(weight * vol);
    }
  }
}

// The general inner primitive over a stretch where the integrand is smooth: four Gauss points on
// a stretch much shorter than a panel, two panels where one and two agree to rounding, else the
// panels that the box's span asks for.
void SmoothPrimitive(const Context& c, bool alongV, double fixed, double from, double to, double span,
                     double& area, double& volume) {
  const int panels =
      std::clamp(static_cast<int>(std::ceil(kInnerPanels * std::abs(to - from) / span)), 1, 256);
  if (kShortPiece * kInnerPanels * std::abs(to - from) <= span) {
    const double mid = 0.5 * (from + to), half = 0.5 * (to - from);
    area = volume = 0;
    for (int i = 0; i < 4; ++i) {
      double a, vol;
      if (alongV)
        Integrand(c, fixed, mid + half * kGaussFourX[i], a, vol);
      else
        Integrand(c, mid + half * kGaussFourX[i], fixed, a, vol);
      area += half * kGaussFourW[i] * a;
      volume += half * kGaussFourW[i] * vol;
    }
    return;
  }
  if (panels > kTrialPanels) {
    Sums one, two;
    GaussPanels(c, alongV, fixed, from, to, 1, one);
    GaussPanels(c, alongV, fixed, from, to, 2, two);
    if (std::abs(one.area - two.area) <= kSmoothAgreement * two.absArea &&
        std::abs(one.volume - two.volume) <= kSmoothAgreement * two.absVolume) {
      area = two.area;
      volume = two.volume;
      return;
    }
  }
  Sums sums;
  GaussPanels(c, alongV, fixed, from, to, panels, sums);
  area = sums.area;
  volume = sums.volume;
}

// Integral of the integrand from `from` to `to` along v at fixed u (alongV) or along u at fixed v.
void Primitive(const Context& c, bool alongV, double fixed, double from, double to, double& area,
               double& volume) {
  area = volume = 0;
  if (c.affine) {
    // The area element is constant and the volume element affine along the way: its value
    // halfway, times the length.
    const double mid = 0.5 * (from + to);
    const QxgVector3d p =
        c.map.Apply(c.origin + c.axisU * (alongV ? fixed : mid) + c.axisV * (alongV ? mid : fixed));
    area = c.normalLength * (to - from);
    volume = (p - c.centre).Dot(c.normal) / 3.0 * (to - from);
    return;
  }
  const double span = alongV ? c.box[3] - c.box[1] : c.box[2] - c.box[0];
  int panels = std::clamp(static_cast<int>(std::ceil(kInnerPanels * std::abs(to - from) / span)), 1, 256);
  switch (c.variation[alongV ? 1 : 0]) {
    case Variation::kQuadratic:
      if (!(std::min(from, to) < c.apex && c.apex < std::max(from, to))) {
        // Two Gauss points integrate a cubic exactly.
        const double mid = 0.5 * (from + to), half = 0.5 * (to - from);
        for (const double x : {-kGaussTwo, kGaussTwo}) {
          double a, vol;
          if (alongV)
            Integrand(c, fixed, mid + half * x, a, vol);
          else
            Integrand(c, mid + half * x, fixed, a, vol);
          area += half * a;
          volume += half * vol;
        }
        return;
      }
      break;
    case Variation::kTrigonometric:
      panels = std::min(panels,
                        std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / kTrigonometricPanel))));
      break;
    case Variation::kGeneral:
      break;
  }
  if (c.variation[alongV ? 1 : 0] != Variation::kGeneral) {
    Sums sums;
    GaussPanels(c, alongV, fixed, from, to, panels, sums);
    area = sums.area;
    volume = sums.volume;
    return;
  }
  // Piece by piece between the knots that the way crosses, in the order it crosses them.
  const std::vector<double>& knots = c.knots[alongV ? 1 : 0];
  const double lo = std::min(from, to), hi = std::max(from, to);
  auto first = std::upper_bound(knots.begin(), knots.end(), lo);
  const auto last = std::lower_bound(first, knots.end(), hi);
  if (first == last) return SmoothPrimitive(c, alongV, fixed, from, to, span, area, volume);
  double at = lo;
  for (;; ++first) {
    const double next = first == last ? hi : *first;
    double a, vol;
    SmoothPrimitive(c, alongV, fixed, at, next, span, a, vol);
    area += a;
    volume += vol;
    at = next;
    if (first == last) break;
  }
  if (to < from) {
    area = -area;
    volume = -volume;
  }
}

// The ends of `panels` even panels over r.
std::vector<double> EvenPanels(const QxgInterval& r, int panels) {
  std::vector<double> ends(static_cast<std::size_t>(panels) + 1);
  for (int p = 0; p <= panels; ++p)
    ends[static_cast<std::size_t>(p)] = p == panels ? r.end : r.start + r.Length() * p / panels;
  return ends;
}

// Gauss's nodes over the panels between consecutive ends, in the curve's order.
std::vector<double> PanelNodes(const std::vector<double>& ends) {
  std::vector<double> ts;
  for (std::size_t p = 0; p + 1 < ends.size(); ++p)
    for (int i = 0; i < 8; ++i)
      ts.push_back(0.5 * (ends[p] + ends[p + 1]) + 0.5 * (ends[p + 1] - ends[p]) * kGaussX[i]);
  return ts;
}

// Bound of the search for where a coedge crosses a knot, the share of its interval within which
// the crossing counts as found, and the most crossings at which a coedge's panels end.
constexpr int kCrossingSteps = 60;
constexpr double kCrossingWidth = 1e-13;
constexpr std::size_t kMostCrossings = 1024;
// The most places within a coedge's interval where its own curve's panels end.
constexpr std::size_t kMostBreaks = 1024;

// Where the parameter `at(t)` takes `knot` between t = a and t = b, at which it lies on either
// side: by regula falsi, halving the value at an end that stays twice in a row (Illinois).
double Crossing(const std::function<double(double)>& at, double knot, double a, double b, double width) {
  double fa = at(a) - knot, fb = at(b) - knot;
  if (!std::isfinite(fa) || !std::isfinite(fb)) return 0.5 * (a + b);
  int kept = 0;  // -1 when a stayed last, +1 when b did
  for (int step = 0; step < kCrossingSteps && std::abs(b - a) > width && fa != fb; ++step) {
    const double t = (a * fb - b * fa) / (fb - fa), ft = at(t) - knot;
    if (!std::isfinite(ft) || ft == 0) return t;
    if ((ft < 0) == (fb < 0)) {
      b = t, fb = ft;
      if (kept == -1) fa *= 0.5;
      kept = -1;
    } else {
      a = t, fa = ft;
      if (kept == 1) fb *= 0.5;
      kept = 1;
    }
  }
  return 0.5 * (a + b);
}

// The panel ends, in the curve's order, with the parameters at which the values `along` (at the
// nodes `ts`, the interval's ends included) cross a knot of the given ones added.
std::vector<double> EndsAtCrossings(const std::vector<double>& ends, const std::vector<double>& ts,
                                    const std::vector<double>& along, const std::vector<double>& knots,
                                    const std::function<double(double)>& at, double width) {
  std::vector<double> out = ends;
  for (std::size_t k = 1; k < ts.size(); ++k) {
    const double lo = std::min(along[k - 1], along[k]), hi = std::max(along[k - 1], along[k]);
    for (auto knot = std::upper_bound(knots.begin(), knots.end(), lo);
         knot != knots.end() && *knot < hi && out.size() < ends.size() + kMostCrossings; ++knot)
      out.push_back(Crossing(at, *knot, ts[k - 1], ts[k], width));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end(), [&](double a, double b) { return b - a <= width; }),
            out.end());
  out.front() = ends.front();
  out.back() = ends.back();
  return out;
}

// The most offsets of offsets followed to the surface they are built on.
constexpr int kOffsetDepth = 8;

// A B-spline's distinct knots along u (0) or v (1), or those of the B-spline that an offset is
// built on, since it runs in its base's parameters and is smooth only where its base is; none
// for other surfaces.
std::vector<double> SurfaceKnots(const QxgSurface& s, int d) {
  const QxgSurface* base = &s;
  for (int depth = 0; depth < kOffsetDepth && base->IsKindOf(QxClassId::kOffsetSurface); ++depth)
    base = &static_cast<const QxgOffsetSurface*>(base)->Base();
  if (!base->IsKindOf(QxClassId::kBSplineSurface)) return {};
  const kgeom::BSplineSurfaceData& data = static_cast<const QxgBSplineSurface*>(base)->Data();
  std::vector<double> k = (d == 0 ? data.u : data.v).knots;
  k.erase(std::unique(k.begin(), k.end()), k.end());
  return k;
}

// Where `curve` is not smooth inside (from, to) of its public parameter, appended to `out`: a
// B-spline's knots and an intersection curve's chart points (each period's, when it is
// periodic), or those of the parameter-space curve that a curve on a surface follows.
void OwnBreaks(const QxgCurve& curve, double from, double to, std::vector<double>& out) {
  // The interval in the curve's own parameter, before its reversal.
  const double a = curve.OwnParameter(from), b = curve.OwnParameter(to);
  const double lo = std::min(a, b), hi = std::max(a, b);
  if (curve.IsKindOf(QxClassId::kCurveOnSurface)) {
    std::vector<double> inner;
    OwnBreaks(static_cast<const QxgCurveOnSurface&>(curve).UVCurve(), lo, hi, inner);
    for (const double t : inner)
      out.push_back(curve.PublicParameter(t));
    return;
  }
  std::vector<double> knots;
  if (curve.IsKindOf(QxClassId::kBSplineCurve))
    knots = static_cast<const QxgBSplineCurve&>(curve).Data().knots.knots;
  else if (curve.IsKindOf(QxClassId::kIntersectionCurve))
    knots = static_cast<const QxgIntersectionCurve&>(curve).ChartParameters();
  knots.erase(std::unique(knots.begin(), knots.end()), knots.end());
  if (knots.empty()) return;
  const double period = curve.GetPeriod();
  // From the period whose knots first reach into the interval.
  double shift = 0;
  if (period > 0) shift = period * std::floor((lo - knots.back()) / period);
  for (std::size_t turn = 0; turn <= kMostBreaks && out.size() < kMostBreaks; ++turn) {
    if (knots.front() + shift >= hi) break;
    for (std::size_t k = 0; k < knots.size() && out.size() < kMostBreaks; ++k)
      if (const double t = knots[k] + shift; t > lo && t < hi) out.push_back(curve.PublicParameter(t));
    if (!(period > 0)) break;
    shift += period;
  }
}

// Ends of the even panels over r with the places where the curve is not smooth added, in the
// curve's order: where it is not smooth itself, and where a curve on a surface crosses a knot of
// that surface. An added end within `width` of another is left out.
std::vector<double> EndsAtBreaks(const QxgCurve& curve, const QxgInterval& r, int panels, double width) {
  std::vector<double> ends = EvenPanels(r, panels);
  std::vector<double> breaks;
  OwnBreaks(curve, r.start, r.end, breaks);
  if (!breaks.empty()) {
    ends.insert(ends.end(), breaks.begin(), breaks.end());
    std::sort(ends.begin(), ends.end());
    std::vector<double> kept;
    for (const double t : ends)
      if (kept.empty() || t - kept.back() > width) kept.push_back(t);
    kept.front() = r.start;
    kept.back() = r.end;
    ends = std::move(kept);
  }
  if (!curve.IsKindOf(QxClassId::kCurveOnSurface)) return ends;
  const auto& onSurface = static_cast<const QxgCurveOnSurface&>(curve);
  for (int d = 0; d < 2; ++d) {
    const std::vector<double> knots = SurfaceKnots(onSurface.Surface(), d);
    if (knots.empty()) continue;
    auto at = [&](double t) -> double {
      QxgVector3d p;
      return onSurface.UVCurve().EvaluatePoint(curve.OwnParameter(t), 0, p) == 0 ? (d == 0 ? p.x : p.y) : NAN;
    };
    std::vector<double> ts = PanelNodes(ends), along;
    ts.insert(ts.begin(), r.start);
    ts.push_back(r.end);
    for (const double t : ts)
      along.push_back(at(t));
    ends = EndsAtCrossings(ends, ts, along, knots, at, width);
  }
  return ends;
}

// Nodes of a parameter-space curve traversed forwards or backwards.
CoEdgePath FromUVCurve(const Context& c, const QxgCurve& uv, bool forward) {
  CoEdgePath path;
  const QxgInterval r = uv.GetInterval();
  if (r.IsEmpty()) return path;
  QxgVector3d a, b;
  if (uv.EvaluatePoint(r.start, 0, a) != 0 || uv.EvaluatePoint(r.end, 0, b) != 0) return path;
  path.start = forward ? std::array<double, 2>{a.x, a.y} : std::array<double, 2>{b.x, b.y};
  path.end = forward ? std::array<double, 2>{b.x, b.y} : std::array<double, 2>{a.x, a.y};
  std::vector<double> ends = EndsAtBreaks(uv, r, kPanelsPerCoEdge, kCrossingWidth * r.Length());
  if (c.breakAcross >= 0) {
    const int d = c.breakAcross;
    auto at = [&](double t) -> double {
      QxgVector3d p;
      return uv.EvaluatePoint(t, 0, p) == 0 ? (d == 0 ? p.x : p.y) : NAN;
    };
    std::vector<double> ts = PanelNodes(ends), along;
    ts.insert(ts.begin(), r.start);
    ts.push_back(r.end);
    for (const double t : ts)
      along.push_back(at(t));
    ends = EndsAtCrossings(ends, ts, along, c.knots[d], at, kCrossingWidth * r.Length());
  }
  const std::vector<double> ts = PanelNodes(ends);
  const double dir = forward ? 1.0 : -1.0;
  for (std::size_t k = 0; k < ts.size(); ++k) {
    QxgVector3d d[2];
    if (uv.EvaluateDerivatives(ts[k], 1, d) != 0) return path;
    const double w = 0.5 * (ends[k / 8 + 1] - ends[k / 8]) * kGaussW[k % 8] * dir;
    path.nodes.push_back({d[0].x, d[0].y, w * d[1].x, w * d[1].y});
  }
  if (!forward) std::reverse(path.nodes.begin(), path.nodes.end());
  path.valid = true;
  return path;
}

// A node's foot in parameter space, with the surface's point and first partials there.
struct Foot {
  std::array<double, 2> uv{};
  QxgVector3d s[3];  // S, Su, Sv
  bool evaluated = false;
};

bool EvaluateFoot(const Context& c, Foot& foot) {
  if (c.affine) {
    // A plane's point and partials from its frame, without evaluating it.
    foot.s[0] = c.origin + c.axisU * foot.uv[0] + c.axisV * foot.uv[1];
    foot.s[1] = c.axisU;
    foot.s[2] = c.axisV;
    foot.evaluated = foot.s[0].IsFinite();
    return foot.evaluated;
  }
  QxgVector3d s[6];
  foot.evaluated = c.surface.EvaluateDerivatives(foot.uv[0], foot.uv[1], 1, s) == 0;
  std::copy(s, s + 3, foot.s);
  return foot.evaluated;
}

// The least-squares (du, dv) with [Su Sv] (du, dv) = t; false where Su and Sv are nearly
// dependent.
bool TangentSolve(const QxgVector3d& su, const QxgVector3d& sv, const QxgVector3d& t, double& du,
                  double& dv) {
  const double a = su.Dot(su), b = su.Dot(sv), d = sv.Dot(sv);
  const double r1 = su.Dot(t), r2 = sv.Dot(t), det = a * d - b * b;
  if (!(det > kFollowConditioned * (a + d) * (a + d))) return false;
  du = (d * r1 - b * r2) / det;
  dv = (a * r2 - b * r1) / det;
  return std::isfinite(du) && std::isfinite(dv);
}

// The foot of p refined from the previous node's, when it lands on p where that foot's tangent
// plane says it should. The search of the whole surface chooses, among its nearest feet, the
// one next to the previous: for a point on the surface that is this foot, found here without a
// grid and a refinement from each of its minima. `near` is how far from the surface p may lie.
// The curve's tangent is `fromTangent` at the previous node and `tangent` at p, `dt` further on.
bool Follow(const Context& c, const QxgVector3d& p, const Foot& from, double near,
            const QxgVector3d& fromTangent, const QxgVector3d& tangent, double dt, Foot& out) {
  double pu, pv;
  if (!from.evaluated || !TangentSolve(from.s[1], from.s[2], p - from.s[0], pu, pv)) return false;
  QxgSurfaceSolution foot;
  if (c.surface.ProjectPointFrom(p, from.uv[0], from.uv[1], kInversionTolerance, foot) != 0 ||
      !(foot.distance <= near))
    return false;
  out.uv = {Wrap(foot.u, from.uv[0], c.period[0]), Wrap(foot.v, from.uv[1], c.period[1])};
  for (int d = 0; d < 2; ++d) {
    const double span = c.box[d + 2] - c.box[d];
    if (span < kQxgUnbounded && std::abs(out.uv[d] - from.uv[d]) > kFollowReach * span) return false;
  }
  const double rounding = kFollowRounding * (1 + std::abs(from.uv[0]) + std::abs(from.uv[1]));
  const double stray = std::hypot(out.uv[0] - from.uv[0] - pu, out.uv[1] - from.uv[1] - pv);
  if (stray <= kFollowSlack * std::hypot(pu, pv) + rounding) return EvaluateFoot(c, out);
  // The tangent plane's step misses where the curve turns within the surface on a scale that
  // the parameters magnify (along a blend's edge, whose arc is short in v): the step that the
  // feet's own parameter rates give at both ends then decides, which sliding off along a
  // direction the surface hardly maps does not meet either.
  double u0, v0, u1, v1;
  if (!EvaluateFoot(c, out) || !TangentSolve(from.s[1], from.s[2], fromTangent, u0, v0) ||
      !TangentSolve(out.s[1], out.s[2], tangent, u1, v1))
    return false;
  const double qu = 0.5 * (u0 + u1) * dt, qv = 0.5 * (v0 + v1) * dt;
  return std::hypot(out.uv[0] - from.uv[0] - qu, out.uv[1] - from.uv[1] - qv) <=
         kFollowSlack * std::hypot(qu, qv) + rounding;
}

// The foot of p on the surface nearest (modulo periods) to `near`, lifted next to it.
bool Invert(const Context& c, const QxgVector3d& p, const std::array<double, 2>* near,
            std::array<double, 2>& out) {
  if (c.affine) {
    // The foot on a plane in closed form: least squares in its two (possibly oblique) axes.
    const double a = c.axisU.Dot(c.axisU), b = c.axisU.Dot(c.axisV), d = c.axisV.Dot(c.axisV);
    const QxgVector3d r = p - c.origin;
    const double r1 = c.axisU.Dot(r), r2 = c.axisV.Dot(r), det = a * d - b * b;
    if (std::abs(det) > 0) {
      out = {(d * r1 - b * r2) / det, (a * r2 - b * r1) / det};
      return std::isfinite(out[0]) && std::isfinite(out[1]);
    }
  }
  std::vector<QxgSurfaceSolution> feet;
  if (c.surface.ProjectPoint(p, kInversionTolerance, feet) != 0) return false;
  const double best = feet.front().distance;
  double chosen = INFINITY;
  for (const auto& f : feet) {
    if (f.distance > best + 1e-7 * (1 + best)) continue;
    std::array<double, 2> q{f.u, f.v};
    if (near) {
      q[0] = Wrap(q[0], (*near)[0], c.period[0]);
      q[1] = Wrap(q[1], (*near)[1], c.period[1]);
    }
    const double d = near ? std::hypot(q[0] - (*near)[0], q[1] - (*near)[1]) : 0;
    if (d < chosen) {
      chosen = d;
      out = q;
    }
  }
  return std::isfinite(chosen);
}

void Segment(std::vector<Node>& nodes, std::array<double, 2> a, std::array<double, 2> b);
bool Collapses(const Context& c, const std::array<double, 2>& a, const std::array<double, 2>& b);

// Between neighbouring feet a curve moves this share of a period only by passing through a pole,
// where the parameter along the pole is free.
constexpr double kPoleJump = 0.25;

// A curve through a pole (a meridian over a sphere's pole) leaves it at another value of the
// periodic parameter than it came in at: in parameter space the boundary runs along the pole
// between the two, where the primitive is not zero. Adds that run between the feet a and b.
void AlongPole(const Context& c, std::vector<Node>& nodes, const std::array<double, 2>& a,
               const std::array<double, 2>& b) {
  for (int d = 0; d < 2; ++d) {
    if (!(c.period[d] > 0) || !(std::abs(b[d] - a[d]) > kPoleJump * c.period[d])) continue;
    const int o = 1 - d;
    // The pole nearer the feet first.
    double ends[2] = {c.box[o], c.box[o + 2]};
    if (std::abs(a[o] - ends[1]) < std::abs(a[o] - ends[0])) std::swap(ends[0], ends[1]);
    for (double end : ends) {
      if (!(std::abs(end) < kQxgUnbounded * 0.5)) continue;
      std::array<double, 2> p = a, q = b;
      p[o] = q[o] = end;
      if (Collapses(c, p, q)) {
        Segment(nodes, p, q);
        return;
      }
    }
  }
}

// The curve's points and derivatives at `ts`, from the edge's other face when it kept them; none
// are kept for panels not even (`panels` 0).
bool CurveJets(const Context& c, const QxgCurve& curve, const QxgInterval& r, int panels,
               const std::vector<double>& ts, std::vector<std::array<QxgVector3d, 2>>& jets) {
  const QxEdgeNodes::Key key{&curve, r.start, r.end, panels};
  QxEdgeNodes* const shared = panels > 0 ? c.shared : nullptr;
  if (shared) {
    if (auto at = shared->entries.find(key); at != shared->entries.end() && at->second.size() == ts.size()) {
      jets = std::move(at->second);
      shared->entries.erase(at);
      return true;
    }
  }
  jets.resize(ts.size());
  for (size_t k = 0; k < ts.size(); ++k) {
    QxgVector3d d[2];
    if (curve.EvaluateDerivatives(ts[k], 1, d) != 0) return false;
    jets[k] = {d[0], d[1]};
  }
  if (shared) {
    if (shared->entries.size() >= QxEdgeNodes::kLimit) shared->entries.clear();
    shared->entries[key] = jets;
  }
  return true;
}

// Nodes of an edge's 3-D curve, inverted onto the surface point by point; derivatives of
// (u, v) follow from the curve's tangent in the surface's tangent plane. The edge lies within
// `tolerance` of the surface.
// With `given`, the panels end there (in the curve's order) instead of being even and broken
// where the edge crosses knots.
CoEdgePath FromEdgeCurve(const Context& c, const QxgCurve& curve, QxgInterval r, bool forward,
                         double tolerance, const std::array<double, 2>* previous,
                         const std::vector<double>* given = nullptr) {
  CoEdgePath path;
  if (r.IsEmpty()) return path;
  // A line on a plane maps to a line in parameter space, along which the integrand is a
  // polynomial of degree two: one panel integrates it exactly.
  const std::vector<double> ends =
      given ? *given
      : c.affine && curve.IsKindOf(QxgLine::kClassInfo.id)
          ? EvenPanels(r, 1)
          : EndsAtBreaks(curve, r, kPanelsPerCoEdge, kCrossingWidth * r.Length());
  const std::size_t panels = ends.size() - 1;
  // The nodes' parameters from the interval's start to its end, with both ends.
  std::vector<double> ts = PanelNodes(ends);
  ts.insert(ts.begin(), r.start);
  ts.push_back(r.end);
  // From here on in the order the coedge runs. Each foot's partials serve the pole test and
  // then the tangent's solve, unless the pole moves the foot. Panels broken at crossings are
  // the edge's own on this face, and are not kept for the other.
  std::vector<std::array<QxgVector3d, 2>> jets;
  if (!CurveJets(c, curve, r, given ? 0 : static_cast<int>(panels), ts, jets)) return path;
  std::vector<Foot> feet(ts.size());
  std::vector<QxgVector3d> tangent(ts.size());
  std::vector<bool> degenerate(ts.size());
  const std::array<double, 2>* near = previous;
  double searched = 0;  // how far the curve lay from the surface at the last search's foot
  for (size_t k = 0; k < ts.size(); ++k) {
    const std::array<QxgVector3d, 2>& d = jets[forward ? k : ts.size() - 1 - k];
    Foot& f = feet[k];
    // The ends are vertices, which a blend running out may reach from several directions: the
    // search decides where they lie, as for the previous coedge's end.
    const bool inner = k > 0 && k + 1 < ts.size();
    const double reach =
        std::max(kFollowDistance, std::min(std::max(tolerance, kSearchedGrowth * searched), kFollowFarthest));
    tangent[k] = forward ? d[1] : -d[1];
    const double dt =
        inner ? std::abs(ts[forward ? k : ts.size() - 1 - k] - ts[forward ? k - 1 : ts.size() - k]) : 0;
    if (c.affine || !inner || !Follow(c, d[0], feet[k - 1], reach, tangent[k - 1], tangent[k], dt, f)) {
      if (!Invert(c, d[0], near, f.uv)) return path;
      if (EvaluateFoot(c, f)) searched = (d[0] - f.s[0]).Length();
    }
    degenerate[k] = f.evaluated && (f.s[1].Length() <= kPoleTolerance || f.s[2].Length() <= kPoleTolerance);
    near = &f.uv;
  }
  // At a pole the foot's other parameter is arbitrary: take it from the neighbouring sample.
  for (size_t k = 0; k < ts.size(); ++k) {
    if (!degenerate[k]) continue;
    const size_t from = k == 0 ? 1 : k - 1;
    const bool uDegenerate = feet[k].s[1].Length() <= kPoleTolerance;
    if (uDegenerate)
      feet[k].uv[0] = feet[from].uv[0];
    else
      feet[k].uv[1] = feet[from].uv[1];
    (void)EvaluateFoot(c, feet[k]);
  }
  if (c.breakAcross >= 0 && !given) {
    const int d = c.breakAcross;
    std::vector<double> along(ts.size());
    for (size_t k = 0; k < ts.size(); ++k)
      along[forward ? k : ts.size() - 1 - k] = feet[k].uv[static_cast<std::size_t>(d)];
    // The foot of the curve's point at t, followed from the foot of the node nearest t.
    auto at = [&](double t) -> double {
      const size_t n = static_cast<size_t>(std::lower_bound(ts.begin(), ts.end(), t) - ts.begin());
      const Foot& from =
          feet[forward ? std::min(n, ts.size() - 1) : ts.size() - 1 - std::min(n, ts.size() - 1)];
      QxgVector3d p;
      QxgSurfaceSolution foot;
      if (curve.EvaluatePoint(t, 0, p) != 0 ||
          c.surface.ProjectPointFrom(p, from.uv[0], from.uv[1], kInversionTolerance, foot) != 0)
        return NAN;
      return d == 0 ? foot.u : foot.v;
    };
    const std::vector<double> broken =
        EndsAtCrossings(ends, ts, along, c.knots[d], at, kCrossingWidth * r.Length());
    if (broken.size() > ends.size()) return FromEdgeCurve(c, curve, r, forward, tolerance, previous, &broken);
  }
  path.start = feet.front().uv;
  path.end = feet.back().uv;
  for (size_t p = 0; p < panels; ++p)
    for (size_t i = 0; i < 8; ++i) {
      const size_t k = 1 + p * 8 + i, q = forward ? p : panels - 1 - p;
      if (!feet[k].evaluated) return path;
      const QxgVector3d &su = feet[k].s[1], &sv = feet[k].s[2];
      // Solve [Su Sv] (du, dv) = C' in least squares.
      const double a = su.Dot(su), b = su.Dot(sv), d = sv.Dot(sv);
      const double r1 = su.Dot(tangent[k]), r2 = sv.Dot(tangent[k]);
      const double det = a * d - b * b;
      double du, dv;
      if (std::abs(det) > 0) {
        du = (d * r1 - b * r2) / det;
        dv = (a * r2 - b * r1) / det;
      } else if (a > 0 || d > 0) {
        // A line the surface shrinks to a point along (a blend running out): the tangent moves
        // only along the other parameter, and the area element vanishes there.
        du = a >= d ? r1 / a : 0.0;
        dv = a >= d ? 0.0 : r2 / d;
      } else {
        return path;
      }
      const double w = 0.5 * (ends[q + 1] - ends[q]) * kGaussW[forward ? i : 7 - i];
      AlongPole(c, path.nodes, feet[k - 1].uv, feet[k].uv);
      path.nodes.push_back({feet[k].uv[0], feet[k].uv[1], w * du, w * dv});
    }
  path.valid = true;
  return path;
}

// A straight segment in parameter space as nodes.
void Segment(std::vector<Node>& nodes, std::array<double, 2> a, std::array<double, 2> b) {
  if (a == b) return;
  constexpr int kPanels = 8;
  const double du = b[0] - a[0], dv = b[1] - a[1];
  for (int p = 0; p < kPanels; ++p)
    for (int i = 0; i < 8; ++i) {
      const double t = (p + 0.5 + 0.5 * kGaussX[i]) / kPanels, w = kGaussW[i] * 0.5 / kPanels;
      nodes.push_back({a[0] + t * du, a[1] + t * dv, w * du, w * dv});
    }
}

// Whether the straight parameter-space segment from a to b maps to a single point.
bool Collapses(const Context& c, const std::array<double, 2>& a, const std::array<double, 2>& b) {
  QxgVector3d pa;
  if (c.surface.EvaluatePoint(a[0], a[1], 0, pa) != 0) return false;
  for (double f : {0.25, 0.5, 0.75}) {
    QxgVector3d p;
    if (c.surface.EvaluatePoint(a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]), 0, p) != 0) return false;
    if ((p - pa).Length() > 1e-9 * (1 + pa.Length())) return false;
  }
  return true;
}

// Moves a path by whole periods to start next to `last`: parameter-space curves of one loop
// may be given in different windows of a periodic surface.
void LiftNextTo(const Context& c, const std::array<double, 2>& last, CoEdgePath& path) {
  for (int d = 0; d < 2; ++d) {
    if (!(c.period[d] > 0)) continue;
    const double shift = c.period[d] * std::round((last[d] - path.start[d]) / c.period[d]);
    if (shift == 0) continue;
    path.start[d] += shift;
    path.end[d] += shift;
    for (Node& n : path.nodes)
      (d == 0 ? n.u : n.v) += shift;
  }
}

struct LoopNodes {
  std::vector<Node> nodes;
  std::vector<std::array<double, 2>> points;
  int windingU = 0, windingV = 0;
};

bool FollowLoop(const Context& c, const QxLoop& loop, LoopNodes& out) {
  std::array<double, 2> first{}, last{};
  bool started = false;
  for (const auto& handle : loop.GetCoEdges()) {
    const QxCoEdge& co = *handle;
    CoEdgePath path;
    if (const QxgCurve* uv = co.GetCurve()) {
      path = FromUVCurve(c, *uv, co.GetOrientation());
    } else if (const QxEdge* edge = co.GetEdge(); edge && edge->GetCurve()) {
      path = FromEdgeCurve(c, *edge->GetCurve(), edge->GetInterval(), co.ComputeOrientation(),
                           edge->GetTolerance(), started ? &last : nullptr);
    } else {
      continue;  // a degenerate edge: the gap it leaves is closed below
    }
    if (!path.valid) return false;
    // A gap a period wide that runs along a pole is the boundary's own path there.
    if (started && !Collapses(c, last, path.start)) LiftNextTo(c, last, path);
    if (!started) {
      first = path.start;
      started = true;
    } else {
      Segment(out.nodes, last, path.start);
    }
    out.nodes.insert(out.nodes.end(), path.nodes.begin(), path.nodes.end());
    out.points.push_back(path.start);
    for (const Node& n : path.nodes)
      out.points.push_back({n.u, n.v});
    last = path.end;
  }
  if (!started) {
    // A loop of degenerate edges only (a cone's apex, a sphere's pole) bounds no area.
    for (const auto& handle : loop.GetCoEdges()) {
      const QxEdge* edge = handle->GetEdge();
      if (edge == nullptr || edge->GetCurve() != nullptr || edge->GetStartVertex() == nullptr) return false;
    }
    return !loop.GetCoEdges().IsEmpty();
  }
  out.points.push_back(last);
  // The loop's winding: how many periods its end lies from its start.
  std::array<double, 2> target = first;
  if (c.period[0] > 0) {
    out.windingU = static_cast<int>(std::round((last[0] - first[0]) / c.period[0]));
    target[0] += out.windingU * c.period[0];
  }
  if (c.period[1] > 0) {
    out.windingV = static_cast<int>(std::round((last[1] - first[1]) / c.period[1]));
    target[1] += out.windingV * c.period[1];
  }
  // Ends a period apart that the surface joins through a pole close straight along it.
  if ((out.windingU != 0 || out.windingV != 0) && Collapses(c, last, first)) {
    out.windingU = out.windingV = 0;
    target = first;
  }
  Segment(out.nodes, last, target);
  return true;
}

Context MakeContext(const QxFace& face, const QxMatrix& map, const QxgVector3d& centre) {
  const QxgSurface& s = *face.GetSurface();
  Context c{s,
            {},
            {s.GetPeriod(1), s.GetPeriod(0)},
            map,
            centre,
            1.0,
            s.IsKindOf(QxgPlane::kClassInfo.id),
            {},
            {},
            {},
            {},
            0.0,
            {Variation::kGeneral, Variation::kGeneral},
            NAN};
  QxgVector3d frame[6];
  if (c.affine && s.EvaluateDerivatives(0, 0, 1, frame) == 0) {
    c.origin = frame[0];
    c.axisU = frame[1];
    c.axisV = frame[2];
    c.normal = map.ApplyVector(c.axisU).Cross(map.ApplyVector(c.axisV));
    c.normalLength = c.normal.Length();
  } else {
    c.affine = false;
  }
  if (s.IsKindOf(QxgCylinder::kClassInfo.id)) {
    c.variation[0] = Variation::kTrigonometric;
    c.variation[1] = Variation::kQuadratic;
  } else if (s.IsKindOf(QxgExtrusion::kClassInfo.id)) {
    c.variation[1] = Variation::kQuadratic;
  } else if (s.IsKindOf(QxgCone::kClassInfo.id)) {
    c.variation[0] = Variation::kTrigonometric;
    c.variation[1] = Variation::kQuadratic;
    if (double apex; s.GetSingularParameter(apex) == 0) c.apex = apex;
  } else if (s.IsKindOf(QxgRevolution::kClassInfo.id)) {
    c.variation[1] = Variation::kTrigonometric;  // a rotation by v: its area element is the same all round
  } else if (s.IsKindOf(QxgSphere::kClassInfo.id) || s.IsKindOf(QxgTorus::kClassInfo.id)) {
    c.variation[0] = c.variation[1] = Variation::kTrigonometric;
  }
  for (int d = 0; d < 2; ++d)
    c.knots[d] = SurfaceKnots(s, d);
  const QxgBoundingBox2d b = face.GetParameterBox();
  c.box[0] = b.umin;
  c.box[1] = b.vmin;
  c.box[2] = b.umax;
  c.box[3] = b.vmax;
  const bool natural = face.GetSense() != QxIsNormalTurned(s);
  c.sign = natural ? 1.0 : -1.0;
  if (map.Determinant() < 0) c.sign = -c.sign;
  return c;
}

bool Bounded(const double box[4]) {
  for (int i = 0; i < 4; ++i)
    if (!(std::abs(box[i]) < kQxgUnbounded * 0.5)) return false;
  return true;
}

// Whether the parameter box covers the whole surface without a boundary: each direction is
// closed, or both of its ends shrink to a point (a sphere's poles).
bool ClosedAllRound(const Context& c) {
  if (!Bounded(c.box)) return false;
  const bool closedU = c.surface.IsClosed(1), closedV = c.surface.IsClosed(0);
  auto poles = [&](bool alongU) {
    const std::array<double, 2> a0{c.box[0], c.box[1]}, a1{c.box[2], c.box[1]};  // v = vmin
    const std::array<double, 2> b0{c.box[0], c.box[3]}, b1{c.box[2], c.box[3]};  // v = vmax
    const std::array<double, 2> l0{c.box[0], c.box[1]}, l1{c.box[0], c.box[3]};  // u = umin
    const std::array<double, 2> r0{c.box[2], c.box[1]}, r1{c.box[2], c.box[3]};  // u = umax
    return alongU ? Collapses(c, a0, a1) && Collapses(c, b0, b1)
                  : Collapses(c, l0, l1) && Collapses(c, r0, r1);
  };
  return (closedU || poles(false)) && (closedV || poles(true));
}

int WholeBox(const Context& c, QxFaceIntegrals& out) {
  if (!Bounded(c.box)) return 1;
  const double hu = (c.box[2] - c.box[0]) / kLoopless, hv = (c.box[3] - c.box[1]) / kLoopless;
  double area = 0, volume = 0;
  for (int p = 0; p < kLoopless; ++p)
    for (int i = 0; i < 8; ++i)
      for (int q = 0; q < kLoopless; ++q)
        for (int j = 0; j < 8; ++j) {
          const double u = c.box[0] + (p + 0.5 + 0.5 * kGaussX[i]) * hu;
          const double v = c.box[1] + (q + 0.5 + 0.5 * kGaussX[j]) * hv;
          double a, vol;
          Integrand(c, u, v, a, vol);
          const double w = 0.25 * hu * hv * kGaussW[i] * kGaussW[j];
          area += w * a;
          volume += w * vol;
        }
  out.area = area;
  out.volume = c.sign * volume;
  return std::isfinite(area) && std::isfinite(volume) ? 0 : 1;
}

// The integrals over one period of each periodic direction, from the box's lower corner.
int WholePeriods(const Context& c, QxFaceIntegrals& out) {
  Context whole = c;
  for (int d = 0; d < 2; ++d)
    if (c.period[d] > 0) whole.box[d + 2] = whole.box[d] + c.period[d];
  return WholeBox(whole, out);
}

// Rings round one period of a surface that is periodic in the primitive's direction too (circles
// cutting a torus into bands) give the band between them only up to whole turns of that period,
// set by the window their points were lifted into. The face's band is the one on the loops' left
// seen from outside: the sums are moved by whole turns until their sign says so.
int FitBandToLoops(const Context& c, bool outsideIsNatural, double& area, double& volume) {
  QxFaceIntegrals whole;
  if (WholePeriods(c, whole) != 0 || !(whole.area > 0)) return 1;
  const double expected = outsideIsNatural ? 1.0 : -1.0;
  const double turns = std::floor(expected * area / whole.area);
  area -= expected * turns * whole.area;
  volume -= expected * turns * c.sign * whole.volume;  // back to the natural side's flux
  return 0;
}
// The vector area 1/2 (a - o) x (b - o) of the straight run from a to b, along the plane's Su x Sv.
double ChordArea(const QxgVector3d& o, const QxgVector3d& n, const QxgVector3d& a, const QxgVector3d& b) {
  return 0.5 * (a - o).Cross(b - o).Dot(n);
}

// A coedge on a plane as a run in space: where it starts and ends, and 1/2 the integral of
// (x - o) x x' dt along it, along the plane's Su x Sv. A line is its chord; other curves take the
// nodes that the integral takes along them.
struct PlanarRun {
  QxgVector3d start, end;
  double area = 0;
};

// The run of a coedge's parameter-space curve, or of its edge's curve; false where neither can
// be evaluated, and without `run` for a degenerate edge.
bool PlanarCoEdge(const Context& c, const QxgVector3d& o, const QxgVector3d& n, const QxCoEdge& co,
                  std::optional<PlanarRun>& run) {
  run.reset();
  const QxgCurve* uv = co.GetCurve();
  const QxEdge* edge = co.GetEdge();
  const QxgCurve* curve = uv ? uv : edge ? edge->GetCurve() : nullptr;
  if (!curve) return true;
  const QxgInterval r = uv ? uv->GetInterval() : edge->GetInterval();
  const bool forward = uv ? co.GetOrientation() : co.ComputeOrientation();
  if (r.IsEmpty()) return false;
  // A point of the run and its derivative: on the plane for a parameter-space curve.
  auto at = [&](double t, QxgVector3d d[2]) {
    if (curve->EvaluateDerivatives(t, 1, d) != 0) return false;
    if (uv) {
      d[0] = c.origin + c.axisU * d[0].x + c.axisV * d[0].y;
      d[1] = c.axisU * d[1].x + c.axisV * d[1].y;
    }
    return true;
  };
  QxgVector3d a[2], b[2];
  if (!at(r.start, a) || !at(r.end, b)) return false;
  PlanarRun out{forward ? a[0] : b[0], forward ? b[0] : a[0], 0.0};
  if (!uv && curve->IsKindOf(QxgLine::kClassInfo.id)) {
    out.area = ChordArea(o, n, out.start, out.end);
  } else {
    const double h = r.Length() / kPanelsPerCoEdge;
    for (int p = 0; p < kPanelsPerCoEdge; ++p)
      for (int i = 0; i < 8; ++i) {
        QxgVector3d d[2];
        if (!at(r.start + (p + 0.5) * h + 0.5 * h * kGaussX[i], d)) return false;
        out.area += 0.25 * h * kGaussW[i] * (d[0] - o).Cross(d[1]).Dot(n);
      }
    if (!forward) out.area = -out.area;
  }
  run = out;
  return true;
}

// The loops' area in a plane's parameters, times |Su x Sv| squared: their vector area along
// Su x Sv, the gaps between coedges closed straight. False where a coedge cannot be followed.
bool PlanarLoopsArea(const Context& c, const QxFace& face, double& area) {
  const QxgVector3d n = c.axisU.Cross(c.axisV);
  area = 0;
  for (const auto& loop : face.GetLoops()) {
    // A closed loop's vector area is the same about any point: one of its own keeps the products
    // small where the loop lies far from the plane's origin.
    QxgVector3d o = c.origin;
    for (const auto& co : loop->GetCoEdges())
      if (const QxVertex* v = co->GetStartVertex()) {
        o = v->GetPoint();
        break;
      }
    std::optional<QxgVector3d> first, last;
    for (const auto& co : loop->GetCoEdges()) {
      std::optional<PlanarRun> run;
      if (!PlanarCoEdge(c, o, n, *co, run)) return false;
      if (!run) continue;
      if (!first) first = run->start;
      if (last) area += ChordArea(o, n, *last, run->start);
      area += run->area;
      last = run->end;
    }
    if (first) {
      area += ChordArea(o, n, *last, *first);
      continue;
    }
    // A loop of degenerate edges only bounds no area.
    for (const auto& co : loop->GetCoEdges()) {
      const QxEdge* edge = co->GetEdge();
      if (edge == nullptr || edge->GetStartVertex() == nullptr) return false;
    }
    if (loop->GetCoEdges().IsEmpty()) return false;
  }
  return std::isfinite(area);
}

// How many of a B-spline's distinct knots lie inside the face's box along a parameter.
std::ptrdiff_t KnotsWithin(const Context& c, int d) {
  const std::vector<double>& k = c.knots[d];
  return std::lower_bound(k.begin(), k.end(), c.box[d + 2]) - std::upper_bound(k.begin(), k.end(), c.box[d]);
}
}  // namespace

int QxLoopSign(const QxFace& face, int& sign) {
  sign = 0;
  if (face.GetSurface() == nullptr || face.GetLoops().IsEmpty()) return 1;
  const QxMatrix identity;
  const Context c = MakeContext(face, identity, {});
  if (c.affine) {
    double area;
    if (!PlanarLoopsArea(c, face, area)) return 1;
    sign = area < 0 ? -1 : 1;
    return 0;
  }
  QxFaceIntegrals f;
  if (QxIntegrateFace(face, identity, {}, f) != 0) return 1;
  sign = f.loopSign;
  return 0;
}

bool QxIsNormalTurned(const QxgSurface& surface) {
  return surface.IsReversed() && !surface.IsKindOf(QxClassId::kRollingBallBlend);
}

int QxIntegrateFace(const QxFace& face, const QxMatrix& map, const QxgVector3d& centre, QxFaceIntegrals& out,
                    QxEdgeNodes* shared) {
  out = {};
  if (face.GetSurface() == nullptr || !map.IsFinite()) return 1;
  Context c = MakeContext(face, map, centre);
  c.shared = shared;
  if (face.GetLoops().IsEmpty()) return WholeBox(c, out);
  // On a B-spline open both ways no loop winds: the primitive runs along u where that crosses
  // fewer knots than along v, and the boundary's panels end where coedges cross the knots of the
  // other parameter.
  const bool open = c.period[0] == 0 && c.period[1] == 0;
  const bool alongU = open && KnotsWithin(c, 0) < KnotsWithin(c, 1);
  if (open && (KnotsWithin(c, 0) > 0 || KnotsWithin(c, 1) > 0)) c.breakAcross = alongU ? 1 : 0;
  std::vector<LoopNodes> loops;
  int netU = 0, netV = 0;
  bool windsU = false, windsV = false;
  for (const auto& loop : face.GetLoops()) {
    LoopNodes nodes;
    if (!FollowLoop(c, *loop, nodes)) return 1;
    netU += nodes.windingU;
    netV += nodes.windingV;
    windsU |= nodes.windingU != 0;
    windsV |= nodes.windingV != 0;
    loops.push_back(std::move(nodes));
  }
  if (windsU && windsV) return 1;  // a loop around both periods of a torus: no cut-free primitive
  // Loops run with the face on their left seen from outside, which in parameter space is their
  // left only when the face's outside is where the surface's natural normal (Su x Sv) points.
  const bool outsideIsNatural = face.GetSense() != QxIsNormalTurned(c.surface);
  // G-form (primitive along v, integrand -G du) unless loops wind in v.
  const bool alongV = !windsV && !alongU;
  std::vector<Node> all;
  for (auto& l : loops)
    all.insert(all.end(), l.nodes.begin(), l.nodes.end());
  const int net = alongV ? netU : netV;
  if (net != 0) {
    // The rest of the region's boundary runs along the box's far edge (a pole on a sphere).
    if (!Bounded(c.box)) return 1;
    const double period = alongV ? c.period[0] : c.period[1];
    const double base = alongV ? c.box[0] : c.box[1];
    if (alongV) {
      const double v = (net > 0) == outsideIsNatural ? c.box[3] : c.box[1];
      Segment(all, {base + std::abs(net) * period * (net > 0), v},
              {base + std::abs(net) * period * (net < 0), v});
    } else {
      const double u = (net > 0) == outsideIsNatural ? c.box[0] : c.box[2];
      Segment(all, {u, base + std::abs(net) * period * (net > 0)},
              {u, base + std::abs(net) * period * (net < 0)});
    }
  }
  // The primitive starts at the box's lower edge, or at the loops' lowest value when the box is
  // unbounded that way (a plane, a cylinder's axis).
  double lo = INFINITY, hi = -INFINITY;
  for (const Node& n : all) {
    lo = std::min(lo, alongV ? n.v : n.u);
    hi = std::max(hi, alongV ? n.v : n.u);
  }
  const int k = alongV ? 1 : 0;
  if (std::abs(c.box[k]) >= kQxgUnbounded * 0.5 || std::abs(c.box[k + 2]) >= kQxgUnbounded * 0.5) {
    c.box[k] = lo;
    c.box[k + 2] = std::max(hi, lo + 1e-300);
  }
  const double ref = c.box[k];
  double area = 0, volume = 0;
  for (const Node& n : all) {
    // A node that does not move across the primitive (on a coedge along which u, or v, stays
    // put) adds nothing, whatever the primitive there.
    if ((alongV ? n.du : n.dv) == 0) continue;
    double ga, gv;
    if (alongV) {
      Primitive(c, true, n.u, ref, n.v, ga, gv);
      area -= ga * n.du;
      volume -= gv * n.du;
    } else {
      Primitive(c, false, n.v, ref, n.u, ga, gv);
      area += ga * n.dv;
      volume += gv * n.dv;
    }
  }
  if (!std::isfinite(area) || !std::isfinite(volume)) return 1;
  out.loopSign = area < 0 ? -1 : 1;
  if (windsU != windsV && net == 0 && c.period[k] > 0 &&
      FitBandToLoops(c, outsideIsNatural, area, volume) != 0)
    return 1;
  // The loops give the region; the face's sense gives which way it faces.
  const double regionSign = area < 0 ? -1.0 : 1.0;
  out.area = std::abs(area);
  out.volume = c.sign * regionSign * volume;
  // Loops that wind round nothing and run clockwise as seen from outside are holes: on a surface
  // closed all round (a torus, a sphere) the face is the rest of it.
  if (!windsU && !windsV && (area > 0) != outsideIsNatural && ClosedAllRound(c)) {
    QxFaceIntegrals whole;
    if (WholeBox(c, whole) != 0) return 1;
    out.area = whole.area - out.area;
    out.volume = whole.volume - out.volume;
  }
  return 0;
}

int QxGetParameterLoops(const QxFace& face, std::vector<QxParameterLoop>& out) {
  out.clear();
  if (face.GetSurface() == nullptr) return 1;
  const QxMatrix identity;
  const Context c = MakeContext(face, identity, {});
  for (const auto& loop : face.GetLoops()) {
    LoopNodes nodes;
    if (!FollowLoop(c, *loop, nodes)) return 1;
    out.push_back({nodes.points, nodes.windingU, nodes.windingV});
  }
  return 0;
}
