// Saving: the exact default text, the four layouts of one node, partial saves of a body and
// every write failure.
#include <gtest/gtest.h>

#include <string>

#include <filesystem>
#include <fstream>

#include "Helpers.h"
#include "support/TestSupport.h"
#include "support/xt/XtEncoder.h"
#include "support/xt/XtFixtures.h"
#include "transmit/Transmit.h"
#include "transmit/XtIo.h"
#include "transmit/XtNodes.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

// With three parts in the schema name, as here, the nodes built in these tests carry a byte 255
// after their type; under the two-part SCH_1400000_14000 they have no such byte.
constexpr const char* kSchema14000 = "SCH_1400000_14000_13006";

// Saved text is broken into lines wherever a line is full, possibly inside the searched words, so
// the newlines go before any search.
std::string WithoutLineBreaks(std::string text) {
  std::erase(text, '\n');
  return text;
}

// The store is global to the process, so a test starts from an empty one and frees whatever it
// leaves. A typical test encodes a small file by hand, reads it into the store, clears the kept
// preamble so that the save writes the default one, saves, then checks the bytes or reads them
// into a fresh store. The third group of tests replaces the write function instead, which is
// global as well and has to be put back.
class TransmitSave : public ::testing::Test {
 protected:
  void SetUp() override { xt_init_store(); }
  void TearDown() override { xt_free_store(); }
};

TEST_F(TransmitSave, FreshStoreWritesTheDefaultPreambleAndTerminatorExactly) {
  std::string text;
  ASSERT_EQ(xttest::SaveText(text), 0);
  // The first line is full at exactly 80 characters, which cuts the schema name: 1300 ends it and
  // the 6 of 13006 opens the second line. The closing "1 0 " is the terminator.
  EXPECT_EQ(text,
            "T51 : TRANSMIT FILE created by modeller version 140000023 SCH_1400000_14000_1300\n"
            "6185 0 1 0 ");
  // Reading the same text again shows that the break inside the schema name is ignored: the base
  // version comes back as 13006, not 1300.
  xt_free_store();
  xt_init_store();
  ASSERT_EQ(xttest::ReadBytes(text), 0);
  EXPECT_EQ(xt_get_schema_version(), 14000);
  EXPECT_EQ(xt_get_base_schema_version(), 13006);
}

// One POINT, written by hand in each layout.
std::string PointFile(Layout layout) {
  Encoder e(layout);
  // Index 40000 is above 32767, so a binary layout cannot hold it in a single signed short.
  e.Preamble(kSchema14000).Type(29).Byte(255).Pointer(40000).Int(7);
  e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(1.5).Real(-0.25).Real(1000.0);
  return e.Terminator().Bytes();
}

TEST_F(TransmitSave, APointReadsAlikeFromEveryLayoutAndSavesAsTheSameText) {
  // The writer has its own spelling of reals: -0.25 loses its leading zero and 1000 becomes 1e3,
  // unlike the encoder's input.
  const std::string expected = "29 255 40000 7 0 0 0 0 1.5 -.25 1e3 ";
  // The text form, exactly as a file carries it.
  std::string text_form = PointFile(Layout::Text);
  ASSERT_NE(text_form.find("29 255 40000 7 0 0 0 0 1.5 -0.25 1000 "), std::string::npos);
  for (Layout layout : {Layout::Text, Layout::Neutral, Layout::Bare, Layout::BareSwapped}) {
    SCOPED_TRACE(static_cast<int>(layout));
    // Reading into a store that already has nodes appends and shifts the new indexes, so without a
    // fresh store the point would not be found at 40000.
    xt_free_store();
    xt_init_store();
    ASSERT_EQ(xttest::ReadBytes(PointFile(layout)), 0);
    const auto* point = XtGet<XtPoint>(40000);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->node_id, 7);
    EXPECT_EQ(point->x, 1.5);
    EXPECT_EQ(point->y, -0.25);
    EXPECT_EQ(point->z, 1000.0);
    // A preamble that was read is kept for saving. Clearing it makes the four saves alike,
    // whatever layout the node came from.
    xt_clear_preamble();
    std::string saved;
    ASSERT_EQ(xttest::SaveText(saved), 0);
    EXPECT_NE(WithoutLineBreaks(saved).find(expected), std::string::npos) << saved;
  }
}

