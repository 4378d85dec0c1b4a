// The rolling-ball blend and its boundary surfaces and curves. The spine point and the two
// contacts are fitted along u once, from exact contacts: the spine point inverted onto the
// supports, and the contacts' rates from the contact conditions. Every point and derivative is
// then the fit's, with the arc's closed form in v, so that one costs a bounded amount whatever
// the supports and the spine are built on, and derivatives agree with points.
#include "kernel/geometry/QxgBlend.h"

#include "kernel/geometry/QxgLaw.h"
#include "src/geometry/Convert.h"
#include "src/geometry/HermiteTrack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

using namespace kgeom;

namespace {
constexpr double kStep = 1e-5;   // relative step of the central differences
constexpr double kWide = 100.0;  // the second derivatives' step, in first steps
constexpr double kContactTolerance = 1e-12;
// How far a blend boundary surface reaches beyond the blend's ends, as a share of its interval.
constexpr double kBoundaryMargin = 0.05;
// The grid of a search of the blend along u: at least as many samples as any surface's along a
// direction of one span, and at most as many as a B-spline surface of many spans takes.
constexpr int kSamplesAlong = 12, kMostSamplesAlong = 64;

// The step, as a share of a coarse span of the fit, over which the contacts' second derivatives
// are taken from the first ones (the supports give no third derivatives).
constexpr double kRateStep = 1e-4;
// The step, in the same share, of the contacts' differences where the contact conditions fail.
constexpr double kDifferenceStep = 1e-3;
// How far from orthogonal a foot's distance may be, as a cosine, for the contact conditions to
// hold there (a foot held at the edge of its support's range breaks them). Projected feet on
// offset supports come out up to some 1e-7 from orthogonal; the rates found there are as far
// off, where differences of such feet were a thousand times worse.
constexpr double kOrthogonal = 1e-6;
// How far from the ball's radius, as a share of it, a followed contact may lie: a contact lies
// at the radius to the model's tolerance, far inside this.
constexpr double kRadiusSlack = 0.01;
// How near the ball's radius, as a share of it, a foot that the search finds at a break must lie
// to be taken for the contact: the contacts lie within some 1e-9 of it, where another foot that
// the search may find instead, beside a widened support's extension, can lie within kRadiusSlack.
constexpr double kOnRadius = 1e-5;
// The steps in which a contact is followed across a coarse span to a break whose search missed it.
constexpr int kFollowSteps = 16;
// How many whole-support searches for one side's contacts inside a coarse span may find no foot
// that holds the ball, where the followed one did not either, before the followed feet stand
// there without a search: such searches show that the support holds no ball near the span (a
// damaged file's support, radii from the spine), and one for every exact contact of the span's
// fit only finds the same feet again.
constexpr int kMissedSearches = 4;

// Foot of p on a surface, or on a curve standing in for it; `t` gets the curve's parameter.
bool Foot(const QxgSurface* s, const QxgCurve* ring, const QxgVector3d& p, QxgVector3d& q,
          double* t = nullptr) {
  if (s != nullptr) {
    std::vector<QxgSurfaceSolution> feet;
    if (s->ProjectPoint(p, kContactTolerance, feet) != 0) return false;
    q = feet.front().point;
    return true;
  }
  if (ring != nullptr) {
    std::vector<QxgCurveSolution> feet;
    if (ring->ProjectPoint(nullptr, p, kContactTolerance, feet) != 0) return false;
    q = feet.front().point;
    if (t != nullptr) *t = feet.front().parameter;
    return true;
  }
  return false;
}

// The ball touches each support at its radius on that side, so of the feet found, the contact
// is the one whose distance is nearest that radius. The nearest foot need not be it: a support
// widened beyond its face may pass almost through the centre, and no contact conditions hold
// at a foot so near it.
const QxgSurfaceSolution& ContactFoot(const std::vector<QxgSurfaceSolution>& feet, const QxgVector3d& centre,
                                      double radius) {
  const auto off = [&](const QxgSurfaceSolution& f) {
    return std::abs((V(f.point) - V(centre)).norm() - radius);
  };
  return *std::min_element(
      feet.begin(), feet.end(),
      [&](const QxgSurfaceSolution& a, const QxgSurfaceSolution& b) { return off(a) < off(b); });
}

// Whether a foot's parameter x, on the range [lo, hi] (unbounded when periodic), is held at an
// end by a distance gradient g leading outside, as the projection holds it (s' = 0 then); false
// with `free` set where the foot is orthogonal in it (|g| within kOrthogonal of `scale`).
bool HeldAt(double x, double lo, double hi, bool periodic, double g, double scale, bool& free) {
  free = std::abs(g) <= kOrthogonal * scale;
  return !free && !periodic && ((x <= lo && g > 0) || (x >= hi && g < 0));
}

// Which of a foot's two parameters are held at the ends of its support's range, or at a crease.
struct Hold {
  bool s = false, t = false;
};

// How far either side of a foot a crease is probed, as a share of the foot's distance moved along
// the support, and how far from orthogonal, as a cosine, the distance must lean there.
constexpr double kCreaseStep = 1e-6;
constexpr double kCreaseLean = 1e-4;

// Whether a foot (s, t) of the centre c that is not orthogonal in one parameter is held there
// inside its support's box: at a crease across that parameter, or where the support's points end
// short of its box (an offset whose base's extension does not reach so far). The distance then
// falls towards the foot on each side that has points, and a smooth support gives no such lean
// on both sides this near a minimum. Like a parameter held at the box's edge, it stays there as
// the centre moves.
bool HeldAtCrease(const QxgSurface& support, const Vec3& c, double s, double t, bool alongS, double speed,
                  double distance) {
  if (!(speed > 0) || !(distance > 0)) return false;
  const double step = kCreaseStep * distance / speed;
  int leaning = 0;
  for (const double side : {-1.0, 1.0}) {
    QxgVector3d e[3];
    const double x = alongS ? s + side * step : s, y = alongS ? t : t + side * step;
    if (support.EvaluateDerivatives(x, y, 1, e) != kOk || !Finite(e[0]) || !Finite(e[1]) || !Finite(e[2]))
      continue;
    const Vec3 r = V(e[0]) - c, d = V(alongS ? e[1] : e[2]);
    if (!(side * d.dot(r) > kCreaseLean * d.norm() * r.norm())) return false;
    ++leaning;
  }
  return leaning > 0;
}

// The rate of a contact in u: the foot (s, t) of the moving centre c keeps S - c normal to Su
// and Sv, so J (s', t') = (Su . c', Sv . c') with J the Hessian of half the squared distance; a
// parameter held at the end of the range stays there. `atFoot` finds `hold` at (s, t), which
// must be a foot; else `hold` is the one found there.
bool SurfaceRate(const QxgSurface& support, double s, double t, const Vec3& c, const Vec3& dc, bool atFoot,
                 Hold& hold, Vec3& dq, double& ds, double& dt) {
  QxgVector3d e[6];
  if (support.EvaluateDerivatives(s, t, 2, e) != kOk) return false;
  const Vec3 r = V(e[0]) - c, su = V(e[1]), sv = V(e[2]);
  if (atFoot) {
    double box[4];
    support.GetParameterBox(box);
    const auto periodic = [&](int direction, double span) {
      return support.IsPeriodic(direction) && span >= support.GetPeriod(direction) - 1e-9;
    };
    const double rn = r.norm();
    bool freeS = false, freeT = false;
    hold.s = HeldAt(s, box[0], box[2], periodic(1, box[2] - box[0]), su.dot(r), su.norm() * rn, freeS);
    hold.t = HeldAt(t, box[1], box[3], periodic(0, box[3] - box[1]), sv.dot(r), sv.norm() * rn, freeT);
    if (!(hold.s || freeS)) hold.s = freeT && HeldAtCrease(support, c, s, t, true, su.norm(), rn);
    if (!(hold.t || freeT)) hold.t = freeS && HeldAtCrease(support, c, s, t, false, sv.norm(), rn);
    if (!(hold.s || freeS) || !(hold.t || freeT)) return false;
  }
  const double a = su.squaredNorm() + V(e[3]).dot(r), b = su.dot(sv) + V(e[4]).dot(r),
               d = sv.squaredNorm() + V(e[5]).dot(r);
  const double gu = su.dot(dc), gv = sv.dot(dc);
  if (hold.s || hold.t) {
    ds = hold.s ? 0.0 : gu / a;
    dt = hold.t ? 0.0 : gv / d;
  } else {
    const double det = a * d - b * b;
    if (!(std::abs(det) > 1e-12 * std::max(a * a + b * b, d * d + b * b))) return false;
    ds = (d * gu - b * gv) / det;
    dt = (a * gv - b * gu) / det;
  }
  dq = su * ds + sv * dt;
  return std::isfinite(ds) && std::isfinite(dt) && Finite(X(dq));
}

// Whether a foot (s, t) of the centre c is held at an edge of its support's range, the distance's
// gradient leading outside: the ball has rolled off that edge, so no point of the support's
// range lies at its radius near the foot.
bool HeldAtEdge(const QxgSurface& support, const Vec3& c, double s, double t) {
  QxgVector3d e[3];
  if (support.EvaluateDerivatives(s, t, 1, e) != kOk || !Finite(e[0])) return false;
  double box[4];
  support.GetParameterBox(box);
  const auto periodic = [&](int direction, double span) {
    return support.IsPeriodic(direction) && span >= support.GetPeriod(direction) - 1e-9;
  };
  const Vec3 r = V(e[0]) - c, su = V(e[1]), sv = V(e[2]);
  const double rn = r.norm();
  bool freeS = false, freeT = false;
  return HeldAt(s, box[0], box[2], periodic(1, box[2] - box[0]), su.dot(r), su.norm() * rn, freeS) ||
         HeldAt(t, box[1], box[3], periodic(0, box[3] - box[1]), sv.dot(r), sv.norm() * rn, freeT);
}

// Whether the foot q at (s, t) of the centre c holds a ball of the radius, as a followed foot
// must to stand: it lies at the radius to the followed feet's slack, or is held at an edge,
// where the ball rolls off.
bool HoldsBall(const QxgSurface& support, const Vec3& c, const QxgVector3d& q, double s, double t,
               double radius) {
  return std::abs((V(q) - c).norm() - radius) <= kRadiusSlack * radius || HeldAtEdge(support, c, s, t);
}

// Newton steps on a foot's orthogonality conditions themselves, from a foot (s, t) found by
// minimising the distance. That search stops where the distance's decrease sinks below the
// rounding of the support's points: with the ball this near its support (a few 1e-4 of the
// support's size), such a foot is still up to 1e-4 from orthogonal, which breaks the contact
// conditions, where one or two Newton steps on the conditions bring it within 1e-10. A step is
// kept only while it makes the foot more nearly orthogonal at a minimum of the distance, inside
// the support's range; a parameter held at the end of the range stays there. A contact on a
// tube's section (`onSection`) is settled wherever the Hessian is regular, past the range too:
// it may lie on the far side, at a maximum, and past the arc's ends; one settled as any
// stationary point (`anyStationary`) may lie at a saddle or maximum too, but inside the range.
constexpr int kSettleSteps = 4;
constexpr double kSettled = 1e-10;  // as a cosine, well inside kOrthogonal
// Newton steps that find the section of a tube (a blend support) through a ball's centre.
constexpr int kSectionSteps = 16;

void SettleFoot(const QxgSurface& support, const Vec3& c, QxgVector3d& q, double& s, double& t,
                bool onSection = false, bool anyStationary = false) {
  double box[4];
  support.GetParameterBox(box);
  const auto periodic = [&](int direction, double span) {
    return support.IsPeriodic(direction) && span >= support.GetPeriod(direction) - 1e-9;
  };
  const bool periodicS = onSection || periodic(1, box[2] - box[0]),
             periodicT = onSection || periodic(0, box[3] - box[1]);
  // A parameter held on a crease stays there while the other settles: the search stops short of
  // the foot along a crease, where the distance is not smooth across it. A tube's section has none.
  // The foot's partials serve the creases and the first Newton step alike.
  QxgVector3d e[6];
  const bool evaluated = support.EvaluateDerivatives(s, t, 2, e) == kOk && Finite(e[0]);
  Hold crease;
  if (!onSection && evaluated) {
    const Vec3 r = V(e[0]) - c, su = V(e[1]), sv = V(e[2]);
    const double rn = r.norm();
    crease.s = !(std::abs(su.dot(r)) <= kOrthogonal * su.norm() * rn) &&
               HeldAtCrease(support, c, s, t, true, su.norm(), rn);
    crease.t = !(std::abs(sv.dot(r)) <= kOrthogonal * sv.norm() * rn) &&
               HeldAtCrease(support, c, s, t, false, sv.norm(), rn);
  }
  // How far from orthogonal (x, y) is, from its partials p, and which parameters are held.
  const auto measure = [&](double x, double y, const QxgVector3d* p, Hold& hold) {
    const Vec3 r = V(p[0]) - c, su = V(p[1]), sv = V(p[2]);
    const double rn = r.norm();
    bool freeS = false, freeT = false;
    hold.s = HeldAt(x, box[0], box[2], periodicS, su.dot(r), su.norm() * rn, freeS) || crease.s;
    hold.t = HeldAt(y, box[1], box[3], periodicT, sv.dot(r), sv.norm() * rn, freeT) || crease.t;
    const double cs = hold.s ? 0.0 : std::abs(su.dot(r)) / (su.norm() * rn);
    const double ct = hold.t ? 0.0 : std::abs(sv.dot(r)) / (sv.norm() * rn);
    return std::isfinite(cs) && std::isfinite(ct) ? std::max(cs, ct) : double(INFINITY);
  };
  const auto skew = [&](double x, double y, QxgVector3d* p, Hold& hold) {
    if (support.EvaluateDerivatives(x, y, 2, p) != kOk || !Finite(p[0])) return double(INFINITY);
    return measure(x, y, p, hold);
  };
  Hold hold;
  double now = evaluated ? measure(s, t, e, hold) : double(INFINITY);
  for (int step = 0; step < kSettleSteps && std::isfinite(now) && now > kSettled; ++step) {
    const Vec3 r = V(e[0]) - c, su = V(e[1]), sv = V(e[2]);
    const double a = su.squaredNorm() + V(e[3]).dot(r),
                 b = hold.s || hold.t ? 0.0 : su.dot(sv) + V(e[4]).dot(r),
                 d = sv.squaredNorm() + V(e[5]).dot(r);
    const double gu = hold.s ? 0.0 : su.dot(r), gv = hold.t ? 0.0 : sv.dot(r);
    const double det = a * d - b * b;
    // Only at a minimum of the distance (the Hessian positive definite) is the step a foot's.
    const double least = 1e-12 * std::max(a * a, d * d);
    if (!(onSection || anyStationary ? std::abs(det) > least : a > 0 && d > 0 && det > least)) return;
    double x = s - (d * gu - b * gv) / det, y = t - (a * gv - b * gu) / det;
    if ((!periodicS && (x < box[0] || x > box[2])) || (!periodicT && (y < box[1] || y > box[3]))) return;
    QxgVector3d f[6];
    Hold next;
    const double then = skew(x, y, f, next);
    if (!(then < now)) return;
    s = x;
    t = y;
    q = f[0];
    std::copy(f, f + 6, e);
    hold = next;
    now = then;
  }
}

// The same for a foot at t on a ring curve: (C - c) . C' = 0, or t held at an end.
bool CurveRate(const QxgCurve& ring, double t, const Vec3& c, const Vec3& dc, bool atFoot, bool& held,
               Vec3& dq, double& dt) {
  QxgVector3d e[3];
  if (ring.EvaluateDerivatives(t, 2, e) != kOk) return false;
  const Vec3 r = V(e[0]) - c, g = V(e[1]);
  if (atFoot) {
    const QxgInterval range = ring.GetInterval();
    bool free = false;
    held = HeldAt(t, range.start, range.end, ring.IsPeriodic(), g.dot(r), g.norm() * r.norm(), free);
    if (!held && !free) return false;
  }
  dt = held ? 0.0 : g.dot(dc) / (g.squaredNorm() + V(e[2]).dot(r));
  dq = g * dt;
  return std::isfinite(dt) && Finite(X(dq));
}

// A value moving with u, with its first and second derivatives in u: the arc's ends, radii, plane
// and angle depend on u alone, and v enters the arc's closed form only through its own share of
// the radius and the angle, so that no derivative in v is carried through them.
struct Moving {
  double f = 0, d = 0, dd = 0;
};
struct MovingVec {
  Vec3 f, d, dd;
};
MovingVec Track(const QxgVector3d& p, const QxgVector3d& d1, const QxgVector3d& d2) {
  return {V(p), V(d1), V(d2)};
}
MovingVec operator-(const MovingVec& a, const MovingVec& b) {
  return {a.f - b.f, a.d - b.d, a.dd - b.dd};
}
Moving Dot(const MovingVec& a, const MovingVec& b) {
  return {a.f.dot(b.f), a.d.dot(b.f) + a.f.dot(b.d), a.dd.dot(b.f) + 2 * a.d.dot(b.d) + a.f.dot(b.dd)};
}
MovingVec operator*(const Moving& g, const MovingVec& a) {
  return {g.f * a.f, g.d * a.f + g.f * a.d, g.dd * a.f + 2 * g.d * a.d + g.f * a.dd};
}
Moving Sqrt(const Moving& a) {
  const double s = std::sqrt(a.f);
  return {s, 0.5 * a.d / s, 0.5 * a.dd / s - 0.25 * a.d * a.d / (s * a.f)};
}
Moving Inverse(const Moving& a) {
  const double i = 1 / a.f;
  return {i, -a.d * i * i, (2 * a.d * a.d * i - a.dd) * i * i};
}
Moving Atan2(const Moving& y, const Moving& x) {
  const double q = x.f * x.f + y.f * y.f, n = x.f * y.d - y.f * x.d;
  return {std::atan2(y.f, x.f), n / q,
          (x.f * y.dd - y.f * x.dd) / q - n * 2 * (x.f * x.d + y.f * y.d) / (q * q)};
}

// One derivative of a point function along (du, dv), a step of length h in its parameter:
// central where the function is defined on both sides, else one-sided of the same order (a
// blend's spine may not reach beyond its interval).
template <class F>
QxgVector3d Derivative(F point, double u, double v, double du, double dv, double h, const QxgVector3d& at) {
  QxgVector3d p, m, far;
  point(u + du, v + dv, p);
  point(u - du, v - dv, m);
  if (Finite(p) && Finite(m)) return (p - m) / (2 * h);
  if (Finite(m)) {
    point(u - 2 * du, v - 2 * dv, far);
    return (at * 3 - m * 4 + far) / (2 * h);
  }
  point(u + 2 * du, v + 2 * dv, far);
  return (p * 4 - at * 3 - far) / (2 * h);
}

// Point, first and second derivatives of a point function by differences: the second ones over
// a wider step, since the points carry the refinement's rounding, about a centre moved inside
// by that step where the function's domain ends.
template <class F>
void Differentiate2(F point, double u, double v, double hu, double hv, int order, QxgVector3d* s) {
  point(u, v, s[0]);
  if (order < 1) return;
  s[1] = Derivative(point, u, v, hu, 0, hu, s[0]);
  s[2] = Derivative(point, u, v, 0, hv, hv, s[0]);
  if (order < 2) return;
  const double Hu = kWide * hu, Hv = kWide * hv;
  QxgVector3d PU, MU, PV, MV, pp, pm, mp, mm, centre = s[0];
  point(u + Hu, v, PU);
  point(u - Hu, v, MU);
  point(u, v + Hv, PV);
  point(u, v - Hv, MV);
  double cu = u, cv = v;
  if (!Finite(PU) || !Finite(MU)) cu = Finite(PU) ? u + Hu : u - Hu;
  if (!Finite(PV) || !Finite(MV)) cv = Finite(PV) ? v + Hv : v - Hv;
  if (cu != u || cv != v) {
    point(cu, cv, centre);
    point(cu + Hu, cv, PU);
    point(cu - Hu, cv, MU);
    point(cu, cv + Hv, PV);
    point(cu, cv - Hv, MV);
  }
  point(cu + Hu, cv + Hv, pp);
  point(cu + Hu, cv - Hv, pm);
  point(cu - Hu, cv + Hv, mp);
  point(cu - Hu, cv - Hv, mm);
  s[3] = (PU - centre * 2 + MU) / (Hu * Hu);
  s[4] = (pp - pm - mp + mm) / (4 * Hu * Hv);
  s[5] = (PV - centre * 2 + MV) / (Hv * Hv);
}
}  // namespace

