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
#include "transmit/XtIo.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

// A body-like file: per unit a face, a plane, an edge, a line, a vertex and a point, with reals
// of full precision as real files carry them.
std::string Model(Layout layout, int units) {
  Encoder e(layout);
  e.Preamble("SCH_1400000_14000");
  // The reals follow a fixed sequence, so each layout encodes the same values. They are not meant
  // as geometry: a plane's directions, for one, are not unit vectors.
  double value = 0.123456789012345;
  auto real = [&] {
    value = value * 1.0000001 + 0.7071067811865476;
    // Keeps the values below 1000 however many units are written: 999.9 steps to about 1000.607
    // and comes back as 1.607, still with a full set of digits.
    if (value > 1000) value -= 999.0;
    e.Real(value);
  };
  for (int u = 0; u < units; ++u) {
    // Each unit has ten indices to itself and uses six for its records: unit 0 takes 10, 12, 13,
    // 15, 16 and 17, and unit 1 starts at 20. The strides must stay in step, since records refer
    // to each other by these sums.
    int base = 10 * u + 10;
    // The records follow in the order face, plane, edge, line, vertex, point. The face also points
    // to the faces of the units after and before it; for unit 0 the latter comes out as 0, the
    // null pointer.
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
  // Breaks fall after every 80 characters wherever that is, even inside a number; the last line
  // may be shorter.
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 80)
    out += text.substr(i, 80) + "\n";
  return out;
}

