// Intersection curves of two surfaces: a cubic spline through the file's chart points, kept from
// turning back on itself, each point refined onto both surfaces by Newton steps on both
// surfaces' parameters at once, or on their tangent planes where that fails. Evaluation reads a
// piecewise Hermite fit of the refined points, so that its cost does not depend on the surfaces.
#include "kernel/geometry/QxgBlend.h"

#include "src/geometry/Convert.h"
#include "src/geometry/HermiteTrack.h"

#include <algorithm>
#include <array>
#include <cmath>

using namespace kgeom;

namespace {
constexpr double kContactTolerance = 1e-12;
constexpr int kRefineIterations = 30;  // bound of the refinement onto two surfaces
// How many refinements inside a chart span may spend their bound of iterations and end farther
// from either surface than the chart lies from the curve before the span's further samples are
// refined by the joint Newton alone: where the surfaces do not meet near the chart (a damaged
// file's), the tangent planes send each refinement back and forth to its bound, and one for
// every exact sample of the span's fit only misses again. Real files miss at most 6 times in a
// span, where a curve runs past a blend's arc.
constexpr int kMissedRefinements = 12;
// Bound of the joint Newton, which converges in a few steps from a followed point, and the step
// (relative to the point's size) below which it has settled.
constexpr int kJointIterations = 12;
constexpr double kSettled = 1e-14;
// The step, relative to the point's size, below which a joint Newton that has stopped
// converging quadratically stands at the surfaces' evaluation noise.
constexpr double kNoise = 1e-12;
// The largest distance, relative to the point's size, of a followed intersection point from
// either surface.
constexpr double kFollowedGap = 1e-9;
// How far an intersection curve follows its feet beyond an offset surface's box, in box widths:
// as far as the base's extension goes, which keeps the box finite.
constexpr double kOffsetReach = 100.0;
// How far a refinement that finds no point within a rolling-ball blend's arc follows its feet on
// along the blend's section circle, in arc widths each way: the curves of a blend rolling on
// another run on that circle up to about an arc's width past its ends, where the ball touches
// the tube off its face.
constexpr double kArcReach = 1.0;
constexpr std::uint32_t kTerminatorLimit = 1;  // a limit where the surfaces touch ('T')
// The model's resolution, relative to the point's size as kFollowedGap is: the least tolerance
// of its edges and vertices (lengths in metres). A point this near both surfaces is on both.
constexpr double kResolution = 1e-8;
// The longest bend of a 'T' end, as a share of its span's chord, so that the span keeps running
// on along its chord.
constexpr double kBendReach = 0.5;
// A 'T' end's closing span is checked against both surfaces at this many equal steps across it.
constexpr int kClosingChecks = 8;
// The most a second derivative may change the tangent over a chart step, in tangent lengths: a
// chart turns by a few degrees a step, and its speed changes by a fraction.
constexpr double kStepTurn = 16.0;

// The weight of a 'T' end's bend at b across its span (1 at the terminator) and its first two
// derivatives: both ends flat, so the bent span keeps the refined tangents at both.
double Fade(double b) {
  return b * b * (3 - 2 * b);
}
double FadeRate(double b) {
  return 6 * b * (1 - b);
}
double FadeCurvature(double b) {
  return 6 - 12 * b;
}

// The polynomial sum of c[k] b^k and its first two derivatives in b, by Horner's rule.
void Quintic(const std::array<QxgVector3d, 6>& c, double b, Vec3 d[3]) {
  d[0] = V(c[5]);
  d[1] = d[2] = Vec3::Zero();
  for (int k = 4; k >= 0; --k) {
    d[2] = d[2] * b + 2 * d[1];
    d[1] = d[1] * b + d[0];
    d[0] = d[0] * b + V(c[static_cast<size_t>(k)]);
  }
}

// The quintic in b on [0, 1] (its coefficients, as Quintic takes them) from its value and
// first two derivatives at both ends.
std::array<QxgVector3d, 6> QuinticBetween(const Vec3& p0, const Vec3& v0, const Vec3& a0, const Vec3& p1,
                                          const Vec3& v1, const Vec3& a1) {
  const Vec3 rise = p1 - p0;
  return {X(p0),
          X(v0),
          X(0.5 * a0),
          X(10 * rise - 6 * v0 - 4 * v1 - 1.5 * a0 + 0.5 * a1),
          X(-15 * rise + 8 * v0 + 7 * v1 + 1.5 * a0 - a1),
          X(6 * rise - 3 * v0 - 3 * v1 - 0.5 * a0 + 0.5 * a1)};
}

// The rates (du, dv) at which a foot with partials s (point, Su, Sv, ...) moves for the point to
// move at x1: [Su Sv] (du, dv) = x1 in the least-squares sense.
Eigen::Vector2d FootRates(const QxgVector3d s[], const Vec3& x1) {
  const Vec3 su = V(s[1]), sv = V(s[2]);
  Eigen::Matrix2d g;
  g << su.squaredNorm(), su.dot(sv), su.dot(sv), sv.squaredNorm();
  return g.ldlt().solve(Eigen::Vector2d(su.dot(x1), sv.dot(x1)));
}

// The component along n of the second derivative of a point that moves over the surface with
// partials s up to the second, its foot at the rates (du, dv): II(x', x') for unit n.
double NormalBend(const QxgVector3d s[6], const Eigen::Vector2d& rate, const Vec3& n) {
  const double du = rate(0), dv = rate(1);
  return n.dot(V(s[3]) * du * du + 2 * V(s[4]) * du * dv + V(s[5]) * dv * dv);
}

// Where two surfaces touch, with partials s up to the second at their feet: the end derivatives
// (per unit b, b's step in t given) of a curve that reaches there along the chart (its
// derivatives c in t) in the surfaces' common tangent plane, bending out of it by the mean of
// their normal curvatures. False where a normal or a rate is not defined.
bool TouchingEnd(const QxgVector3d s[2][6], const QxgVector3d c[3], double step, Vec3& v1, Vec3& a1) {
  Vec3 n = Vec3::Zero();  // the mean of the two normals, which are all but parallel here
  for (int k = 0; k < 2; ++k) {
    Vec3 normal = V(s[k][1]).cross(V(s[k][2]));
    if (!(normal.norm() > 0)) return false;
    normal.normalize();
    n += k == 1 && normal.dot(n) < 0 ? Vec3(-normal) : normal;
  }
  if (!(n.norm() > 0)) return false;
  n.normalize();
  v1 = (V(c[1]) - n * n.dot(V(c[1]))) * step;
  double bend = 0;  // the mean of the surfaces' normal curvatures along v1, times its length squared
  for (int k = 0; k < 2; ++k) {
    const Eigen::Vector2d r = FootRates(s[k], v1);
    if (!r.allFinite()) return false;
    bend += 0.5 * NormalBend(s[k], r, n);
  }
  a1 = V(c[2]) * (step * step);
  a1 += n * (bend - n.dot(a1));
  return true;
}

// The tangent at chart point i from its neighbours alone: the parabola's through them in chord
// length, as long as the harmonic mean of the speeds (chord over knot spacing) on either side
// (the one at an open end).
Vec3 Local(const std::vector<QxgVector3d>& chart, const std::vector<double>& knots, bool closed, size_t i) {
  const size_t last = chart.size() - 1;
  // The unit chord of span k, its length and the speed across it.
  auto chord = [&](size_t k, double& length, double& speed) -> Vec3 {
    const Vec3 d = V(chart[k + 1]) - V(chart[k]);
    length = d.norm();
    speed = length / (knots[k + 1] - knots[k]);
    return length > 0 ? Vec3(d / length) : Vec3::Zero();
  };
  double h0, h1, v0, v1;
  if (last == 1) {  // two points: the straight segment
    const Vec3 d = chord(0, h0, v0);
    return d * v0;
  }
  const bool wraps = closed && (i == 0 || i == last);
  Vec3 direction;
  double size;
  if (!wraps && (i == 0 || i == last)) {
    // The end tangent of the parabola through the last three points.
    const bool first = i == 0;
    const Vec3 near = chord(first ? 0 : last - 1, h0, v0), far = chord(first ? 1 : last - 2, h1, v1);
    const double w = h0 + h1 > 0 ? h0 / (h0 + h1) : 0;
    direction = first ? Vec3(near - w * (far - near)) : Vec3(near + w * (near - far));
    size = v0;
  } else {
    const Vec3 in = chord(i == 0 ? last - 1 : i - 1, h0, v0), out = chord(i == last ? 0 : i, h1, v1);
    const double sum = h0 + h1;
    direction = sum > 0 ? Vec3((h1 * in + h0 * out) / sum) : Vec3::Zero();
    size = v0 + v1 > 0 ? 2 * v0 * v1 / (v0 + v1) : 0;
  }
  const double norm = direction.norm();
  return norm > 0 ? Vec3(direction * (size / norm)) : Vec3::Zero();
}

// Whether a cubic Hermite span with end tangents alpha and beta times its chord (as components
// along it) runs back along its chord somewhere: where the derivative of that component, the
// quadratic 3 (alpha + beta - 2) b^2 + (6 - 4 alpha - 2 beta) b + alpha, falls below 0 on [0, 1].
bool TurnsBack(double alpha, double beta) {
  if (alpha < 0 || beta < 0) return true;
  const double a = 3 * (alpha + beta - 2), b = 6 - 4 * alpha - 2 * beta;
  if (!(a > 0)) return false;
  const double at = -b / (2 * a);
  return at > 0 && at < 1 && alpha - b * b / (4 * a) < 0;
}

// Whether the chart runs back at one of its points: the chords on either side more than a right
// angle apart. A chart samples a smooth curve finely enough that its chords turn by a few
// degrees at each point; one that turns back holds a point off the curve, and every point of
// the curve near it would cost a search of both surfaces.
bool TurnsBackAt(const std::vector<QxgVector3d>& chart) {
  for (size_t i = 1; i + 1 < chart.size(); ++i)
    if ((V(chart[i]) - V(chart[i - 1])).dot(V(chart[i + 1]) - V(chart[i])) < 0) return true;
  return false;
}

void Limit(const std::vector<QxgVector3d>& chart, const std::vector<double>& knots, bool closed,
           std::vector<Vec3>& t) {
  // Where chart points are spaced very unevenly (dense where the surfaces come to touch) the
  // spline overshoots and turns back on itself, and its normal planes then cut the curve
  // anywhere. As in a monotone spline, a tangent that runs against a neighbouring chord takes
  // the local one, and a span that would still run back along its chord has both its end
  // tangents shortened.
  const size_t n = chart.size(), last = n - 1;
  auto chord = [&](size_t i) -> Vec3 { return V(chart[i + 1]) - V(chart[i]); };
  const size_t points = closed ? last : n;  // a closed chart's last point is its first
  for (size_t i = 0; i < points; ++i) {
    const bool before = closed || i > 0, after = closed || i < last;
    if ((before && t[i].dot(chord(i == 0 ? last - 1 : i - 1)) <= 0) || (after && t[i].dot(chord(i)) <= 0))
      t[i] = Local(chart, knots, closed, i);
  }
  if (closed) t[last] = t[0];
  for (size_t i = 0; i < last; ++i) {
    const Vec3 d = chord(i);
    const double l2 = d.squaredNorm();
    if (!(l2 > 0)) continue;
    const double h = knots[i + 1] - knots[i];  // tangents per unit x, spans h long
    const double alpha = h * t[i].dot(d) / l2, beta = h * t[i + 1].dot(d) / l2;
    if (!TurnsBack(alpha, beta)) continue;
    // Both shortened onto the quarter circle of radius 3, where no span turns back.
    const double f = 3 / std::sqrt(alpha * alpha + beta * beta);
    t[i] *= f;
    t[i + 1] *= f;
    if (closed && i + 1 == last) t[0] = t[last];
    if (closed && i == 0) t[last] = t[0];
  }
}

// The plane normal to the chart at a parameter: its point, the chart's first two derivatives
// there and the unit tangent.
struct NormalPlane {
  Vec3 x0, d0, dd0, T;
  Vec3 ddd0 = Vec3::Zero();  // the chart's third derivative, where the second of points is wanted
};

// From the chart's point and derivatives; false where the chart stands still.
bool PlaneOf(const QxgVector3d c[3], NormalPlane& plane) {
  plane.x0 = V(c[0]);
  plane.d0 = V(c[1]);
  plane.dd0 = V(c[2]);
  if (!(plane.d0.norm() > 0)) return false;
  plane.T = plane.d0.normalized();
  return true;
}

bool Tangent(const NormalPlane& plane, const Vec3& x, const Vec3 n[2], QxgVector3d& out) {
  // The tangent runs along n1 x n2; its length keeps the point in the moving plane:
  // T . (x' - x0') + T' . (x - x0) = 0.
  const Vec3& T = plane.T;
  Vec3 tau = n[0].cross(n[1]);
  if (!(tau.norm() > 1e-12)) tau = T;  // touching surfaces: follow the chart
  const Vec3 dT = (plane.dd0 - T * T.dot(plane.dd0)) / plane.d0.norm();
  const double denom = T.dot(tau);
  if (!(std::abs(denom) > 0)) return false;
  out = X(tau * ((T.dot(plane.d0) - dT.dot(x - plane.x0)) / denom));
  return true;
}

// The curve's second derivative at x, where its tangent is x1, from both surfaces' partials up
// to the second at its feet: on each surface x'' . n = II(x', x') with x' = Su u' + Sv v', and
// the moving plane keeps T . (x - x0) = 0 twice over:
// T . x'' = T . x0'' - 2 T' . (x' - x0') - T'' . (x - x0). False where the surfaces touch.
bool Curvature(const NormalPlane& plane, const Vec3& x, const Vec3& x1, const QxgVector3d s[2][6],
               Vec3& out) {
  Eigen::Matrix3d m;
  Eigen::Vector3d rhs;
  for (int k = 0; k < 2; ++k) {
    const Vec3 su = V(s[k][1]), sv = V(s[k][2]);
    Vec3 n = su.cross(sv);
    const double size = su.norm() + sv.norm();
    if (!(n.norm() > 1e-12 * size * size)) return false;
    n.normalize();
    const Eigen::Vector2d rate = FootRates(s[k], x1);
    if (!rate.allFinite()) return false;
    m.row(k) = n.transpose();
    rhs(k) = NormalBend(s[k], rate, n);
  }
  const Vec3& T = plane.T;
  const double speed = plane.d0.norm();
  const Vec3 dT = (plane.dd0 - T * T.dot(plane.dd0)) / speed;
  const Vec3 ddT =
      (plane.ddd0 - T * T.dot(plane.ddd0) - 2 * dT * T.dot(plane.dd0) - T * dT.dot(plane.dd0)) / speed;
  m.row(2) = T.transpose();
  rhs(2) = T.dot(plane.dd0) - 2 * dT.dot(x1 - plane.d0) - ddT.dot(x - plane.x0);
  // Surfaces that meet at a small angle leave the system ill-conditioned: their normals' cross
  // product is the tangent's direction, and Tangent follows the chart below the same bound.
  if (!(m.row(0).cross(m.row(1)).norm() > 1e-12)) return false;
  out = m.partialPivLu().solve(rhs);
  return out.allFinite();
}

// Periodic directions wrap as the projections wrap them; a bounded direction must not be left.
bool Within(const QxgSurface& s, const double box[4], double& u, double& v) {
  double* p[2] = {&u, &v};
  for (int d = 0; d < 2; ++d) {
    const int direction = d == 0 ? 1 : 0;  // IsPeriodic takes 1 for u and 0 for v
    const double lo = box[d], hi = box[d + 2];
    if (s.IsPeriodic(direction) && hi - lo >= s.GetPeriod(direction) - 1e-9) {
      *p[d] = WrapPeriodic(*p[d], lo, s.GetPeriod(direction));
    } else if (*p[d] < lo || *p[d] > hi) {
      return false;
    }
  }
  return true;
}

// The joint Newton's result from its last evaluation s at parameters w (u1, v1, u2, v2): the
// point, its tangent and the feet's rates along the curve, which seed the next point.
struct Settled {
  QxgVector3d point, tangent;
  double fu[2], fv[2], du[2], dv[2];
};
bool Settle(const NormalPlane& plane, const double w[4], const QxgVector3d s[2][3], Settled& out) {
  const Vec3 a = V(s[0][0]), b = V(s[1][0]);
  const Vec3 x = 0.5 * (a + b);
  if (!((a - b).norm() <= kFollowedGap * (1 + x.norm()))) return false;
  Vec3 n[2];
  for (int k = 0; k < 2; ++k) {
    const Vec3 su = V(s[k][1]), sv = V(s[k][2]);
    n[k] = su.cross(sv);
    const double size = su.norm() + sv.norm();
    if (!(n[k].norm() > 1e-12 * size * size)) return false;  // a pole: the normal is a limit there
    n[k].normalize();
  }
  out.point = X(x);
  if (!Tangent(plane, x, n, out.tangent)) return false;
  const Vec3 tangent = V(out.tangent);
  for (size_t k = 0; k < 2; ++k) {
    const Eigen::Vector2d rate = FootRates(s[k], tangent);
    out.fu[k] = w[2 * k];
    out.fv[k] = w[2 * k + 1];
    out.du[k] = rate.allFinite() ? rate(0) : 0;
    out.dv[k] = rate.allFinite() ? rate(1) : 0;
  }
  return true;
}
}  // namespace

