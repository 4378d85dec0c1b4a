// Piecewise Hermite fits of exact functions: within their tolerance everywhere, derivatives that
// agree with their own points, a bounded number of samples where the function has a kink or no
// value, wrapping when periodic, and fits shared by copies and mapped by affine maps.
#include "src/geometry/HermiteTrack.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {
using kgeom::HermiteTrack;
using kgeom::HermiteTrackOptions;
constexpr double kPi = 3.14159265358979323846;

// A helix of radius r and pitch c per radian, with its first two derivatives.
struct Helix {
  double r = 0.01, c = 0.002;
  bool operator()(double t, double* out) const {
    const double s = std::sin(t), k = std::cos(t);
    const double d[9] = {r * k, r * s, c * t, -r * s, r * k, c, -r * k, -r * s, 0};
    std::copy(d, d + 9, out);
    return true;
  }
};

std::vector<double> Breaks(double t0, double t1, int spans) {
  std::vector<double> b;
  for (int i = 0; i <= spans; ++i)
    b.push_back(t0 + (t1 - t0) * i / spans);
  return b;
}

double Distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(HermiteTrack, HelixAndCircleLieWithinTheToleranceEverywhereWithTheirOwnDerivatives) {
  struct Case {
    const char* name;
    Helix f;
    int order;
  };
  const Case cases[] = {{"helix, cubic", {0.01, 0.002}, 1},
                        {"helix, quintic", {0.01, 0.002}, 2},
                        {"circle, cubic", {0.02, 0.0}, 1},
                        {"circle, quintic", {0.02, 0.0}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HermiteTrackOptions options;
    options.order = c.order;
    options.tolerance = 1e-9;
    const HermiteTrack track(Breaks(0, 2 * kPi, 12), options);
    double worst = 0;
    for (int i = 0; i <= 3000; ++i) {
      const double t = 2 * kPi * i / 3000;
      double fit[9], exact[9], ahead[9], behind[9];
      ASSERT_TRUE(track.Evaluate(t, 2, fit, c.f));
      c.f(t, exact);
      worst = std::max(worst, Distance(fit, exact));
      // The derivatives are the fit's own: its points' central differences give them.
      const double h = 1e-5;
      ASSERT_TRUE(track.Evaluate(t + h, 1, ahead, c.f));
      ASSERT_TRUE(track.Evaluate(t - h, 1, behind, c.f));
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(fit[3 + k], (ahead[k] - behind[k]) / (2 * h), 1e-9);
        // The first derivative is close to the exact one too (a point's error over a span).
        EXPECT_NEAR(fit[3 + k], exact[3 + k], 1e-6);
      }
      if (c.order == 2) {  // quintic spans are C2 at their nodes: differences of rates agree
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(fit[6 + k], (ahead[3 + k] - behind[3 + k]) / (2 * h), 1e-7);
      }
    }
    EXPECT_LE(worst, 1e-9);
    const HermiteTrack::Report report = track.Built();
    EXPECT_EQ(report.spans, 12);
    EXPECT_EQ(report.holes + report.capped + report.unchecked, 0);
    EXPECT_LE(report.error, 1e-9);
  }
}

