// What every surface shares: checked evaluation, normals (with the limit at poles), closedness,
// degenerate points and inversion through the one projection routine.
#include "kernel/geometry/QxgSurface.h"

#include "src/geometry/Convert.h"
#include "src/geometry/Projection.h"

#include <algorithm>
#include <cmath>

using namespace kgeom;

namespace {
// Half width of the sampled window in an unbounded direction, about a closed-form guess.
constexpr double kUnboundedWindow = 1.0;
// An end need only reach half of kQxgUnbounded in size to count, and one such end makes the whole
// direction unbounded.
bool Unbounded(double lo, double hi) {
  return lo <= -kQxgUnbounded * 0.5 || hi >= kQxgUnbounded * 0.5;
}

// Where feet may lie, and where an unbounded direction is sampled (about the seeds).
SurfaceProjection ProjectionSetup(const QxgSurface& surface, std::vector<std::pair<double, double>> seeds) {
  double box[4];
  surface.GetParameterBox(box);
  SurfaceProjection setup;
  setup.seeds = std::move(seeds);
  // Reads setup.seeds, which must be filled before this is called: an unbounded direction takes
  // its sampling window from them.
  auto range = [&](int direction, double lo, double hi) {
    ParamRange r{lo, hi, false};
    // Only a box that holds a full period wraps. A cylinder cut to u in [0, pi] keeps a plain
    // interval, so its two edges bound the feet.
    if (surface.IsPeriodic(direction) && hi - lo >= surface.GetPeriod(direction) - 1e-9) {
      r.periodic = true;
      // ParamRange takes hi - lo as the period, so a box wider than one turn is cut to exactly
      // one.
      r.hi = r.lo + surface.GetPeriod(direction);
    }
    if (Unbounded(lo, hi)) {
      // Sample about the closed-form guesses; the iteration itself may go anywhere.
      double a = INFINITY, b = -INFINITY;
      for (const auto& [su, sv] : setup.seeds) {
        const double w = direction == 1 ? su : sv;
        a = std::min(a, w);
        b = std::max(b, w);
      }
      // Without seeds a and b are still infinite with a > b; the window then lies about 0.
      if (!(a <= b)) a = b = 0;
      // The margin grows with the seeds: seeds at 40 and 50 give a margin of 50 and the window
      // [-10, 100], then clipped to the box.
      const double margin = kUnboundedWindow * std::max({1.0, std::abs(a), std::abs(b)});
      r.sampleLo = std::max(lo, a - margin);
      r.sampleHi = std::min(hi, b + margin);
    }
    return r;
  };
  setup.u = range(1, box[0], box[2]);
  setup.v = range(0, box[1], box[3]);
  return setup;
}

// The returned function refers to the surface without owning it, so it must not outlive it. It
// calls the unchecked Evaluate, so non-finite values go on to the search instead of stopping it.
SurfaceEval Evaluator(const QxgSurface& surface) {
  return [&surface](double u, double v, int order, Vec3* s) {
    QxgVector3d q[6];
    surface.Evaluate(u, v, order, q);
    const int n = order == 0 ? 1 : order == 1 ? 3 : 6;
    for (int k = 0; k < n; ++k)
      s[k] = V(q[k]);
  };
}
}  // namespace

// The parameters are not held to the box. s needs room for 1, 3 or 6 vectors at order 0, 1 or 2,
// and may already be overwritten when a non-finite result gives kBadInput.
int QxgSurface::EvaluateDerivatives(double u, double v, int order, QxgVector3d* s) const {
  if (!Finite(u) || !Finite(v) || s == nullptr || order < 0 || order > kMaxDerivative) return kBadInput;
  Evaluate(u, v, order, s);
  const int n = order == 0 ? 1 : order == 1 ? 3 : 6;
  for (int k = 0; k < n; ++k)
    if (!Finite(s[k])) return kBadInput;
  return kOk;
}

int QxgSurface::EvaluatePoint(double u, double v, double, QxgVector3d& point) const {
  QxgVector3d s[6];
  const int status = EvaluateDerivatives(u, v, 0, s);
  if (status == kOk) point = s[0];
  return status;
}

int QxgSurface::GetNormal(double u, double v, double, QxgVector3d& normal) const {
  QxgVector3d s[6];
  if (EvaluateDerivatives(u, v, 1, s) != kOk) return kBadInput;
  Vec3 n = V(s[1]).cross(V(s[2]));
  const double scale = (V(s[1]).norm() + V(s[2]).norm());
  // Both sides scale with the square of the derivatives' length, so small and large surfaces are
  // judged alike. The negated form also sends two zero derivatives here, as 0 > 0 is false.
  if (!(n.norm() > 1e-12 * scale * scale)) {
    // A pole or an apex: the limit of the normal from inside the parameter box.
    const double du = 1e-6 * std::max(1.0, box_[2] - box_[0]), dv = 1e-6 * std::max(1.0, box_[3] - box_[1]);
    // The step turns back where it would cross the upper end: at a sphere's pole v = pi/2, sv is
    // -dv.
    const double su = u + du <= box_[2] ? du : -du, sv = v + dv <= box_[3] ? dv : -dv;
    // The step in v comes first because at a sphere's pole or a cone's apex a step in u stays on
    // the same point, where Su still vanishes.
    const double tries[3][2] = {{u, v + sv}, {u + su, v}, {u + su, v + sv}};
    for (const auto& t : tries) {
      if (EvaluateDerivatives(t[0], t[1], 1, s) != kOk) continue;
      n = V(s[1]).cross(V(s[2]));
      if (n.norm() > 0) break;
    }
    if (!(n.norm() > 0)) return kNoSolution;
  }
  n.normalize();
  if (reversed_) n = -n;
  normal = X(n);
  return kOk;
}