// ---- the contacts' fit ----

namespace {
// The fit holds the spine point and the two contacts, three coordinates each, with their first
// and second derivatives in u (quintic spans).
constexpr int kCoordinates = 9;
constexpr int kSample = 3 * kCoordinates;
// The fit's domain is cut into this many coarse spans, each built the first time a point in it
// is asked for, from at most kSamplesPerSpan exact contacts: a blend costs at most their
// product, whatever its supports.
constexpr int kCoarseSpans = 8;
constexpr int kSamplesPerSpan = 128;
// How far the fit may lie from the exact contacts where it is checked, in metres: a tenth of
// the transmit file's usual resolution.
constexpr double kFitTolerance = 1e-9;
// An unbounded spine (a straight line, along which the supports do not change) is fitted over
// this many ball radii each way from its origin; beyond, its end spans continue.
constexpr double kUnboundedReach = 1e4;

void Pack(const QxgVector3d* points[3], double* sample, int derivative) {
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 3; ++i)
      sample[derivative * kCoordinates + 3 * p + i] = (*points[p])[i];
}
void Unpack(const double* sample, int derivative, QxgVector3d* points[3]) {
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 3; ++i)
      (*points[p])[i] = sample[derivative * kCoordinates + 3 * p + i];
}

// How far from t, up to `margin` (signed), the curve reaches.
double Reach(const QxgCurve& curve, double t, double margin) {
  if (curve.Reaches(t + margin)) return t + margin;
  double in = 0, out = margin;  // bisected to the double's resolution, within a fixed count
  for (int k = 0; k < 64 && in != out; ++k) {
    const double mid = 0.5 * (in + out);
    (curve.Reaches(t + mid) ? in : out) = mid;
  }
  return t + in;
}

