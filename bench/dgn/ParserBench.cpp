// Parsing speed of V7 and V8 design files of many lines, and zlib alone on the same streams:
// the V8 parse should stay a small multiple of inflating its bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <random>

#include "dgn/DgnArchiveStorage.h"
#include "dgn/DgnElements.h"
#include "dgn/TDgnFile.h"
#include "support/dgn/DesignFileWriter.h"

using namespace testsupport::dgn;

namespace {

// V8 lines are cut into blocks of this many, and each block is compressed as a stream of its own.
// 10,000 lines fill half of one block; 100,000 make five.
constexpr int kLinesPerBlock = 20000;

// The remainder is taken while the number is still unsigned and cast before the subtraction, so
// results run from -1,000,000 to 999,999; a draw of 2,000,005 gives -999,995.
std::int32_t Coordinate(std::mt19937& random) {
  return static_cast<std::int32_t>(random() % 2000000) - 1000000;
}

// The fixed seed gives each run the same coordinates, so times from different runs can be
// compared.
Bytes V7Lines(int count) {
  std::mt19937 random(7);
  V7FileWriter file;
  file.ControlBlock(1000, 10);
  for (int i = 0; i < count; ++i) {
    file.Line({Coordinate(random), Coordinate(random), Coordinate(random)},
              {Coordinate(random), Coordinate(random), Coordinate(random)});
  }
  return file.Build();
}

// Ids and random numbers run on from block to block, and only the last block may be short: 25,000
// lines would give blocks of 20,000 and 5,000.
std::vector<Bytes> V8LineBlocks(int count) {
  std::mt19937 random(8);
  std::vector<Bytes> blocks;
  for (int done = 0; done < count; done += kLinesPerBlock) {
    std::vector<V8Record> lines;
    for (int i = done; i < std::min(count, done + kLinesPerBlock); ++i) {
      V8Record line(3);
      line.Id(static_cast<std::uint64_t>(i) + 1);
      for (int c = 0; c < 6; ++c)
        line.F64(Coordinate(random));
      lines.push_back(line);
    }
    blocks.push_back(Join(lines));
  }
  return blocks;
}

void V7Parse(benchmark::State& state) {
  const Bytes file = V7Lines(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Storage and model are new in each pass, so opening, parsing and freeing are all timed; only
    // the file's bytes, held outside the loop, are reused.
    DgnArchiveStorage storage;
    (void)storage.OpenStream(TMemFile::Create(file.size(), const_cast<std::uint8_t*>(file.data()), false));
    std::shared_ptr<DGNModel> model;
    (void)storage.ReadActiveModel(model);
    benchmark::DoNotOptimize(model->elements.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["elements"] = static_cast<double>(state.range(0));
}

// Unlike the V7 case, this one goes through a real file, so each pass also pays for opening and
// reading it.
void V8Parse(benchmark::State& state) {
  const auto blocks = V8LineBlocks(static_cast<int>(state.range(0)));
  V8FileWriter writer;
  writer.Model(0, "Default");
  std::size_t inflated = 0;
  for (const auto& block : blocks) {
    writer.Elements(0, block);
    inflated += block.size();
  }
  const std::string path = (std::filesystem::temp_directory_path() / "kalvorn-dgn-bench.dgn").string();
  WriteFile(path, writer.Build());
  for (auto _ : state) {
    std::shared_ptr<TDgnFile> file;
    (void)TDgnFile::Open(TString(path.c_str()), file, nullptr);
    std::shared_ptr<DGNModel> model;
    (void)file->ReadDGNActiveModel(model);
    benchmark::DoNotOptimize(model->elements.data());
  }
  std::filesystem::remove(path);
  // The rate counts inflated bytes, not the file's size, which lets it stand directly beside the
  // rate of ZlibInflate.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inflated));
  state.counters["elements"] = static_cast<double>(state.range(0));
  state.counters["line_object_bytes"] = sizeof(DGNElemLine);
}

// zlib alone on the streams that the V8 parse inflates.
void ZlibInflate(benchmark::State& state) {
  // The same count and seed give the same blocks as in V8Parse.
  const auto blocks = V8LineBlocks(static_cast<int>(state.range(0)));
  std::vector<Bytes> compressed;
  std::size_t inflated = 0;
  for (const auto& block : blocks) {
    compressed.push_back(Deflate(block));
    inflated += block.size();
  }
  // The first block is never smaller than a later one, so a buffer of its size holds each of them.
  std::vector<std::uint8_t> out(blocks.front().size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < compressed.size(); ++i) {
      // uncompress2 overwrites both lengths, with the bytes written and the bytes consumed, so
      // they are set afresh for each block.
      uLongf size = static_cast<uLongf>(out.size());
      uLong input = static_cast<uLong>(compressed[i].size());
      uncompress2(out.data(), &size, compressed[i].data(), &input);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * inflated));
}

}  // namespace

BENCHMARK(V7Parse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(V8Parse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibInflate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