std::filesystem::path Save(const std::string& bytes, const char* name) {
  auto path = std::filesystem::temp_directory_path() / name;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed on. Binary mode keeps the byte count equal to the string's.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

void Read(benchmark::State& state, const std::filesystem::path& path, std::size_t bytes) {
  for (auto _ : state) {
    // The store is set up and freed in each pass, so no nodes pile up between passes and the cost
    // of an empty store is part of the time.
    xt_init_store();
    std::FILE* stream = std::fopen(path.string().c_str(), "rb");
    // The reader closes the stream, so there is no fclose here.
    int status = xt_read(stream, 0, 0);
    if (status != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(xt_get_record_count());
    xt_free_store();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Six records a unit make 120,000 records. The large text, neutral, bare and from_chars cases
// share this count and so work on the same model.
constexpr int kUnits = 20000;

void BM_ReadText(benchmark::State& state) {
  // The library may call this function several times while it settles the number of iterations;
  // static builds the text and saves the file only once.
  static const std::string text = InLines(Model(Layout::Text, kUnits));
  static const auto path = Save(text, "kalvorn-bench.x_t");
  Read(state, path, text.size());
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

// Each layout's rate is taken over its own number of bytes, so compare the layouts by time per
// pass rather than by bytes per second.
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
  // This is the text BM_ReadText reads, line breaks included, so the two rates can be compared
  // directly.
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
      // from_chars leaves the value untouched when a token is no number, such as a lone '+', so it
      // must start at 0 to add nothing. The empty token after the final line break goes the same
      // way.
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
  // Four units are only 24 records, so any fixed cost of setting up or freeing the store shows up
  // clearly in the time.
  static const std::string text = InLines(Model(Layout::Text, 4));
  static const auto path = Save(text, "kalvorn-bench-small.x_t");
  Read(state, path, text.size());
}
BENCHMARK(BM_ReadSmallFile)->Unit(benchmark::kMicrosecond);

// Many small bodies, each marked and saved as text in turn: the work per body must not grow
// with the number of bodies in the store (4000 bodies about four times 1000).
std::string Bodies(int count) {
  Encoder e(Layout::Text);
  e.Preamble("SCH_1400000_14000");
  for (int b = 0; b < count; ++b) {
    // Body b has index 10 * b + 1 and its other eight nodes follow it. BM_MarkAndSaveEveryBody
    // computes the same index to find each body, so the two must change together.
    int base = 10 * b + 1;
    int body = base, region = base + 1, shell = base + 2, face = base + 3, loop = base + 4, fin = base + 5,
        edge = base + 6, vertex = base + 7, point = base + 8;
    e.Type(12).Pointer(body).Int(20).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
    // The last two pointers chain the bodies forwards and backwards, with 0 at either end: of
    // three bodies at 1, 11 and 21, the middle one holds 21 and then 1.
    e.Real(1000).Real(1e-8).Pointer(0).Pointer(b + 1 < count ? body + 10 : 0).Pointer(b > 0 ? body - 10 : 0);
    e.Byte(4).Pointer(0).Byte(1).Byte(0).Pointer(shell).Pointer(0).Pointer(0).Pointer(0).Pointer(region);
    e.Pointer(0).Pointer(0);
    e.Type(19).Pointer(region).Int(1).Pointer(0).Pointer(body).Pointer(0).Pointer(0).Pointer(shell).Char('S');
    e.Type(13).Pointer(shell).Int(2).Pointer(0).Pointer(body).Pointer(0).Pointer(face).Pointer(0).Pointer(0);
    e.Pointer(region).Pointer(0);
    e.Type(14).Pointer(face).Int(3).Pointer(0).Real(1e-6).Pointer(0).Pointer(0).Pointer(loop).Pointer(shell);
    e.Pointer(0).Char('+').Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
    e.Type(15).Pointer(loop).Int(4).Pointer(0).Pointer(fin).Pointer(face).Pointer(0);
    // The loop has a single fin, which is therefore its own neighbour in both directions.
    e.Type(17).Pointer(fin).Pointer(0).Pointer(loop).Pointer(fin).Pointer(fin).Pointer(vertex).Pointer(0);
    e.Pointer(edge).Pointer(0).Pointer(0).Char('+');
    e.Type(16).Pointer(edge).Int(5).Pointer(0).Real(1e-6).Pointer(fin).Pointer(0).Pointer(0).Pointer(0);
    e.Pointer(0).Pointer(0).Pointer(0);
    e.Type(18).Pointer(vertex).Int(6).Pointer(0).Pointer(fin).Pointer(0).Pointer(0).Pointer(point).Real(1e-6);
    e.Pointer(0);
    e.Type(29).Pointer(point).Int(7).Pointer(0).Pointer(vertex).Pointer(0).Pointer(0).Real(b).Real(0).Real(0);
  }
  return e.Terminator().Bytes();
}

// Takes the place of fwrite for the saver. Returning the full count reports a complete write, so
// the time covers marking and encoding but no disk.
std::size_t Discard(const void*, std::size_t, std::size_t count, std::FILE*) {
  return count;
}

void BM_MarkAndSaveEveryBody(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // Not static, unlike the paths above: the content depends on the argument, and each call
  // overwrites the file of the one before.
  const auto path = Save(Bodies(count), "kalvorn-bench-bodies.x_t");
  xt_init_store();
  std::FILE* stream = std::fopen(path.string().c_str(), "rb");
  // The file is read once, outside the timed loop, and all the bodies stay in the store while each
  // is marked and saved.
  if (xt_read(stream, 0, 1) != 0) state.SkipWithError("read failed");
  osd_SetWriteFunction(Discard);
  for (auto _ : state) {
    for (int b = 0; b < count; ++b) {
      xt_mark_reachable_nodes(10 * b + 1, 1);
      xt_clear_preamble();
      if (xt_save(1, "", 1) != 0) state.SkipWithError("save failed");
    }
  }
  // The write function outlives this benchmark unless it is reset, and later saves would then be
  // discarded too.
  osd_SetWriteFunction(nullptr);
  xt_free_store();
}
// One iteration saves all the bodies, so steady work per body makes the second time about 4 times
// the first; a cost that grew with the store would push it towards 16 times.
BENCHMARK(BM_MarkAndSaveEveryBody)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
