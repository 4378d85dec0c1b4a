// fuzz_seeds FOLDER: writes the starting inputs of the fuzz targets into FOLDER/<target>/, made
// by the tests' own writers: compound documents of both versions and tree shapes, transmit files
// of a point and of two bodies in every layout, V7 design files and V8 design files unpacked.
//
// fuzz_seeds --unpack FOLDER FILE...: writes each V8 design file among FILE in its unpacked form
// (fuzz/common/UnpackedDesign.h) into FOLDER, for the V8 target; other files are passed over.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "UnpackedDesign.h"
#include "base/TString.h"
#include "base/file/TFile.h"
#include "base/file/laola/TLaolaDirectoryEntry.h"
#include "base/file/laola/TLaolaFile.h"
#include "support/CompoundBuilder.h"
#include "support/dgn/DesignFileWriter.h"
#include "support/dgn/DesignRecords.h"
#include "support/xt/XtEncoder.h"
#include "support/xt/XtFixtures.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CompoundBuilder;
using xtenc::Encoder;
using xtenc::Layout;
namespace dgn = testsupport::dgn;
using dgn::Bytes;

// The folder must exist already: otherwise the open fails, the write does nothing and the result
// is false. A file of the same name is replaced.
bool Write(const fs::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

bool Write(const fs::path& path, const Bytes& bytes) {
  return Write(path, bytes.data(), bytes.size());
}

// ---- Compound documents -----------------------------------------------------------------

// A storage tree like a design file's: short and long streams, nested storages, an empty stream.
CompoundBuilder DesignLike() {
  // The sizes fall on both sides of the compound format's usual 4096-byte limit for the mini
  // stream, with 4095 just below it. Dgn-Lv is a storage that gets no stream at all.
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

// Forty streams under one parent, which gives the shape option a large sibling tree to lay out.
// The lengths grow by 37 bytes from an empty s0 to 1443 bytes in s39.
CompoundBuilder ManySiblings() {
  CompoundBuilder builder;
  for (int i = 0; i < 40; ++i)
    builder.AddStream("s" + std::to_string(i),
                      testsupport::PatternBytes(static_cast<std::size_t>(i * 37), i));
  return builder;
}

// Two trees, two versions, two orders and two shapes make 16 files, compound-0.cfb to
// compound-15.cfb, the first eight of them from DesignLike.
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
          // Taken before the counter moves on in the file name, so compound-N is built with seed N
          // + 1 and comes out with the same seed on each run.
          options.seed = static_cast<std::uint32_t>(written + 1);
          options.shape = shape;
          const testsupport::CompoundImage image = builder.Build(options);
          const fs::path path = folder / ("compound-" + std::to_string(written++) + ".cfb");
          // Write stands left of && so that it runs even after an earlier failure: one bad write
          // makes the result false but does not keep the remaining seeds from being written. The
          // other seed functions and main use the same order.
          ok = Write(path, image.bytes.data(), image.bytes.size()) && ok;
        }
      }
    }
  }
  return ok;
}

// ---- Transmit files ---------------------------------------------------------------------

std::string PointFile(Layout layout) {
  // The layout is the one thing that varies between calls, so the four point files hold the same
  // values in different encodings.
  Encoder e(layout);
  e.Preamble("SCH_1400000_14000_13006").Type(29).Byte(255).Pointer(40000).Int(7);
  e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(1.5).Real(-0.25).Real(1000.0);
  return e.Terminator().Bytes();
}