QxgIntersectionCurve::QxgIntersectionCurve(QxSmartPtr<QxgSurface> s1, QxSmartPtr<QxgSurface> s2,
                                           std::vector<QxgVector3d> chart, double base, double scale,
                                           bool endTerminator, bool startTerminator)
    : QxgCurve(3, {base, base + scale * static_cast<double>(chart.size() - 1)}, true),
      s1_(std::move(s1)),
      s2_(std::move(s2)),
      chart_(std::move(chart)),
      base_(base),
      scale_(scale) {
  const double span = (V(chart_.front()) - V(chart_.back())).norm();
  closed_ = chart_.size() > 2 && span <= 1e-9 * (1 + V(chart_.front()).norm());
  Knots(endTerminator && !closed_);
  terminator_[0] = startTerminator && !closed_;
  terminator_[1] = endTerminator && !closed_;
  SetInterval({base_ + scale_ * knots_.front(), base_ + scale_ * knots_.back()});
  Tangents();
  Reach();
  Extent();
  Fit(kFitTolerance);
}

void QxgIntersectionCurve::Fit(double tolerance) {
  // One coarse span of the fit per chart span: the chart's points are where the refinement is
  // anchored, and its spacing follows the curve's turning.
  std::vector<double> breaks(knots_.size());
  for (size_t i = 0; i < knots_.size(); ++i)
    breaks[i] = base_ + scale_ * knots_[i];
  HermiteTrackOptions options;
  options.dimension = 3;
  options.order = 2;
  options.tolerance = tolerance;
  options.periodic = closed_;
  options.smoothAtBreaks = false;
  track_ = std::make_shared<const HermiteTrack>(std::move(breaks), options);
}

