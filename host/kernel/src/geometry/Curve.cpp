// The operations every curve shares: the public parameter (reversal), interval rules,
// length, box, closedness and inversion through the one projection routine.
#include "kernel/geometry/QxgCurve.h"

#include "src/geometry/Convert.h"
#include "src/geometry/Projection.h"

#include <algorithm>
#include <cmath>

using namespace kgeom;

namespace {
// Gauss-Legendre nodes and weights on [-1, 1], 8 points.
constexpr double kGaussX[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                               -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                               0.7966664774136267,  0.9602898564975363};
// The weights sum to 2, the length of [-1, 1], so a sum over them times half the width of a range
// integrates over that range.
constexpr double kGaussW[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                               0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                               0.2223810344533745, 0.1012285362903763};
// Twelve halvings cut a starting piece down to 1/4096 of its width at most, which bounds the
// recursion near a cusp.
constexpr int kLengthDepth = 12;  // bisection levels of the adaptive length
// A floor: a curve whose SampleCount() is higher is sampled that finely instead.
constexpr int kBoxSamples = 64;
}  // namespace

QxgCurve::QxgCurve(int dimension, QxgInterval interval, bool bounded)
    : dimension_(dimension), interval_(interval), bounded_(bounded) {}

// Takes the public parameter and compares it, sign undone, with the domain in the curve's own
// parameter. A periodic curve reaches every t; the others allow a rounding error past either end.
bool QxgCurve::Reaches(double t) const {
  const double own = reversed_ ? -t : t;
  const QxgInterval dom = Domain();
  const double slack = ParamSlack(dom.start, dom.end);
  return IsPeriodic() || (own >= dom.start - slack && own <= dom.end + slack);
}

// The checked way into Evaluate, which works in the own parameter and reports nothing. Evaluators
// signal failure by writing NaN, and the scan at the end turns that into kBadInput, so d may
// already be overwritten when an error comes back.
int QxgCurve::EvaluateDerivatives(double t, int order, QxgVector3d* d) const {
  if (!Finite(t) || d == nullptr || order < 0 || order > kMaxDerivative) return kBadInput;
  if (!Reaches(t)) return kOutOfRange;
  const double own = reversed_ ? -t : t;
  Evaluate(own, order, d);
  // The public curve is C(-t): the chain rule flips the sign of the first derivative, while the
  // second gets the sign twice and stays as it is.
  if (reversed_ && order >= 1) d[1] = {-d[1][0], -d[1][1], -d[1][2]};
  for (int k = 0; k <= order; ++k)
    if (!Finite(d[k])) return kBadInput;
  return kOk;
}

int QxgCurve::EvaluatePoint(double t, double, QxgVector3d& point) const {
  QxgVector3d d[1];
  const int status = EvaluateDerivatives(t, 0, d);
  if (status == kOk) point = d[0];
  return status;
}

// Both ends are evaluated before either is stored, so a failure leaves the outputs untouched. A
// null pointer skips that end.
int QxgCurve::GetEndPoints(QxgVector3d* start, QxgVector3d* end) const {
  if (interval_.IsEmpty() || std::abs(interval_.start) >= 1e99 || std::abs(interval_.end) >= 1e99)
    return kOutOfRange;
  QxgVector3d a, b;
  if (EvaluatePoint(interval_.start, 0, a) != kOk || EvaluatePoint(interval_.end, 0, b) != kOk)
    return kBadInput;
  if (start) *start = a;
  if (end) *end = b;
  return kOk;
}

namespace {
// Integrates the speed |C'| over [a, b] with one 8-point rule. A failed evaluation becomes NAN,
// which the callers carry through to ComputeLength.
double SpeedIntegral(const QxgCurve& c, double a, double b) {
  const double h = 0.5 * (b - a), m = 0.5 * (a + b);
  double sum = 0;
  for (int i = 0; i < 8; ++i) {
    QxgVector3d d[2];
    if (c.EvaluateDerivatives(m + h * kGaussX[i], 1, d) != 0) return NAN;
    sum += kGaussW[i] * V(d[1]).norm();
  }
  return sum * h;
}

// Compares the estimate for the whole range with the sum of its halves and splits again while they
// disagree. Each half receives half the tolerance, so the parts together stay within the original
// one. A non-finite sum stops at once, since splitting cannot repair it.
double AdaptiveLength(const QxgCurve& c, double a, double b, double whole, double tolerance, int depth) {
  const double mid = 0.5 * (a + b);
  const double left = SpeedIntegral(c, a, mid), right = SpeedIntegral(c, mid, b);
  if (depth <= 0 || std::abs(left + right - whole) <= tolerance || !std::isfinite(left + right))
    return left + right;
  return AdaptiveLength(c, a, mid, left, tolerance * 0.5, depth - 1) +
         AdaptiveLength(c, mid, b, right, tolerance * 0.5, depth - 1);
}
}  // namespace

