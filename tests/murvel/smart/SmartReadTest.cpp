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
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "kernel/QxWalk.h"
#include "kernel/topology/QxBrep.h"
#include "measure/BrepMeasure.h"
#include "murvel/plugin/ReaderEntry.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"
#include "support/dgn/DesignFileWriter.h"
#include "support/dgn/DesignRecords.h"

namespace {

using testsupport::SmallestCorpusSolid;
using testsupport::dgn::kSmartChunk;

// Holds what one read gave as plain values, so that the tests can check it after the read's kernel
// context, model and report have been destroyed. The result starts at -1, so an outcome that was
// not filled in cannot pass for the success value 0.
struct ReadOutcome {
  int result = -1;
  int occurrenceItems = 0;
  int breps = 0;
  double volume = 0.0;
  std::vector<std::u16string> shown;
  std::size_t tempFilesLeft = 0;
  QxLoadReport::Statistic smart;  // the report's line for smart solids
};

// The design file lies in a scratch folder of its own, apart from the redirected temporary folder,
// so it does not count as a file left behind.
ReadOutcome ReadChain(const std::vector<unsigned char>& buffer) {
  ReadOutcome out;
  testsupport::ScratchFolder folder;
  const smarttest::TemporaryFolder temp;
  const std::string path = (folder.Path() / "smart.dgn").string();
  testsupport::dgn::V7FileWriter file;
  file.ControlBlock(1, 1).Add(testsupport::dgn::V7SmartChain(buffer));
  EXPECT_TRUE(testsupport::dgn::WriteFile(path, file.Build()));
  {
    QxScopedContext context;
    murveltest::CapturedMessages captured;
    QxLoadReport report;
    QxInfoLoadFile load(QxWideString(TString(path.c_str())), &report);
    QxModelFile model;
    out.result = murvel::ReadAllProducts(load, model);
    // With no root there is nothing to walk, and the counts and the volume stay at zero.
    if (model.GetRoot()) {
      QxWalkModel(*model.GetRoot(), [&](const QxWalkNode& node) {
        if (QxDynamicCast<const QxOccurrenceItem>(node.item)) ++out.occurrenceItems;
        if (const auto* brep = QxDynamicCast<const QxBrepModel>(node.item)) {
          // The node's world transformation goes into the measure, so the sum is of placed, signed
          // volumes.
          out.volume += measure::MeasureBrepModel(*brep, node.world).volume;
          ++out.breps;
        }
        return true;
      });
    }
    // Only the start of the name is compared, because the rest of the line's name does not matter
    // here. If several lines matched, the last one would be kept.
    for (const auto& line : report.statistics)
      if (line.name.rfind(u"(38)", 0) == 0) out.smart = line;
    for (const auto& sent : captured.Messages())
      out.shown.push_back(murveltest::CapturedMessages::Shown(sent));
  }
  // Counted after the inner block has closed, so files that are removed only when the read's
  // objects are destroyed are gone by then.
  out.tempFilesLeft = temp.FilesLeft();
  return out;
}

// Looks for a part of the message, since the error value at its end is not fixed by the test.
bool AnyShownContains(const ReadOutcome& read, std::u16string_view text) {
  for (const auto& shown : read.shown)
    if (shown.find(text) != std::u16string::npos) return true;
  return false;
}

TEST(SmartRead, RealSolidInAChainBecomesASoundBrep) {
  const std::vector<unsigned char> solid = SmallestCorpusSolid();
  if (solid.empty()) GTEST_SKIP() << "KALVORN_CORPUS is not set";
  ASSERT_GT(solid.size(), kSmartChunk);  // a chain of several records
  const ReadOutcome read = ReadChain(solid);
  ASSERT_EQ(read.result, 0);
  EXPECT_EQ(read.occurrenceItems, 1);
  EXPECT_GT(read.breps, 0);
  EXPECT_TRUE(std::isfinite(read.volume) && read.volume > 0.0) << read.volume;
  EXPECT_EQ(read.smart.converted, 1);
  EXPECT_EQ(read.smart.failed, 0);
  EXPECT_EQ(read.tempFilesLeft, 0u);
}

// One bad element does not fail the whole read: the result is still 0, and the damage shows only
// in the element's failed count and in a message.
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