void QxgSurface::GetParameterBox(double box[4]) const {
  std::copy(box_, box_ + 4, box);
}

// NaN is refused first, since comparisons with it are false and would let it through the order
// test. Infinite ends and ends that are equal pass.
int QxgSurface::SetParameterBox(const double box[4]) {
  for (int i = 0; i < 4; ++i)
    if (std::isnan(box[i])) return kBadInput;
  if (box[2] < box[0] || box[3] < box[1]) return kBadInput;
  std::copy(box, box + 4, box_);
  ForgetGrid();
  return kOk;
}

// Direction 1 is u and any other value is v; the arrays keep v at index 0 and u at index 1.
bool QxgSurface::IsPeriodic(int direction, int) const {
  return periodic_[direction == 1 ? 1 : 0];
}

double QxgSurface::GetPeriod(int direction) const {
  return IsPeriodic(direction) ? period_[direction == 1 ? 1 : 0] : 0.0;
}

bool QxgSurface::IsClosed(int direction, int) const {
  // A periodic surface trimmed to less than a full period is not closed, though IsPeriodic still
  // holds for it.
  if (IsPeriodic(direction)) {
    const double span = direction == 1 ? box_[2] - box_[0] : box_[3] - box_[1];
    return span >= GetPeriod(direction) - 1e-9;
  }
  // Closed when the two opposite boundary curves coincide.
  const bool alongU = direction == 1;
  const double lo = alongU ? box_[0] : box_[1], hi = alongU ? box_[2] : box_[3];
  const double olo = alongU ? box_[1] : box_[0], ohi = alongU ? box_[3] : box_[2];
  if (Unbounded(lo, hi) || Unbounded(olo, ohi)) return false;
  for (int i = 0; i <= 8; ++i) {
    const double w = olo + (ohi - olo) * i / 8;
    QxgVector3d a, b;
    if (EvaluatePoint(alongU ? lo : w, alongU ? w : lo, 0, a) != kOk ||
        EvaluatePoint(alongU ? hi : w, alongU ? w : hi, 0, b) != kOk)
      return false;
    // The allowance grows with the distance from the origin: 1e-9 up to distance 1, 1e-6 at
    // distance 1000.
    if ((V(a) - V(b)).norm() > 1e-9 * std::max(1.0, V(a).norm())) return false;
  }
  return true;
}

// The tolerance is compared with derivative lengths, not with a distance between points. Parallel
// but nonzero Su and Sv are not reported.
bool QxgSurface::IsDegeneratePoint(double u, double v, double tolerance) const {
  QxgVector3d s[6];
  if (EvaluateDerivatives(u, v, 1, s) != kOk) return false;
  const double t = std::max(tolerance, 1e-15);
  return V(s[1]).norm() <= t || V(s[2]).norm() <= t;
}

int QxgSurface::GetSingularParameter(double&) const {
  return kUnsupported;
}

int QxgSurface::ProjectPoint(const QxgVector3d& p, double tolerance,
                             std::vector<QxgSurfaceSolution>& out) const {
  return Project(p, tolerance, out);
}

// The start is also the only seed, so an unbounded direction has its window about it. `out` is
// written only on success.
int QxgSurface::ProjectPointFrom(const QxgVector3d& p, double u0, double v0, double tolerance,
                                 QxgSurfaceSolution& out) const {
  if (!Finite(p) || !Finite(u0) || !Finite(v0) || !(tolerance >= 0)) return kBadInput;
  const SurfaceProjection setup = ProjectionSetup(*this, {{u0, v0}});
  const SurfaceFoot f = RefineOnSurface(Evaluator(*this), setup, V(p), u0, v0, std::max(tolerance, 1e-15));
  if (!std::isfinite(f.distance)) return kNoSolution;
  out.u = f.u;
  out.v = f.v;
  out.distance = f.distance;
  out.point = X(f.point);
  return kOk;
}

int QxgSurface::Project(const QxgVector3d& p, double tolerance, std::vector<QxgSurfaceSolution>& out) const {
  if (!Finite(p) || !(tolerance >= 0)) return kBadInput;
  SurfaceProjection setup = ProjectionSetup(*this, ProjectionSeeds(p));
  setup.samplesU = SamplesU();
  setup.samplesV = SamplesV();
  // Made on the first search and kept with the surface, so later searches can reuse its samples.
  if (!grid_) grid_ = std::make_shared<SurfaceGrid>();
  setup.grid = grid_.get();
  // Cleared only after the input checks: bad input leaves the caller's earlier solutions in place.
  out.clear();
  for (const SurfaceFoot& f : ProjectOnSurface(Evaluator(*this), setup, V(p), std::max(tolerance, 1e-15))) {
    QxgSurfaceSolution s;
    s.u = f.u;
    s.v = f.v;
    s.distance = f.distance;
    s.point = X(f.point);
    out.push_back(s);
  }
  return out.empty() ? kNoSolution : kOk;
}

int QxgSurface::Transform(const QxMatrix& map) {
  if (!Finite(map)) return kBadInput;
  ApplyTransform(map);
  // The kept samples belong to the surface before the map, so they are dropped once it has been
  // applied.
  ForgetGrid();
  return kOk;
}