bool QxgIntersectionCurve::Exact(double t, double* out, size_t span) const {
  // The chart is only C1 at its points where its tangents were limited, and its third
  // derivative jumps at every one: the curve's derivatives there differ on either side.
  const int outer = sampleSpan_;
  sampleSpan_ = static_cast<int>(span);
  QxgVector3d jet[3];
  const bool found = OnCurve(t, jet);
  sampleSpan_ = outer;
  if (!found) return false;
  for (int k = 0; k < 9; ++k)
    out[k] = jet[k / 3][k % 3];
  return true;
}

void QxgIntersectionCurve::Extent() {
  Vec3 lo = V(chart_.front()), hi = lo;
  for (const QxgVector3d& p : chart_) {
    lo = lo.cwiseMin(V(p));
    hi = hi.cwiseMax(V(p));
  }
  extent_ = (hi - lo).norm();
}

void QxgIntersectionCurve::Knots(bool endTerminator) {
  // Chart point i sits at x = i. A 'T' end's point, where the surfaces come to touch, lies
  // beyond the chart's last point by a fraction of a chart step: its span is as long in x as
  // its chord makes it at the neighbouring span's speed.
  const size_t n = chart_.size();
  knots_.resize(n);
  for (size_t i = 0; i < n; ++i)
    knots_[i] = static_cast<double>(i);
  if (!endTerminator || n < 3) return;
  const double near = (V(chart_[n - 1]) - V(chart_[n - 2])).norm(),
               far = (V(chart_[n - 2]) - V(chart_[n - 3])).norm();
  if (near > 0 && far > near) knots_[n - 1] = knots_[n - 2] + near / far;
}

