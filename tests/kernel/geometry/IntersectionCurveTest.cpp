// Intersection curves that end where their surfaces touch: every point on both surfaces, and
// each stretch of the curve between the chart points it was given, however unevenly spaced,
// with the touching point marked as a 'T' end or not.
#include "kernel/geometry/QxgBlend.h"

#include <gtest/gtest.h>

#include "CountedSurface.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kOnSurface = 1e-8;  // metres, the transmit file's tolerance

double DistanceTo(const QxgSurface& s, const QxgVector3d& p) {
  std::vector<QxgSurfaceSolution> feet;
  return s.ProjectPoint(p, 1e-12, feet) == 0 ? feet.front().distance : INFINITY;
}

QxSmartPtr<QxgSurface> Cylinder(const QxgVector3d& origin, const QxgVector3d& axis, const QxgVector3d& x,
                                double radius) {
  QxgAxis2Placement placement;
  (void)placement.Set(origin, x, axis, true);
  QxgSurface* s = nullptr;
  EXPECT_EQ(QxgSurface::CreateCylinder(placement, radius, s), 0);
  return QxSmartPtr<QxgSurface>(s);
}

// The intersection of two surfaces through a chart, with the given limits (null: plain) and
// chordal error; null, with a failure, where it is refused.
QxSmartPtr<QxgCurve> Intersection(QxgSurface* first, QxgSurface* second,
                                  const std::vector<QxgVector3d>& chart,
                                  const QxgIntersectionCurveLimit* start,
                                  const QxgIntersectionCurveLimit* end, double chordalError = 1.0) {
  QxgCurve* made = nullptr;
  EXPECT_EQ(QxgCurve::CreateIntersection(first, second, 0, 0, chart, 0.0, 1.0, start, end, nullptr, nullptr,
                                         chordalError, 1e-6, made),
            0);
  return QxSmartPtr<QxgCurve>(made);
}

// Every point of the curve, at 600 steps, on both surfaces within `tolerance`, and its tangent
// the derivative of its points.
void ExpectOnBothWithItsTangent(const QxgCurve& curve, const QxgSurface& first, const QxgSurface& second,
                                double tolerance) {
  const double last = curve.GetInterval().end;
  for (int k = 0; k <= 600; ++k) {
    const double t = last * k / 600;
    QxgVector3d d[2];
    ASSERT_EQ(curve.EvaluateDerivatives(t, 1, d), 0) << t;
    ASSERT_LT(DistanceTo(first, d[0]), tolerance) << t;
    ASSERT_LT(DistanceTo(second, d[0]), tolerance) << t;
    QxgVector3d ahead;
    const double h = 1e-7;
    if (t + h <= last && curve.EvaluatePoint(t + h, 0, ahead) == 0) {
      ASSERT_LT(((ahead - d[0]) / h - d[1]).Length(), 1e-4 * d[1].Length() + 1e-9) << t;
    }
  }
}

// Both curves run about an upright cylinder of radius r about the z axis, from angle `from` to
// the point where the other cylinder touches it, at angle `to`.
struct TouchingCase {
  const char* name;
  double r;
  QxSmartPtr<QxgSurface> other;
  double from, to;
  std::function<double(double angle)> height;  // z of the curve at that angle
};

