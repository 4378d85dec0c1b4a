// Evaluating B-spline surfaces and their offsets with derivatives: the innermost work of every
// projection onto a blend's supports. The argument is the derivative order asked.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kernel/geometry/QxgSurface.h"

namespace {

constexpr int kColumns = 12, kRows = 10, kDegree = 3;
// Parameters visited in turn, so that spans change as they do along a curve.
constexpr int kSamples = 64;

// A bicubic patch over [0, 1] x [0, 1] with interior knots, rational when asked.
QxgSurface* Patch(bool rational) {
  std::vector<QxgVector3d> poles;
  std::vector<double> weights;
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r) {
      poles.push_back({c * 0.01, r * 0.01, 0.002 * std::sin(c + 0.7 * r)});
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

}  // namespace

BENCHMARK(BSplineSurface)->DenseRange(0, 2);
BENCHMARK(RationalBSplineSurface)->DenseRange(0, 2);
BENCHMARK(OffsetBSplineSurface)->DenseRange(0, 2);
