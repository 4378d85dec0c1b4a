// How the conversion's time grows with the faces of one body: a prism whose every tenth side
// face fails (in its surface, or in its last fin, so that the coedges already made are
// forgotten again), the same prism whole, and with one body per face. The time per face should
// stay about the same from 10,000 to 100,000 faces, and a small body should cost the same
// whether or not a large one was converted before it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "convert/TestHooks.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "kernel/QxReading.h"
#include "support/xt/XtPrism.h"
#include "transmit/Transmit.h"

namespace {

// Reads the text into the node store through a temporary stream (closed by the reader).
bool ReadText(const std::string& text) {
  std::FILE* stream = std::tmpfile();
  if (stream == nullptr) return false;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    std::fclose(stream);
    return false;
  }
  std::rewind(stream);
  return xt_read(stream, 0, 1) == 0;
}

void ConvertPrism(benchmark::State& state) {
  const xtenc::PrismBody body{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                              state.range(2) != 0 ? xtenc::PrismFailure::Fin : xtenc::PrismFailure::Surface};
  const std::string text = xtenc::Prism(body);
  QxScopedContext context;
  QxReadParameters parameters;
  if (state.range(3) != 0) parameters.mode = QxReadParameters::kOneBodyPerFace;
  int lost = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (BeginXtSession(&parameters) != 0 || !ReadText(text)) {
      state.SkipWithError("the prism could not be read");
      break;
    }
    SetXtUnitsForTest(1000.0, 1.0);
    state.ResumeTiming();
    QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(xt_get_node(1), 0, 0));
    benchmark::DoNotOptimize(item.Get());
    lost = GetXtLastBodyLostFaces();
    state.PauseTiming();
    item = nullptr;
    EndXtSession();
    state.ResumeTiming();
  }
  const double faces = body.sides + 2;
  state.counters["faces"] = faces;
  state.counters["lost"] = lost;
  state.counters["per_face"] = benchmark::Counter(faces * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// {sides, every how many a side face fails (0: none), whether in a fin (else in its surface),
// whether each face is a body of its own}
BENCHMARK(ConvertPrism)
    ->ArgsProduct({{10'000, 100'000}, {10}, {0, 1}, {0}})
    ->ArgsProduct({{10'000, 100'000}, {0}, {0}, {0}})
    ->ArgsProduct({{10'000, 100'000}, {10}, {0}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Small bodies one after another, alone or after a body of many faces: what one small body
// costs must not depend on what was converted before it in the process.
void SmallBodyAfterALargeOne(benchmark::State& state) {
  QxScopedContext context;
  if (state.range(0) > 0) {
    if (BeginXtSession(nullptr) != 0 || !ReadText(xtenc::Prism({static_cast<int>(state.range(0))}))) {
      state.SkipWithError("the large prism could not be read");
      return;
    }
    SetXtUnitsForTest(1000.0, 1.0);
    QxSmartPtr<QxRepresentationItem> large(ConvertXtBodyList(xt_get_node(1), 0, 0));
    EndXtSession();
  }
  if (BeginXtSession(nullptr) != 0 || !ReadText(xtenc::Prism({12}))) {
    state.SkipWithError("the small prism could not be read");
    return;
  }
  SetXtUnitsForTest(1000.0, 1.0);
  for (auto _ : state) {
    QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(xt_get_node(1), 0, 0));
    benchmark::DoNotOptimize(item.Get());
  }
  EndXtSession();
}
BENCHMARK(SmallBodyAfterALargeOne)->Arg(0)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