// Whether a map is a similarity (rigid, perhaps mirrored, evenly scaled), and its scale: under
// one, feet stay feet and arcs stay arcs.
bool Similarity(const QxMatrix& map, double& stretch) {
  const Vec3 x = V(map.GetColumn(0)), y = V(map.GetColumn(1)), z = V(map.GetColumn(2));
  const double s2 = x.squaredNorm(), slack = 1e-12 * s2;
  stretch = std::sqrt(s2);
  return s2 > 0 && std::abs(y.squaredNorm() - s2) <= slack && std::abs(z.squaredNorm() - s2) <= slack &&
         std::abs(x.dot(y)) <= slack && std::abs(y.dot(z)) <= slack && std::abs(z.dot(x)) <= slack;
}
}  // namespace

// The fit of the spine point and the contacts along u, shared by the blend's copies. Made empty
// with the blend, laid out when a point is first asked for, and replaced when a copy is moved.
struct QxgBlendXt::ContactFit {
  HermiteTrack track;
  std::vector<double> breaks;  // of the coarse spans
  bool laid = false, periodic = false;
  double rateStep = 0;  // in u, for the contacts' second derivatives
  // Every exact contact found so far, by u: inside a coarse span the feet are followed from the
  // nearest, which is one of the span's own.
  std::vector<Contact> found;
  // The coarse span whose exact contact is being found, none at a break (both spans beside it
  // share its contacts, which are always searched for), and each span's searches, by side, that
  // missed (kMissedSearches): a span's own samples alone spend them, so that no span depends on
  // which were built before it.
  static constexpr size_t kNoSpan = SIZE_MAX;
  size_t span = kNoSpan;
  std::array<std::array<int, 2>, kCoarseSpans> missed{};