int QxgCurve::ComputeLength(const QxgInterval& range, double tolerance, double& length) const {
  if (range.IsEmpty() || !Finite(range.start) || !Finite(range.end) || std::abs(range.start) >= 1e99 ||
      std::abs(range.end) >= 1e99)
    return kBadInput;
  // Starting from 16 pieces keeps the first comparison from agreeing by chance on a curve whose
  // detail one coarse rule would miss. The tolerance applies to each piece, not to the total.
  constexpr int kPieces = 16;
  double total = 0;
  const double step = range.Length() / kPieces;
  for (int i = 0; i < kPieces; ++i) {
    const double a = range.start + i * step, b = a + step;
    total +=
        AdaptiveLength(*this, a, b, SpeedIntegral(*this, a, b), std::max(tolerance, 1e-15), kLengthDepth);
  }
  if (!std::isfinite(total)) return kBadInput;
  length = total;
  return kOk;
}

// Grows the caller's box by n + 1 curve points, ends included, without resetting it first. A null
// range means the curve's own interval.
int QxgCurve::GetBox(const QxgInterval* range, QxgBoundingBox& box) const {
  const QxgInterval r = range ? *range : interval_;
  if (r.IsEmpty() || std::abs(r.start) >= 1e99 || std::abs(r.end) >= 1e99) return kOutOfRange;
  const int n = std::max(kBoxSamples, SampleCount());
  for (int i = 0; i <= n; ++i) {
    QxgVector3d p;
    if (EvaluatePoint(r.start + r.Length() * i / n, 0, p) != kOk) return kBadInput;
    box.Add(p);
  }
  return kOk;
}

// Periodic curves accept a range anywhere as long as it spans at most one period; the others must
// stay inside the domain.
int QxgCurve::SetInterval(const QxgInterval& range) {
  if (!Finite(range.start) || !Finite(range.end) || range.end < range.start) return kBadInput;
  const double period = GetPeriod();
  if (period > 0) {
    if (range.Length() > period + ParamSlack(range.start, range.end)) return kOutOfRange;
  } else {
    const QxgInterval dom = Domain();
    // The domain is in the own parameter and range in the public one: a reversed curve with domain
    // [0, 3] accepts ranges within [-3, 0].
    const double lo = reversed_ ? -dom.end : dom.start, hi = reversed_ ? -dom.start : dom.end;
    const double slack = ParamSlack(lo, hi);
    if (range.start < lo - slack || range.end > hi + slack) return kOutOfRange;
  }
  interval_ = range;
  bounded_ = true;
  return kOk;
}

bool QxgCurve::IsPeriodic() const {
  return NaturalPeriod() > 0;
}
double QxgCurve::GetPeriod() const {
  return IsPeriodic() ? NaturalPeriod() : 0.0;
}

// A full period is closed without measuring. Otherwise the ends must meet within a tolerance that
// grows with the length, and a curve of almost no length does not count as closed although its
// ends coincide.
bool QxgCurve::IsClosed(int) const {
  const double period = GetPeriod();
  if (period > 0 && interval_.Length() >= period - ParamSlack(interval_.start, interval_.end)) return true;
  QxgVector3d a, b;
  if (GetEndPoints(&a, &b) != kOk) return false;
  double length = 0;
  if (ComputeLength(interval_, 1e-9, length) != kOk || length <= 1e-9) return false;
  return (V(a) - V(b)).norm() <= 1e-9 * std::max(1.0, length);
}

bool QxgCurve::IsDegenerate() const {
  if (interval_.IsEmpty()) return true;
  double length = 0;
  return ComputeLength(interval_, 1e-12, length) != kOk || length < 1e-10;
}

bool QxgCurve::IsOnInterval(const QxgInterval& range, double tolerance) const {
  return range.start >= interval_.start - tolerance && range.end <= interval_.end + tolerance;
}

// False tells Project that there is no cheaper evaluator for the coarse search; a type that has
// one overrides this together with SampleDeviation.
bool QxgCurve::SampleDerivatives(double, QxgVector3d*) const {
  return false;
}

QxgVector3d QxgCurve::SamplePoint(double t) const {
  QxgVector3d q[3];
  Evaluate(t, 0, q);
  return q[0];
}

double QxgCurve::SampleDeviation() const {
  return INFINITY;
}