void QxgIntersectionCurve::Tangents() {
  // The C2 cubic spline through the chart over the knots, in Hermite form. Its moments M (second
  // derivatives), with h the knot spacings (1 but at a 'T' end): h[i-1] M[i-1] + 2 (h[i-1] +
  // h[i]) M[i] + h[i] M[i+1] = 6 ((P[i+1] - P[i]) / h[i] - (P[i] - P[i-1]) / h[i-1]), natural
  // ends for an open chart, wrapping round for a closed one.
  const size_t n = chart_.size(), last = n - 1;
  const size_t m = closed_ ? last : n;  // unknowns (a closed chart repeats its first point)
  const Eigen::Index size = static_cast<Eigen::Index>(m);
  Eigen::MatrixXd a = Eigen::MatrixXd::Zero(size, size);
  Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(size, 3);
  for (size_t i = 0; i < m; ++i) {
    const Eigen::Index r = static_cast<Eigen::Index>(i);
    if (!closed_ && (i == 0 || i == m - 1)) {
      a(r, r) = 1;
      continue;
    }
    const size_t prev = (i + m - 1) % m, next = (i + 1) % m;
    const double h0 = Spacing(prev), h1 = Spacing(i);
    a(r, static_cast<Eigen::Index>(prev)) += h0;
    a(r, r) += 2 * (h0 + h1);
    a(r, static_cast<Eigen::Index>(next)) += h1;
    rhs.row(r) =
        6 * ((V(chart_[next]) - V(chart_[i])) / h1 - (V(chart_[i]) - V(chart_[prev])) / h0).transpose();
  }
  const Eigen::MatrixXd solved = a.partialPivLu().solve(rhs);
  auto moment = [&](size_t i) -> Vec3 { return solved.row(static_cast<Eigen::Index>(i % m)).transpose(); };
  std::vector<Vec3> t(n);
  for (size_t i = 0; i < last; ++i) {
    const double h = Spacing(i);
    t[i] = (V(chart_[i + 1]) - V(chart_[i])) / h - h * (2 * moment(i) + moment(i + 1)) / 6;
  }
  const double h = Spacing(last - 1);
  t[last] =
      closed_
          ? t[0]
          : Vec3((V(chart_[last]) - V(chart_[last - 1])) / h + h * (moment(last - 1) + 2 * moment(last)) / 6);
  Limit(chart_, knots_, closed_, t);
  tangents_.resize(n);
  for (size_t i = 0; i < n; ++i)
    tangents_[i] = X(t[i]);
}

void QxgIntersectionCurve::Reach() {
  // An offset keeps its base's box, but the curve may run on past it where the base's
  // extension carries on: feet held at the box's edge never settle on the curve, and each
  // point then costs the whole iteration; real curves run on one and a half widths past the
  // box. The joint Newton stays within a chart step of the chart wherever that is, so followed
  // feet may go on along the extension.
  for (int k = 0; k < 2; ++k) {
    const QxSmartPtr<QxgSurface>& s = k == 0 ? s1_ : s2_;
    reach_[k] = s;
    if (!s->IsKindOf(QxClassId::kOffsetSurface)) continue;
    double box[4];
    s->GetParameterBox(box);
    for (int d = 0; d < 2; ++d) {  // u, then v; IsPeriodic takes 1 for u and 0 for v
      const double width = box[d + 2] - box[d];
      if (s->IsPeriodic(d == 0 ? 1 : 0) || !(width < kQxgUnbounded * 0.5)) continue;
      box[d] -= kOffsetReach * width;
      box[d + 2] += kOffsetReach * width;
    }
    QxSmartPtr<QxgSurface> wide(s->Copy());
    if (wide && wide->SetParameterBox(box) == kOk) reach_[k] = wide;
  }
  // A rolling-ball blend's box in v holds the arc between its contacts, but the blend is a tube
  // about its spine: past the arc's ends its section circle carries on (the arc's closed form
  // holds for any v), and a curve on it may run on there.
  for (int k = 0; k < 2; ++k) {
    past_[k] = reach_[k];
    if (!reach_[k]->IsKindOf(QxClassId::kRollingBallBlend)) continue;
    double box[4];
    reach_[k]->GetParameterBox(box);
    const double width = box[3] - box[1];
    box[1] -= kArcReach * width;
    box[3] += kArcReach * width;
    QxSmartPtr<QxgSurface> wide(reach_[k]->Copy());
    if (wide && wide->SetParameterBox(box) == kOk) past_[k] = wide;
  }
}

QxgCurve* QxgIntersectionCurve::Copy() const {
  return new QxgIntersectionCurve(*this);
}

QxgInterval QxgIntersectionCurve::Domain() const {
  return closed_ ? QxgInterval{-kQxgUnboundedCurve, kQxgUnboundedCurve}
                 : QxgInterval{base_ + scale_ * knots_.front(), base_ + scale_ * knots_.back()};
}
std::vector<double> QxgIntersectionCurve::ChartParameters() const {
  std::vector<double> out;
  out.reserve(knots_.size());
  for (const double x : knots_)
    out.push_back(base_ + scale_ * x);
  return out;
}

double QxgIntersectionCurve::NaturalPeriod() const {
  return closed_ ? scale_ * knots_.back() : 0.0;
}