  bool Searches(int side) const { return span == kNoSpan || missed[span][side] < kMissedSearches; }
  void Missed(int side) {
    if (span != kNoSpan) ++missed[span][side];
  }
};

QxgBlendXt::ContactFit& QxgBlendXt::Fit() const {
  ContactFit& fit = *fit_;
  if (fit.laid) return fit;
  fit.laid = true;
  // Over the spine's interval, reaching a little beyond it where the spine does, so that the
  // boundary surfaces' margins are fitted too.
  const QxgInterval i = spine_->GetInterval();
  double lo = i.start, hi = i.end;
  fit.periodic = periodic_[1];
  if (fit.periodic) {
    hi = lo + period_[1];
  } else if (!(i.Length() < kQxgUnboundedCurve)) {
    const double origin = std::clamp(0.0, i.start, i.end);
    QxgVector3d d[2];
    if (spine_->EvaluateDerivatives(origin, 1, d) != kOk) return fit;
    const double reach = kUnboundedReach * std::max(std::abs(r1_), std::abs(r2_)) / V(d[1]).norm();
    if (!std::isfinite(reach) || !(reach > 0)) return fit;
    lo = std::max(lo, origin - reach);
    hi = std::min(hi, origin + reach);
  } else {
    lo = Reach(*spine_, lo, -kBoundaryMargin * i.Length());
    hi = Reach(*spine_, hi, kBoundaryMargin * i.Length());
  }
  if (!(lo < hi)) return fit;
  std::vector<double> breaks;
  for (int k = 0; k <= kCoarseSpans; ++k)
    breaks.push_back(k == kCoarseSpans ? hi : lo + (hi - lo) * k / kCoarseSpans);
  HermiteTrackOptions options;
  options.dimension = kCoordinates;
  options.order = 2;
  options.tolerance = kFitTolerance;
  options.periodic = fit.periodic;
  options.samplesPerSpan = kSamplesPerSpan;
  fit.track = HermiteTrack(breaks, options);
  fit.breaks = std::move(breaks);
  fit.rateStep = kRateStep * (hi - lo) / kCoarseSpans;
  return fit;
}

bool QxgBlendXt::Fitted(double u, int order, Contact& out) const {
  if (!std::isfinite(u) || !spine_->Reaches(u)) return false;
  const ContactFit& fit = Fit();
  const auto exact = [this](double t, double* sample) {
    Contact c;
    if (!Exact(t, c)) return false;
    for (int k = 0; k < 3; ++k) {
      const QxgVector3d* points[3] = {k == 0 ? &c.centre : &c.dc[k - 1], k == 0 ? &c.q[0] : &c.dq[0][k - 1],
                                      k == 0 ? &c.q[1] : &c.dq[1][k - 1]};
      Pack(points, sample, k);
    }
    return true;
  };
  double s[kSample] = {};
  if (!fit.track.Evaluate(u, order, s, exact)) {
    // No exact contacts at a coarse break (the spine or a support gives none there) leave the
    // spans on both sides of it without a fit. The nearest span with one continues across them,
    // as its second-order Taylor polynomial from its end: bounded, and smooth with its rates.
    if (fit.periodic || fit.breaks.empty()) return false;
    const std::vector<double>& b = fit.breaks;
    const auto in = std::upper_bound(b.begin(), b.end(), u) - b.begin() - 1;
    const auto span = static_cast<std::ptrdiff_t>(std::clamp<std::ptrdiff_t>(in, 0, kCoarseSpans - 1));
    double end[kSample], from = NAN;
    for (std::ptrdiff_t k = span - 1; k >= 0 && std::isnan(from); --k) {
      const double at = std::nextafter(b[static_cast<size_t>(k + 1)], -INFINITY);
      if (fit.track.Evaluate(at, 2, end, exact)) from = at;
    }
    double after[kSample], to = NAN;
    for (std::ptrdiff_t k = span + 1; k < kCoarseSpans && std::isnan(to); ++k)
      if (fit.track.Evaluate(b[static_cast<size_t>(k)], 2, after, exact)) to = b[static_cast<size_t>(k)];
    if (std::isnan(from) || (!std::isnan(to) && to - u < u - from)) {
      if (std::isnan(to)) return false;
      from = to;
      std::copy(after, after + kSample, end);
    }
    const double d = u - from;
    for (int i = 0; i < kCoordinates; ++i) {
      s[i] = end[i] + d * end[kCoordinates + i] + 0.5 * d * d * end[2 * kCoordinates + i];
      s[kCoordinates + i] = end[kCoordinates + i] + d * end[2 * kCoordinates + i];
      s[2 * kCoordinates + i] = end[2 * kCoordinates + i];
    }
  }
  out.u = u;
  for (int k = 0; k <= std::min(order, 2); ++k) {
    QxgVector3d* points[3] = {k == 0 ? &out.centre : &out.dc[k - 1], k == 0 ? &out.q[0] : &out.dq[0][k - 1],
                              k == 0 ? &out.q[1] : &out.dq[1][k - 1]};
    Unpack(s, k, points);
  }
  return true;
}

bool QxgBlendXt::Exact(double u, Contact& out) const {
  ContactFit& fit = *fit_;
  // At a coarse break the feet are searched for afresh, so that no span depends on which were
  // built before it; inside a span they are followed from the nearest contacts, its own.
  const Contact* seed = nullptr;
  const auto after = std::lower_bound(fit.found.begin(), fit.found.end(), u,
                                      [](const Contact& c, double t) { return c.u < t; });
  const bool atBreak = std::binary_search(fit.breaks.begin(), fit.breaks.end(), u);
  if (!atBreak && !fit.found.empty()) {
    seed = after == fit.found.end() ? &fit.found.back() : &*after;
    if (after != fit.found.begin() && (after == fit.found.end() || u - (after - 1)->u < after->u - u))
      seed = &*(after - 1);
  }
  const auto span = std::upper_bound(fit.breaks.begin(), fit.breaks.end(), u) - fit.breaks.begin() - 1;
  fit.span = atBreak || fit.breaks.empty()
                 ? ContactFit::kNoSpan
                 : static_cast<size_t>(std::clamp<std::ptrdiff_t>(span, 0, kCoarseSpans - 1));
  if (!Located(u, seed, out)) return false;
  if (atBreak) FollowFromBreak(out);
  if (!(Rates(out) || Differenced(out))) return false;
  fit.found.insert(after, out);
  return true;
}

