// Smart solids in whole reads of design files made by the design-file writer: a V7 chain that
// holds a real solid becomes a sound B-rep in the element's part, one that holds garbage is
// counted as failed with its status in the file's summary, and no temporary file stays.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Capture.h"
#include "TemporaryFolder.h"
#include "dgn/DgnSmartGeometry.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "kernel/QxWalk.h"
#include "kernel/topology/QxBrep.h"
#include "measure/BrepMeasure.h"
#include "murvel/plugin/ReaderEntry.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"
#include "support/dgn/DesignFileWriter.h"

namespace {

namespace fs = std::filesystem;
using testsupport::dgn::Bytes;
using testsupport::dgn::V7Record;

constexpr int kSmartType = 38;
constexpr std::size_t kPiece = 1000;  // bytes of the buffer per record

// A V7 smart-geometry chain carrying `buffer`: the first record with the marker, the total and
// the number of records, then continuations numbered 1, 2, ...
std::vector<V7Record> Chain(const std::vector<unsigned char>& buffer) {
  std::vector<V7Record> records;
  const std::size_t count = (buffer.size() + kPiece - 1) / kPiece;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t size = std::min(kPiece, buffer.size() - k * kPiece);
    const Bytes data(buffer.begin() + static_cast<long>(k * kPiece),
                     buffer.begin() + static_cast<long>(k * kPiece + size));
    V7Record record(kSmartType);
    record.U32(40, static_cast<std::uint32_t>(size));
    if (k == 0) {
      record.Raw(44, Bytes(DGNElemSmartGeometry::kMarker, DGNElemSmartGeometry::kMarker + 8))
          .U8(52, 0)
          .U32(56, static_cast<std::uint32_t>(buffer.size()))
          .U32(60, static_cast<std::uint32_t>(count))
          .Raw(68, data);
    } else {
      record.U32(52, static_cast<std::uint32_t>(k)).Raw(56, data);
    }
    records.push_back(record);
  }
  return records;
}

// The smallest real solid without its text header, as design files embed it.
std::vector<unsigned char> CorpusSolid() {
  const auto folder = testsupport::CorpusFolder();
  if (!folder) return {};
  std::vector<fs::path> files = testsupport::FilesBelow(*folder / "solids", {".x_t"});
  if (files.empty()) return {};
  const auto smallest = std::min_element(
      files.begin(), files.end(),
      [](const fs::path& a, const fs::path& b) { return fs::file_size(a) < fs::file_size(b); });
  std::vector<unsigned char> bytes = testsupport::ReadWholeFile(*smallest);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t end = text.find("**END_OF_HEADER");
  const std::size_t line = end == std::string_view::npos ? end : text.find('\n', end);
  if (line != std::string_view::npos) bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(line + 1));
  return bytes;
}

struct ReadOutcome {
  int result = -1;
  int occurrenceItems = 0;
  int breps = 0;
  double volume = 0.0;
  std::vector<std::u16string> shown;
  std::size_t tempFilesLeft = 0;
  QxLoadReport::Statistic smart;  // the report's line for smart solids
};

ReadOutcome ReadChain(const std::vector<unsigned char>& buffer) {
  ReadOutcome out;
  testsupport::ScratchFolder folder;
  const smarttest::TemporaryFolder temp;
  const std::string path = (folder.Path() / "smart.dgn").string();
  testsupport::dgn::V7FileWriter file;
  file.ControlBlock(1, 1).Add(Chain(buffer));
  EXPECT_TRUE(testsupport::dgn::WriteFile(path, file.Build()));
  {
    QxScopedContext context;
    murveltest::CapturedMessages captured;
    QxLoadReport report;
    QxInfoLoadFile load(QxWideString(TString(path.c_str())), &report);
    QxModelFile model;
    out.result = murvel::ReadAllProducts(load, model);
    if (model.GetRoot()) {
      QxWalkModel(*model.GetRoot(), [&](const QxWalkNode& node) {
        if (QxDynamicCast<const QxOccurrenceItem>(node.item)) ++out.occurrenceItems;
        if (const auto* brep = QxDynamicCast<const QxBrepModel>(node.item)) {
          out.volume += measure::MeasureBrepModel(*brep, node.world).volume;
          ++out.breps;
        }
        return true;
      });
    }
    for (const auto& line : report.statistics)
      if (line.name.rfind(u"(38)", 0) == 0) out.smart = line;
    for (const auto& sent : captured.Messages())
      out.shown.push_back(murveltest::CapturedMessages::Shown(sent));
  }
  out.tempFilesLeft = temp.FilesLeft();
  return out;
}

bool AnyShownContains(const ReadOutcome& read, std::u16string_view text) {
  for (const auto& shown : read.shown)
    if (shown.find(text) != std::u16string::npos) return true;
  return false;
}

TEST(SmartRead, RealSolidInAChainBecomesASoundBrep) {
  const std::vector<unsigned char> solid = CorpusSolid();
  if (solid.empty()) GTEST_SKIP() << "KALVORN_CORPUS is not set";
  ASSERT_GT(solid.size(), kPiece);  // a chain of several records
  const ReadOutcome read = ReadChain(solid);
  ASSERT_EQ(read.result, 0);
  EXPECT_EQ(read.occurrenceItems, 1);
  EXPECT_GT(read.breps, 0);
  EXPECT_TRUE(std::isfinite(read.volume) && read.volume > 0.0) << read.volume;
  EXPECT_EQ(read.smart.converted, 1);
  EXPECT_EQ(read.smart.failed, 0);
  EXPECT_EQ(read.tempFilesLeft, 0u);
}

TEST(SmartRead, GarbageInAChainFailsTheElementAndIsSummarised) {
  const ReadOutcome read = ReadChain(std::vector<unsigned char>(2500, 'Z'));
  ASSERT_EQ(read.result, 0);
  EXPECT_EQ(read.occurrenceItems, 0);
  EXPECT_EQ(read.smart.failed, 1);
  EXPECT_EQ(read.smart.converted, 0);
  EXPECT_TRUE(AnyShownContains(read, u"Parasolid format not recognized in smart solid(s) with PS Error: "));
  EXPECT_EQ(read.tempFilesLeft, 0u);
}

}  // namespace