TEST(HermiteTrack, AKinkOrAHoleCostsNoMoreThanTheCapAndIsReported) {
  HermiteTrackOptions options;
  options.samplesPerSpan = 40;
  int calls = 0;
  // A kink at 0.3 that no polynomial follows: the cap is spent, the best fit kept and its error
  // recorded.
  const auto kink = [&](double t, double* out) {
    ++calls;
    const double d[9] = {std::abs(t - 0.3), 0, 0, t < 0.3 ? -1.0 : 1.0, 0, 0, 0, 0, 0};
    std::copy(d, d + 9, out);
    return true;
  };
  const HermiteTrack kinked(Breaks(0, 1, 2), options);
  double p[9];
  for (int i = 0; i <= 100; ++i)
    ASSERT_TRUE(kinked.Evaluate(i / 100.0, 0, p, kink));
  EXPECT_LE(calls, 40 + 1);  // the second span is a straight line: its ends and one midpoint
  EXPECT_EQ(kinked.Built().capped, 1);
  EXPECT_GT(kinked.Built().error, options.tolerance);
  ASSERT_TRUE(kinked.Evaluate(0.3, 0, p, kink));
  EXPECT_LT(p[0], 1e-3);

  // No value on [0.45, 0.55]: the span whose end lies there is a hole, a span whose midpoint
  // lies there keeps the fit between its ends, and the others are as good as ever.
  const auto holed = [](double t, double* out) {
    if (t >= 0.45 && t <= 0.55) return false;
    const double d[9] = {t * t, 0, 0, 2 * t, 0, 0, 2, 0, 0};
    std::copy(d, d + 9, out);
    return true;
  };
  const HermiteTrack track(std::vector<double>{0, 0.3, 0.5, 0.8, 1.0}, options);
  EXPECT_FALSE(track.Evaluate(0.4, 0, p, holed));
  EXPECT_FALSE(track.Evaluate(0.6, 0, p, holed));
  ASSERT_TRUE(track.Evaluate(0.9, 0, p, holed));
  EXPECT_NEAR(p[0], 0.81, 1e-12);
  const HermiteTrack wide(std::vector<double>{0, 1.0}, options);  // its midpoint is in the hole
  ASSERT_TRUE(wide.Evaluate(0.5, 0, p, holed));
  EXPECT_NEAR(p[0], 0.25, 1e-12);  // a cubic from exact ends is exact for a parabola
  EXPECT_EQ(wide.Built().unchecked, 1);
  EXPECT_EQ(track.Built().holes, 2);
}

TEST(HermiteTrack, AFunctionWhoseCurvatureJumpsAtABreakIsSampledFromInsideEachSpan) {
  // t^2 up to 1, then its tangent line: the second derivative jumps from 2 to 0 at the break.
  const auto side = [](double t, double* out, size_t span) {
    const bool before = span == 0;
    const double d[9] = {before ? t * t : 2 * t - 1, 0, 0, before ? 2 * t : 2.0, 0, 0,
                         before ? 2.0 : 0.0,         0, 0};
    std::copy(d, d + 9, out);
    return true;
  };
  HermiteTrackOptions options;
  options.order = 2;
  options.smoothAtBreaks = false;
  const HermiteTrack track(std::vector<double>{0, 1, 2}, options);
  for (int i = 0; i <= 40; ++i) {
    const double t = i / 20.0;
    double p[9];
    ASSERT_TRUE(track.Evaluate(t, 2, p, side));
    EXPECT_NEAR(p[0], t < 1 ? t * t : 2 * t - 1, 1e-14) << t;
  }
  // Each span is one quintic through its own ends' limits: its ends and the midpoint checked.
  EXPECT_EQ(track.Built().samples, 6);
  EXPECT_EQ(track.Built().capped, 0);
}

TEST(HermiteTrack, APeriodicTrackWrapsAndJoinsItsEnds) {
  HermiteTrackOptions options;
  options.periodic = true;
  const Helix circle{0.02, 0.0};
  const HermiteTrack track(Breaks(1.0, 1.0 + 2 * kPi, 5), options);
  for (double t : {-7.0, -0.3, 1.0, 2.5, 7.2, 20.0}) {
    double wrapped[9], inside[9];
    ASSERT_TRUE(track.Evaluate(t, 1, wrapped, circle));
    const double period = 2 * kPi, x = t - period * std::floor((t - 1.0) / period);
    ASSERT_TRUE(track.Evaluate(x, 1, inside, circle));
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(wrapped[k], inside[k], 1e-12) << t;
  }
  double before[9], after[9];
  ASSERT_TRUE(track.Evaluate(1.0 + 2 * kPi - 1e-12, 1, before, circle));
  ASSERT_TRUE(track.Evaluate(1.0, 1, after, circle));
  EXPECT_LT(Distance(before, after), 1e-12);
  EXPECT_LT(Distance(before + 3, after + 3), 1e-9);
}

