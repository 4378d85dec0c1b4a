// fuzz_seeds FOLDER: writes the starting inputs of the fuzz targets into FOLDER/<target>/, made
// by the tests' own writers: compound documents of both versions and tree shapes, and transmit
// files of a point and of two bodies in every layout.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/CompoundBuilder.h"
#include "support/xt/XtEncoder.h"
#include "support/xt/XtFixtures.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CompoundBuilder;
using xtenc::Encoder;
using xtenc::Layout;

bool Write(const fs::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// ---- Compound documents -----------------------------------------------------------------

// A storage tree like a design file's: short and long streams, nested storages, an empty stream.
CompoundBuilder DesignLike() {
  CompoundBuilder builder;
  builder.AddStream("Dgn~H", testsupport::PatternBytes(300, 1));
  builder.AddStream("Dgn~S", testsupport::PatternBytes(5000, 2));
  builder.AddStream("Dgn-Md/Dgn~Mh", testsupport::PatternBytes(64, 3));
  builder.AddStream("Dgn-Md/Dgn-Gr/Dgn~Gd", testsupport::PatternBytes(9000, 4));
  builder.AddStream("Dgn-Md/Dgn~Ctrl", testsupport::PatternBytes(4095, 5));
  builder.AddStream("Dgn-Md/Empty", {});
  builder.AddStorage("Dgn-Md/Dgn-Lv");
  return builder;
}

CompoundBuilder ManySiblings() {
  CompoundBuilder builder;
  for (int i = 0; i < 40; ++i)
    builder.AddStream("s" + std::to_string(i),
                      testsupport::PatternBytes(static_cast<std::size_t>(i * 37), i));
  return builder;
}

bool CompoundSeeds(const fs::path& folder) {
  int written = 0;
  bool ok = true;
  for (const CompoundBuilder& builder : {DesignLike(), ManySiblings()}) {
    for (int version : {3, 4}) {
      for (bool shuffle : {false, true}) {
        for (auto shape : {CompoundBuilder::Shape::kBalanced, CompoundBuilder::Shape::kRightChain}) {
          CompoundBuilder::Options options;
          options.version = version;
          options.shuffle = shuffle;
          options.seed = static_cast<std::uint32_t>(written + 1);
          options.shape = shape;
          const testsupport::CompoundImage image = builder.Build(options);
          const fs::path path = folder / ("compound-" + std::to_string(written++) + ".cfb");
          ok = Write(path, image.bytes.data(), image.bytes.size()) && ok;
        }
      }
    }
  }
  return ok;
}

// ---- Transmit files ---------------------------------------------------------------------

std::string PointFile(Layout layout) {
  Encoder e(layout);
  e.Preamble("SCH_1400000_14000_13006").Type(29).Byte(255).Pointer(40000).Int(7);
  e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(1.5).Real(-0.25).Real(1000.0);
  return e.Terminator().Bytes();
}

bool TransmitSeeds(const fs::path& folder) {
  const char* names[] = {"text", "neutral", "bare", "bare-swapped"};
  bool ok = true;
  int n = 0;
  for (Layout layout : {Layout::Text, Layout::Neutral, Layout::Bare, Layout::BareSwapped}) {
    const std::string point = PointFile(layout);
    const std::string bodies = TwoBodies(layout);
    ok = Write(folder / (std::string("point-") + names[n] + ".xt"), point.data(), point.size()) && ok;
    ok = Write(folder / (std::string("bodies-") + names[n] + ".xt"), bodies.data(), bodies.size()) && ok;
    ++n;
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  const fs::path root = argv[1];
  std::error_code error;
  fs::create_directories(root / "fuzz_compound", error);
  fs::create_directories(root / "fuzz_transmit", error);
  if (error) {
    std::fprintf(stderr, "fuzz_seeds: cannot create %s\n", root.string().c_str());
    return 1;
  }
  const bool ok = CompoundSeeds(root / "fuzz_compound") && TransmitSeeds(root / "fuzz_transmit");
  return ok ? 0 : 1;
}
