// Whole reads through the reader's entry, of files made by the design-file writer: the tree,
// references and their cycles, missing models, structure-only mode, stops and repeated reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Capture.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "murvel/plugin/ReaderEntry.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"
#include "support/dgn/DesignFileWriter.h"
#include "support/dgn/DesignRecords.h"

#if defined(__GLIBC__)
#include <malloc.h>  // mallinfo2: the heap's bytes in use
#endif

namespace {

using testsupport::dgn::Bytes;
using testsupport::dgn::V8Record;
using testsupport::dgn::V8Reference;

// A line in the XY plane, in metres.
V8Record Line(std::uint64_t id, double x0, double y0, double x1, double y1) {
  return testsupport::dgn::V8Line(id, {x0, y0, 0}, {x1, y1, 0});
}

Bytes Drawing(const std::string& model, const std::vector<V8Record>& elements) {
  // The single model has index 0 and is also the default, so a reference with an empty model name
  // finds it.
  return testsupport::dgn::V8FileWriter()
      .Model(0, model, testsupport::dgn::Metres())
      .DefaultModel(0)
      .Elements(0, testsupport::dgn::Join(elements))
      .Build();
}

// Holds plain copies of what a read produced, so tests can look at them after the context, the
// model and the message capture are gone.
struct ReadResult {
  int result = 0;
  std::vector<std::string> names;  // the tree, depth-first, indented by two per level
  // The model file's entries in order: each root's name, whether it has "References", and
  // whether it stands as a prototype (flag 2).
  struct Entry {
    std::string name;
    bool references;
    bool prototype;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  QxLoadReport report;
  std::vector<murveltest::Sent> messages;
};

// Walks the tree by effective names and children, whereas the entries in Read are described by
// their own. A missing name becomes an empty string and null children are skipped. There is no
// depth limit, so a tree that contained itself would never end.
void Names(const QxProductOccurrence& o, int depth, std::vector<std::string>& out) {
  const QxWideString name = o.GetEffectiveName();
  out.push_back(std::string(2 * depth, ' ') + TString(name.Text() ? name.Text() : u"").CStr());
  for (const auto& child : o.GetEffectiveChildren()) {
    if (child) Names(*child, depth + 1, out);
  }
}

// `path` in UTF-8, as a host passes it.
ReadResult Read(const std::string& path, int mode = 1, bool stop = false) {
  // Declared first because the load keeps the address of its report, which must stay valid during
  // the read. The context comes next, so it outlives the load and the model.
  ReadResult out;
  QxScopedContext context;
  murveltest::CapturedMessages captured;
  // The reader sees this flag through a pointer in the shared callback block. The flag lives on
  // this stack frame, so the earlier pointer has to be put back before returning.
  std::int32_t stopFlag = stop ? 1 : 0;
  std::int32_t* savedFlag = CurrentIoAndProgress().stopRequest;
  CurrentIoAndProgress().stopRequest = &stopFlag;
  QxInfoLoadFile load(QxWideString(TString(path.c_str())), &out.report);
  load.GetReadParameters().mode = mode;
  QxModelFile model;
  out.result = murvel::ReadAllProducts(load, model);
  CurrentIoAndProgress().stopRequest = savedFlag;
  // A stopped read leaves no root, and the names then stay empty.
  if (model.GetRoot()) Names(*model.GetRoot(), 0, out.names);
  for (const auto& entry : model.GetEntries()) {
    for (const auto& root : entry->GetProducts()) {
      bool references = false;
      // Looks at the root's own direct children. A "References" node further down does not count,
      // which is how a root whose references were cut is told from one that has them.
      for (const auto& child : root->GetChildren())
        references = references || TString(child->GetName().Text()) == TString("References");
      out.entries.push_back({TString(root->GetName().Text()).CStr(), references,
                             root->GetFlags().Has(QxOccurrenceFlags::kPrototype)});
    }
  }
  // Copied out here because the capture ends with this function.
  out.messages = captured.Messages();
  return out;
}

std::string Write(const testsupport::ScratchFolder& folder, const std::string& name, const Bytes& bytes) {
  const std::string path = (folder.Path() / name).string();
  // EXPECT instead of ASSERT, because the fatal form needs a function that returns void. After a
  // failed write the path is still returned and the test goes on.
  EXPECT_TRUE(testsupport::dgn::WriteFile(path, bytes));
  return path;
}

TEST(Read, ModelWithLinesHasOnlyElements) {
  testsupport::ScratchFolder folder;
  const std::string path =
      Write(folder, "lines.dgn", Drawing("Plan", {Line(1, 0, 0, 1, 1), Line(2, 1, 1, 2, 0)}));
  const ReadResult read = Read(path);
  ASSERT_EQ(read.result, 0);
  EXPECT_EQ(read.names, (std::vector<std::string>{"Plan", "  Elements"}));
  // Two lines give one row with a count of 2, not two rows.
  ASSERT_EQ(read.report.statistics.size(), 1u);
  EXPECT_EQ(read.report.statistics[0].name, u"(3) Line");
  EXPECT_EQ(read.report.statistics[0].converted, 2);
  ASSERT_EQ(read.report.files.size(), 1u);
  EXPECT_EQ(read.report.files[0].version, "DGN V8");
  // A file written in metres reports 1000 as its unit.
  EXPECT_DOUBLE_EQ(read.report.files[0].unit, 1000.0);
  // The calls without a defined effect reach the report in their order, and only there.
  EXPECT_EQ(read.report.undefinedCalls,
            (std::vector<std::string>{"StartRead block 0", "QxKernelImport5711", "QxKernelImport5710",
                                      "PreStatisticsA", "PreStatisticsB"}));
}

TEST(Read, AModelBuiltAtTwoDepthsWarnsForItsMissingReferenceEachTime) {
  // a -> b at depth 6 and a -> c -> b at depth 5: b gets two roots, and both miss "gone.dgn".
  testsupport::ScratchFolder folder;
  Write(folder, "b.dgn", Drawing("ModelB", {Line(1, 0, 0, 1, 1), V8Reference(2, "gone.dgn", "", 5)}));
  Write(folder, "c.dgn", Drawing("ModelC", {V8Reference(2, "b.dgn", "", 5)}));
  const std::string a = Write(
      folder, "a.dgn", Drawing("ModelA", {V8Reference(2, "b.dgn", "", 5), V8Reference(3, "c.dgn", "", 5)}));
  const ReadResult read = Read(a);
  ASSERT_EQ(read.result, 0);
  int warnings = 0;
  for (const auto& m : read.messages)
    warnings += m.id == u"DGN:R:135";
  // The warning belongs to the root being built, not to the path. Remembering that "gone.dgn" was
  // already reported would bring this down to 1.
  EXPECT_EQ(warnings, 2);
  int missing = 0;
  // Matches at every indent, since the four nodes sit at different depths of the tree.
  for (const auto& name : read.names)
    missing += name.find("References") != std::string::npos;
  EXPECT_EQ(missing, 4);  // a's, c's and each of b's two roots
}

TEST(Read, StructureOnlyMakesNoPartDefinitions) {
  testsupport::ScratchFolder folder;
  const std::string path = Write(folder, "lines.dgn", Drawing("Plan", {Line(1, 0, 0, 1, 1)}));
  // Does the steps of Read by hand, because ReadResult keeps no part definitions and the model
  // must still be alive for the checks.
  QxScopedContext context;
  murveltest::CapturedMessages captured;
  QxLoadReport report;
  QxInfoLoadFile load(QxWideString(TString(path.c_str())), &report);
  load.GetReadParameters().mode = QxReadParameters::kStructureOnly;
  QxModelFile model;
  ASSERT_EQ(murvel::ReadAllProducts(load, model), 0);
  ASSERT_TRUE(model.GetRoot());
  const auto& children = model.GetRoot()->GetChildren();
  // The occurrence under the root is still made in this mode; what is absent is its part
  // definition.
  ASSERT_EQ(children.GetCount(), 1u);
  EXPECT_EQ(children[0]->GetEffectivePartDefinition(), nullptr);
}

TEST(Read, StopRequestEndsTheReadAndRestoresTheCallbacks) {
  testsupport::ScratchFolder folder;
  const std::string path = Write(folder, "lines.dgn", Drawing("Plan", {Line(1, 0, 0, 1, 1)}));
  // A copy taken before the read, so the checks at the end compare with the callbacks as they were
  // and not with the block itself.
  const ProgressSlots before = CurrentIoAndProgress().progress;
  const ReadResult read = Read(path, 1, true);
  // The flag is already 1 when the read begins, so nothing reaches the tree or the statistics.
  EXPECT_EQ(read.result, -1011);
  EXPECT_TRUE(read.names.empty());
  EXPECT_TRUE(read.report.statistics.empty());
  EXPECT_EQ(CurrentIoAndProgress().progress.start, before.start);
  EXPECT_EQ(CurrentIoAndProgress().progress.end, before.end);
}

TEST(Read, ReferencesThatCycleEnd) {
  testsupport::ScratchFolder folder;
  const std::string a = (folder.Path() / "a.dgn").string();
  const std::string b = (folder.Path() / "b.dgn").string();
  Write(folder, "a.dgn", Drawing("ModelA", {Line(1, 0, 0, 1, 1), V8Reference(2, "b.dgn", "", 10)}));
  Write(folder, "b.dgn", Drawing("ModelB", {Line(1, 0, 0, 2, 2), V8Reference(2, "a.dgn", "", 10)}));
  const ReadResult read = Read(a);
  ASSERT_EQ(read.result, 0);
  // Three roots are built below but just two files are begun: the second root for ModelA comes
  // from the file already open.
  EXPECT_EQ(read.report.filesBegun, 2);
  // The inner ModelA has "Elements" but no "References", and that is where the cycle ends. A
  // referenced model is shown as file name, comma, model name, while the main one has its model
  // name alone.
  const std::vector<std::string> expected{"ModelA",
                                          "  References",
                                          "    b.dgn,ModelB",
                                          "      References",
                                          "        a.dgn,ModelA",
                                          "          Elements",
                                          "      Elements",
                                          "  Elements"};
  EXPECT_EQ(read.names, expected);
  // A at depth 1 (its references cut), B, then the main A: only the main root is no prototype.
  const std::vector<ReadResult::Entry> entries{
      {"ModelA", false, true}, {"ModelB", true, true}, {"ModelA", true, false}};
  EXPECT_EQ(read.entries, entries);
  // Cutting the cycle is normal, so it must not be reported as a missing file or a missing model.
  for (const auto& m : read.messages) {
    EXPECT_TRUE(m.id != u"DGN:R:135" && m.id != u"DGN:R:145") << TString(m.format.c_str()).CStr();
  }
}

TEST(Read, MissingReferenceFileIsAWarningAndKeepsItsOccurrence) {
  testsupport::ScratchFolder folder;
  const std::string a = Write(folder, "a.dgn", Drawing("ModelA", {V8Reference(2, "gone.dgn", "", 1)}));
  const ReadResult read = Read(a);
  ASSERT_EQ(read.result, 0);
  int warnings = 0;
  for (const auto& m : read.messages) {
    if (m.id == u"DGN:R:135") {
      ++warnings;
      // The code alone would not tell the user which reference failed, so the text must name the
      // file.
      EXPECT_NE(m.format.find(u"gone.dgn"), std::u16string::npos);
    }
  }
  EXPECT_EQ(warnings, 1);
  // The third name is the occurrence kept for the lost file. Its exact text is left open here;
  // that it exists is what counts.
  ASSERT_GE(read.names.size(), 3u);
  EXPECT_EQ(read.names[1], "  References");
}

TEST(Read, MissingModelGivesOneWarningInEitherOrder) {
  // With the bad reference first, b.dgn is met for the first time through a model it does not
  // have. With it last, the file has already served a good reference. Both ways must give one
  // warning.
  for (const bool missingFirst : {true, false}) {
    testsupport::ScratchFolder folder;
    Write(folder, "b.dgn", Drawing("ModelB", {Line(1, 0, 0, 1, 1)}));
    std::vector<V8Record> elements;
    if (missingFirst) elements.push_back(V8Reference(2, "b.dgn", "NoSuchModel", 1));
    elements.push_back(V8Reference(3, "b.dgn", "", 1));
    if (!missingFirst) elements.push_back(V8Reference(4, "b.dgn", "NoSuchModel", 1));
    const std::string a = Write(folder, "a.dgn", Drawing("ModelA", elements));
    const ReadResult read = Read(a);
    ASSERT_EQ(read.result, 0);
    int warnings = 0;
    for (const auto& m : read.messages)
      warnings += m.id == u"DGN:R:145";
    EXPECT_EQ(warnings, 1) << missingFirst;
    int references = 0;
    // Searching backwards from position 0 is a test for a prefix. Four spaces mean depth two,
    // directly under the main model's "References". Unlike a missing file, a missing model leaves
    // no occurrence, so one remains of the two references.
    for (const auto& name : read.names)
      references += name.rfind("    b.dgn", 0) == 0;
    EXPECT_EQ(references, 1) << missingFirst;
  }
}

TEST(Read, PerFileSummariesComeInPathOrder) {
  // b.dgn, read first, attaches c.dgn and then a.dgn; each holds a line string of one point.
  testsupport::ScratchFolder folder;
  // The lone point makes each file give message 53 once, which marks its place in the order of the
  // summaries.
  const auto lone = [](std::uint64_t id) { return testsupport::dgn::V8MultiPoint(4, id, {{1, 1, 0}}); };
  Write(folder, "a.dgn", Drawing("ModelA", {lone(1)}));
  Write(folder, "c.dgn", Drawing("ModelC", {lone(1)}));
  const std::string b =
      Write(folder, "b.dgn",
            Drawing("ModelB", {lone(1), V8Reference(2, "c.dgn", "", 1), V8Reference(3, "a.dgn", "", 1)}));
  const ReadResult read = Read(b);
  ASSERT_EQ(read.result, 0);
  std::u16string files;
  for (const auto& m : read.messages) {
    // Other messages may come in between and say nothing about the order.
    if (m.id != u"DGN:R:53") continue;
    // The last ".dgn" is searched for because the folder comes earlier in the text. The character
    // before it is the file's letter, so a text ending in "b.dgn.\n" adds "b".
    const std::size_t name = m.format.rfind(u".dgn");
    ASSERT_NE(name, std::u16string::npos);
    files += m.format[name - 1];
  }
  // The files are attached in the order b, c, a, so "abc" can come neither from the order of
  // reading nor from its reverse.
  EXPECT_EQ(files, u"abc");
}

// A referenced model with one record it cannot read is loaded with the others.
TEST(Read, AReferencedModelWithADamagedRecordIsLoaded) {
  testsupport::ScratchFolder folder;
  V8Record claims(4);
  claims.U32(1000).U32(0).Doubles({0, 0, 0, 1, 1, 1});  // 1000 vertices in a record of two
  // The damaged record stands between two good lines, so the count of 2 at the end shows that
  // reading went on past it as well as up to it.
  Write(folder, "b.dgn", Drawing("ModelB", {Line(1, 0, 0, 1, 1), claims, Line(2, 1, 1, 2, 0)}));
  const std::string a = Write(folder, "a.dgn", Drawing("ModelA", {V8Reference(2, "b.dgn", "ModelB", 1)}));
  const ReadResult read = Read(a);
  ASSERT_EQ(read.result, 0);
  for (const auto& m : read.messages)
    EXPECT_NE(m.id, u"DGN:R:145");
  int references = 0;
  for (const auto& name : read.names)
    references += name.rfind("    b.dgn", 0) == 0;
  EXPECT_EQ(references, 1);
  int lines = 0;
  // Adds up the line rows alone; whatever the damaged record adds under another type does not
  // disturb the count.
  for (const auto& statistic : read.report.statistics)
    lines += statistic.name == u"(3) Line" ? statistic.converted : 0;
  EXPECT_EQ(lines, 2);
}

TEST(Read, ASecondReadGivesTheSameModel) {
  testsupport::ScratchFolder folder;
  const std::string path =
      Write(folder, "lines.dgn", Drawing("Plan", {Line(1, 0, 0, 1, 1), Line(2, 1, 1, 2, 0)}));
  const ReadResult first = Read(path);
  const ReadResult second = Read(path);
  EXPECT_EQ(first.names, second.names);
  ASSERT_EQ(second.report.statistics.size(), 1u);
  // The count is 2 again and not 4, so the statistics of the first read were not carried into the
  // second.
  EXPECT_EQ(second.report.statistics[0].converted, 2);
}

TEST(Read, V7LinesInAFolderWithAPercentSign) {
  testsupport::ScratchFolder folder;
  // The u8 literal fixes the folder's name whatever the platform's narrow encoding is. The percent
  // sign and the accented letter then pass through file opening and message formatting alike.
  const std::filesystem::path inside = folder.Path() / u8"50% \u00e9";
  std::filesystem::create_directories(inside);
  const Bytes file = testsupport::dgn::V7FileWriter()
                         .ControlBlock(1000, 10)
                         .Line({0, 0, 0}, {10000, 0, 0})
                         .Line({10000, 0, 0}, {10000, 10000, 0})
                         .Line({10000, 10000, 0}, {0, 0, 0})
                         .Build();
  // Written through the file system's own path; read by its UTF-8 name, as hosts pass it.
  const std::filesystem::path where = inside / "three.dgn";
  {
    // The braces end the stream's life, which writes out its buffer and closes the file before the
    // read opens it.
    std::ofstream out(where, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    ASSERT_TRUE(out.good());
  }
  // u8string gives char8_t units, and copying them one by one into a std::string keeps the UTF-8
  // bytes as they are.
  const std::u8string utf8 = where.u8string();
  const std::string path(utf8.begin(), utf8.end());
  const ReadResult read = Read(path);
  ASSERT_EQ(read.result, 0);
  // The V7 writer was given no model name, and the root comes out as "Default".
  EXPECT_EQ(read.names, (std::vector<std::string>{"Default", "  Elements"}));
  ASSERT_EQ(read.report.statistics.size(), 1u);
  EXPECT_EQ(read.report.statistics[0].name, u"(3) Line");
  EXPECT_EQ(read.report.statistics[0].converted, 3);
  std::vector<std::u16string> levelWarnings;
  for (const auto& m : read.messages) {
    // Shown turns the doubled percent sign back into one, so the text can be compared with the
    // real path.
    if (m.id == u"DGN:R:140") levelWarnings.push_back(murveltest::CapturedMessages::Shown(m));
  }
  // Three lines with the same problem make one message with the count 3, as the problems are
  // gathered per file.
  ASSERT_EQ(levelWarnings.size(), 1u);
  const std::u16string expected = u"3 unhandled level index(es) encountered in " +
                                  std::u16string(TString(path.c_str()).GetUtf16String()) + u".\n";
  EXPECT_EQ(levelWarnings[0], expected);
}

// What a process holds: open descriptors, heap bytes in use and live kernel blocks. Where the
// system offers no way to count one of them, it stays -1 and is not compared.
struct Held {
  // The block count starts at 0 and not at -1 because it is read on every platform.
  long long files = -1, heap = -1, kernelBlocks = 0;
};

Held HeldNow() {
  Held held;
  // Without a count from the platform the value is -1 in both samples, so the equality check on it
  // still holds.
  held.files = platform::OpenHandleCount().value_or(-1);
#if defined(__GLIBC__)
  held.heap = static_cast<long long>(mallinfo2().uordblks);
#endif
  held.kernelBlocks = QxgMemoryObject::LiveBlocks();
  return held;
}

TEST(Read, AThousandReadsHoldNoMoreThanTen) {
  testsupport::ScratchFolder folder;
  Write(folder, "b.dgn", Drawing("ModelB", {Line(1, 0, 0, 1, 1), V8Reference(2, "gone.dgn", "", 3)}));
  // One file takes several paths at once: a good reference, one back to itself, one to a model
  // that does not exist and, through b.dgn, one to a missing file.
  const std::string good =
      Write(folder, "a.dgn",
            Drawing("ModelA", {Line(1, 0, 0, 1, 1), V8Reference(2, "b.dgn", "", 3),
                               V8Reference(3, "a.dgn", "", 3), V8Reference(4, "b.dgn", "NoSuchModel", 3)}));
  const Bytes v8 = Drawing("Plan", {Line(1, 0, 0, 1, 1), Line(2, 1, 1, 2, 0)});
  // Half of a valid file, so its beginning is genuine and the rest is gone.
  const std::string cut = Write(folder, "cut.dgn", Bytes(v8.begin(), v8.begin() + v8.size() / 2));
  // The last compressed stream damaged past its zlib header: the fast check accepts the file,
  // the read then fails.
  Bytes scrambled = v8;
  std::size_t stream = 0;
  // Keeps the position of the last pair found. The bound on i + 1 stops the loop before it would
  // look past the end.
  for (std::size_t i = 0; i + 1 < scrambled.size(); ++i) {
    if (scrambled[i] == 0x78 && scrambled[i + 1] == 0x5E) stream = i;
  }
  // Starts 10 bytes after the match to leave the stream's header alone and changes up to 50 bytes:
  // with a match at 500, bytes 510 to 559. The minimum stops it at the end of the file, and a
  // non-zero mask alters every byte it touches.
  for (std::size_t i = stream + 10; i < std::min(stream + 60, scrambled.size()); ++i)
    scrambled[i] ^= 0x5A;
  const std::string damaged = Write(folder, "damaged.dgn", scrambled);
  const std::string v7 =
      Write(folder, "v7.dgn",
            testsupport::dgn::V7FileWriter().ControlBlock(1000, 10).Line({0, 0, 0}, {10000, 0, 0}).Build());
  const std::string missing = (folder.Path() / "missing.dgn").string();
  // Good, stopped, failed and refused reads in turn.
  auto readOne = [&](int k) {
    // The kinds alternate, so what a stopped or failed read leaves behind meets a good read soon
    // after.
    switch (k % 7) {
      case 0:
        return Read(good).result;
      case 1:
        return Read(good, 1, true).result;
      case 2:
        return Read(good, QxReadParameters::kStructureOnly).result;
      case 3:
        return Read(v7).result;
      case 4:
        return Read(missing).result;
      case 5:
        return Read(cut).result;
      default:
        return Read(damaged).result;
    }
  };
  // In the order of the cases above. The missing and the cut file are refused with -1003, while
  // the damaged one fails during the read with the same -1011 as a stopped one.
  constexpr int kExpected[7] = {0, -1011, 0, 0, -1003, -1003, -1011};
  // Ten reads run every kind at least once, and the first three kinds twice. What is set up on
  // first use therefore exists before the baseline is taken.
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(readOne(k), kExpected[k % 7]) << k;
  const Held ten = HeldNow();
  // The results were checked in the first ten reads; these 990 serve to let leftovers add up.
  for (int k = 10; k < 1000; ++k)
    (void)readOne(k);
  const Held thousand = HeldNow();
  // Descriptors and kernel blocks must match exactly, since one left per read would show as
  // hundreds. The heap is allowed some slack because its use varies a little by itself.
  EXPECT_EQ(thousand.files, ten.files);
  EXPECT_EQ(thousand.kernelBlocks, ten.kernelBlocks);
  // A few bytes a read would pass this slack after a thousand reads.
  constexpr long long kHeapSlack = 64 * 1024;
  // The 65,536 bytes of slack, spread over the 990 reads since the baseline, come to about 66
  // bytes a read. The check has no lower limit, so a heap that shrank passes too.
  if (ten.heap >= 0) {
    EXPECT_LE(thousand.heap, ten.heap + kHeapSlack) << thousand.heap - ten.heap;
  }
}

TEST(Read, RefusedFiles) {
  testsupport::ScratchFolder folder;
  const std::string flat =
      Write(folder, "flat.dgn", Bytes{0x08, 0x09, 0xFE, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  QxScopedContext context;
  murveltest::CapturedMessages captured;
  QxInfoFastCheck check(QxWideString(TString(flat.c_str())));
  // The check returns a plain -1 and puts the reason in the status. The full read further down
  // refuses the same file with a code of its own, -1003.
  EXPECT_EQ(murvel::FastCheckFormat(check), -1);
  EXPECT_EQ(check.GetStatus(), -1009);
  // Looked at before the read starts, because it is the fast check that has to stay silent when it
  // refuses a file.
  EXPECT_TRUE(captured.Messages().empty());
  // No report is passed this time, so a refusal must also work without one.
  QxInfoLoadFile load(QxWideString(TString(flat.c_str())));
  QxModelFile model;
  EXPECT_EQ(murvel::ReadAllProducts(load, model), -1003);
}

}  // namespace