TEST_F(TransmitSave, BinarySavesReadBack) {
  ASSERT_EQ(xttest::ReadBytes(PointFile(Layout::Text)), 0);
  // Format 3 saves the store that was read back from format 2, so the point passes through both
  // layouts in turn.
  for (int format : {2, 3}) {
    xt_clear_preamble();
    std::string saved;
    ASSERT_EQ(xttest::SaveText(saved, format), 0);
    xt_free_store();
    xt_init_store();
    ASSERT_EQ(xttest::ReadBytes(saved), 0) << format;
    ASSERT_NE(XtGet<XtPoint>(40000), nullptr);
    EXPECT_EQ(XtGet<XtPoint>(40000)->y, -0.25);
  }
}

TEST_F(TransmitSave, BinaryLayoutsKeepCharsAndRefusePointersTheyCannotHold) {
  // A REGION whose type is a control character and whose `next` is the given index.
  const auto region = [](std::int64_t next) {
    Encoder e(Layout::Text);
    e.Preamble(kSchema14000).Type(19).Byte(255).Pointer(5).Int(1);
    e.Pointer(0).Pointer(0).Pointer(next).Pointer(0).Pointer(0).Char('\x01').Pointer(0);
    return e.Terminator().Bytes();
  };
  // The second short of a pointer holds (index div 32767) - 1.
  constexpr std::int64_t kLargest = 32767LL * 32769 - 1;
  for (int format : {2, 3}) {
    SCOPED_TRACE(format);
    // The three indexes are 1073709055, 1073741822 and 1073741823. Divided by 32767, less one,
    // they give 32766, 32767 and 32768, and the last no longer fits a signed short.
    for (std::int64_t next : {kLargest - 32767, kLargest, kLargest + 1}) {
      SCOPED_TRACE(next);
      xt_free_store();
      xt_init_store();
      ASSERT_EQ(xttest::ReadBytes(region(next)), 0);
      xt_clear_preamble();
      std::string saved;
      if (next > kLargest) {
        EXPECT_EQ(xttest::SaveText(saved, format), kXtWriteFailed);
        // The text layout has room for it.
        xt_free_store();
        // The text save starts from a newly read store, so the refused binary save has no bearing
        // on its result.
        xt_init_store();
        ASSERT_EQ(xttest::ReadBytes(region(next)), 0);
        xt_clear_preamble();
        EXPECT_EQ(xttest::SaveText(saved, 1), 0);
        continue;
      }
      ASSERT_EQ(xttest::SaveText(saved, format), 0);
      xt_free_store();
      xt_init_store();
      ASSERT_EQ(xttest::ReadBytes(saved), 0);
      const auto* read = XtGet<XtRegion>(5);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->next, static_cast<XtPtr>(next));
      EXPECT_EQ(read->type, 1);
    }
  }
}

TEST_F(TransmitSave, NullPathOrBadFormatGivesMinusSix) {
  EXPECT_EQ(xt_save(1, nullptr, 1), kXtCannotCreateOutput);
  // The refusal shows in the return value alone; the status of the store stays 0.
  EXPECT_EQ(xt_get_status(), 0);
  EXPECT_EQ(xt_save(4, "never-created.x_t", 0), kXtCannotCreateOutput);
}

TEST_F(TransmitSave, KeptSchemaOtherThanTheWritersGivesMinusFourAndWritesNothing) {
  Encoder e(Layout::Text);
  e.Preamble("SCH_2800180_28002_13006").Type(29).Byte(255).Pointer(3).Int(1);
  e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(1).Real(2).Real(3).Terminator();
  ASSERT_EQ(xttest::ReadBytes(e.Bytes()), 0);
  // The preamble is deliberately not cleared here: the kept schema 28002 is what makes the save
  // refuse.
  std::string saved;
  EXPECT_EQ(xttest::SaveText(saved), kXtBadData);
  EXPECT_TRUE(saved.empty());
}