void QxgIntersectionCurve::Chart(double t, QxgVector3d d[3], QxgVector3d* third) const {
  // The cubic Hermite span between the knots on either side, b from 0 to 1 across it; while a
  // sample of the fit is taken, the span it builds, whose ends are its limits from inside.
  double x = (t - base_) / scale_;
  size_t i = 0;
  if (sampleSpan_ >= 0) {
    i = static_cast<size_t>(sampleSpan_);
  } else {
    if (closed_) x = WrapPeriodic(x, 0, knots_.back());
    x = std::clamp(x, knots_.front(), knots_.back());
    i = Span(x);
  }
  const double h = Spacing(i), b = (x - knots_[i]) / h, a = 1 - b;
  const Vec3 p0 = V(chart_[i]), p1 = V(chart_[i + 1]), m0 = h * V(tangents_[i]), m1 = h * V(tangents_[i + 1]);
  // Basis: a²(1 + 2b), b a², b²(1 + 2a), -b² a.
  d[0] = X(a * a * (1 + 2 * b) * p0 + b * a * a * m0 + b * b * (1 + 2 * a) * p1 - b * b * a * m1);
  d[1] = X((6 * a * b * (p1 - p0) + a * (1 - 3 * b) * m0 + b * (1 - 3 * a) * m1) / (h * scale_));
  d[2] = X(((6 - 12 * b) * (p1 - p0) + (6 * b - 4) * m0 + (6 * b - 2) * m1) / (h * h * scale_ * scale_));
  if (third) *third = X((12 * (p0 - p1) + 6 * (m0 + m1)) / std::pow(h * scale_, 3));
}

size_t QxgIntersectionCurve::Span(double x) const {
  const auto above = std::upper_bound(knots_.begin(), knots_.end(), x);
  const size_t i = above == knots_.begin() ? 0 : static_cast<size_t>(above - knots_.begin()) - 1;
  return std::min(i, chart_.size() - 2);
}

double QxgIntersectionCurve::Spacing(size_t i) const {
  return knots_[i + 1] - knots_[i];
}

QxgVector3d QxgIntersectionCurve::SamplePoint(double t) const {
  QxgVector3d c[3];
  Chart(t, c);
  return c[0];
}

bool QxgIntersectionCurve::SampleDerivatives(double t, QxgVector3d d[3]) const {
  Chart(t, d);
  return true;
}

double QxgIntersectionCurve::SampleDeviation() const {
  // The chart's chords lie within the chordal error of the curve, and its spline nearer still.
  return chordalError > 0 ? chordalError : INFINITY;
}

const QxgIntersectionCurve::OnBothPoint* QxgIntersectionCurve::Anchor(double t) const {
  // Points come in runs, but a jump (sampling over a surface whose spine this is) would search
  // both surfaces afresh each time: the chart point nearest t is searched for once, and such
  // points are followed from it.
  const size_t last = chart_.size() - 1;
  double x = (t - base_) / scale_;
  if (closed_) x = WrapPeriodic(x, 0, knots_.back());
  x = std::clamp(x, knots_.front(), knots_.back());
  size_t i = Span(x);
  if (x - knots_[i] > knots_[i + 1] - x) ++i;
  if (closed_ && i == last) i = 0;  // a closed chart repeats its first point
  if (anchors_.empty()) {
    anchors_.resize(chart_.size());
    anchored_.assign(chart_.size(), kUnsearched);
  }
  if (anchored_[i] == kUnsearched) {
    anchoring_ = true;
    anchored_[i] = Refine(base_ + scale_ * knots_[i], nullptr, anchors_[i]) ? kFound : kNotFound;
    anchoring_ = false;
  }
  return anchored_[i] == kFound ? &anchors_[i] : nullptr;
}

bool QxgIntersectionCurve::OnBoth(double t, QxgVector3d jet[3]) const {
  const OnBothPoint* near = nullptr;
  for (int k = 0; k < recentCount_; ++k) {
    const OnBothPoint& e = recent_[k];
    if (e.t == t && e.span == sampleSpan_) {
      jet[0] = e.point;
      jet[1] = e.tangent;
      jet[2] = e.second;
      return true;
    }
    if (!near || std::abs(e.t - t) < std::abs(near->t - t)) near = &e;
  }
  // Follow the feet from a point met within one chart step; search both surfaces otherwise,
  // or when following leaves the surfaces apart.
  if (near && !(std::abs(near->t - t) <= scale_)) near = nullptr;
  if (near == nullptr) near = Anchor(t);
  OnBothPoint found;
  if (!(near && Refine(t, near, found)) && !Refine(t, nullptr, found)) return false;
  recent_[recentNext_] = found;
  recentNext_ = (recentNext_ + 1) % kRecent;
  recentCount_ = std::min(recentCount_ + 1, kRecent);
  jet[0] = found.point;
  jet[1] = found.tangent;
  jet[2] = found.second;
  return true;
}

bool QxgIntersectionCurve::OnCurve(double t, QxgVector3d jet[3]) const {
  const size_t last = chart_.size() - 1;
  const double x = std::clamp((t - base_) / scale_, knots_.front(), knots_.back());
  // Across the span towards each terminator, b from 0 to 1; 0 outside it.
  double across[2] = {0, 0}, h[2] = {0, 0};
  for (int end = 0; end < 2; ++end) {
    if (!terminator_[end]) continue;
    const size_t at = end == 0 ? 0 : last, next = end == 0 ? 1 : last - 1;
    h[end] = knots_[at] - knots_[next];
    const double b = (x - knots_[next]) / h[end];
    if (b > 0 && Bend(end) == kClosed) {
      const double step = h[end] * scale_;  // t per unit b
      Vec3 d[3];
      Quintic(closing_[end], b, d);
      jet[0] = X(d[0]);
      jet[1] = X(d[1] / step);
      jet[2] = X(d[2] / (step * step));
      return true;
    }
    across[end] = b;
  }
  if (!OnBoth(t, jet)) return false;
  for (int end = 0; end < 2; ++end) {
    const double b = across[end];
    if (!(b > 0) || Bend(end) != kBent) continue;
    jet[0] = jet[0] + bend_[end] * Fade(b);
    jet[1] = jet[1] + bend_[end] * (FadeRate(b) / (h[end] * scale_));
    jet[2] = jet[2] + bend_[end] * (FadeCurvature(b) / (h[end] * h[end] * scale_ * scale_));
  }
  return true;
}

char QxgIntersectionCurve::Bend(int end) const {
  // The terminator is the end when it lies on both surfaces within the resolution, and so does
  // the bent span's middle: where the surfaces touch, the refinement finds one point of a
  // stretch on both, some microns wide, and that point may lie as far from the terminator,
  // where the file's vertex is. Where it finds none there, the span may close on the
  // terminator instead.
  if (bent_[end] != kBendUnknown) return bent_[end];
  bent_[end] = kUnbent;
  const size_t last = chart_.size() - 1, at = end == 0 ? 0 : last, next = end == 0 ? 1 : last - 1;
  const int outer = sampleSpan_;
  sampleSpan_ = static_cast<int>(std::min(at, next));  // the end's own span
  bool refined = true;
  if (!Bent(end, at, next, refined) && !refined) Close(end, at, next);
  sampleSpan_ = outer;
  return bent_[end];
}

