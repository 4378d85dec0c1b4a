// How fast transmit files read. Text reading is set against a bare std::from_chars loop over
// the same text (the cost of the numbers alone); it should stay within three times that loop.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

// A body-like file: per unit a face, a plane, an edge, a line, a vertex and a point, with reals
// of full precision as real files carry them.
std::string Model(Layout layout, int units) {
  Encoder e(layout);
  e.Preamble("SCH_1400000_14000");
  double value = 0.123456789012345;
  auto real = [&] {
    value = value * 1.0000001 + 0.7071067811865476;
    if (value > 1000) value -= 999.0;
    e.Real(value);
  };
  for (int u = 0; u < units; ++u) {
    int base = 10 * u + 10;
    e.Type(14).Pointer(base).Int(base).Pointer(0).Real(1e-6).Pointer(base + 10).Pointer(base - 10);
    e.Pointer(base + 1)
        .Pointer(1)
        .Pointer(base + 2)
        .Char('+')
        .Pointer(0)
        .Pointer(0)
        .Pointer(0)
        .Pointer(0)
        .Pointer(0);
    e.Type(50).Pointer(base + 2).Int(base + 2).Pointer(0).Pointer(base).Pointer(0).Pointer(0).Pointer(0).Char(
        '+');
    for (int i = 0; i < 9; ++i)
      real();
    e.Type(16).Pointer(base + 3).Int(base + 3).Pointer(0).Real(1e-6).Pointer(base + 4).Pointer(0).Pointer(0);
    e.Pointer(base + 5).Pointer(0).Pointer(0).Pointer(0);
    e.Type(30)
        .Pointer(base + 5)
        .Int(base + 5)
        .Pointer(0)
        .Pointer(base + 3)
        .Pointer(0)
        .Pointer(0)
        .Pointer(0)
        .Char('+');
    for (int i = 0; i < 6; ++i)
      real();
    e.Type(18).Pointer(base + 6).Int(base + 6).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(base + 7);
    e.Real(1e-6).Pointer(0);
    e.Type(29).Pointer(base + 7).Int(base + 7).Pointer(0).Pointer(base + 6).Pointer(0).Pointer(0);
    for (int i = 0; i < 3; ++i)
      real();
  }
  return e.Terminator().Bytes();
}

// Text files hold lines of at most 80 characters.
std::string InLines(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 80)
    out += text.substr(i, 80) + "\n";
  return out;
}

std::filesystem::path Save(const std::string& bytes, const char* name) {
  auto path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

void Read(benchmark::State& state, const std::filesystem::path& path, std::size_t bytes) {
  for (auto _ : state) {
    xt_init_store();
    std::FILE* stream = std::fopen(path.string().c_str(), "rb");
    int status = xt_read(stream, 0, 0);
    if (status != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(xt_get_record_count());
    xt_free_store();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

constexpr int kUnits = 20000;

void BM_ReadText(benchmark::State& state) {
  static const std::string text = InLines(Model(Layout::Text, kUnits));
  static const auto path = Save(text, "kalvorn-bench.x_t");
  Read(state, path, text.size());
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

void BM_ReadNeutral(benchmark::State& state) {
  static const std::string bytes = Model(Layout::Neutral, kUnits);
  static const auto path = Save(bytes, "kalvorn-bench.x_b");
  Read(state, path, bytes.size());
}
BENCHMARK(BM_ReadNeutral)->Unit(benchmark::kMillisecond);

void BM_ReadBare(benchmark::State& state) {
  static const std::string bytes = Model(Layout::Bare, kUnits);
  static const auto path = Save(bytes, "kalvorn-bench-bare.x_b");
  Read(state, path, bytes.size());
}
BENCHMARK(BM_ReadBare)->Unit(benchmark::kMillisecond);

// The baseline: every blank-separated token of the same text through std::from_chars, from a
// string already in memory.
void BM_FromCharsLoop(benchmark::State& state) {
  static const std::string text = InLines(Model(Layout::Text, kUnits));
  for (auto _ : state) {
    double sum = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      while (p < end && (*p == ' ' || *p == '\n'))
        ++p;
      const char* token = p;
      while (p < end && *p != ' ' && *p != '\n')
        ++p;
      double value = 0;
      std::from_chars(token, p, value);
      sum += value;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FromCharsLoop)->Unit(benchmark::kMillisecond);

// A drawing holds many small solids: one small file read, again and again, costs no fixed
// megabytes each time.
void BM_ReadSmallFile(benchmark::State& state) {
  static const std::string text = InLines(Model(Layout::Text, 4));
  static const auto path = Save(text, "kalvorn-bench-small.x_t");
  Read(state, path, text.size());
}
BENCHMARK(BM_ReadSmallFile)->Unit(benchmark::kMicrosecond);

}  // namespace