// A write function that fails on its k-th call.
int g_calls = 0;
// Counted from 1, because FailingWrite increments g_calls before it compares.
int g_fail_at = 0;
// Stands in for fwrite: it stores nothing and reports all items written, or 0 items on the chosen
// call.
std::size_t FailingWrite(const void*, std::size_t, std::size_t count, std::FILE*) {
  return ++g_calls == g_fail_at ? 0 : count;
}

TEST_F(TransmitSave, AFailingWriteAtAnyCallGivesANegativeStatus) {
  ASSERT_EQ(xttest::ReadBytes(PointFile(Layout::Text)), 0);
  for (int format : {1, 2, 3}) {
    // A first save with a write function that only counts tells how many calls this format makes;
    // the loop below then fails them one at a time.
    osd_SetWriteFunction([](const void*, std::size_t, std::size_t count, std::FILE*) {
      ++g_calls;
      return count;
    });
    g_calls = 0;
    xt_clear_preamble();
    ASSERT_EQ(xt_save(format, "", 1), 0);
    const int calls = g_calls;
    ASSERT_GT(calls, 1);
    for (int k = 1; k <= calls; ++k) {
      osd_SetWriteFunction(FailingWrite);
      g_calls = 0;
      g_fail_at = k;
      // Each run starts from the default preamble, as the counted one did, so call k is the same
      // write in both.
      xt_clear_preamble();
      EXPECT_LT(xt_save(format, "", 1), 0) << "format " << format << " call " << k;
    }
  }
  // The hook outlives the test, and later tests need their saves to produce bytes.
  osd_SetWriteFunction(nullptr);
}

std::string TwoBodies() {
  return xtenc::TwoBodies(Layout::Text);
}

TEST_F(TransmitSave, APartialSaveKeepsOneBodyWithItsIndexesAndDropsItsLinks) {
  ASSERT_EQ(xttest::ReadBytes(TwoBodies()), 0);
  const xttest::TopologyCounts counts = xttest::CountTopology(2);
  EXPECT_EQ(counts, (xttest::TopologyCounts{1, 1, 1, 1}));
  std::string saved;
  // The store now holds what was read back from the partial save, so the checks below look at the
  // saved file and not at the marked original.
  ASSERT_EQ(xttest::SaveReachableAndReadBack(2, saved), 0) << saved;
  EXPECT_EQ(xttest::CountTopology(2), counts);
  EXPECT_EQ(xttest::UnresolvedTopologyPointers(), 0);
  const XtBody* body = XtGet<XtBody>(2);
  ASSERT_NE(body, nullptr);
  // The neighbours and attributes of body 2 were left out, so its pointers to them must be written
  // as 0 rather than dangle.
  EXPECT_EQ(body->next, 0u);
  EXPECT_EQ(body->previous, 0u);
  EXPECT_EQ(body->attribute_chains, 0u);
  EXPECT_EQ(xt_get_node(1), nullptr);
  EXPECT_EQ(xt_get_node(10), nullptr);
  // Walking the records catches nodes that no pointer leads to: no node of type 81 and no index
  // from 30 up may have been saved.
  for (int r = 0; r < xt_get_record_count(); ++r) {
    EXPECT_NE(xt_get_record(r)->type, 81u);
    EXPECT_LT(xt_get_record(r)->data->index, 30u);
  }
}

TEST_F(TransmitSave, MarkingARootWithoutARecordFailsAndNothingIsSaved) {
  ASSERT_EQ(xttest::ReadBytes(TwoBodies()), 0);
  xt_mark_reachable_nodes(2, 1);
  // Root 2 was marked successfully, but the error from root 99 stays in the status and makes the
  // following save fail too.
  xt_mark_reachable_nodes(99, 1);
  EXPECT_EQ(xt_get_status(), kXtBadData);
  std::string saved;
  EXPECT_EQ(xttest::SaveText(saved), kXtBadData);
  EXPECT_TRUE(saved.empty());
}