bool QxgIntersectionCurve::Bent(int end, size_t at, size_t next, bool& refined) const {
  const double t = base_ + scale_ * knots_[at], middle = base_ + scale_ * 0.5 * (knots_[at] + knots_[next]);
  QxgVector3d refinedEnd[3], centre[3];
  refined = OnBoth(t, refinedEnd);
  if (!refined) return false;
  const OnBothPoint* feet = nullptr;
  for (int k = 0; k < recentCount_; ++k)
    if (recent_[k].t == t) feet = &recent_[k];
  const Vec3 delta = V(chart_[at]) - V(refinedEnd[0]);
  if (feet == nullptr || !(delta.norm() > 0) ||
      !(delta.norm() <= kBendReach * (V(chart_[next]) - V(chart_[at])).norm()))
    return false;
  double fu[2], fv[2];
  std::copy(feet->fu, feet->fu + 2, fu);
  std::copy(feet->fv, feet->fv + 2, fv);
  refined = OnBoth(middle, centre);
  if (!refined) return false;
  for (const Vec3& x : {V(chart_[at]), Vec3(V(centre[0]) + Fade(0.5) * delta)})
    for (int k = 0; k < 2; ++k) {
      QxgSurfaceSolution f;
      if (reach_[k]->ProjectPointFrom(X(x), fu[k], fv[k], kContactTolerance, f) != 0 ||
          !(f.distance <= kResolution * (1 + x.norm())))
        return false;
    }
  bend_[end] = X(delta);
  bent_[end] = kBent;
  return true;
}

void QxgIntersectionCurve::Close(int end, size_t at, size_t next) const {
  // Nearer the terminator than the refinement reaches, the surfaces as evaluated lie within
  // hundredths of a nanometre of each other and all but parallel, and need not cross at all:
  // their tangent planes meet millimetres away, and no refinement finds a point there. That
  // stretch is far shorter than the surfaces' radii: the quintic that leaves the last refined
  // point with its first two derivatives and reaches the terminator in the surfaces' common
  // tangent plane, bending out of it as both surfaces do, lies on both. It closes the span
  // where it does so within the fit's tolerance at each point checked.
  const double from = base_ + scale_ * knots_[next], to = base_ + scale_ * knots_[at];
  QxgVector3d start[3], chart[3], s[2][6];
  if (!OnBoth(from, start)) return;
  const OnBothPoint* feet = nullptr;
  for (int k = 0; k < recentCount_; ++k)
    if (recent_[k].t == from) feet = &recent_[k];
  if (feet == nullptr || feet->apart) return;
  const Vec3 p1 = V(chart_[at]);
  for (int k = 0; k < 2; ++k) {
    QxgSurfaceSolution f;
    if (reach_[k]->ProjectPointFrom(chart_[at], feet->fu[k], feet->fv[k], kContactTolerance, f) != 0 ||
        !(f.distance <= kResolution * (1 + p1.norm())) ||
        reach_[k]->EvaluateDerivatives(f.u, f.v, 2, s[k]) != kOk)
      return;
  }
  Chart(to, chart);
  const double step = (knots_[at] - knots_[next]) * scale_;  // dt per unit b
  Vec3 v1, a1;
  if (!TouchingEnd(s, chart, step, v1, a1)) return;
  const std::array<QxgVector3d, 6> c =
      QuinticBetween(V(start[0]), V(start[1]) * step, V(start[2]) * (step * step), p1, v1, a1);
  double fu[2] = {feet->fu[0], feet->fu[1]}, fv[2] = {feet->fv[0], feet->fv[1]};
  for (int i = 1; i < kClosingChecks; ++i) {
    Vec3 d[3];
    Quintic(c, static_cast<double>(i) / kClosingChecks, d);
    const Vec3& x = d[0];
    for (int k = 0; k < 2; ++k) {
      QxgSurfaceSolution f;
      if (reach_[k]->ProjectPointFrom(X(x), fu[k], fv[k], kContactTolerance, f) != 0 ||
          !(f.distance <= kFollowedGap * (1 + x.norm())))
        return;
      fu[k] = f.u;
      fv[k] = f.v;
    }
  }
  closing_[end] = c;
  bent_[end] = kClosed;
}

bool QxgIntersectionCurve::Refine(double t, const OnBothPoint* start, OnBothPoint& out) const {
  out = OnBothPoint{};
  out.t = t;
  out.span = sampleSpan_;
  double seed[4];
  QxgSurfaceSolution searched[2];
  if (start) {
    // Followed: the feet moved along the curve at their known rates.
    const double dt = t - start->t;
    for (size_t k = 0; k < 2; ++k) {
      seed[2 * k] = start->fu[k] + start->du[k] * dt;
      seed[2 * k + 1] = start->fv[k] + start->dv[k] * dt;
    }
  } else {
    const QxgVector3d x0 = SamplePoint(t);
    for (size_t k = 0; k < 2; ++k) {
      std::vector<QxgSurfaceSolution> feet;
      if ((k == 0 ? s1_ : s2_)->ProjectPoint(x0, kContactTolerance, feet) != 0) return false;
      searched[k] = feet.front();
      seed[2 * k] = searched[k].u;
      seed[2 * k + 1] = searched[k].v;
    }
  }
  const bool found = Joint(t, seed, out) || Projected(t, start, searched, out);
  // Surfaces that do not meet within a blend's arc may meet past its ends, on its section circle.
  const bool met = (found && !out.apart) || PastArcs(t, start, seed, searched, out);
  if (!met && !found) return false;
  Second(t, out);
  return true;
}

bool QxgIntersectionCurve::PastArcs(double t, const OnBothPoint* start, const double seed[4],
                                    const QxgSurfaceSolution searched[2], OnBothPoint& out) const {
  if (past_[0] == reach_[0] && past_[1] == reach_[1]) return false;
  double from[4];
  std::copy(seed, seed + 4, from);
  QxgSurfaceSolution feet[2] = {searched[0], searched[1]};
  if (start == nullptr)
    for (size_t k = 0; k < 2; ++k) {
      if (past_[k] == reach_[k]) continue;
      PastArc(k, SamplePoint(t), feet[k]);
      from[2 * k] = feet[k].u;
      from[2 * k + 1] = feet[k].v;
    }
  OnBothPoint past;
  past.t = t;
  past.span = out.span;
  pastArcs_ = true;
  const bool found = Joint(t, from, past) || Projected(t, start, feet, past);
  pastArcs_ = false;
  // Only a point on both surfaces stands for the one found within the arcs, and only within the
  // chordal error of the chart, as the curve lies.
  if (!found || past.apart || !((V(past.point) - V(SamplePoint(t))).norm() <= chordalError)) return false;
  out = past;
  return true;
}