bool QxgBlendXt::Located(double u, const Contact* seed, Contact& out) const {
  QxgVector3d d[3];
  if (spine_->EvaluateDerivatives(u, 2, d) != kOk || !Finite(d[0]) || !Finite(d[1]) || !Finite(d[2]))
    return false;
  out.u = u;
  out.centre = d[0];
  out.dc[0] = d[1];
  out.dc[1] = d[2];
  return FootOn(0, seed, out) && FootOn(1, seed, out);
}

bool QxgBlendXt::AtRadius(int side, const Contact& c) const {
  const double radius = std::abs(side == 0 ? r1_ : r2_);
  return Support(side) == nullptr ||
         std::abs((V(c.q[side]) - V(c.centre)).norm() - radius) <= kOnRadius * radius;
}

void QxgBlendXt::FollowFromBreak(Contact& out) const {
  // The search at a break starts from a coarse grid over the support's widened range, and where
  // two feet lie within a cell of it, as where a widened support's extension passes near the
  // centre, it may find only the one that is not the ball's contact. Such a side is followed
  // instead from the nearest other break at which the search found the contact, in fixed steps,
  // so that the break's contact still depends on nothing but the geometry.
  // A foot held at an edge of its support's range is where the ball rolls off it, and stays.
  const auto held = [&](int side) {
    return HeldAtEdge(*Support(side), V(out.centre), out.fu[side], out.fv[side]);
  };
  bool lost[2] = {!AtRadius(0, out) && !held(0), !AtRadius(1, out) && !held(1)};
  if (!lost[0] && !lost[1]) return;
  const std::vector<double>& b = fit_->breaks;
  const auto at = std::lower_bound(b.begin(), b.end(), out.u) - b.begin();
  const auto count = static_cast<std::ptrdiff_t>(b.size());
  for (const std::ptrdiff_t from : {at - 1, at + 1}) {
    if (from < 0 || from >= count || (!lost[0] && !lost[1])) continue;
    const double start = b[static_cast<size_t>(from)];
    Contact walk;
    if (!Located(start, nullptr, walk) || !((lost[0] && AtRadius(0, walk)) || (lost[1] && AtRadius(1, walk))))
      continue;
    bool reached = true;
    for (int step = 1; step <= kFollowSteps && reached; ++step) {
      Contact next;
      reached =
          Located(step == kFollowSteps ? out.u : start + (out.u - start) * step / kFollowSteps, &walk, next);
      walk = next;
    }
    for (int side = 0; side < 2 && reached; ++side)
      if (lost[side] && AtRadius(side, walk)) {
        out.q[side] = walk.q[side];
        out.fu[side] = walk.fu[side];
        out.fv[side] = walk.fv[side];
        lost[side] = false;
      }
  }
}

bool QxgBlendXt::Differenced(Contact& c) const {
  // Where the contact conditions do not hold at a foot (one far from orthogonal, or where the
  // ball's curvature matches its support's), differences of the contacts followed a step each
  // way stand in for their rates: central, or one-sided of the same order at the spine's ends.
  const double h = kDifferenceStep * fit_->rateStep / kRateStep;
  Contact at = c, near[2];
  std::fill(at.dfu, at.dfu + 2, 0.0);
  std::fill(at.dfv, at.dfv + 2, 0.0);
  double steps[2] = {-h, h};
  if (!spine_->Reaches(c.u - h)) steps[0] = 2 * h;
  if (!spine_->Reaches(c.u + h)) steps[1] = -2 * h;
  for (int k = 0; k < 2; ++k)
    if (steps[0] == steps[1] || !Located(c.u + steps[k], &at, near[k])) return false;
  // The parabola through the three contacts, differentiated at c.u.
  const double a = steps[0], b = steps[1];
  for (int side = 0; side < 2; ++side) {
    const Vec3 f0 = V(c.q[side]), fa = V(near[0].q[side]) - f0, fb = V(near[1].q[side]) - f0;
    c.dq[side][0] = X((fa * b * b - fb * a * a) / (a * b * (b - a)));
    c.dq[side][1] = X(2 * (fb * a - fa * b) / (a * b * (b - a)));
    c.dfu[side] = c.dfv[side] = 0;
  }
  return true;
}

// ---- blend ----

int QxgBlendXt::Create(QxgSurface* support1, QxgSurface* support2, QxgCurve* spine, double r1, double r2, int,
                       QxgCurve* ring1, QxgCurve* ring2, void*, QxgSurface*& out) {
  if (spine == nullptr || (support1 == nullptr && ring1 == nullptr) ||
      (support2 == nullptr && ring2 == nullptr) || !std::isfinite(r1) || !std::isfinite(r2) ||
      spine->GetInterval().IsEmpty())
    return kBadInput;
  auto* b = new QxgBlendXt();
  if (b == nullptr) return kNoMemory;
  b->support1_ = support1;
  b->support2_ = support2;
  b->spine_ = spine;
  b->ring1_ = ring1;
  b->ring2_ = ring2;
  b->r1_ = r1;
  b->r2_ = r2;
  b->fit_ = std::make_shared<ContactFit>();
  const QxgInterval i = spine->GetInterval();
  const double box[4] = {i.start, 0.0, i.end, 1.0};
  std::copy(box, box + 4, b->box_);
  b->periodic_[1] = spine->IsPeriodic() && i.Length() >= spine->GetPeriod() - 1e-9;
  b->period_[1] = spine->GetPeriod();
  out = b;
  return kOk;
}

bool QxgBlendXt::ShareFit(const QxgBlendXt& other) {
  if (support1_.Get() != other.support1_.Get() || support2_.Get() != other.support2_.Get() ||
      spine_.Get() != other.spine_.Get() || ring1_.Get() != other.ring1_.Get() ||
      ring2_.Get() != other.ring2_.Get() || !(r1_ == other.r1_) || !(r2_ == other.r2_) ||
      periodic_[1] != other.periodic_[1] || !(period_[1] == other.period_[1]) ||
      !std::equal(box_, box_ + 4, other.box_))
    return false;
  fit_ = other.fit_;
  return true;
}

int QxgBlendXt::SamplesU() const {
  // Along u, the searches' grid is as fine as the spine's chart over the box, two samples a chart
  // step: a blend turns about as much over a chart step as its spine does, and a grid coarser
  // than that leaves the minimum of a point near a face's end between samples, to be missed.
  // (Chart parameters are the curve's own; u is the spine's public parameter.)
  int steps = 0;
  if (const auto* chart = dynamic_cast<const QxgIntersectionCurve*>(spine_.Get()))
    for (const double own : chart->ChartParameters()) {
      const double t = chart->PublicParameter(own);
      if (t >= box_[0] && t <= box_[2]) ++steps;
    }
  return std::clamp(2 * steps, kSamplesAlong, kMostSamplesAlong);
}

QxgSurface* QxgBlendXt::Copy() const {
  return new QxgBlendXt(*this);
}

double QxgBlendXt::Start(const QxgSurface& support, const Contact& near, int side, double u,
                         bool alongU) const {
  // The known foot, moved by its rate, within the support's range.
  const double at = alongU ? near.fu[side] : near.fv[side];
  const double moved = at + (u - near.u) * (alongU ? near.dfu[side] : near.dfv[side]);
  double box[4];
  support.GetParameterBox(box);
  const int direction = alongU ? 1 : 0;
  const double lo = alongU ? box[0] : box[1], hi = alongU ? box[2] : box[3];
  if (support.IsPeriodic(direction) && hi - lo >= support.GetPeriod(direction) - 1e-9) return moved;
  return std::clamp(moved, lo, hi);
}

