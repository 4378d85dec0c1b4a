// Damaged files: random bytes changed in the records of V7 and V8 files, and records cut
// short, must cost records, never the process (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "DgnTestFiles.h"
#include "base/TLogger.h"
#include "dgn/DgnElements.h"

using namespace testsupport::dgn;

namespace {

Bytes V7Sample() {
  V7Record line(3);
  line.Point(36, 1, 2, 3).Point(48, 4, 5, 6).AssociationId(9);
  V7Record arc(16);
  arc.Int(36, 100).Int(40, 200).Vax(44, 3).Vax(52, 2).Size(100);
  V7Record string(4);
  string.U16(36, 3).Point(38, 1, 1, 1).Point(50, 2, 2, 2).Point(62, 3, 3, 3);
  const Bytes inside = V7Records({line, arc});
  V7Record smart(38);
  smart.U32(40, 8).Raw(44, Bytes(kSmartMarker, kSmartMarker + 8)).U32(60, 1).Raw(68, Bytes(8, 7));
  V7Record text(17);
  text.U8(74, 4).Raw(76, {0xFF, 0xFD, 0x41, 0x00});
  V7FileWriter file;
  file.ControlBlock(1000, 10)
      .Add(V7Complex(V7Record(12), inside, 2))
      .Add(inside)
      .Add({string, smart, text, line});
  return file.Build();
}

std::vector<V8Record> V8Sample() {
  V8Record cell(2);
  cell.U32(2).U16(0).U16(0).Doubles(std::vector<double>(18, 1.0)).StringLinkage(1, "Cell");
  V8Record line(3);
  line.Doubles({0, 0, 0, 1, 1, 1}).StringLinkage(2, "d", true);
  V8Record string(4);
  string.U32(2).U32(0).Doubles({0, 0, 0, 1, 1, 1});
  V8Record text(17);
  text.U32(1)
      .U16(0)
      .U16(3)
      .Doubles(std::vector<double>(8, 0.5))
      .Doubles({1, 2, 3})
      .U16(0)
      .Raw({'a', 'b', 'c'});
  V8Record arc(16);
  arc.Doubles({0, 1, 2, 3, 1, 0, 0, 0, 4, 5, 6});
  return {cell, line, string, line, text, arc};
}

void Flip(Bytes& bytes, std::mt19937& random, std::size_t from) {
  const int count = 1 + static_cast<int>(random() % 8);
  for (int i = 0; i < count && bytes.size() > from; ++i) {
    bytes[from + random() % (bytes.size() - from)] = static_cast<std::uint8_t>(random());
  }
}

TEST(DgnDamage, ChangedV7BytesCostRecordsOnly) {
  const Bytes sample = V7Sample();
  std::mt19937 random(1);
  for (int round = 0; round < 400; ++round) {
    Bytes damaged = sample;
    Flip(damaged, random, 4);
    if (round % 5 == 0) damaged.resize(4 + random() % (damaged.size() - 4));
    V7File v7(damaged, false);
    std::uint32_t version = 0;
    if (!v7.storage->GetFileVersion(version).IsOk()) continue;
    std::shared_ptr<DGNModel> model;
    EXPECT_TRUE(v7.storage->ReadActiveModel(model).IsOk()) << round;
    ASSERT_TRUE(model);
  }
}

// The damaged block lies in the active model, beside an intact one, and the default model is
// another: the active model must be read with at least the intact block's elements.
TEST(DgnDamage, ChangedV8RecordsCostRecordsOnly) {
  const Bytes block = Join(V8Sample());
  auto write = [&](const Bytes& damaged) {
    V8FileWriter writer;
    writer.Model(0, "Default").Model(1, "Active").DefaultModel(0).ActiveModel(1);
    writer.Elements(1, damaged).Elements(1, block).NonModelElements(damaged);
    writer.NonModelAssociations(AssociationRecord(1, {PropertyRecord(0, 0x5718, 0, damaged)}));
    return writer.Build();
  };
  V8File intact(write(Bytes()));
  const std::size_t intactCount = intact.Active()->elements.size();
  ASSERT_GT(intactCount, 0u);
  std::mt19937 random(2);
  for (int round = 0; round < 60; ++round) {
    Bytes damaged = block;
    Flip(damaged, random, 0);
    if (round % 4 == 0) damaged.resize(random() % damaged.size());
    V8File file(write(damaged));
    ASSERT_TRUE(file.open.IsOk());
    std::shared_ptr<DGNModel> model;
    EXPECT_TRUE(file.dgn->ReadDGNActiveModel(model).IsOk()) << round;
    ASSERT_TRUE(model) << round;
    EXPECT_EQ(model->id, 1) << round;
    EXPECT_GE(model->elements.size(), intactCount) << round;
    (void)file.dgn->GetGlobalElements();
  }
}

// A record whose stored size and value count pass the bytes of its block: its values are
// not sized before they are known to be there, and the cut record is the end of the data.
TEST(DgnDamage, StoredCountsClaimNoMemoryBeyondTheBlock) {
  constexpr std::uint32_t kHugeRecord = 0x08000000;  // words: a record of 256 MiB
  V8Record lineString(4);
  lineString.U32(0x200000).U32(0).Doubles({0, 0, 0});
  V8Record integers(102, 0, false);
  integers.Raw(Bytes(72, 0)).U32(0x1000000).Raw(Bytes(12, 0)).U32(1);
  V8Record doubles(103, 0, false);
  doubles.Raw(Bytes(72, 0)).U32(0x800000).Raw(Bytes(12, 0)).F64(1);
  V8Record knots(26, 0, false);
  knots.F64(0.5).AttributeOffset(16 + 4 * 0x800000);
  V8Record boundary(25, 0, false);
  boundary.U32(1).U32(0x400000).Doubles({0, 0});
  struct Case {
    const char* name;
    V8Record record;
    std::function<std::size_t(const DGNElemCore&)> held;  // capacity taken by the values
  };
  const Case cases[] = {
      {"line string", lineString,
       [](const DGNElemCore& e) { return DgnCast<const DGNElemMultiPoint>(&e)->points.capacity(); }},
      {"integer data", integers,
       [](const DGNElemCore& e) { return DgnCast<const DGNElemMatrixIntData>(&e)->values.capacity(); }},
      {"double data", doubles,
       [](const DGNElemCore& e) { return DgnCast<const DGNElemMatrixDoubleData>(&e)->values.capacity(); }},
      {"knots", knots,
       [](const DGNElemCore& e) { return DgnCast<const DGNElemKnotWeight>(&e)->values.capacity(); }},
      {"boundary", boundary,
       [](const DGNElemCore& e) {
         return DgnCast<const DGNElemBSplineSurfaceBoundary>(&e)->points.capacity();
       }},
  };
  V8FileWriter writer;
  writer.Model(0, "Default");
  V8File file(writer.Build());
  ASSERT_NE(file.storage, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    V8Record record = c.record;
    Bytes block = record.Words(kHugeRecord).Build();
    file.storage->GetArchive() =
        std::make_shared<DgnArchive>(TMemFile::Create(block.size(), block.data(), false));
    DgnElementPtr element;
    EXPECT_EQ(file.storage->ReadElement(element).GetCode(), kEndOfArchive);
    ASSERT_TRUE(element);
    EXPECT_EQ(c.held(*element), 0u);
  }
  file.storage->GetArchive().reset();
}

TEST(DgnDamage, FailuresAreLoggedWithTheirMethod) {
  V8Record claims(4);
  claims.U32(1000).U32(0).Doubles({0, 0, 0, 1, 1, 1});
  V8FileWriter writer;
  writer.Model(0, "Default").Elements(0, Join({claims}));
  testsupport::ScratchFolder scratch;
  const std::string dgnPath = (scratch.Path() / "file.dgn").string();
  ASSERT_TRUE(WriteFile(dgnPath, writer.Build()));
  const std::u16string logPath = (scratch.Path() / "log.txt").u16string();
  auto logger = std::make_unique<TLogger>(kLogToFile, u"log", logPath.c_str(), 2, false);
  std::shared_ptr<TDgnFile> file;
  ASSERT_TRUE(TDgnFile::Open(TString(dgnPath.c_str()), file, logger.get()).IsOk());
  std::shared_ptr<DGNModel> model;
  (void)file->ReadDGNActiveModel(model);
  file.reset();
  logger.reset();
  const auto bytes = testsupport::ReadWholeFile(scratch.Path() / "log.txt");
  const std::string log(bytes.begin(), bytes.end());
  EXPECT_NE(log.find("Error in "), std::string::npos) << log;
  EXPECT_NE(log.find("DGNElemMultiPoint::Parse at line"), std::string::npos) << log;
  EXPECT_NE(log.find("TBadSize"), std::string::npos) << log;
}

}  // namespace