void QxgIntersectionCurve::PastArc(size_t k, const QxgVector3d& x, QxgSurfaceSolution& foot) const {
  // A foot held at an edge of a blend's box, at an end of its arc or of its spine, may stand for
  // a point of a section circle past the arc's ends, in another section: the point's foot on the
  // whole circle is searched for then. The search over the wider box is as coarse in v as the
  // box is wide, and may miss a foot near the arc that the arc's own search finds: the nearer
  // stands.
  double box[4];
  reach_[k]->GetParameterBox(box);
  const bool inside = (reach_[k]->IsPeriodic(1) || (foot.u > box[0] && foot.u < box[2])) && foot.v > box[1] &&
                      foot.v < box[3];
  std::vector<QxgSurfaceSolution> feet;
  if (inside || !(foot.distance > 0) || past_[k]->ProjectPoint(x, kContactTolerance, feet) != 0 ||
      feet.empty() || !(feet.front().distance < foot.distance))
    return;
  foot = feet.front();
}

void QxgIntersectionCurve::Second(double t, OnBothPoint& p) const {
  // From both surfaces' second partials at the feet; where the surfaces touch, the chart's. The
  // chart is spaced so that the curve turns by little over a step, so a second derivative that
  // would change the tangent by many times its own length over one is not the curve's: it comes
  // from second partials that are off (a blend's, where its fitted contacts jump), and the
  // chart's stands in.
  QxgVector3d c[3], third, s[2][6];
  Chart(t, c, &third);
  p.second = c[2];
  NormalPlane plane;
  if (!PlaneOf(c, plane)) return;
  plane.ddd0 = V(third);
  for (int k = 0; k < 2; ++k)
    if (reach_[k]->EvaluateDerivatives(p.fu[k], p.fv[k], 2, s[k]) != kOk) return;
  Vec3 second;
  if (!Curvature(plane, V(p.point), V(p.tangent), s, second)) return;
  const double x = std::clamp((t - base_) / scale_, knots_.front(), knots_.back());
  const double step = Spacing(Span(x)) * scale_;
  if (second.norm() * step <= kStepTurn * V(p.tangent).norm() + V(c[2]).norm() * step) p.second = X(second);
}

bool QxgIntersectionCurve::Joint(double t, const double seed[4], OnBothPoint& out) const {
  // Newton on the four parameters at once: S1(u1, v1) = S2(u2, v2), in the normal plane. Only
  // first derivatives, and each step evaluates each surface once. Where the surfaces touch the
  // system is singular: a step that does not shrink fast, leaves a bounded box or wanders off
  // the chart gives up, and the projections take over.
  QxgVector3d c[3];
  Chart(t, c);
  NormalPlane plane;
  if (!PlaneOf(c, plane)) return false;
  const QxgSurface* surfaces[2] = {&Sheet(0), &Sheet(1)};
  double w[4] = {seed[0], seed[1], seed[2], seed[3]};
  double boxes[2][4];
  for (int k = 0; k < 2; ++k)
    surfaces[k]->GetParameterBox(boxes[k]);
  const double reach = plane.d0.norm() * std::abs(scale_);  // about one chart step
  double last = INFINITY;
  bool settled = false;
  for (int it = 0; it < kJointIterations; ++it) {
    QxgVector3d s[2][3];
    for (size_t k = 0; k < 2; ++k)
      if (surfaces[k]->EvaluateDerivatives(w[2 * k], w[2 * k + 1], 1, s[k]) != kOk) return false;
    if (settled) {
      Settled found;
      if (!Settle(plane, w, s, found)) return false;
      out.point = found.point;
      out.tangent = found.tangent;
      std::copy(found.fu, found.fu + 2, out.fu);
      std::copy(found.fv, found.fv + 2, out.fv);
      std::copy(found.du, found.du + 2, out.du);
      std::copy(found.dv, found.dv + 2, out.dv);
      out.apart = false;
      return true;
    }
    const Vec3 a = V(s[0][0]), b = V(s[1][0]);
    if ((a - plane.x0).norm() > 2 * reach) return false;
    Eigen::Matrix4d m;
    m.block<3, 1>(0, 0) = V(s[0][1]);
    m.block<3, 1>(0, 1) = V(s[0][2]);
    m.block<3, 1>(0, 2) = -V(s[1][1]);
    m.block<3, 1>(0, 3) = -V(s[1][2]);
    m.row(3) << plane.T.dot(V(s[0][1])), plane.T.dot(V(s[0][2])), 0, 0;
    Eigen::Vector4d rhs;
    rhs.head<3>() = b - a;
    rhs(3) = plane.T.dot(plane.x0 - a);
    const Eigen::Vector4d step = m.fullPivLu().solve(rhs);
    if (!step.allFinite()) return false;
    const double moved = std::max((V(s[0][1]) * step(0) + V(s[0][2]) * step(1)).norm(),
                                  (V(s[1][1]) * step(2) + V(s[1][2]) * step(3)).norm());
    if (!(moved <= reach)) return false;
    // Steps that stop shrinking have reached the surfaces' own noise (blends are evaluated by
    // nested iterations) when they are that small; otherwise the iteration is not converging.
    const bool stalled = it >= 2 && !(moved <= 0.5 * last);
    if (stalled && !(moved < kNoise * (1 + a.norm()))) return false;
    last = moved;
    for (int i = 0; i < 4; ++i)
      w[i] += step(i);
    for (size_t k = 0; k < 2; ++k)
      if (!Within(*surfaces[k], boxes[k], w[2 * k], w[2 * k + 1])) return false;
    settled = stalled || moved < kSettled * (1 + a.norm());
  }
  return false;
}