bool QxgBlendXt::FootOn(int side, const Contact* seed, Contact& out) const {
  const QxgSurface* support = Support(side);
  if (support == nullptr)
    return Foot(nullptr, side == 0 ? ring1_.Get() : ring2_.Get(), out.centre, out.q[side], &out.fu[side]);
  // A followed foot away from the ball's radius has run onto another sheet of the support (a
  // widened support's extension may pass near the centre): the search then picks the contact.
  // One held at an edge of the support's range has not: the ball has rolled off the support
  // there, away from the blend's face, and the search finds that same foot (a blend support's
  // points are its fit's too, so such a foot is followed along its edge as on any other). On a
  // blend support the contact is then its section's (OnSection), which a foot need not reach.
  const double radius = std::abs(side == 0 ? r1_ : r2_);
  QxgSurfaceSolution foot;
  if (seed == nullptr ||
      support->ProjectPointFrom(out.centre, Start(*support, *seed, side, out.u, true),
                                Start(*support, *seed, side, out.u, false), kContactTolerance, foot) != 0) {
    if (!SearchedFoot(side, *support, out)) return false;
  } else {
    out.q[side] = foot.point;
    out.fu[side] = foot.u;
    out.fv[side] = foot.v;
    if (std::abs((V(foot.point) - V(out.centre)).norm() - radius) <= kRadiusSlack * radius ||
        HeldAtEdge(*support, V(out.centre), foot.u, foot.v))
      SettleFoot(*support, V(out.centre), out.q[side], out.fu[side], out.fv[side]);
    else if (OnSection(side, *support, seed, out, true) ||
             (OnSupport(out, side) &&
              StationaryFoot(side, *support, Start(*support, *seed, side, out.u, true),
                             Start(*support, *seed, side, out.u, false), out)))
      return true;
    else if (!SearchedUnlessMissed(side, *support, out))
      return false;
  }
  OnSection(side, *support, seed, out, false);
  return true;
}

bool QxgBlendXt::SearchedUnlessMissed(int side, const QxgSurface& support, Contact& out) const {
  ContactFit& fit = *fit_;
  if (!fit.Searches(side)) {
    SettleFoot(support, V(out.centre), out.q[side], out.fu[side], out.fv[side]);
    return true;
  }
  if (!SearchedFoot(side, support, out)) return false;
  if (!HoldsBall(support, V(out.centre), out.q[side], out.fu[side], out.fv[side],
                 std::abs(side == 0 ? r1_ : r2_)))
    fit.Missed(side);
  return true;
}

bool QxgBlendXt::SearchedFoot(int side, const QxgSurface& support, Contact& out) const {
  std::vector<QxgSurfaceSolution> feet;
  if (support.ProjectPoint(out.centre, kContactTolerance, feet) != 0 || feet.empty()) return false;
  const double radius = std::abs(side == 0 ? r1_ : r2_);
  const auto place = [&](const QxgSurfaceSolution& foot, Contact& c) {
    c.q[side] = foot.point;
    c.fu[side] = foot.u;
    c.fv[side] = foot.v;
  };
  place(ContactFoot(feet, out.centre, radius), out);
  SettleFoot(support, V(out.centre), out.q[side], out.fu[side], out.fv[side]);
  if (AtRadius(side, out)) return true;
  // The search keeps only minima of the distance, and the contact need not be one. Where the
  // ball's centre runs on a blend support's tube or near it (past its arc's ends, the ball
  // enclosing the tube), the contact is a maximum on the tube's section through the centre, and
  // the foot nearest the radius is one on another sheet of the support (the far side of a ring):
  // the contact is sought on the section of each foot found, and the one nearest the radius kept.
  const auto off = [&](const Contact& c) { return std::abs((V(c.q[side]) - V(c.centre)).norm() - radius); };
  if (support.IsKindOf(QxClassId::kRollingBallBlend)) {
    const Contact found = out;
    for (const QxgSurfaceSolution& foot : feet) {
      Contact section = found;
      place(foot, section);
      if (OnSection(side, support, nullptr, section, true) && off(section) < off(out)) out = section;
    }
    if (AtRadius(side, out)) return true;
  }
  // Where the ball's centre lies on the support (a tube narrower than the ball, the centre running
  // on it), the foot nearest the radius may be the centre itself, and the contact is a saddle or
  // maximum across the tube. It lies on the support's normal line through the foot, a ball's
  // radius from the centre either way: the feet of those two points, settled as stationary points.
  if (!OnSupport(out, side)) return true;
  QxgVector3d normal;
  if (support.GetNormal(out.fu[side], out.fv[side], kContactTolerance, normal) != kOk || !Finite(normal))
    return true;
  for (const double sense : {-1.0, 1.0}) {
    std::vector<QxgSurfaceSolution> across;
    const QxgVector3d p = X(V(out.centre) + sense * radius * V(normal).normalized());
    if (support.ProjectPoint(p, kContactTolerance, across) != 0 || across.empty()) continue;
    const QxgSurfaceSolution& near = ContactFoot(across, p, 0.0);
    if (StationaryFoot(side, support, near.u, near.v, out)) return true;
  }
  return true;
}

bool QxgBlendXt::OnSupport(const Contact& c, int side) const {
  const double radius = std::abs(side == 0 ? r1_ : r2_);
  return (V(c.q[side]) - V(c.centre)).norm() <= kRadiusSlack * radius;
}

bool QxgBlendXt::StationaryFoot(int side, const QxgSurface& support, double u, double v, Contact& out) const {
  // Any stationary point of the distance at the ball's radius is a contact, a minimum or not.
  const double radius = std::abs(side == 0 ? r1_ : r2_);
  QxgVector3d e[3];
  if (support.EvaluateDerivatives(u, v, 1, e) != kOk || !Finite(e[0])) return false;
  const Vec3 c = V(out.centre);
  QxgVector3d q = e[0];
  double s = u, t = v;
  SettleFoot(support, c, q, s, t, false, true);
  if (support.EvaluateDerivatives(s, t, 1, e) != kOk || !Finite(e[0])) return false;
  const Vec3 r = V(e[0]) - c, su = V(e[1]), sv = V(e[2]);
  const double rn = r.norm();
  if (!(std::abs(rn - radius) <= kRadiusSlack * radius) ||
      !(std::abs(su.dot(r)) <= kOrthogonal * su.norm() * rn) ||
      !(std::abs(sv.dot(r)) <= kOrthogonal * sv.norm() * rn))
    return false;
  out.q[side] = e[0];
  out.fu[side] = s;
  out.fv[side] = t;
  return true;
}

