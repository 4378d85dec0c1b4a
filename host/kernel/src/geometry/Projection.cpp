#include "src/geometry/Projection.h"

#include <algorithm>
#include <cmath>

namespace kgeom {

namespace {
constexpr int kNewtonIterations = 80;
constexpr int kMaxSolutions = 8;
constexpr double kRoundOff = 1e-15;  // relative size of a step below rounding
// A refinement step at most this fraction of the one before shows the Hessian good enough to
// keep its second partials for the next step.
constexpr double kContraction = 0.125;
// Steps up to this many rounding units are within an evaluation's noise.
constexpr double kNoiseSteps = 100;

double Clamp(const ParamRange& r, double t) {
  if (r.periodic) return t;  // wrapped at the end, so a seam does not stop the iteration
  return std::clamp(t, r.lo, r.hi);
}

// Whether t lies on an end of a bounded range where the gradient g of the squared distance
// points inwards, so that descent would lead out of the range.
bool Held(const ParamRange& r, double t, double g) {
  return !r.periodic && ((t <= r.lo && g > 0) || (t >= r.hi && g < 0));
}

double Wrap(const ParamRange& r, double t) {
  return r.periodic ? WrapPeriodic(t, r.lo, r.hi - r.lo) : t;
}

bool Finite(const Vec3& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Parameter distance, across the seam for a periodic range.
double ParamGap(const ParamRange& r, double a, double b) {
  double d = std::abs(a - b);
  if (r.periodic) d = std::min(d, std::abs((r.hi - r.lo) - d));
  return d;
}
}  // namespace

namespace {
// A curve point with its first and second derivatives.
struct CurveState {
  double t;
  Vec3 d[3];
};

// Damped Newton on the squared distance from t; the result is unwrapped and holds its point
// (with the derivatives there, or at the last point before a step below the tolerance), so that
// the caller need not evaluate again.
CurveState Descend(const CurveEval& eval, const ParamRange& range, const Vec3& p, double t,
                   double tolerance) {
  CurveState st{t, {}};
  Vec3* d = st.d;
  eval(t, 2, d);
  double best = (d[0] - p).squaredNorm();
  for (int it = 0; it < kNewtonIterations; ++it) {
    const Vec3 r = d[0] - p;
    const double g = d[1].dot(r);
    double h = d[2].dot(r) + d[1].squaredNorm();
    if (!(h > 1e-300)) h = d[1].squaredNorm() + 1e-300;
    double step = -g / h;
    // Backtrack until the distance does not grow: the iteration cannot diverge.
    double tn = st.t;
    Vec3 dn[3];
    bool moved = false;
    const double resolved = std::max(tolerance * 1e-3, kRoundOff * (1 + d[0].norm()));
    for (int half = 0; half < 30; ++half) {
      tn = Clamp(range, st.t + step);
      // A step that would move the point less than rounding can resolve is not taken: converged.
      const double predicted = std::abs(tn - st.t) * d[1].norm();
      if (predicted < resolved) return st;
      // The point decides whether the step is taken; derivatives only for a step taken.
      eval(tn, 0, dn);
      const double dist = (dn[0] - p).squaredNorm();
      if (Finite(dn[0]) && dist <= best) {
        best = dist;
        moved = true;
        break;
      }
      // A step this small that does not bring the point nearer shows the evaluation's own
      // rounding (an intersection curve's point is a nested solve): halving on would only
      // shrink it below `resolved` after as many more evaluations.
      if (predicted < kNoiseSteps * resolved) return st;
      step *= 0.5;
    }
    if (!moved) break;
    const double change = std::abs(tn - st.t) * d[1].norm();
    st.t = tn;
    d[0] = dn[0];
    // Converged: the derivatives of the point before, a step below the tolerance away, serve.
    if (change < tolerance * 1e-3) break;
    eval(tn, 2, dn);
    for (int k = 0; k < 3; ++k)
      d[k] = dn[k];
  }
  return st;
}

// The starts brought to their feet on the cheap curve, each foot there once.
std::vector<double> CoarseStarts(const CurveProjection& setup, const Vec3& p,
                                 const std::vector<double>& starts, double tolerance) {
  const ParamRange& r = setup.range;
  std::vector<double> out;
  for (double s : starts) {
    const CurveState st = Descend(setup.coarse, r, p, s, tolerance);
    if (!Finite(st.d[0])) {
      out.push_back(s);
      continue;
    }
    if ((st.d[0] - p).norm() > setup.radius + setup.coarseDeviation) continue;
    const double speed = std::max(st.d[1].norm(), 1e-12);
    const auto same = [&](double o) {
      return ParamGap(r, Wrap(r, o), Wrap(r, st.t)) * speed < 10 * tolerance || std::abs(o - st.t) < 1e-12;
    };
    if (std::none_of(out.begin(), out.end(), same)) out.push_back(st.t);
  }
  return out;
}
}  // namespace

double RefineOnCurve(const CurveEval& eval, const ParamRange& range, const Vec3& p, double t,
                     double tolerance) {
  return Wrap(range, Descend(eval, range, p, t, tolerance).t);
}

std::vector<CurveFoot> ProjectOnCurve(const CurveEval& eval, const CurveProjection& setup, const Vec3& p,
                                      double tolerance) {
  const ParamRange& r = setup.range;
  const int n = std::max(setup.samples, 4);
  std::vector<double> ts, ds;
  for (int i = 0; i <= n; ++i) {
    const double t = r.SampleLo() + (r.SampleHi() - r.SampleLo()) * i / n;
    Vec3 d[3];
    if (setup.sample) {
      d[0] = setup.sample(t);
    } else {
      eval(t, 0, d);
    }
    ts.push_back(t);
    ds.push_back(Finite(d[0]) ? (d[0] - p).squaredNorm() : INFINITY);
  }
  // Starting values: local minima of the samples, the ends and the given seeds.
  std::vector<double> starts = setup.seeds;
  for (int i = 0; i <= n; ++i) {
    const double prev = i > 0 ? ds[i - 1] : (r.periodic ? ds[n - 1] : INFINITY);
    const double next = i < n ? ds[i + 1] : (r.periodic ? ds[1] : INFINITY);
    if (ds[i] <= prev && ds[i] <= next && std::isfinite(ds[i])) starts.push_back(ts[i]);
  }
  if (setup.coarse) starts = CoarseStarts(setup, p, starts, tolerance);
  std::vector<CurveFoot> feet;
  for (double s : starts) {
    const CurveState st = Descend(eval, r, p, s, tolerance);
    if (!Finite(st.d[0])) continue;
    const double t = Wrap(r, st.t);
    const double dist = (st.d[0] - p).norm();
    bool dup = false;
    for (auto& f : feet)
      if (ParamGap(r, f.t, t) * std::max(st.d[1].norm(), 1e-12) < 10 * tolerance ||
          std::abs(f.t - t) < 1e-12) {
        if (dist < f.distance) f = {t, dist, st.d[0]};
        dup = true;
      }
    if (!dup) feet.push_back({t, dist, st.d[0]});
  }
  std::sort(feet.begin(), feet.end(),
            [](const CurveFoot& a, const CurveFoot& b) { return a.distance < b.distance; });
  if (feet.size() > kMaxSolutions) feet.resize(kMaxSolutions);
  return feet;
}

namespace {
struct SurfaceState {
  double u, v;
  Vec3 s[6];
  double dist2;
};

void Eval(const SurfaceEval& eval, const Vec3& p, SurfaceState& st, int order = 2) {
  eval(st.u, st.v, order, st.s);
  st.dist2 = Finite(st.s[0]) ? (st.s[0] - p).squaredNorm() : INFINITY;
}

// Levenberg-Marquardt on the squared distance: a damped Newton step that falls back towards
// steepest descent, so poles (where Su or Sv vanish) and saddles do not stall or diverge.
// keepSecond: a refinement that follows a foot from a start near it may keep second partials
// over steps (below); one from a sampled start takes them afresh at every step, so that it
// reaches the foot it always did.
SurfaceState Refine(const SurfaceEval& eval, const SurfaceProjection& setup, const Vec3& p, double u,
                    double v, double tolerance, bool keepSecond) {
  SurfaceState st{u, v, {}, 0};
  Eval(eval, p, st);
  double lambda = 1e-9;
  double lastMove = INFINITY;  // how far the last step taken moved the point
  for (int it = 0; it < kNewtonIterations && std::isfinite(st.dist2); ++it) {
    const Vec3 r = st.s[0] - p;
    const Vec3 &su = st.s[1], &sv = st.s[2];
    Eigen::Vector2d g(su.dot(r), sv.dot(r));
    Eigen::Matrix2d h;
    h << su.squaredNorm() + st.s[3].dot(r), su.dot(sv) + st.s[4].dot(r), su.dot(sv) + st.s[4].dot(r),
        sv.squaredNorm() + st.s[5].dot(r);
    // A parameter held at its range's end by a descent that leads outside: the step moves
    // only the other one, so that a foot on the edge of the range settles. The held one's
    // curvature term does not enter that step: left in, a strongly curved edge (a blend's
    // contact path where the ball rolls off a support) makes the matrix indefinite, and the
    // damping it then takes stalls the other parameter short of the foot.
    const bool heldU = Held(setup.u, st.u, g.x()), heldV = Held(setup.v, st.v, g.y());
    if (heldU || heldV) {
      h(0, 1) = h(1, 0) = 0;
      if (heldU) {
        g.x() = 0;
        h(0, 0) = su.squaredNorm();
      }
      if (heldV) {
        g.y() = 0;
        h(1, 1) = sv.squaredNorm();
      }
    }
    const double scale = std::max({h(0, 0), h(1, 1), 1e-300});
    bool accepted = false;
    for (int tries = 0; tries < 40; ++tries) {
      Eigen::Matrix2d m = h;
      m(0, 0) += lambda * scale;
      m(1, 1) += lambda * scale;
      Eigen::Vector2d step = m.ldlt().solve(-g);
      if (!step.allFinite() || m.determinant() <= 0) {
        lambda = std::max(lambda * 10, 1e-6);
        continue;
      }
      // A step that would move the point less than rounding can resolve is not taken: converged.
      const double predicted = (su * step.x() + sv * step.y()).norm();
      const double resolved = std::max(tolerance * 1e-3, kRoundOff * (1 + st.s[0].norm()));
      if (predicted < resolved) return st;
      SurfaceState next{Clamp(setup.u, st.u + step.x()), Clamp(setup.v, st.v + step.y()), {}, 0};
      // The point decides whether the step is taken; derivatives only for a step taken.
      Eval(eval, p, next, 0);
      if (next.dist2 <= st.dist2) {
        const double moved = (next.s[0] - st.s[0]).norm();
        const bool flat = std::abs(next.u - st.u) < 1e-15 && std::abs(next.v - st.v) < 1e-15;
        // Converged: the caller takes only the point, so the last derivatives are not needed.
        if (moved < tolerance * 1e-3 || flat) return next;
        // Second partials only enter the Hessian through their product with the residual, and
        // change little over a step that shrinks fast: those of the point before serve while the
        // steps shrink by kContraction or more, so most steps need first partials only.
        if (!keepSecond || moved > kContraction * lastMove) {
          Eval(eval, p, next);
        } else {
          Eval(eval, p, next, 1);
          std::copy(st.s + 3, st.s + 6, next.s + 3);
        }
        lastMove = moved;
        st = next;
        lambda = std::max(lambda * 0.1, 1e-12);
        accepted = true;
        break;
      }
      // A step this small that does not bring the point nearer shows the evaluation's own
      // rounding (the nested solves of a blend or an offset): damping further would only shrink
      // the step below `resolved` after as many more evaluations.
      if (predicted < kNoiseSteps * resolved) return st;
      lambda *= 10;
    }
    if (!accepted) break;
  }
  return st;
}
}  // namespace

SurfaceFoot RefineOnSurface(const SurfaceEval& eval, const SurfaceProjection& setup, const Vec3& p, double u,
                            double v, double tolerance) {
  const SurfaceState st = Refine(eval, setup, p, u, v, tolerance, true);
  return {Wrap(setup.u, st.u), Wrap(setup.v, st.v), std::sqrt(st.dist2), st.s[0]};
}

namespace {
// Whether two points are the same, bit for bit, or both missing.
bool Same(const Vec3& a, const Vec3& b) {
  return Finite(a) ? a == b : !Finite(b);
}

// The surface's points on the search's grid, v fastest: those kept in setup.grid where it holds
// this grid of this surface, else evaluated into it, or into `own` where none is given.
const std::vector<Vec3>& GridPoints(const SurfaceEval& eval, const SurfaceProjection& setup, int nu, int nv,
                                    std::vector<Vec3>& own) {
  const double ranges[4] = {setup.u.SampleLo(), setup.u.SampleHi(), setup.v.SampleLo(), setup.v.SampleHi()};
  // The probe lies between grid lines in both directions, at no simple share of the ranges.
  const double probe[2] = {ranges[0] + 0.3819660112501051 * (ranges[1] - ranges[0]) / nu,
                           ranges[2] + 0.6180339887498949 * (ranges[3] - ranges[2]) / nv};
  Vec3 probed[6];
  SurfaceGrid* kept = setup.grid;
  if (kept != nullptr) {
    eval(probe[0], probe[1], 0, probed);
    if (kept->nu == nu && kept->nv == nv && std::equal(ranges, ranges + 4, kept->ranges) &&
        kept->probe[0] == probe[0] && kept->probe[1] == probe[1] && Same(kept->probed, probed[0]) &&
        kept->points.size() == static_cast<size_t>((nu + 1) * (nv + 1)))
      return kept->points;
  }
  std::vector<Vec3>& points = kept != nullptr ? kept->points : own;
  points.assign(static_cast<size_t>((nu + 1) * (nv + 1)), Vec3::Zero());
  for (int i = 0; i <= nu; ++i)
    for (int j = 0; j <= nv; ++j) {
      Vec3 s[6];
      eval(ranges[0] + (ranges[1] - ranges[0]) * i / nu, ranges[2] + (ranges[3] - ranges[2]) * j / nv, 0, s);
      points[static_cast<size_t>(i * (nv + 1) + j)] = s[0];
    }
  if (kept != nullptr) {
    kept->nu = nu;
    kept->nv = nv;
    std::copy(ranges, ranges + 4, kept->ranges);
    std::copy(probe, probe + 2, kept->probe);
    kept->probed = probed[0];
  }
  return points;
}
}  // namespace

std::vector<SurfaceFoot> ProjectOnSurface(const SurfaceEval& eval, const SurfaceProjection& setup,
                                          const Vec3& p, double tolerance) {
  const int nu = std::max(setup.samplesU, 2), nv = std::max(setup.samplesV, 2);
  std::vector<double> grid(static_cast<size_t>((nu + 1) * (nv + 1)));
  auto at = [&](int i, int j) -> double& { return grid[static_cast<size_t>(i * (nv + 1) + j)]; };
  auto uAt = [&](int i) { return setup.u.SampleLo() + (setup.u.SampleHi() - setup.u.SampleLo()) * i / nu; };
  auto vAt = [&](int j) { return setup.v.SampleLo() + (setup.v.SampleHi() - setup.v.SampleLo()) * j / nv; };
  std::vector<Vec3> own;
  const std::vector<Vec3>& points = GridPoints(eval, setup, nu, nv, own);
  for (int i = 0; i <= nu; ++i)
    for (int j = 0; j <= nv; ++j) {
      const Vec3& s = points[static_cast<size_t>(i * (nv + 1) + j)];
      at(i, j) = Finite(s) ? (s - p).squaredNorm() : INFINITY;
    }
  std::vector<std::pair<double, double>> starts = setup.seeds;
  std::vector<std::pair<double, int>> order;
  for (int i = 0; i <= nu; ++i)
    for (int j = 0; j <= nv; ++j) {
      const double d = at(i, j);
      if (!std::isfinite(d)) continue;
      bool minimum = true;
      for (int di = -1; di <= 1 && minimum; ++di)
        for (int dj = -1; dj <= 1; ++dj) {
          const int a = i + di, b = j + dj;
          if ((di || dj) && a >= 0 && a <= nu && b >= 0 && b <= nv && at(a, b) < d) {
            minimum = false;
            break;
          }
        }
      if (minimum) order.push_back({d, i * (nv + 1) + j});
    }
  std::sort(order.begin(), order.end());
  for (size_t k = 0; k < order.size() && k < 24; ++k)
    starts.push_back({uAt(order[k].second / (nv + 1)), vAt(order[k].second % (nv + 1))});
  std::vector<SurfaceFoot> feet;
  for (auto [u0, v0] : starts) {
    SurfaceState st = Refine(eval, setup, p, u0, v0, tolerance, false);
    if (!std::isfinite(st.dist2)) continue;
    const double u = Wrap(setup.u, st.u), v = Wrap(setup.v, st.v);
    const double dist = std::sqrt(st.dist2);
    bool dup = false;
    for (auto& f : feet)
      if ((f.point - st.s[0]).norm() < 10 * tolerance) {
        if (dist < f.distance) f = {u, v, dist, st.s[0]};
        dup = true;
      }
    if (!dup) feet.push_back({u, v, dist, st.s[0]});
  }
  std::sort(feet.begin(), feet.end(),
            [](const SurfaceFoot& a, const SurfaceFoot& b) { return a.distance < b.distance; });
  if (feet.size() > kMaxSolutions) feet.resize(kMaxSolutions);
  return feet;
}

}  // namespace kgeom