int QxgCurve::ProjectPoint(const QxgInterval* range, const QxgVector3d& p, double tolerance,
                           std::vector<QxgCurveSolution>& out) const {
  return Project(range, p, tolerance, INFINITY, out);
}

// Shared by ProjectPoint and ProjectPointWithin. It searches in the own parameter and converts the
// feet back at the end, so a reversed curve asked for [2, 5] is searched over [-5, -2].
int QxgCurve::Project(const QxgInterval* range, const QxgVector3d& p, double tolerance, double radius,
                      std::vector<QxgCurveSolution>& out) const {
  if (!Finite(p) || !(tolerance >= 0)) return kBadInput;
  QxgInterval r = range ? *range : interval_;
  if (r.IsEmpty()) r = interval_;
  // Work in the curve's own parameter, so that the evaluator needs no reversal.
  QxgInterval own = reversed_ ? QxgInterval{-r.end, -r.start} : r;
  // Seeds are also in the own parameter. An unbounded range cannot be sampled evenly, so it is
  // sampled one unit either side of the first seed and refused when there is none.
  std::vector<double> seeds = ProjectionSeeds(p);
  const bool unbounded = std::abs(own.start) >= 1e99 || std::abs(own.end) >= 1e99;
  CurveProjection setup;
  if (unbounded) {
    if (seeds.empty()) return kNoSolution;
    setup.range.sampleLo = std::max(own.start, seeds[0] - 1.0);
    setup.range.sampleHi = std::min(own.end, seeds[0] + 1.0);
  }
  const double period = GetPeriod();
  setup.range.lo = own.start;
  setup.range.hi = own.end;
  // Only a range covering the whole period may wrap around; a partial arc has real ends. Then hi
  // is set to exactly one period past lo, which removes the slack allowed in the test.
  setup.range.periodic = period > 0 && own.Length() >= period - ParamSlack(own.start, own.end);
  if (setup.range.periodic) setup.range.hi = setup.range.lo + period;
  setup.samples = SampleCount();
  setup.radius = radius;
  setup.sample = [this](double t) { return V(SamplePoint(t)); };
  // One trial call asks whether the type has a coarse evaluator; its values are discarded.
  if (QxgVector3d probe[3]; SampleDerivatives(setup.range.SampleLo(), probe))
    setup.coarse = [this](double t, int order, Vec3* d) {
      QxgVector3d q[3];
      (void)SampleDerivatives(t, q);
      for (int k = 0; k <= order; ++k)
        d[k] = V(q[k]);
    };
  if (setup.coarse) setup.coarseDeviation = SampleDeviation();
  // On a wrapping range any seed is usable, elsewhere one outside the range is dropped.
  for (double s : seeds)
    if (setup.range.periodic || (s >= own.start && s <= own.end)) setup.seeds.push_back(s);
  auto eval = [this](double t, int order, Vec3* d) {
    QxgVector3d q[3];
    Evaluate(t, order, q);
    for (int k = 0; k <= order; ++k)
      d[k] = V(q[k]);
  };
  out.clear();
  for (const CurveFoot& f : ProjectOnCurve(eval, setup, V(p), std::max(tolerance, 1e-15))) {
    QxgCurveSolution s;
    s.parameter = reversed_ ? -f.t : f.t;
    s.distance = f.distance;
    s.point = X(f.point);
    out.push_back(s);
  }
  return out.empty() ? kNoSolution : kOk;
}

int QxgCurve::ProjectPointWithin(const QxgInterval* range, const QxgVector3d& p, double tolerance,
                                 double radius, std::vector<QxgCurveSolution>& out) const {
  const int status = Project(range, p, tolerance, radius, out);
  if (status != kOk) return status;
  // Guarantees the limit for the caller, whatever the search kept with the same radius.
  std::erase_if(out, [radius](const QxgCurveSolution& s) { return s.distance > radius; });
  return out.empty() ? kNoSolution : kOk;
}

int QxgCurve::LocatePoint(const QxgVector3d& p, double tolerance, double& t) const {
  std::vector<QxgCurveSolution> feet;
  const int status = ProjectPoint(nullptr, p, tolerance, feet);
  if (status != kOk) return status;
  t = feet.front().parameter;
  return kOk;
}

// Leaves the geometry alone and only mirrors the parameter: [2, 5] becomes [-5, -2], and the point
// at 2 is now found at -2. A second call restores the first state.
int QxgCurve::Reverse() {
  reversed_ = !reversed_;
  interval_ = {-interval_.end, -interval_.start};
  return kOk;
}

int QxgCurve::Transform(const QxMatrix& map) {
  if (!Finite(map)) return kBadInput;
  ApplyTransform(map);
  return kOk;
}