std::vector<TouchingCase> TouchingCases() {
  const double r = 0.7e-3, big = 1e-3, shift = big - r;
  return {
      // Lying across it, with a larger radius and its axis `shift` away: touches from outside
      // at (-r, 0, 0), where the curve's two branches cross.
      {"inside a larger cylinder", r, Cylinder({shift, 0, 0}, {0, -1, 0}, {0, 0, -1}, big), -kPi / 2, -kPi,
       [=](double a) {
         const double x = r * std::cos(a) - shift;
         return -std::sqrt(std::max(0.0, big * big - x * x));
       }},
      // The same radius, the axes crossing at right angles: two ellipses, crossing at (r, 0, 0).
      {"crossing an equal cylinder", r, Cylinder({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, r), kPi / 2, 0,
       [=](double a) { return -r * std::sin(a); }},
  };
}

TEST(IntersectionCurve, EveryPointLiesOnBothSurfacesUpToWhereTheyTouch) {
  // Charts as a modeller writes them near a touching end: dense there (a few hundredths of the
  // first spacing), and evenly spaced.
  const std::vector<std::vector<double>> spacings = {{1, 0.75, 0.55, 0.3, 0.09, 0.006, 0},
                                                     {1, 5 / 6., 4 / 6., 3 / 6., 2 / 6., 1 / 6., 0}};
  // The end where the surfaces touch as the file marks it ('T'), and as a plain limit.
  QxgIntersectionCurveLimit touch, plain;
  touch.limitKind = 1;
  for (const TouchingCase& c : TouchingCases())
    for (const auto& fractions : spacings)
      for (bool swapped : {false, true})
        for (const QxgIntersectionCurveLimit* end : {&touch, &plain}) {
          SCOPED_TRACE(testing::Message()
                       << c.name << (fractions[1] == 0.75 ? ", dense end" : ", even")
                       << (swapped ? ", swapped" : "") << (end == &touch ? ", 'T' end" : ""));
          const QxSmartPtr<QxgSurface> upright = Cylinder({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, c.r);
          auto at = [&](double angle) -> QxgVector3d {
            return {c.r * std::cos(angle), c.r * std::sin(angle), c.height(angle)};
          };
          std::vector<double> angles;
          std::vector<QxgVector3d> chart;
          for (double f : fractions) {
            angles.push_back(c.to + f * (c.from - c.to));
            chart.push_back(at(angles.back()));
          }
          ASSERT_LT(DistanceTo(*c.other, chart.back()), 1e-15);
          const QxSmartPtr<QxgCurve> curve =
              Intersection(swapped ? c.other.Get() : upright.Get(), swapped ? upright.Get() : c.other.Get(),
                           chart, &plain, end);
          ASSERT_TRUE(curve);
          const int samples = 3000;
          // Chart point i sits at i; a 'T' end's point a fraction of a step beyond the last but one,
          // as its chord is shorter than the step before.
          const double last = curve->GetInterval().end;
          const double steps = static_cast<double>(chart.size() - 1);
          if (end == &touch)
            EXPECT_NEAR(
                last,
                steps - 1 + std::min(1.0, (chart[6] - chart[5]).Length() / (chart[5] - chart[4]).Length()),
                1e-12);
          else
            EXPECT_EQ(last, steps);
          double previous = c.from;
          for (int k = 0; k <= samples; ++k) {
            const double t = last * k / samples;
            QxgVector3d p;
            ASSERT_EQ(curve->EvaluatePoint(t, 0, p), 0) << t;
            ASSERT_LT(DistanceTo(*upright, p), kOnSurface) << t;
            ASSERT_LT(DistanceTo(*c.other, p), kOnSurface) << t;
            // On the stretch between the chart points on either side, moving on from the last.
            double angle = std::atan2(p.y, p.x);
            if (c.to < -kPi / 2 && angle > 0) angle -= 2 * kPi;  // the first case runs through -pi
            const size_t i = std::min(static_cast<size_t>(t), chart.size() - 2);
            const double lo = std::min(angles[i], angles[i + 1]), hi = std::max(angles[i], angles[i + 1]);
            ASSERT_GE(angle, lo - 1e-9) << t;
            ASSERT_LE(angle, hi + 1e-9) << t;
            ASSERT_GE((previous - angle) * (c.from - c.to), -1e-12) << t;
            previous = angle;
          }
          QxgVector3d tip;
          ASSERT_EQ(curve->EvaluatePoint(last, 0, tip), 0);
          EXPECT_LT((tip - chart.back()).Length(), kOnSurface);
        }
}

TEST(IntersectionCurve, TouchingEndStaysAtTheTerminatorWhereThatLiesOnBothSurfaces) {
  // Where the surfaces touch they lie within nanometres of each other over microns, and the
  // refinement finds one point of that stretch. A terminator moved 2 microns across the curve in
  // their common tangent plane lies within 3e-9 of both and stays the end; moved 1 micron off
  // them along their normal, it does not, and the refined end stands.
  QxgIntersectionCurveLimit touch, plain;
  touch.limitKind = 1;
  for (const TouchingCase& c : TouchingCases())
    for (bool across : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (across ? ", across" : ", off"));
      const QxSmartPtr<QxgSurface> upright = Cylinder({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, c.r);
      std::vector<QxgVector3d> chart;
      for (double f : {1.0, 0.75, 0.55, 0.3, 0.09, 0.006, 0.0}) {
        const double a = c.to + f * (c.from - c.to);
        chart.push_back({c.r * std::cos(a), c.r * std::sin(a), c.height(a)});
      }
      const QxgVector3d normal = chart.back() / chart.back().Length();  // both surfaces' there
      const QxgVector3d along = chart[6] - chart[5],
                        side = normal.Cross(along) / normal.Cross(along).Length();
      chart.back() = chart.back() + (across ? side * 2e-6 : normal * 1e-6);
      const QxgVector3d terminator = chart.back();
      ASSERT_EQ(DistanceTo(*upright, terminator) < kOnSurface, across);
      const QxSmartPtr<QxgCurve> curve = Intersection(upright.Get(), c.other.Get(), chart, &plain, &touch);
      ASSERT_TRUE(curve);
      const double last = curve->GetInterval().end;
      QxgVector3d tip;
      ASSERT_EQ(curve->EvaluatePoint(last, 0, tip), 0);
      if (across)
        EXPECT_LT((tip - terminator).Length(), 1e-12);
      else
        EXPECT_GT((tip - terminator).Length(), 0.5e-6);
      // The tangent is the derivative of the points, also across the bent span.
      ASSERT_NO_FATAL_FAILURE(ExpectOnBothWithItsTangent(*curve, *upright, *c.other, kOnSurface));
    }
}

TEST(IntersectionCurve, InversionFindsTheCurvesOwnNearestFootFromACoarseChart) {
  // Two equal cylinders crossing at right angles meet in an ellipse; a chart of four points
  // leaves its spline well off the curve, so a foot taken on the spline rather than the curve
  // would lie off the surfaces and be farther than the nearest point of a dense scan.
  const double r = 0.7e-3;
  const QxSmartPtr<QxgSurface> upright = Cylinder({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, r);
  const QxSmartPtr<QxgSurface> across = Cylinder({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, r);
  std::vector<QxgVector3d> chart;
  for (double f : {0.0, 0.3, 0.7, 1.0}) {
    const double a = f * kPi / 2;
    chart.push_back({r * std::cos(a), r * std::sin(a), -r * std::sin(a)});
  }
  QxgIntersectionCurveLimit plain;
  const QxSmartPtr<QxgCurve> curve = Intersection(upright.Get(), across.Get(), chart, &plain, &plain);
  ASSERT_TRUE(curve);
  const double last = curve->GetInterval().end;
  std::vector<QxgVector3d> scan;
  for (int k = 0; k <= 4000; ++k) {
    QxgVector3d q;
    ASSERT_EQ(curve->EvaluatePoint(last * k / 4000, 0, q), 0);
    scan.push_back(q);
  }
  for (const QxgVector3d& p : {QxgVector3d{r, r, r}, QxgVector3d{0, 0, 0}, QxgVector3d{2 * r, 0.5 * r, -r},
                               QxgVector3d{0.1 * r, 2 * r, -0.5 * r}}) {
    SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
    std::vector<QxgCurveSolution> feet;
    ASSERT_EQ(curve->ProjectPoint(nullptr, p, 1e-12, feet), 0);
    double nearest = INFINITY;
    for (const QxgVector3d& q : scan)
      nearest = std::min(nearest, (q - p).Length());
    EXPECT_LE(feet.front().distance, nearest + 1e-12);
    EXPECT_LT(DistanceTo(*upright, feet.front().point), kOnSurface);
    EXPECT_LT(DistanceTo(*across, feet.front().point), kOnSurface);
    for (size_t i = 1; i < feet.size(); ++i)
      EXPECT_GE(feet[i].distance, feet[i - 1].distance);
  }
}

TEST(IntersectionCurve, AChartThatRunsBackOnItselfIsRefused) {
  // A damaged chart point, moved a few chart steps off the ellipse two crossing cylinders meet
  // in, makes the chart run back where it returns; the chart as written, and one whose points
  // turn by a right angle, are kept.
  const double r = 0.7e-3;
  const QxSmartPtr<QxgSurface> upright = Cylinder({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, r);
  const QxSmartPtr<QxgSurface> across = Cylinder({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, r);
  auto ellipse = [&](int steps) {
    std::vector<QxgVector3d> chart;
    for (int k = 0; k <= steps; ++k) {
      const double a = k * (kPi / 2) / steps;
      chart.push_back({r * std::cos(a), r * std::sin(a), -r * std::sin(a)});
    }
    return chart;
  };
  const std::vector<QxgVector3d> fine = ellipse(12);
  std::vector<QxgVector3d> moved = fine, along = fine;
  moved[5] = moved[5] + QxgVector3d{0, 0, 5 * r};
  along[5] = along[8];  // out of order: the chart runs on to point 8, back, and on again
  struct Case {
    const char* name;
    std::vector<QxgVector3d> chart;
    bool kept;
  } cases[] = {{"as written", fine, true},
               {"a coarse chart of four points", ellipse(3), true},
               {"a point moved off", moved, false},
               {"a point out of order", along, false}};
  QxgIntersectionCurveLimit plain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QxgCurve* made = nullptr;
    const int result = QxgCurve::CreateIntersection(upright.Get(), across.Get(), 0, 0, c.chart, 0.0, 1.0,
                                                    &plain, &plain, nullptr, nullptr, 1.0, 1e-6, made);
    const QxSmartPtr<QxgCurve> curve(made);
    EXPECT_EQ(result == 0, c.kept);
    EXPECT_EQ(made != nullptr, c.kept);
  }
}

TEST(IntersectionCurve, SurfacesThatDoNotMeetNearTheChartGiveNoPointFarFromIt) {
  // Two upright cylinders four radii apart, and a chart of a damaged file standing between them
  // where they do not meet: the tangent planes' meeting point runs off to one cylinder, farther
  // from the chart than the chart is long, and no point is given there.
  const double r = 1e-3;
  const QxSmartPtr<QxgSurface> left = Cylinder({-5 * r, 0, 0}, {0, 0, 1}, {1, 0, 0}, r);
  const QxSmartPtr<QxgSurface> right = Cylinder({5 * r, 0, 0}, {0, 0, 1}, {1, 0, 0}, r);
  const std::vector<QxgVector3d> chart = {{0, 0, 0}, {0, 0, 0.5 * r}, {0, 0, r}};
  const QxSmartPtr<QxgCurve> curve = Intersection(left.Get(), right.Get(), chart, nullptr, nullptr);
  ASSERT_TRUE(curve);
  for (const double t : {0.0, 0.7, 2.0}) {
    SCOPED_TRACE(t);
    QxgVector3d q;
    const bool given = curve->EvaluatePoint(t, 0, q) == 0;
    EXPECT_TRUE(!given || q.Length() <= 2 * r) << q.x << " " << q.y << " " << q.z;
  }
}

// A surface whose points and first partials are another's, but whose second partials are off by
// `error` in every coordinate, as a blend's are where its fitted contacts jump.
class RoughSurface : public WrappedSurface {
 public:
  RoughSurface(QxSmartPtr<QxgSurface> surface, double error)
      : WrappedSurface(std::move(surface)), error_(error) {}
  QxgSurface* Copy() const override { return new RoughSurface(*this); }
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override {
    Wrapped().Evaluate(u, v, order, s);
    for (int k = 3; order >= 2 && k < 6; ++k)
      s[k] = s[k] + QxgVector3d{error_, error_, error_};
  }

 private:
  double error_;
};

TEST(IntersectionCurve, SecondPartialsFarOffOnOneSurfaceLeaveTheCurveOnBoth) {
  // Two planes meeting at right angles along the y axis, one of them with second partials far off
  // (the curve's second derivative then turns its tangent round a thousand times a chart step):
  // that would bend the fit between the refined points away from both, and the chart's stands in.
  const double r = 1e-3;
  const QxSmartPtr<QxgSurface> plain = Plane({0, 0, 0}, {0, 0, 1}, {1, 0, 0}),
                               rough(new RoughSurface(Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1e6));
  const std::vector<QxgVector3d> chart = {{0, 0, 0}, {0, r, 0}, {0, 2 * r, 0}, {0, 3 * r, 0}};
  const QxSmartPtr<QxgCurve> curve = Intersection(plain.Get(), rough.Get(), chart, nullptr, nullptr, 1e-9);
  ASSERT_TRUE(curve);
  for (int i = 0; i <= 300; ++i) {
    const double t = 3.0 * i / 300;
    QxgVector3d q;
    ASSERT_EQ(curve->EvaluatePoint(t, 0, q), 0);
    EXPECT_LT(std::hypot(q.x, q.z), kOnSurface) << "at " << t;
    EXPECT_NEAR(q.y, r * t, kOnSurface) << "at " << t;
  }
}

TEST(IntersectionCurve, RunsOnAlongABlendsSectionCirclePastItsArc) {
  // The fillet of radius 0.5 between the floor z = 0 and the wall x = 0 along y is a quarter of
  // the circle about (0.5, y, 0.5), from the floor (v = 0) to the wall (v = 1). A plane that
  // cuts that circle past an end of the arc, as a blend rolling on the fillet's tube touches it
  // off its face, meets the blend in a line that lies on the circle's continuation: every point
  // of the curve is on it, though no foot on the arc itself is. A chart that runs instead along
  // the arc's end, 0.1 from such a meeting, where the surfaces come near and do not meet, keeps
  // its curve off it: the meeting lies far beyond the chart's chordal error, another curve's.
  const double r = 0.5;
  const QxSmartPtr<QxgSurface> floor = Plane({0, 0, 0}, {0, 0, 1}, {1, 0, 0}),
                               wall = Plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  QxgSurface* made = nullptr;
  QxgCurve* spine = nullptr;
  ASSERT_EQ(QxgCurve::CreateSegment({r, 0, r}, {r, 2, r}, 3, spine), 0);
  ASSERT_EQ(QxgBlendXt::Create(floor.Get(), wall.Get(), spine, r, r, 1, nullptr, nullptr, nullptr, made), 0);
  const QxSmartPtr<QxgSurface> fillet(made);
  const double across = std::sqrt(r * r - 0.1 * 0.1), beside = std::sqrt(r * r - 0.3 * 0.3);
  struct Case {
    const char* name;
    QxgVector3d origin, normal, x;
    QxgVector3d line;   // where the plane meets the circle's continuation, at y = 0
    QxgVector3d chart;  // where the chart runs, at y = 0
  } cases[] = {
      {"above the wall's end", {0, 0, 0.6}, {0, 0, 1}, {1, 0, 0}, {r - across, 0, 0.6}, {r - across, 0, 0.6}},
      {"beside the floor's end",
       {0.8, 0, 0},
       {1, 0, 0},
       {0, 1, 0},
       {0.8, 0, r - beside},
       {0.8, 0, r - beside}},
      {"chart along the wall's end", {0, 0, 0.6}, {0, 0, 1}, {1, 0, 0}, {r - across, 0, 0.6}, {0, 0, r}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QxSmartPtr<QxgSurface> plane = Plane(c.origin, c.normal, c.x);
    const std::vector<QxgVector3d> chart = {c.chart + QxgVector3d{0, 0.5, 0}, c.chart + QxgVector3d{0, 1, 0},
                                            c.chart + QxgVector3d{0, 1.5, 0}};
    const QxSmartPtr<QxgCurve> curve = Intersection(fillet.Get(), plane.Get(), chart, nullptr, nullptr, 1e-6);
    ASSERT_TRUE(curve);
    for (int k = 0; k <= 20; ++k) {
      const double t = 2.0 * k / 20;
      QxgVector3d q;
      ASSERT_EQ(curve->EvaluatePoint(t, 0, q), 0) << t;
      const double off = (q - (c.line + QxgVector3d{0, 0.5 + 0.5 * t, 0})).Length();
      if ((c.chart - c.line).Length() == 0) {
        EXPECT_LT(off, kOnSurface) << t;
      } else {
        EXPECT_GT(off, 1e-3) << t;
      }
    }
  }
}

TEST(IntersectionCurve, SurfacesThatDoNotMeetAlongTheChartCostABoundedMultipleOfThoseThatDo) {
  // An upright cylinder and one across it, tilted, whose axis a damaged file has moved from 1.2
  // radii away to 2.01, so that they no longer meet near the chart of the curve where they did:
  // every refinement onto both there runs to its bound. Counted in evaluations of the surfaces,
  // fitting the whole curve costs a bounded multiple of fitting the sound curve.
  const double r = 1e-3, tilt = 1.2, sound = 1.2;
  const QxgVector3d axis{0, std::cos(tilt), std::sin(tilt)};
  // The sound curve above the xy plane at angles a about the upright axis: there the point
  // (r cos a, r sin a, z) lies r from the tilted axis through (sound r, 0, 0).
  std::vector<QxgVector3d> chart;
  const double reach = 0.5;
  for (int i = 0; i <= 8; ++i) {
    const double a = reach * (i / 4.0 - 1), x = r * std::cos(a), y = r * std::sin(a);
    const double qa = axis.y * axis.y, qb = -2 * y * axis.y * axis.z;
    const double qc = (x - sound * r) * (x - sound * r) + y * y * axis.z * axis.z - r * r;
    chart.push_back({x, y, (-qb + std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa)});
  }
  auto evaluations = [&](double apart) {
    int count = 0;
    const QxSmartPtr<QxgSurface> upright(
        new CountedSurface(Cylinder({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, r), &count));
    const QxSmartPtr<QxgSurface> across(
        new CountedSurface(Cylinder({apart * r, 0, 0}, axis, {1, 0, 0}, r), &count));
    const QxSmartPtr<QxgCurve> curve =
        Intersection(upright.Get(), across.Get(), chart, nullptr, nullptr, 1e-5);
    for (int k = 0; k <= 80; ++k) {
      QxgVector3d q;
      const bool given = curve->EvaluatePoint(k / 10.0, 0, q) == 0;
      if (apart == sound) {
        EXPECT_TRUE(given && DistanceTo(*across, q) < kOnSurface) << k;
      }
    }
    return count;
  };
  const int fitted = evaluations(sound), damaged = evaluations(2.01);
  // Each span's refinements that miss stop at a bound of their own: some 7 times the sound
  // curve's cost, against 20 times with every sample of the span refined to the bound. (The
  // sound curve's searches sample each surface's grid once; the refinements that miss pay for
  // every step.)
  EXPECT_LT(damaged, 10 * fitted) << fitted;
}

// The height z = y^2 / L - x^3 / L^2 + lift + tilt y over the square of half-width `half` about
// the origin, as one Bezier patch (cubic in x, quadratic in y): its intersection with the plane
// z = 0 is the cusp y^2 = x^3 / L, whose two branches meet where the surfaces touch, at the
// origin; `lift` and `tilt` move it off the plane there by as much as evaluation errs.
QxSmartPtr<QxgSurface> CuspHeight(double length, double half, double lift, double tilt) {
  const double lo = -half, hi = half, linear[3] = {lo, 0, hi};
  std::vector<QxgVector3d> poles;
  for (int i = 0; i <= 3; ++i)
    for (int j = 0; j <= 2; ++j) {
      // Each coefficient is the term's blossom at the box's ends, repeated.
      const double cubic = -std::pow(lo, 3 - i) * std::pow(hi, i) / (length * length),
                   square = std::pow(lo, 2 - j) * std::pow(hi, j) / length;
      poles.push_back(
          {lo + (hi - lo) * i / 3, lo + (hi - lo) * j / 2, cubic + square + tilt * linear[j] + lift});
    }
  QxgSurface* s = nullptr;
  EXPECT_EQ(
      QxgSurface::CreateBSplineSurfaceXt(poles, {}, {0, 1}, {0, 1}, {4, 4}, {3, 3}, 3, 2, false, false, s),
      0);
  return QxSmartPtr<QxgSurface>(s);
}

TEST(IntersectionCurve, TouchingEndThatNoRefinementReachesClosesOnTheTerminator) {
  // The surfaces touch at the terminator, but as evaluated they lie a hundredth of a nanometre
  // apart there, their normals a few nanoradians apart: they do not cross within two microns of
  // it, and the tangent planes meet millimetres away. No refinement finds a point there, and the
  // chart's last span closes on the terminator instead, on both surfaces.
  const double length = 1e-3, reach = 1e-3;
  QxgIntersectionCurveLimit touch, plain;
  touch.limitKind = 1;
  const QxSmartPtr<QxgSurface> flat = Plane({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  for (const double tilt : {2e-9, -2e-9}) {
    SCOPED_TRACE(testing::Message() << "tilt " << tilt);
    const QxSmartPtr<QxgSurface> cusp = CuspHeight(length, 2 * reach, 1e-11, tilt);
    std::vector<QxgVector3d> chart;
    for (double f : {1.0, 0.8, 0.62, 0.46, 0.33, 0.22, 0.13, 0.07, 0.03, 0.01, 0.0}) {
      const double x = reach * f;
      chart.push_back({x, std::sqrt(x * x * x / length), 0});
    }
    ASSERT_LT(DistanceTo(*cusp, chart.back()), kOnSurface);
    const QxSmartPtr<QxgCurve> curve = Intersection(flat.Get(), cusp.Get(), chart, &plain, &touch);
    ASSERT_TRUE(curve);
    ASSERT_NO_FATAL_FAILURE(ExpectOnBothWithItsTangent(*curve, *flat, *cusp, 1e-9));
    QxgVector3d tip;
    ASSERT_EQ(curve->EvaluatePoint(curve->GetInterval().end, 0, tip), 0);
    EXPECT_LT((tip - chart.back()).Length(), 1e-12);
  }
}

}  // namespace