TEST(HermiteTrack, CopiesShareTheFitAndAnAffineMapMapsIt) {
  int calls = 0;
  const Helix helix;
  const auto counted = [&](double t, double* out) {
    ++calls;
    return helix(t, out);
  };
  const HermiteTrack track(Breaks(0, 4, 4), HermiteTrackOptions{});
  const HermiteTrack copy = track;  // NOLINT(performance-unnecessary-copy-initialization)
  double p[9], q[9];
  ASSERT_TRUE(copy.Evaluate(0.5, 2, p, counted));
  const int built = calls;
  ASSERT_TRUE(track.Evaluate(0.5, 2, q, counted));
  EXPECT_EQ(calls, built);
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(p[k], q[k]);

  // A quarter turn about z, doubled, and moved: the built span is mapped, no sample taken.
  const double a[9] = {0, -2, 0, 2, 0, 0, 0, 0, 2}, b[3] = {1, 2, 3};
  const HermiteTrack mapped = track.Mapped(a, b, 2.0);
  EXPECT_EQ(mapped.Tolerance(), 2 * track.Tolerance());
  ASSERT_TRUE(mapped.Evaluate(0.5, 2, q, counted));
  EXPECT_EQ(calls, built);
  const double expected[9] = {-2 * p[1] + 1, 2 * p[0] + 2, 2 * p[2] + 3, -2 * p[4], 2 * p[3],
                              2 * p[5],      -2 * p[7],    2 * p[6],     2 * p[8]};
  for (int k = 0; k < 9; ++k)
    EXPECT_NEAR(q[k], expected[k], k < 3 ? 1e-15 : 1e-10);  // rates from differences of moved points
}
}  // namespace

TEST(HermiteTrack, ASpanKeptOutOfToleranceAndTheContinuationBeyondTheEndsStayNearTheExactPoints) {
  // Exact ends a metre apart whose second derivatives are wild, and no value in between: the
  // quintic between them would run a hundred kilometres out; the span kept lies within the
  // distance between its ends, and its derivatives are its own.
  const auto wild = [](double t, double* out) {
    if (t > 0.01 && t < 0.99) return false;
    const double d[9] = {t, 0, 0, 1, 0, 0, 0, 1e7, 0};
    std::copy(d, d + 9, out);
    return true;
  };
  HermiteTrackOptions options;
  options.order = 2;
  const HermiteTrack track(std::vector<double>{0, 1.0}, options);
  double worst = 0;
  for (int i = 0; i <= 100; ++i) {
    double p[9], ahead[9], behind[9];
    const double t = i / 100.0, h = 1e-6;
    ASSERT_TRUE(track.Evaluate(t, 1, p, wild));
    worst = std::max(worst, std::hypot(p[1], p[2]));
    ASSERT_TRUE(track.Evaluate(t + h, 0, ahead, wild));
    ASSERT_TRUE(track.Evaluate(t - h, 0, behind, wild));
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(p[3 + k], (ahead[k] - behind[k]) / (2 * h), 1e-6);
  }
  EXPECT_LE(worst, 1.0);
  EXPECT_EQ(track.Built().unchecked, 1);
  EXPECT_EQ(track.Built().bounded, 1);

  // Beyond the ends a fit continues as its quadratic from the end, not as its end span's
  // polynomial: for t^5 on [0, 1], 1 + 5 d + 10 d^2 at 1 + d.
  const auto fifth = [](double t, double* out) {
    const double d[9] = {std::pow(t, 5), 0, 0, 5 * std::pow(t, 4), 0, 0, 20 * std::pow(t, 3), 0, 0};
    std::copy(d, d + 9, out);
    return true;
  };
  const HermiteTrack quintic(Breaks(0, 1, 2), options);
  double p[9];
  ASSERT_TRUE(quintic.Evaluate(3.0, 2, p, fifth));
  EXPECT_NEAR(p[0], 1 + 5 * 2.0 + 10 * 4.0, 1e-6);
  EXPECT_NEAR(p[3], 5 + 20 * 2.0, 1e-6);
  EXPECT_NEAR(p[6], 20, 1e-6);
  ASSERT_TRUE(quintic.Evaluate(-1.0, 0, p, fifth));
  EXPECT_NEAR(p[0], 0, 1e-6);
  EXPECT_EQ(quintic.Built().bounded, 0);
}