bool QxgIntersectionCurve::Projected(double t, const OnBothPoint* start, const QxgSurfaceSolution searched[2],
                                     OnBothPoint& out) const {
  // Newton on the two tangent planes and the plane normal to the chart through its point, each
  // foot projected afresh: slower, but it holds where the surfaces touch, at poles and where the
  // curve runs on beyond a surface's box.
  if (Spent()) return false;
  QxgVector3d c[3];
  Chart(t, c);
  NormalPlane plane;
  if (!PlaneOf(c, plane)) return false;
  const QxgSurface* surfaces[2] = {s1_.Get(), s2_.Get()};
  const Vec3& T = plane.T;
  if (start) {
    std::copy(start->fu, start->fu + 2, out.fu);
    std::copy(start->fv, start->fv + 2, out.fv);
  }
  Vec3 x = plane.x0, n[2];
  double gap = INFINITY;  // the larger distance of the last iterate from the two surfaces
  bool settled = false;
  for (int it = 0; it < kRefineIterations && !settled; ++it) {
    QxgSurfaceSolution f[2];
    gap = 0;
    for (int k = 0; k < 2; ++k) {
      QxgVector3d g;
      if (start || it > 0) {
        if (Sheet(k).ProjectPointFrom(X(x), out.fu[k], out.fv[k], kContactTolerance, f[k]) != 0) return false;
      } else {
        f[k] = searched[k];
      }
      if (surfaces[k]->GetNormal(f[k].u, f[k].v, 0, g) != 0) return false;
      n[k] = V(g);
      out.fu[k] = f[k].u;
      out.fv[k] = f[k].v;
      gap = std::max(gap, f[k].distance);
    }
    Eigen::Matrix3d m;
    m.row(0) = n[0];
    m.row(1) = n[1];
    m.row(2) = T;
    const Eigen::Vector3d rhs(n[0].dot(V(f[0].point)), n[1].dot(V(f[1].point)), T.dot(plane.x0));
    // Where the surfaces touch ('T' ends) the planes coincide: stay on the first surface.
    const Vec3 next = std::abs(m.determinant()) > 1e-12 ? Vec3(m.partialPivLu().solve(rhs)) : V(f[0].point);
    // Surfaces that do not meet near the chart (a damaged file's) send the planes' meeting point
    // away, back and forth: the curve's point lies within a seventh of the chart's extent of its
    // chart point on every real file, and one farther than the whole chart is not the curve's.
    if (!((next - plane.x0).norm() <= extent_)) return false;
    const double moved = (next - x).norm();
    x = next;
    settled = moved < 1e-14 * (1 + x.norm());
  }
  if (!settled && !(gap <= SampleDeviation())) Missed();
  // A followed foot may be a local one only: the result stands when it lies on both surfaces,
  // or when it was followed from a point whose searched feet already lay apart, where the
  // curve runs beyond the surfaces and a new search would find the same edge feet again.
  out.apart = !(gap <= kFollowedGap * (1 + x.norm()));
  if (start && out.apart && !start->apart) return false;
  out.point = X(x);
  return Tangent(plane, x, n, out.tangent);
}

bool QxgIntersectionCurve::Spent() const {
  const auto span = static_cast<size_t>(sampleSpan_);
  return !anchoring_ && sampleSpan_ >= 0 && span < missed_.size() && missed_[span] >= kMissedRefinements;
}

void QxgIntersectionCurve::Missed() const {
  if (anchoring_ || sampleSpan_ < 0) return;
  if (missed_.empty()) missed_.assign(knots_.size(), 0);
  const auto span = static_cast<size_t>(sampleSpan_);
  if (span < missed_.size()) ++missed_[span];
}

void QxgIntersectionCurve::Evaluate(double t, int order, QxgVector3d* d) const {
  double out[HermiteTrack::kStride];
  const auto exact = [this](double at, double* sample, size_t span) { return Exact(at, sample, span); };
  const bool found = track_ && track_->Evaluate(t, order, out, exact);
  for (int k = 0; k <= order; ++k)
    d[k] = found ? QxgVector3d(out + static_cast<std::ptrdiff_t>(3) * k) : QxgVector3d{NAN, NAN, NAN};
}

void QxgIntersectionCurve::ApplyTransform(const QxMatrix& map) {
  recentCount_ = recentNext_ = 0;
  anchors_.clear();
  anchored_.clear();
  for (auto* held : {&s1_, &s2_}) {
    QxgSurface* s = (*held)->Copy();
    if (s == nullptr) return Reach();
    (void)s->Transform(map);
    *held = s;
  }
  Reach();
  for (auto& p : chart_)
    p = map.Apply(p);
  // Lengths stretch as the map's longest axis does at most.
  double stretch = 0;
  for (const QxgVector3d& axis : {QxgVector3d{1, 0, 0}, QxgVector3d{0, 1, 0}, QxgVector3d{0, 0, 1}})
    stretch = std::max(stretch, map.ApplyVector(axis).Length());
  chordalError *= stretch;
  // The chart spline's tangents are directions: they turn and stretch with the map, or the
  // normal planes that place each parameter's point would be tilted and spaced differently.
  for (auto& m : tangents_)
    m = map.ApplyVector(m);
  Extent();
  for (auto& b : bend_)
    b = map.ApplyVector(b);
  for (auto& c : closing_) {
    c[0] = map.Apply(c[0]);
    for (size_t k = 1; k < c.size(); ++k)
      c[k] = map.ApplyVector(c[k]);
  }
  // An affine map commutes with the fit of points: the spans built so far are mapped, and the
  // rest are built from the moved surfaces to the tolerance as the map stretches it.
  double linear[9];
  for (int c = 0; c < 3; ++c) {
    const QxgVector3d column =
        map.ApplyVector(QxgVector3d{c == 0 ? 1.0 : 0.0, c == 1 ? 1.0 : 0.0, c == 2 ? 1.0 : 0.0});
    for (int r = 0; r < 3; ++r)
      linear[3 * r + c] = column[r];
  }
  const QxgVector3d moved = map.Apply(QxgVector3d{0, 0, 0});
  const double shift[3] = {moved[0], moved[1], moved[2]};
  if (track_) track_ = std::make_shared<const HermiteTrack>(track_->Mapped(linear, shift, stretch));
}

int QxgCurve::CreateIntersection(QxgSurface* s1, QxgSurface* s2, int, int,
                                 const std::vector<QxgVector3d>& points, double base, double scale,
                                 const QxgIntersectionCurveLimit* start, const QxgIntersectionCurveLimit* end,
                                 const std::vector<double>*, const std::vector<double>*, double chordalError,
                                 double angularError, QxgCurve*& out) {
  if (s1 == nullptr || s2 == nullptr || points.size() < 2 || !std::isfinite(base) || !std::isfinite(scale) ||
      scale == 0)
    return kBadInput;
  for (const auto& p : points)
    if (!Finite(p)) return kBadInput;
  if (TurnsBackAt(points)) return kBadInput;
  auto* c = new QxgIntersectionCurve(QxSmartPtr<QxgSurface>(s1), QxSmartPtr<QxgSurface>(s2), points, base,
                                     std::abs(scale), end && end->limitKind == kTerminatorLimit,
                                     start && start->limitKind == kTerminatorLimit);
  if (c == nullptr) return kNoMemory;
  c->chordalError = chordalError;
  c->angularError = angularError;
  out = c;
  return kOk;
}