bool TransmitSeeds(const fs::path& folder) {
  // Indexed by n in step with the list of layouts in the loop below; a layout added or moved there
  // needs the same change here, or files get the wrong name.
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

// ---- V7 design files --------------------------------------------------------------------

Bytes V7Lines() {
  dgn::V7FileWriter file;
  file.ControlBlock(1000, 10, "MM", {20000, 0, 0}).Line({30000, 10000, -5000}, {100000, 0, 0});
  file.Line({0, 0, 0}, {10, 10, 10}, /*deleted=*/true).Line({-5, 7, 1}, {5, -7, 2});
  return file.Build();
}

Bytes V7Curves() {
  dgn::V7Record arc(16);
  // 32400000 equals the 90 * 360000 given to the ellipse below, and 16200000 is half of it. The OR
  // is done unsigned and sets the top bit on top of that magnitude, giving 0x80F73140, a negative
  // number once cast. INT32_MIN in the next statement is that top bit with no magnitude.
  arc.Int(36, 32400000).Int(40, static_cast<std::int32_t>(0x80000000u | 16200000u)).Vax(44, 10).Vax(52, 5);
  arc.Int(60, INT32_MIN).Vax(76, 0).Vax(84, 0).Vax(92, 0);
  dgn::V7Record ellipse(15);
  ellipse.Vax(36, 2).Vax(44, 1).Int(52, 90 * 360000).Vax(56, 0).Vax(64, 0);
  dgn::V7Record poles(21);
  // The 4 matches the number of points that follow, which start at offset 38 and stand 12 bytes
  // apart.
  poles.U16(36, 4).Point(38, 0, 0, 0).Point(50, 1, 2, 0).Point(62, 3, 2, 0).Point(74, 4, 0, 0);
  dgn::V7Record knots(26);
  knots.U16(30, 10).Int(36, 2147483647).Int(40, -2147483647).Size(60);
  dgn::V7Record curve(27);
  curve.U8(40, 0x02).U8(41, 5).U16(42, 4).U16(44, 0);
  dgn::V7FileWriter file;
  file.ControlBlock(1, 1).Add({arc, ellipse}).Add(dgn::V7Complex(curve, dgn::V7Records({poles, knots})));
  return file.Build();
}

// A cell holding a line and a chain of a line and an arc, then the chain alone.
Bytes V7Cells() {
  dgn::V7Record line(3);
  line.Point(36, 0, 0, 0).Point(48, 100, 0, 0);
  dgn::V7Record arc(16);
  arc.Vax(44, 10).Vax(52, 10).Size(100);
  const Bytes chainInside = dgn::V7Records({line, arc});
  const dgn::V7Record chain = dgn::V7Complex(dgn::V7Record(12), chainInside, 2);
  Bytes cellInside = dgn::V7Records({line, chain});
  // The chain's own line and arc go behind its record, so the cell's content runs line, chain,
  // line, arc. This has to be done before cellInside is handed to V7Complex and added to the file,
  // as both need the finished bytes.
  cellInside.insert(cellInside.end(), chainInside.begin(), chainInside.end());
  dgn::V7Record cellHeader(2);
  cellHeader.Size(124);
  dgn::V7FileWriter file;
  file.ControlBlock(1, 1).Add(dgn::V7Complex(cellHeader, cellInside)).Add(cellInside);
  // The same chain record and content as inside the cell, now at the top level of the file.
  file.Add(chain).Add(chainInside);
  return file.Build();
}

Bytes V7Smart() {
  dgn::V7FileWriter file;
  file.ControlBlock(1, 1);
  for (Layout layout : {Layout::Text, Layout::Neutral}) {
    // The same two bodies that TransmitSeeds writes as bodies-text.xt and bodies-neutral.xt, here
    // wrapped into design file elements.
    const std::string solid = xtenc::TwoBodies(layout);
    file.Add(dgn::V7SmartChain(Bytes(solid.begin(), solid.end())));
  }
  return file.Build();
}

bool V7Seeds(const fs::path& folder) {
  bool ok = Write(folder / "lines.dgn", V7Lines());
  ok = Write(folder / "curves.dgn", V7Curves()) && ok;
  ok = Write(folder / "cells.dgn", V7Cells()) && ok;
  return Write(folder / "smart.dgn", V7Smart()) && ok;
}

// ---- V8 design files, unpacked ----------------------------------------------------------

constexpr std::size_t kStreamHeaders[] = {0, 16, 20};  // bytes before a DGN stream's zlib data

// The whole zlib stream at the start of `bytes`, inflated; false unless it ends there.
bool Inflate(const std::uint8_t* bytes, std::size_t size, Bytes& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<std::uint8_t*>(bytes);
  z.avail_in = static_cast<uInt>(size);
  std::uint8_t chunk[65536];
  int status = Z_OK;
  // An attempt at another header length may have left bytes here.
  out.clear();
  // zlib answers Z_OK only while it makes progress. Input that stops short ends in Z_BUF_ERROR and
  // damaged input in Z_DATA_ERROR, so the loop ends on those too and the function returns false.
  while (status == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    // Only the part of the chunk filled in this round is kept: 150000 inflated bytes arrive as
    // 65536, 65536 and 18928.
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
  }
  inflateEnd(&z);
  return status == Z_STREAM_END;
}

fuzzdesign::UnpackedStream Unpacked(std::string path, const Bytes& stream) {
  fuzzdesign::UnpackedStream unpacked;
  unpacked.path = std::move(path);
  // The header length is found by trial: the first of 0, 16 and 20 behind which a zlib stream
  // inflates to its end wins. For a stream with a 16-byte header the attempt at 0 fails, the one
  // at 16 succeeds, and those 16 bytes become the prefix. The size test keeps the subtraction from
  // wrapping and sends an empty stream on to the stored form.
  for (const std::size_t header : kStreamHeaders) {
    if (header < stream.size() && Inflate(stream.data() + header, stream.size() - header, unpacked.payload)) {
      unpacked.prefix.assign(stream.begin(), stream.begin() + static_cast<long>(header));
      return unpacked;
    }
  }
  unpacked.deflated = false;
  // Replaces whatever a failed Inflate left in the payload.
  unpacked.payload = stream;
  return unpacked;
}

// The streams below `entry` (its subtree of siblings and children), with their paths.
void CollectStreams(TLaolaFile& reader, TLaolaDirectoryEntry* entry, const std::string& folder,
                    std::vector<fuzzdesign::UnpackedStream>& out) {
  if (!entry) return;
  // Left, the entry itself, then right visits siblings in the order of their tree. Both sides get
  // the same folder, since siblings share a parent; only the child link of a storage lengthens the
  // path.
  CollectStreams(reader, entry->left.get(), folder, out);
  const std::string path = folder + entry->name.CStr();
  if (entry->type == TLaolaDirectoryEntry::kStorage) {
    CollectStreams(reader, entry->child.get(), path + "/", out);
  } else if (entry->type == TLaolaDirectoryEntry::kStream) {
    std::unique_ptr<TByteBuffer> bytes;
    Bytes stream;
    if (entry->HasStream() && reader.GetEntryStream(entry, 0, bytes).IsOk() && bytes)
      stream.assign(bytes->Data(), bytes->Data() + bytes->Size());
    // A stream that is empty or could not be read is still listed, with no payload, so its path
    // survives. A storage without streams leaves nothing in the list.
    out.push_back(Unpacked(path, stream));
  }
  CollectStreams(reader, entry->right.get(), folder, out);
}

// The unpacked form of a compound document; empty when it cannot be read as one.
Bytes Unpack(const Bytes& document) {
  // Despite its name this ends in fuzzdesign::Pack: it takes a compound document apart and returns
  // the list form that fuzzdesign::Unpack reads. The copy comes from malloc because the memory
  // file is given the block itself; it is freed here only when no file was created.
  auto* block = static_cast<std::uint8_t*>(std::malloc(document.size()));
  if (!block) return {};
  std::copy(document.begin(), document.end(), block);
  std::unique_ptr<TMemFile> file = TMemFile::Create(document.size(), block, true);
  if (!file) {
    std::free(block);
    return {};
  }
  TLaolaFile reader;
  TLaolaDirectoryEntry* root = nullptr;
  if (!reader.Open(std::move(file), TString("seed")).IsOk() || !reader.GetRootEntry(&root).IsOk() || !root)
    return {};
  std::vector<fuzzdesign::UnpackedStream> streams;
  // Starting at the root's child keeps the root's own name out of the paths.
  CollectStreams(reader, root->child.get(), "", streams);
  // The smallest first: the headers, tables and model headers come before the bulk of the
  // elements, so that an input cut to the fuzzer's longest keeps a readable file.
  std::stable_sort(streams.begin(), streams.end(),
                   [](const auto& a, const auto& b) { return a.payload.size() < b.payload.size(); });
  return streams.empty() ? Bytes{} : fuzzdesign::Pack(streams);
}

Bytes V8House() {
  // Both multi-point records end on the point they began with, the first standing upright in the
  // plane y = 0, the second lying flat at z = 0.
  const std::vector<dgn::V8Record> house = {
      dgn::V8MultiPoint(4, 101, {{0, 0, 0}, {8, 0, 0}, {8, 0, 3}, {0, 0, 3}, {0, 0, 0}}),
      dgn::V8Line(102, {0, 3, 0}, {4, 5, 1}),
      dgn::V8MultiPoint(6, 103, {{0, 0, 0}, {8, 0, 0}, {8, 6, 0}, {0, 6, 0}, {0, 0, 0}}),
  };
  return dgn::V8FileWriter()
      .Model(0, "House", dgn::Metres())
      .DefaultModel(0)
      .Elements(0, dgn::Join(house))
      .Build();
}

// Two models, the second active, with references to this very file and to a missing one.
Bytes V8Models() {
  // ReadDesignBytes stores its input as input.dgn in the scratch folder, which is what makes the
  // first reference lead back to this file. Renaming the file there would turn it into a second
  // missing one.
  return dgn::V8FileWriter()
      .Model(0, "Plan")
      .Model(3, "Detail")
      .DefaultModel(0)
      .ActiveModel(3)
      .Elements(0, dgn::Join(std::vector<dgn::V8Record>{dgn::V8Line(1, {0, 0, 0}, {1, 1, 1}),
                                                        dgn::V8Reference(2, "input.dgn")}))
      .Elements(3,
                dgn::Join(std::vector<dgn::V8Record>{dgn::V8Line(5, {1, 1, 0}, {2, 0, 1}),
                                                     dgn::V8Reference(6, "gone.dgn")}),
                dgn::StreamForm::kBare)
      .Associations(0, dgn::AssociationRecord(1, {}))
      .Build();
}

bool V8Seeds(const fs::path& folder) {
  bool ok = true;
  int n = 0;
  for (const Bytes& file : {V8House(), V8Models()}) {
    const Bytes unpacked = Unpack(file);
    // An empty result is a failure here, as the writer's own files must unpack, whereas
    // UnpackFiles passes over such a file.
    ok = !unpacked.empty() && Write(folder / ("design-" + std::to_string(n++) + ".v8"), unpacked) && ok;
  }
  return ok;
}

// Each V8 design file among `files`, unpacked into `folder`; the others are passed over.
int UnpackFiles(const fs::path& folder, int count, char** files) {
  int written = 0;
  for (int i = 0; i < count; ++i) {
    std::ifstream in(files[i], std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const Bytes document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Bytes unpacked = Unpack(document);
    // The test is whether the file opens as a compound document with at least one stream; stream
    // names are not looked at.
    if (unpacked.empty()) continue;
    // The argument's index in front keeps files of the same name from different folders apart:
    // a/x.dgn and b/x.dgn become 0-x.dgn.v8 and 1-x.dgn.v8. Files passed over use up their index,
    // so the numbers can have gaps. A failed write ends the run at once, without the summary.
    if (!Write(folder / (std::to_string(i) + "-" + fs::path(files[i]).filename().string() + ".v8"), unpacked))
      return 1;
    ++written;
  }
  std::printf("fuzz_seeds: %d of %d files unpacked\n", written, count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code error;
  // A folder with no files after it is accepted and reports 0 of 0.
  if (argc >= 3 && std::string(argv[1]) == "--unpack") {
    fs::create_directories(argv[2], error);
    if (error) {
      std::fprintf(stderr, "fuzz_seeds: cannot create %s\n", argv[2]);
      return 1;
    }
    return UnpackFiles(argv[2], argc - 3, argv + 3);
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER | fuzz_seeds --unpack FOLDER FILE...\n");
    return 2;
  }
  const fs::path root = argv[1];
  for (const char* target : {"fuzz_compound", "fuzz_transmit", "fuzz_convert", "fuzz_v7", "fuzz_v8"})
    fs::create_directories(root / target, error);
  if (error) {
    std::fprintf(stderr, "fuzz_seeds: cannot create %s\n", root.string().c_str());
    return 1;
  }
  bool ok = CompoundSeeds(root / "fuzz_compound");
  ok = TransmitSeeds(root / "fuzz_transmit") && ok;
  // The convert target reads transmit files as well, so it starts from the same eight seeds.
  ok = TransmitSeeds(root / "fuzz_convert") && ok;
  ok = V7Seeds(root / "fuzz_v7") && ok;
  ok = V8Seeds(root / "fuzz_v8") && ok;
  // The exit code is 1 when a folder or a seed could not be written and 2 for a wrong command
  // line.
  return ok ? 0 : 1;
}