TEST_F(TransmitSave, TextCharactersAndBytesReadBack) {
  // REGION type 'S' is a char, written without a separator; the next node type follows it.
  ASSERT_EQ(xttest::ReadBytes(TwoBodies()), 0);
  xt_clear_preamble();
  std::string saved;
  ASSERT_EQ(xttest::SaveText(saved), 0);
  // A blank after the char would give " S 13 " and the search would fail.
  EXPECT_NE(WithoutLineBreaks(saved).find(" S13 "), std::string::npos);
}

TEST_F(TransmitSave, SavingToAFileWritesAHeaderThatReadsBack) {
  testsupport::ScratchFolder scratch;
  const std::string header =
      "**ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz**************************\r\n"
      "**PARASOLID !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~0123456789**************************\r\n"
      "**PART1;\r\nFORMAT=text;\r\nKEY=k1;\r\n**PART2;\r\nSCH=SCH_1400000_14000;\r\nUSFLD_SIZE=1;\r\n**PART3;"
      "\r\n"
      "**END_OF_HEADER*****************************************************************\r\n";
  Encoder e(Layout::Text);
  // The second argument gives each node one user field, matching USFLD_SIZE=1 in the header; the
  // 77 at the end of the point is that field.
  e.Raw(header).Preamble("SCH_1400000_14000", 1);
  e.Type(29).Pointer(4).Int(1).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(1).Real(2).Real(3).Int(77);
  auto input = scratch.Path() / "in.x_t";
  std::ofstream(input, std::ios::binary) << e.Terminator().Bytes();
  ASSERT_EQ(xttest::ReadFile(input), 0);
  // Kept header, default preamble: FORMAT follows the layout and the user fields are gone.
  for (int format : {1, 2, 3}) {
    auto output = scratch.Path() / ("out" + std::to_string(format));
    xt_clear_preamble();
    ASSERT_EQ(xt_save(format, output.string().c_str(), 0), 0);
    std::string text;
    {
      auto bytes = testsupport::ReadWholeFile(output);
      text.assign(bytes.begin(), bytes.end());
    }
    EXPECT_NE(text.find(format == 1 ? "FORMAT=text;\n" : "FORMAT=binary;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("USFLD_SIZE=0;\n"), std::string::npos);
    // The input header ended its lines in CR LF. The output must use a bare newline, and the
    // search covers the whole file, binary nodes included.
    EXPECT_EQ(text.find('\r'), std::string::npos);
  }
  xt_free_store();
  for (int format : {1, 2, 3}) {
    xt_init_store();
    ASSERT_EQ(xttest::ReadFile(scratch.Path() / ("out" + std::to_string(format))), 0) << format;
    ASSERT_NE(XtGet<XtPoint>(4), nullptr);
    EXPECT_EQ(XtGet<XtPoint>(4)->z, 3.0);
    char key[8];
    // The key k1 comes from the header that was read first, so its length of 2 shows that the
    // header was carried through the save.
    EXPECT_EQ(xt_get_key(key, sizeof key), 2);
    xt_free_store();
  }
  // A store without a header gets the default one, naming the file.
  xt_init_store();
  auto fresh = scratch.Path() / "fresh.x_t";
  ASSERT_EQ(xt_save(1, fresh.string().c_str(), 0), 0);
  auto bytes = testsupport::ReadWholeFile(fresh);
  std::string text(bytes.begin(), bytes.end());
  // Searching backwards from position 0 can match only at the start, so this tests that the file
  // begins with the header.
  EXPECT_EQ(text.rfind("**ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0), 0u);
  EXPECT_NE(text.find("APPL=korvi;\n"), std::string::npos);
  EXPECT_NE(text.find("FILE=" + fresh.string() + ";\n"), std::string::npos);
  // The header names the schema without the base version 13006 that the default preamble adds.
  EXPECT_NE(text.find("SCH=SCH_1400000_14000;\nUSFLD_SIZE=0;\n"), std::string::npos);
  xt_free_store();
  xt_init_store();
  EXPECT_EQ(xttest::ReadFile(fresh), 0);
}

}  // namespace
