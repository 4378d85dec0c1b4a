// Evaluating B-spline surfaces and their offsets with derivatives: the innermost work of every
// projection onto a blend's supports; and a point of the procedural geometry built on them (an
// intersection curve of two offsets, a rolling-ball blend about it), whose `x_bicubic` counter
// gives its time over a plain bicubic point's of the same order. The argument is the derivative
// order asked.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "kernel/geometry/QxgBlend.h"
#include "kernel/geometry/QxgSurface.h"

namespace {

constexpr int kColumns = 12, kRows = 10, kDegree = 3;
// Parameters visited in turn, so that spans change as they do along a curve.
constexpr int kSamples = 64;

// The floor: a gently waved bicubic patch over [0, 1] x [0, 1] in parameters, 0.11 by 0.09 m.
QxgVector3d Floor(int c, int r) {
  return {c * 0.01, r * 0.01, 0.002 * std::sin(c + 0.7 * r)};
}

// A bicubic patch over [0, 1] x [0, 1] with interior knots, rational when asked.
QxgSurface* Patch(bool rational, const std::function<QxgVector3d(int c, int r)>& pole = Floor) {
  std::vector<QxgVector3d> poles;
  std::vector<double> weights;
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r) {
      poles.push_back(pole(c, r));
      weights.push_back(1.0 + 0.1 * ((c + r) % 3));
    }
  const auto knots = [](int poleCount) {
    std::vector<double> k(kDegree + 1, 0.0);
    const int spans = poleCount - kDegree;
    for (int i = 1; i < spans; ++i)
      k.push_back(static_cast<double>(i) / spans);
    k.insert(k.end(), kDegree + 1, 1.0);
    return k;
  };
  QxgSurface* s = nullptr;
  if (QxgSurface::CreateBSplineSurface(poles, rational ? weights : std::vector<double>{}, knots(kColumns),
                                       knots(kRows), kDegree, kDegree, false, false, s) != 0)
    return nullptr;
  return s;
}

void Evaluate(benchmark::State& state, const QxgSurface* surface) {
  if (surface == nullptr) return state.SkipWithError("no surface");
  const int order = static_cast<int>(state.range(0));
  QxgSurfaceDerivatives s;
  int i = 0;
  for (auto _ : state) {
    const double u = (i % kSamples + 0.5) / kSamples, v = ((i * 7) % kSamples + 0.5) / kSamples;
    ++i;
    benchmark::DoNotOptimize(surface->EvaluateDerivatives(u, v, order, s));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BSplineSurface(benchmark::State& state) {
  QxSmartPtr<QxgSurface> surface(Patch(false));
  Evaluate(state, surface.Get());
}

void RationalBSplineSurface(benchmark::State& state) {
  QxSmartPtr<QxgSurface> surface(Patch(true));
  Evaluate(state, surface.Get());
}

void OffsetBSplineSurface(benchmark::State& state) {
  QxgSurface* offset = nullptr;
  QxgSurface* base = Patch(false);
  if (base == nullptr || QxgSurface::CreateOffset(0.001, base, offset) != 0) offset = nullptr;
  QxSmartPtr<QxgSurface> surface(offset);
  Evaluate(state, surface.Get());
}

// ---- procedural geometry on B-splines ----

// A waved wall across the floor at y = 0.045 m, from z = -0.02 to 0.025 m; its normal points
// towards -y.
QxgVector3d Wall(int c, int r) {
  return {c * 0.01, 0.045 + 0.002 * std::sin(0.8 * c + 0.5 * r), -0.02 + r * 0.005};
}

QxSmartPtr<QxgSurface> Offset(double distance, QxgSurface* base) {
  QxgSurface* offset = nullptr;
  if (base == nullptr || QxgSurface::CreateOffset(distance, base, offset) != 0) return {};
  return QxSmartPtr<QxgSurface>(offset);
}

// Where the two surfaces meet: chart points 5 mm apart along the floor, each found by projecting
// onto both in turn, as a modeller's chart lies on its curve.
QxSmartPtr<QxgCurve> Meeting(const QxSmartPtr<QxgSurface>& a, const QxSmartPtr<QxgSurface>& b, double z) {
  if (!a || !b) return {};
  std::vector<QxgVector3d> chart;
  for (int i = 0; i <= 20; ++i) {
    QxgVector3d p{0.005 + 0.005 * i, 0.045, z};
    for (int pass = 0; pass < 40; ++pass)
      for (const QxgSurface* s : {a.Get(), b.Get()}) {
        std::vector<QxgSurfaceSolution> feet;
        if (s->ProjectPoint(p, 1e-12, feet) != 0) return {};
        p = feet.front().point;
      }
    chart.push_back(p);
  }
  QxgCurve* curve = nullptr;
  if (QxgCurve::CreateIntersection(a.Get(), b.Get(), 0, 0, chart, 0.0, 1.0, nullptr, nullptr, nullptr,
                                   nullptr, 1e-5, 1e-6, curve) != 0)
    return {};
  return QxSmartPtr<QxgCurve>(curve);
}

// The time of one bicubic point of the given order, in seconds: the least of a few runs.
double BicubicPoint(int order) {
  static double seconds[3] = {0, 0, 0};
  if (seconds[order] > 0) return seconds[order];
  QxSmartPtr<QxgSurface> patch(Patch(false));
  QxgSurfaceDerivatives s;
  constexpr int kPoints = 200000, kRuns = 5;
  seconds[order] = INFINITY;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPoints; ++i) {
      const double u = (i % kSamples + 0.5) / kSamples, v = ((i * 7) % kSamples + 0.5) / kSamples;
      benchmark::DoNotOptimize(patch->EvaluateDerivatives(u, v, order, s));
      benchmark::ClobberMemory();
    }
    const double each =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kPoints;
    seconds[order] = std::min(seconds[order], each);
  }
  return seconds[order];
}