bool QxgBlendXt::OnSection(int side, const QxgSurface& support, const Contact* seed, Contact& out,
                           bool onlyAtRadius) const {
  // A rolling-ball blend is a tube about its spine: at s, the circle about the spine point in the
  // plane normal to the spine, of which the arc between its contacts is the blend's face. A ball
  // centred at c touches it in the section whose plane holds c, on the line from the section's
  // centre through c: on the near side, |d - rho| from c (the ball beside the tube or inside it), or
  // on the far side, d + rho from c (the ball enclosing it). The far side is a maximum of the
  // distance, and either may lie past the arc's ends, where no foot on the arc finds them.
  if (!support.IsKindOf(QxClassId::kRollingBallBlend)) return false;
  const auto& tube = static_cast<const QxgBlendXt&>(support);
  const double radius = std::abs(side == 0 ? r1_ : r2_), rho = std::abs(tube.r1_);
  // A section whose radius changes along the arc is no circle.
  if (!(rho > 0) || !(std::abs(std::abs(tube.r2_) - rho) <= kSettled * rho)) return false;
  const Vec3 c = V(out.centre);
  // The section through c: Newton on (c - C(s)) . C'(s) = 0, C the tube's spine point as fitted,
  // from the followed contact's section moved by its rate, else from the foot's.
  double s = seed == nullptr ? out.fu[side] : seed->fu[side] + (out.u - seed->u) * seed->dfu[side];
  Contact section;
  for (int step = 0;; ++step) {
    if (step == kSectionSteps || !tube.Fitted(s, 2, section)) return false;
    const Vec3 w = c - V(section.centre), t = V(section.dc[0]);
    const double g = w.dot(t), slope = w.dot(V(section.dc[1])) - t.squaredNorm();
    if (std::abs(g) <= kSettled * radius * t.norm()) break;
    if (!(slope < 0)) return false;
    s -= g / slope;
  }
  const Vec3 centre = V(section.centre), a = V(section.q[0]) - centre, b = V(section.q[1]) - centre;
  const Vec3 axis = V(section.dc[0]).normalized();
  Vec3 w = c - centre;
  w -= axis * axis.dot(w);
  const double d = w.norm();
  Vec3 eb = b - a.normalized() * a.normalized().dot(b);
  const double angle = std::atan2(eb.norm(), a.normalized().dot(b));
  // On the axis, all of the circle is as far.
  if (!(d > kSettled * rho) || !(a.norm() > 0) || !(angle > 0)) return false;
  const Vec3 ea = a.normalized();
  eb.normalize();
  const bool farSide = std::abs(d + rho - radius) < std::abs(std::abs(d - rho) - radius);
  const Vec3 towards = (farSide ? -w : w) / d;
  // Its place on the circle, in the arc's v (0 and 1 at its ends): the turn nearest the followed
  // contact's, else the one centred on the arc.
  constexpr double kTurn = 2 * std::numbers::pi;
  const double from = seed == nullptr ? 0.5 : tube.swapped_ ? 1 - seed->fv[side] : seed->fv[side];
  double turned = std::atan2(towards.dot(eb), towards.dot(ea));
  turned += kTurn * std::round((from * angle - turned) / kTurn);
  const double v = tube.swapped_ ? 1 - turned / angle : turned / angle;
  QxgVector3d q;
  tube.ArcPoint(section, v, q);
  if (!Finite(q) || (onlyAtRadius && !(std::abs((V(q) - c).norm() - radius) <= kRadiusSlack * radius)))
    return false;
  out.q[side] = q;
  out.fu[side] = s;
  out.fv[side] = v;
  SettleFoot(tube, c, out.q[side], out.fu[side], out.fv[side], true);
  return true;
}

bool QxgBlendXt::Rates(Contact& c) const {
  const Vec3 centre = V(c.centre), dc = V(c.dc[0]), ddc = V(c.dc[1]);
  // The second derivatives: the first ones' change along the contact's own path, over a step
  // each way from the foot moved by its rate.
  const double h = fit_->rateStep;
  for (int side = 0; side < 2; ++side) {
    const QxgSurface* support = Support(side);
    const QxgCurve* ring = side == 0 ? ring1_.Get() : ring2_.Get();
    Vec3 dq, plus, minus;
    double ds = 0, dt = 0, ds2 = 0, dt2 = 0;
    if (support != nullptr) {
      Hold hold;
      if (!SurfaceRate(*support, c.fu[side], c.fv[side], centre, dc, true, hold, dq, ds, dt) ||
          !SurfaceRate(*support, c.fu[side] + h * ds, c.fv[side] + h * dt, centre + h * dc, dc + h * ddc,
                       false, hold, plus, ds2, dt2) ||
          !SurfaceRate(*support, c.fu[side] - h * ds, c.fv[side] - h * dt, centre - h * dc, dc - h * ddc,
                       false, hold, minus, ds2, dt2))
        return false;
    } else {
      bool held = false;
      if (ring == nullptr || !CurveRate(*ring, c.fu[side], centre, dc, true, held, dq, dt) ||
          !CurveRate(*ring, c.fu[side] + h * dt, centre + h * dc, dc + h * ddc, false, held, plus, dt2) ||
          !CurveRate(*ring, c.fu[side] - h * dt, centre - h * dc, dc - h * ddc, false, held, minus, dt2))
        return false;
    }
    c.dq[side][0] = X(dq);
    c.dfu[side] = support != nullptr ? ds : dt;
    c.dfv[side] = support != nullptr ? dt : 0.0;
    c.dq[side][1] = X((plus - minus) / (2 * h));
  }
  return true;
}

bool QxgBlendXt::ArcJet(const Contact& contact, double v, QxgVector3d* s) const {
  // ArcPoint with its ends, radii, plane and angle carrying their derivatives in u (from the
  // contacts' rates); w, the share of the way along the arc, is v or 1 - v.
  const double w = swapped_ ? 1 - v : v, wv = swapped_ ? -1.0 : 1.0;
  const MovingVec c = Track(contact.centre, contact.dc[0], contact.dc[1]);
  const MovingVec q1 = Track(contact.q[0], contact.dq[0][0], contact.dq[0][1]);
  const MovingVec q2 = Track(contact.q[1], contact.dq[1][0], contact.dq[1][1]);
  const MovingVec a = q1 - c, b = q2 - c;
  const Moving ra = Sqrt(Dot(a, a)), rb = Sqrt(Dot(b, b));
  Vec3 p[6];  // the point, then its partials in u, v, uu, uv and vv
  if (!(ra.f > Coincident()) || !(rb.f > Coincident())) {
    const MovingVec chord = q2 - q1;
    p[0] = q1.f + w * chord.f;
    p[1] = q1.d + w * chord.d;
    p[2] = wv * chord.f;
    p[3] = q1.dd + w * chord.dd;
    p[4] = wv * chord.d;
    p[5] = Vec3::Zero();
  } else {
    const MovingVec ea = Inverse(ra) * a;
    const Moving along = Dot(ea, b);
    const MovingVec across = b - along * ea;
    const Moving width = Sqrt(Dot(across, across));
    // Contacts in line with the centre leave the arc's plane undefined: the differences decide.
    if (!(width.f > 0)) return false;
    const MovingVec eb = Inverse(width) * across;
    const Moving angle = Atan2(width, along);
    // The radius r = ra + w (rb - ra) and the turn t = w angle, with their partials (none in vv).
    const double r = ra.f + w * (rb.f - ra.f), ru = ra.d + w * (rb.d - ra.d),
                 ruu = ra.dd + w * (rb.dd - ra.dd), rv = wv * (rb.f - ra.f), ruv = wv * (rb.d - ra.d);
    const double t = w * angle.f, tu = w * angle.d, tuu = w * angle.dd, tv = wv * angle.f, tuv = wv * angle.d;
    const double ct = std::cos(t), st = std::sin(t);
    // The unit direction e = cos t ea + sin t eb, f = de/dt at fixed u, and g, the rate of e
    // with t held, with its own rate gu.
    const Vec3 e = ct * ea.f + st * eb.f, f = ct * eb.f - st * ea.f;
    const Vec3 g = ct * ea.d + st * eb.d, gf = ct * eb.d - st * ea.d;
    const Vec3 eu = g + tu * f, ev = tv * f;
    const Vec3 euu = ct * ea.dd + st * eb.dd + 2 * tu * gf + tuu * f - tu * tu * e;
    const Vec3 euv = tv * gf + tuv * f - tu * tv * e, evv = -tv * tv * e;
    p[0] = c.f + r * e;
    p[1] = c.d + ru * e + r * eu;
    p[2] = rv * e + r * ev;
    p[3] = c.dd + ruu * e + 2 * ru * eu + r * euu;
    p[4] = ruv * e + ru * ev + rv * eu + r * euv;
    p[5] = 2 * rv * ev + r * evv;
  }
  for (int k = 0; k < 6; ++k) {
    s[k] = X(p[k]);
    if (!Finite(s[k])) return false;
  }
  return true;
}

void QxgBlendXt::Point(double u, double v, QxgVector3d& p) const {
  Contact contact;
  if (!Fitted(u, 0, contact)) {
    p = {NAN, NAN, NAN};
    return;
  }
  ArcPoint(contact, v, p);
}