// The i-th of parameters in [0, 1) that never repeat and soon cover it evenly (golden-ratio
// steps), so that no point is one met before.
double Fresh(int i, double offset = 0.0) {
  const double golden = 0.6180339887498949;
  const double x = offset + golden * i;
  return x - std::floor(x);
}

// Times `point(i)` for i = kWarm, kWarm + 1, ... against a bicubic point. Points i < kWarm are
// taken first: an approximation built on first use pays its cost there, across the whole
// range, and the loop times what every later point costs, at parameters not met before.
void Against(benchmark::State& state, const std::function<bool(int i)>& point) {
  constexpr int kWarm = 256;
  const int order = static_cast<int>(state.range(0));
  for (int i = 0; i < kWarm; ++i)
    if (!point(i)) return state.SkipWithError("no point");
  int i = kWarm;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(point(i++));
    benchmark::ClobberMemory();
  }
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                      std::max(i - kWarm, 1);
  state.SetItemsProcessed(state.iterations());
  state.counters["x_bicubic"] = each / BicubicPoint(order);
}

void IntersectionOfOffsets(benchmark::State& state) {
  const QxSmartPtr<QxgSurface> floor(Patch(false)), wall(Patch(false, Wall));
  const QxSmartPtr<QxgCurve> curve = Meeting(Offset(0.001, floor.Get()), Offset(0.0005, wall.Get()), 0.001);
  if (!curve) return state.SkipWithError("no curve");
  const QxgInterval range = curve->GetInterval();
  const int order = static_cast<int>(state.range(0));
  Against(state, [&](int i) {
    QxgVector3d d[3];
    const double t = range.start + range.Length() * Fresh(i);
    return curve->EvaluateDerivatives(t, order, d) == 0 && std::isfinite(d[0].x);
  });
}

// A ball of radius 2 mm rolling between the floor and the wall: its spine is where their offsets
// by the radius meet.
void BlendAboutIntersection(benchmark::State& state) {
  constexpr double kRadius = 0.002;
  QxgSurface* floor = Patch(false);
  QxgSurface* wall = Patch(false, Wall);
  const QxSmartPtr<QxgSurface> holdFloor(floor), holdWall(wall);
  const QxSmartPtr<QxgCurve> spine = Meeting(Offset(kRadius, floor), Offset(kRadius, wall), kRadius);
  QxgSurface* blend = nullptr;
  if (!spine || QxgBlendXt::Create(floor, wall, spine.Get(), kRadius, kRadius, 1, nullptr, nullptr, nullptr,
                                   blend) != 0)
    return state.SkipWithError("no blend");
  const QxSmartPtr<QxgSurface> held(blend);
  const QxgInterval range = spine->GetInterval();
  const int order = static_cast<int>(state.range(0));
  Against(state, [&](int i) {
    QxgSurfaceDerivatives s;
    const double u = range.start + range.Length() * Fresh(i), v = Fresh(i, 0.3);
    return blend->EvaluateDerivatives(u, v, order, s) == 0 && std::isfinite(s[0].x);
  });
}

}  // namespace

BENCHMARK(BSplineSurface)->DenseRange(0, 2);
BENCHMARK(RationalBSplineSurface)->DenseRange(0, 2);
BENCHMARK(OffsetBSplineSurface)->DenseRange(0, 2);
BENCHMARK(IntersectionOfOffsets)->DenseRange(0, 2);
BENCHMARK(BlendAboutIntersection)->DenseRange(0, 2);