double QxgBlendXt::Coincident() const {
  // A contact this near the spine point leaves the arc's directions to the fit's rounding, and
  // their rates, divided by the distance, without bound: the chord stands in for the arc.
  return fit_->track.Tolerance();
}

void QxgBlendXt::ArcPoint(const Contact& contact, double v, QxgVector3d& p) const {
  if (swapped_) v = 1 - v;
  // The arc about the spine point from one contact to the other, the radius running from one
  // contact distance to the other.
  const Vec3 c = V(contact.centre), q1 = V(contact.q[0]), q2 = V(contact.q[1]);
  const Vec3 a = q1 - c, b = q2 - c;
  const double ra = a.norm(), rb = b.norm();
  if (!(ra > Coincident()) || !(rb > Coincident())) {
    p = X(q1 + v * (q2 - q1));
    return;
  }
  const Vec3 ea = a / ra;
  Vec3 eb = b - ea * ea.dot(b);
  const double angle = std::atan2(eb.norm(), ea.dot(b));
  if (eb.norm() > 0) eb.normalize();
  const double r = (1 - v) * ra + v * rb, t = v * angle;
  p = X(c + r * (std::cos(t) * ea + std::sin(t) * eb));
}

void QxgBlendXt::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  Contact contact;
  if (!Fitted(u, order, contact)) {
    for (int k = 0; k < (order < 1 ? 1 : order < 2 ? 3 : 6); ++k)
      s[k] = {NAN, NAN, NAN};
    return;
  }
  if (order < 1) {
    ArcPoint(contact, v, s[0]);
    return;
  }
  QxgVector3d jet[6];
  if (ArcJet(contact, v, jet)) {
    std::copy(jet, jet + (order == 1 ? 3 : 6), s);
    return;
  }
  // Where the arc's plane is undefined, differences of the fitted points stand in.
  const ContactFit& fit = *fit_;
  const double span = fit.breaks.size() > 1 ? fit.breaks[1] - fit.breaks[0] : 1.0;
  Differentiate2([this](double a, double b, QxgVector3d& p) { Point(a, b, p); }, u, v, kStep * span, kStep,
                 order, s);
}

void QxgBlendXt::ApplyTransform(const QxMatrix& map) {
  auto moved = [&](auto& held) {
    if (!held) return;
    auto* c = held->Copy();
    if (c == nullptr) return;
    (void)c->Transform(map);
    held = c;
  };
  moved(support1_);
  moved(support2_);
  moved(spine_);
  moved(ring1_);
  moved(ring2_);
  // Under a similarity feet stay feet, so the fit moves with the supports, its tolerance and the
  // ball's radii scaled; under any other map the contacts are found afresh.
  auto next = std::make_shared<ContactFit>();
  double stretch = 1;
  if (Similarity(map, stretch)) {
    *next = *fit_;
    const QxgVector3d x = map.GetColumn(0), y = map.GetColumn(1), z = map.GetColumn(2),
                      t = map.GetTranslation();
    const double a[9] = {x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z}, b[3] = {t.x, t.y, t.z};
    if (!fit_->track.Empty()) next->track = fit_->track.Mapped(a, b, stretch);
    for (Contact& c : next->found) {
      c.centre = map.Apply(c.centre);
      for (int side = 0; side < 2; ++side)
        c.q[side] = map.Apply(c.q[side]);
    }
    r1_ *= stretch;
    r2_ *= stretch;
  }
  fit_ = next;
}

QxgCurve* QxgBlendXt::GetBoundaryCurve(int side) const {
  // A straight parameter-space line along u at the side's v, run by the linear law u = t. Sides
  // name supports, so reversing the blend, which moves v = 0 to the second support, keeps them.
  const double v = (side == 0) != swapped_ ? 0.0 : 1.0;
  QxgCurve* uv = new QxgLine({0, v, 0}, {1, 0, 0}, {box_[0], box_[2]}, true, 2);
  if (uv == nullptr) return nullptr;
  QxgSurface* self = Copy();
  QxgCurve* out = nullptr;
  if (self == nullptr || QxgCurve::CreateOnSurface(self, uv, out) != 0) return nullptr;
  return out;
}

bool QxgBlendXt::ContactOn(double u, int support, QxgVector3d& contact, QxgVector3d& centre) const {
  Contact c;
  if ((support != 0 && support != 1) || !Fitted(u, 0, c)) return false;
  contact = c.q[support];
  centre = c.centre;
  return true;
}

bool QxgBlendXt::ContactRatesOn(double u, int support, int order, QxgVector3d contact[3],
                                QxgVector3d centre[3]) const {
  Contact c;
  if ((support != 0 && support != 1) || order < 1 || order > 2 || !Fitted(u, order, c)) return false;
  contact[0] = c.q[support];
  centre[0] = c.centre;
  for (int k = 0; k < order; ++k) {
    contact[k + 1] = c.dq[support][k];
    centre[k + 1] = c.dc[k];
  }
  return true;
}

int QxgBlendXt::GetBoundarySurface(int boundary, QxgSurface*& out) const {
  if (boundary != 0 && boundary != 1) return kBadInput;
  QxSmartPtr<QxgSurface> self(Copy());
  if (!self) return kNoMemory;
  auto* s = new QxgBlendBoundarySurface(std::move(self), boundary);
  if (s == nullptr) return kNoMemory;
  out = s;
  return kOk;
}

// ---- boundary surface ----

QxgBlendBoundarySurface::QxgBlendBoundarySurface(QxSmartPtr<QxgSurface> blend, int boundary)
    : blend_(std::move(blend)), boundary_(boundary) {
  double box[4];
  blend_->GetParameterBox(box);
  periodic_[1] = blend_->IsPeriodic(1);
  period_[1] = blend_->GetPeriod(1);
  // A little beyond the blend's ends, so that feet of points at its ends are not held at the
  // box's edge, where they would not be orthogonal.
  const double margin = periodic_[1] ? 0.0 : kBoundaryMargin * (box[2] - box[0]);
  box_[0] = box[0] - margin;
  box_[2] = box[2] + margin;
  box_[1] = -1.0;
  box_[3] = 1.0;
}

QxgSurface* QxgBlendBoundarySurface::Copy() const {
  return new QxgBlendBoundarySurface(*this);
}

void QxgBlendBoundarySurface::Evaluate(double u, double v, int order, QxgVector3d* s) const {
  // The straight line from the contact to the spine point, from the blend's fitted contacts.
  // Boundary 0 lies on the second support, boundary 1 on the first, however the blend is turned.
  const auto* blend = static_cast<const QxgBlendXt*>(blend_.Get());
  QxgVector3d q[3], c[3];
  const bool found = order < 1 ? blend->ContactOn(u, 1 - boundary_, q[0], c[0])
                               : blend->ContactRatesOn(u, 1 - boundary_, std::min(order, 2), q, c);
  if (!found) {
    for (int k = 0; k < (order < 1 ? 1 : order < 2 ? 3 : 6); ++k)
      s[k] = {NAN, NAN, NAN};
    return;
  }
  const auto along = [v](const QxgVector3d& from, const QxgVector3d& to) {
    return X(V(from) + v * (V(to) - V(from)));
  };
  s[0] = along(q[0], c[0]);
  if (order < 1) return;
  s[1] = along(q[1], c[1]);
  s[2] = X(V(c[0]) - V(q[0]));
  if (order < 2) return;
  s[3] = along(q[2], c[2]);
  s[4] = X(V(c[1]) - V(q[1]));
  s[5] = {};
}

void QxgBlendBoundarySurface::ApplyTransform(const QxMatrix& map) {
  QxgSurface* s = blend_->Copy();
  if (s == nullptr) return;
  (void)s->Transform(map);
  blend_ = s;
}
