// Reading: the node step and its end, element counts, text numbers, embedded schema blocks,
// and hostile input (every cut, corrupted bytes, absurd counts).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "Helpers.h"
#include "base/file/OpenFileRegistry.h"
#include "base/file/TFileUtils.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"
#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

// The third number is the base version. With it, the first node of a type carries a schema block
// or the byte 255 after its type number.
constexpr const char* kSchema14000 = "SCH_1400000_14000_13006";
constexpr const char* kNoBlocks = "SCH_1400000_14000";

// Each test starts with an empty store. Read() empties it again, so several files can be tried in
// one test without clashing indexes; a test that wants to append calls xttest::ReadBytes instead.
class TransmitRead : public ::testing::Test {
 protected:
  void SetUp() override { xt_init_store(); }
  void TearDown() override { xt_free_store(); }
  int Read(const std::string& bytes) {
    xt_free_store();
    xt_init_store();
    return xttest::ReadBytes(bytes);
  }
};

// A POINT with the given index and x; no schema marks (schema without base version).
void Point(Encoder& e, int index, double x = 1.0) {
  // The index also serves as node_id, while y and z stay 2 and 3. Callers vary x to tell which
  // node a look-up returned.
  e.Type(29).Pointer(index).Int(index).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(x).Real(2).Real(3);
}

TEST_F(TransmitRead, PreambleChecks) {
  // Builds the same one-point file under any schema name, so the outcome depends on the name
  // alone.
  auto file = [](const std::string& schema) {
    Encoder e(Layout::Text);
    e.Preamble(schema);
    Point(e, 5);
    return e.Terminator().Bytes();
  };
  const std::string plain = file(kNoBlocks);
  EXPECT_EQ(Read(plain), 0);
  EXPECT_EQ(Read("+" + plain), 0) << "one '+' before the layout letter";
  EXPECT_EQ(Read("++" + plain), kXtBadPreamble);
  EXPECT_EQ(Read("X" + plain.substr(1)), kXtBadPreamble);
  EXPECT_EQ(Read("T0 " + plain.substr(plain.find(':'))), kXtBadPreamble) << "empty content";
  // "SCH_" is 4 characters and "_14000" is 6, so 30 digits between them make 40 and 29 make 39,
  // the longest name that passes.
  EXPECT_EQ(Read(file("SCH_" + std::string(30, '1') + "_14000")), kXtBadData) << "a name of 40";
  EXPECT_EQ(Read(file("SCH_" + std::string(29, '1') + "_14000")), 0) << "a name of 39";
  EXPECT_EQ(Read(file("SCH_1400000")), kXtBadData) << "one '_'";
  // 38101 is the newest schema version accepted; the next number already fails.
  EXPECT_EQ(Read(file("SCH_9900000_38101")), 0);
  EXPECT_EQ(Read(file("SCH_9900000_38102")), kXtSchemaTooNew);
  EXPECT_EQ(Read(plain.substr(0, 30)), kXtInputFailed) << "content cut short";
  Encoder neutral(Layout::Neutral);
  neutral.Preamble(kNoBlocks);
  std::string bad = neutral.Terminator().Bytes();
  // Index 2 is the third byte, inside the opening mark that the message names.
  bad[2] = 'X';
  EXPECT_EQ(Read(bad), kXtBadPreamble) << "'P' without 'S', 0, 0";
}

TEST_F(TransmitRead, TheTerminatorRegistersTheLastNode) {
  Encoder e(Layout::Text);
  e.Preamble(kNoBlocks);
  Point(e, 5);
  Point(e, 9);
  ASSERT_EQ(Read(e.Terminator().Bytes()), 0);
  ASSERT_NE(XtGet<XtPoint>(5), nullptr);
  ASSERT_NE(XtGet<XtPoint>(9), nullptr);
  EXPECT_EQ(xt_get_node(7), nullptr);
  EXPECT_EQ(xt_get_node(10), nullptr);
  // The status is left by the failed look-up just above, so the order of these calls matters. 7 is
  // a gap between stored indexes, 10 lies past the greatest one.
  EXPECT_EQ(xt_get_status(), kXtIndexOutOfRange);
  EXPECT_EQ(xt_get_node_type_name(4), nullptr);
  EXPECT_STREQ(xt_get_node_type_name(70), "LIST");
}

// A stream opened with auto-close is taken out of the host's registry when the read closes it,
// so that the host never closes a dead stream.
TEST_F(TransmitRead, TheInputLeavesTheRegistryOfOpenFiles) {
  namespace fu = VEXO::TFileUtils;
  Encoder e(Layout::Text);
  e.Preamble(kNoBlocks);
  Point(e, 5);
  testsupport::ScratchFolder scratch;
  const std::string path = (scratch.Path() / "registered.xmt_txt").string();
  std::ofstream(path, std::ios::binary) << e.Terminator().Bytes();

  OpenFileRegistry registry;
  // The stream is registered in a section, so one has to exist before the file is opened.
  registry.sections.resize(1);
  char address[64];
  // The registry is found through an environment variable that holds its address as text, so the
  // variable must be set before OpenFile runs.
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(&registry));
  ASSERT_TRUE(platform::SetEnvironment(fu::AutoCloseSection::kVariable, address));
  // The last argument asks for auto-close, which is what puts the stream into sections[0].
  std::FILE* stream = fu::OpenFile(TString(path.c_str()), TString("rb"), true);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(registry.sections[0].count(stream), 1u);
  EXPECT_EQ(xt_read(stream, 0, 0), 0);
  EXPECT_TRUE(registry.sections[0].empty());
  // The registry is a local object. Clearing the pointers its clients hold to it, and then the
  // variable, leaves nothing pointing at it once the test returns.
  for (OpenFileRegistry** client : registry.clients)
    *client = nullptr;
  ASSERT_TRUE(platform::UnsetEnvironment(fu::AutoCloseSection::kVariable));
}

TEST_F(TransmitRead, ASecondReadAppendsWithShiftedIndexes) {
  Encoder first(Layout::Text);
  first.Preamble(kNoBlocks);
  Point(first, 5);
  Point(first, 9);
  ASSERT_EQ(Read(first.Terminator().Bytes()), 0);
  Encoder second(Layout::Neutral);
  second.Preamble(kNoBlocks);
  // The third of the four pointers is `next`. It names node 2, which comes later in the file, so
  // the shift has to reach pointers as well as indexes.
  second.Type(29).Pointer(5).Int(1).Pointer(0).Pointer(0).Pointer(2).Pointer(0).Real(1).Real(2).Real(3);
  Point(second, 2);
  // Calls the helper directly, because the fixture's Read would empty the store first.
  ASSERT_EQ(xttest::ReadBytes(second.Terminator().Bytes()), 0);
  ASSERT_NE(XtGet<XtPoint>(14), nullptr);
  // The greatest index of the first file is 9, so 5 becomes 14 and both node 2 and the pointer to
  // it become 11.
  EXPECT_EQ(XtGet<XtPoint>(14)->next, 11u);
  EXPECT_NE(XtGet<XtPoint>(11), nullptr);
  EXPECT_NE(XtGet<XtPoint>(5), nullptr);
  EXPECT_EQ(xt_get_record_count(), 4);
}

TEST_F(TransmitRead, EndingsOfTheNodeSequence) {
  Encoder base(Layout::Text);
  // `base` ends after its one point with no terminator, so each check can append an ending of its
  // own.
  base.Preamble(kNoBlocks);
  Point(base, 5);
  EXPECT_EQ(Read(base.Bytes()), kXtBadData) << "no terminator";
  EXPECT_EQ(Read(base.Bytes() + "1 "), 0) << "the input ends after a type 1";
  EXPECT_EQ(Read(base.Bytes() + "1 12 "), kXtInputFailed) << "a 1 before a node only prepares an end";
  for (int type : {2, 3, 250})
    EXPECT_EQ(Read(base.Bytes() + std::to_string(type) + " 1 0 "), kXtNoHandler);
  // Stray zeros: 4095 before the last node pass (the terminator's 1 is counted too), 4096 fail.
  auto with_zeros = [&](int zeros) {
    Encoder e(Layout::Text);
    e.Preamble(kNoBlocks);
    // The zeros stand where a node type is due, between two complete points.
    Point(e, 5);
    for (int i = 0; i < zeros; ++i)
      e.Short(0);
    Point(e, 6);
    return e.Terminator().Bytes();
  };
  EXPECT_EQ(Read(with_zeros(4095)), 0);
  EXPECT_EQ(Read(with_zeros(4096)), kXtBadData);
}

TEST_F(TransmitRead, DuplicateIndexesFailAlsoOnTheLastNode) {
  Encoder e(Layout::Text);
  e.Preamble(kNoBlocks);
  Point(e, 5);
  Point(e, 5);
  EXPECT_EQ(Read(e.Terminator().Bytes()), kXtDuplicateIndex);
  // Here another node separates the two uses of 5, so the clash is not just between neighbours.
  // The repeated index is again on the last node, which only the terminator registers.
  Encoder f(Layout::Text);
  f.Preamble(kNoBlocks);
  Point(f, 5);
  Point(f, 6);
  Point(f, 5);
  EXPECT_EQ(Read(f.Terminator().Bytes()), kXtDuplicateIndex);
}

TEST_F(TransmitRead, FarIndexesAreFoundWithoutAHugeMap) {
  Encoder e(Layout::Text);
  e.Preamble(kNoBlocks);
  // The far index comes first and the small one after it, so the look-up must cope with a wide gap
  // in descending order. x is 4.5 rather than the usual 1 to identify the node.
  Point(e, 2000000000, 4.5);
  Point(e, 3);
  ASSERT_EQ(Read(e.Terminator().Bytes()), 0);
  ASSERT_NE(XtGet<XtPoint>(2000000000), nullptr);
  EXPECT_EQ(XtGet<XtPoint>(2000000000)->x, 4.5);
  EXPECT_NE(XtGet<XtPoint>(3), nullptr);
}

TEST_F(TransmitRead, DroppedNodesBetweenStoredOnesLeaveTheirRegistration) {
  Encoder e(Layout::Text);
  e.Preamble(kNoBlocks);
  Point(e, 5);
  e.Type(88).Int(2).Pointer(77).Short(1).Short(2);  // TAG_VALUES, read and dropped
  Point(e, 6);
  // This dropped node stands between point 6 and the terminator. If it took the place of point 6,
  // the terminator would leave that point unregistered.
  e.Type(88).Int(1).Pointer(78).Short(1);
  ASSERT_EQ(Read(e.Terminator().Bytes()), 0);
  EXPECT_NE(XtGet<XtPoint>(5), nullptr);
  EXPECT_NE(XtGet<XtPoint>(6), nullptr);
  EXPECT_EQ(xt_get_node(77), nullptr);
  EXPECT_EQ(xt_get_node(78), nullptr);
}

TEST_F(TransmitRead, UserFieldsFollowEveryNode) {
  Encoder e(Layout::Neutral);
  // The 2 declares two user fields per node, which are the two ints written after each point
  // below.
  e.Preamble(kNoBlocks, 2);
  Point(e, 5);
  e.Int(111).Int(222);
  Point(e, 6, 7.0);
  e.Int(333).Int(444);
  ASSERT_EQ(Read(e.Terminator().Bytes()), 0);
  ASSERT_NE(XtGet<XtPoint>(6), nullptr);
  // The second point comes out right only if 111 and 222 were consumed after the first; otherwise
  // 111 would be taken as its type.
  EXPECT_EQ(XtGet<XtPoint>(6)->x, 7.0);
}

TEST_F(TransmitRead, ElementCounts) {
  // Wraps the node under test between a preamble and a following point, so a wrong count has
  // further input to run into.
  auto node = [](auto write) {
    Encoder e(Layout::Text);
    e.Preamble(kNoBlocks);
    write(e);
    Point(e, 99);
    return e.Terminator().Bytes();
  };
  // CHAR_VALUES with n = -1, and one whose string is longer than the file.
  EXPECT_EQ(Read(node([](Encoder& e) { e.Type(84).Int(-1).Pointer(4).Text("abc"); })), kXtBadData);
  // The file goes on after "abc", but not for the 997 further characters the count asks for.
  EXPECT_EQ(Read(node([](Encoder& e) { e.Type(84).Int(1000).Pointer(4).Text("abc"); })), kXtInputFailed);
  // CHART with a count no file of this size can hold: refused before anything is allocated.
  auto start = std::chrono::steady_clock::now();
  // 2147483647 is the greatest signed 32-bit int, so any multiplication by an element size must
  // not be done in 32 bits.
  EXPECT_EQ(Read(node([](Encoder& e) {
              e.Type(40).Int(2147483647).Pointer(4).Real(0).Real(1).Int(0).Real(0).Real(0).Real(0).Real(0);
            })),
            kXtInputFailed);
  // The same for counted elements that are only read and dropped.
  EXPECT_EQ(Read(node([](Encoder& e) { e.Type(88).Int(2147483647).Pointer(4).Short(1); })), kXtInputFailed);
  // The limit covers both huge counts. Looping through two billion elements instead of noticing
  // the end of the input would show here as lost time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // LIMIT holds at most two points.
  EXPECT_EQ(Read(node([](Encoder& e) { e.Type(41).Int(3).Pointer(4).Char('L'); })), kXtBadPreamble);
  // 'X' is no valid limit type, while the count of 1 and its three reals are in order.
  EXPECT_EQ(Read(node([](Encoder& e) { e.Type(41).Int(1).Pointer(4).Char('X').Real(1).Real(2).Real(3); })),
            kXtBadData);
  ASSERT_EQ(Read(node([](Encoder& e) {
              e.Type(41).Int(2).Pointer(4).Char('B').Real(1).Real(2).Real(3).Real(4).Real(5).Real(6);
            })),
            0);
  const XtLimit* limit = XtGet<XtLimit>(4);
  ASSERT_NE(limit, nullptr);
  // At schema 14000 a LIMIT has no term use in the file, so the field reads as '?'. The version
  // 28002 layout, "#IcuV", does carry one.
  EXPECT_EQ(limit->term_use, '?');
  EXPECT_EQ(limit->points[1].position[2], 6.0);
  // UNICODE_VALUES keep their code units with a 0 after them; spans are exactly n long.
  ASSERT_EQ(Read(node([](Encoder& e) { e.Type(98).Int(3).Pointer(4).Short(65).Short(0xE9).Short(65535); })),
            0);
  const XtUnicodeValues* text = XtGet<XtUnicodeValues>(4);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->values.size(), 3u);
  // 65535 has to stay an unsigned code unit; as a signed short it would be -1.
  EXPECT_EQ(text->values[2], u'\xFFFF');
  EXPECT_EQ(text->values.data()[3], 0);
  EXPECT_EQ(XtGet<XtCharValues>(4), nullptr);  // the look-up checks the type
}

TEST_F(TransmitRead, TextNumbersAreChecked) {
  // Puts raw characters where node_id is due, so each case tests how one int is parsed.
  auto with_id = [](const char* id) {
    Encoder e(Layout::Text);
    e.Preamble(kNoBlocks);
    e.Type(29).Pointer(5).Raw(id).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(1).Real(2).Real(3);
    return e.Terminator().Bytes();
  };
  EXPECT_EQ(Read(with_id("12x ")), kXtInputFailed);
  // 4294967296 is 2^32, which would wrap to 0 in 32 bits; -2147483649 is one below the smallest
  // int.
  EXPECT_EQ(Read(with_id("4294967296 ")), kXtBadData);
  EXPECT_EQ(Read(with_id("-2147483649 ")), kXtBadData);
  // Line breaks inside a number are skipped, so the pieces 1, 2 and 34 join to 1234. A lone '-'
  // reads as 0.
  ASSERT_EQ(Read(with_id("1\n2\r\n34 ")), 0);
  EXPECT_EQ(XtGet<XtPoint>(5)->node_id, 1234);
  ASSERT_EQ(Read(with_id("- ")), 0);
  EXPECT_EQ(XtGet<XtPoint>(5)->node_id, 0);
}

TEST_F(TransmitRead, TextRealsAndLineBreaksAnywhere) {
  Encoder e(Layout::Text);
  e.Preamble(kNoBlocks);
  // The "?" needs no blank after it, so 1e-05 starts at once. The first real has no digit before
  // its point.
  e.Type(29).Pointer(5).Int(1).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Raw("-.25 ?1e-05 ");
  const std::string file = e.Terminator().Bytes();
  // Starts at the point's type number and puts one line break at each later position, inside
  // numbers, after the "?" and within the terminator. The values must not change.
  for (std::size_t cut = file.find("29 "); cut < file.size(); ++cut) {
    std::string broken = file.substr(0, cut) + "\n" + file.substr(cut);
    ASSERT_EQ(Read(broken), 0) << cut;
    const XtPoint* point = XtGet<XtPoint>(5);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->x, -0.25);
    EXPECT_EQ(point->y, kXtNullReal);
    EXPECT_EQ(point->z, 1e-05);
  }
}

TEST_F(TransmitRead, ANumberAcrossTheInputBufferReadsWhole) {
  // The 130688-byte input buffer refills between the digits of a real.
  Encoder e(Layout::Text);
  e.Preamble(kNoBlocks);
  e.Type(84).Int(0).Pointer(4);
  std::string head = e.Bytes();
  std::string padding(130688 - head.size() - 20, '0');
  Encoder f(Layout::Text);
  f.Raw(head);
  f.Type(84).Int(static_cast<int>(padding.size())).Pointer(6).Text(padding);
  while (f.Bytes().size() < 130688 - 3)
    f.Short(0);
  f.Type(29).Pointer(5).Int(1).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Raw("123.456789 2 3 ");
  ASSERT_EQ(Read(f.Terminator().Bytes()), 0);
  ASSERT_NE(XtGet<XtPoint>(5), nullptr);
  EXPECT_EQ(XtGet<XtPoint>(5)->x, 123.456789);
}

TEST_F(TransmitRead, StringEscapesFollowTheSchema) {
  auto chars = [](const char* schema, const char* text, int n) {
    Encoder e(Layout::Text);
    e.Preamble(schema);
    // n is the length after decoding, not the number of characters in the file.
    e.Type(84).Int(n).Pointer(4).Text(text);
    return e.Terminator().Bytes();
  };
  // "\9" stands for nine blanks, so with the x the three characters in the file decode to ten.
  ASSERT_EQ(Read(chars(kNoBlocks, "\\9x", 10)), 0);
  EXPECT_STREQ(XtGet<XtCharValues>(4)->values.data(), "         x");
  // Under the 13006 schema the same digit escape is refused, while "\n" and "\\" below are decoded
  // there, giving a, line break, b, backslash: four characters.
  EXPECT_EQ(Read(chars("SCH_1300600_13006", "\\9x", 10)), kXtBadData);
  ASSERT_EQ(Read(chars("SCH_1300600_13006", "a\\nb\\\\", 4)), 0);
  EXPECT_STREQ(XtGet<XtCharValues>(4)->values.data(), "a\nb\\");
  // After a and b one character is left of the three, and "\q" does not fit into it.
  EXPECT_EQ(Read(chars(kNoBlocks, "ab\\q", 3)), kXtInputFailed) << "an escape that does not fit";
}

// ---- Embedded schema blocks ----------------------------------------------------------------

constexpr const char* kListBlock =
    "11 CI9 list_type0 0 1 uI10 notransmit0 0 1 lCCCDCCDI12 finger_index0 0 1 dI12 finger_block1012 0 CZ";

// The block stands only after the first type number of its kind; the second LIST must be read by
// what the first one declared.
std::string ListFile(const std::string& block) {
  Encoder e(Layout::Text);
  e.Preamble(kSchema14000);
  e.Type(70).Raw(block).Raw(" ").Pointer(8).Int(1).Byte(2).Logical(false);
  e.Pointer(0).Pointer(0).Pointer(0).Int(0).Int(0).Int(0).Pointer(0).Pointer(0);
  e.Type(70).Pointer(9).Int(1).Byte(2).Logical(true);  // the second LIST carries no block
  e.Pointer(0).Pointer(0).Pointer(0).Int(0).Int(0).Int(0).Pointer(0).Pointer(0);
  return e.Terminator().Bytes();
}

TEST_F(TransmitRead, TheListBlockIsCheckedItemByItem) {
  ASSERT_EQ(Read(ListFile(kListBlock)), 0);
  ASSERT_NE(XtGet<XtList>(9), nullptr);
  // Node 9 was written with a true logical and node 8 with a false one, so this also shows that
  // the second LIST was read at the right position.
  EXPECT_EQ(XtGet<XtList>(9)->notransmit, 1);
  // 255 is accepted in place of a block for other types, as in ValuesFile, but a LIST at this
  // schema has to bring its block.
  EXPECT_EQ(Read(ListFile("255")), kXtInputFailed);
  std::string changed = kListBlock;
  // Only the first of the three C marks turns into a D, so a single differing item is enough to
  // refuse the block.
  changed[changed.find("CCCD")] = 'D';
  EXPECT_EQ(Read(ListFile(changed)), kXtInputFailed);
  changed = kListBlock;
  changed.replace(changed.find("1012"), 4, "1013");
  EXPECT_EQ(Read(ListFile(changed)), kXtInputFailed);
}

std::string PointWithBlock(int version, const std::string& block) {
  Encoder e(Layout::Text);
  // The trailing 13006 is the base version that makes the reader expect a block after the type
  // number.
  e.Preamble("SCH_9900000_" + std::to_string(version) + "_13006");
  e.Type(29).Raw(block).Raw(" ");
  e.Pointer(5).Int(1).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(1).Real(2).Real(3);
  Point(e, 6);
  return e.Terminator().Bytes();
}

TEST_F(TransmitRead, BlocksOfUncheckedTypesAreSkippedFrom19002) {
  // A POINT has nine fields: the count 9, nine times C, one per field, and a closing Z.
  const std::string block = "9 CCCCCCCCCZ";
  EXPECT_EQ(Read(PointWithBlock(19001, block)), kXtBadData);
  EXPECT_EQ(Read(PointWithBlock(19002, block)), 0);
  // An appended fixed array of three carries no flag; a variable field does.
  EXPECT_EQ(Read(PointWithBlock(19002, "11 CCCCCCCCCA4 span0 3 1 fA4 more82 1 TZ")), 0);
  EXPECT_EQ(Read(PointWithBlock(19002, "9 CCCCCCCCZ")), kXtBadData) << "a field short";
  EXPECT_EQ(Read(PointWithBlock(19002, "8 CCCCCCCCCZ")), kXtBadData) << "a field too many";
  EXPECT_EQ(Read(PointWithBlock(19002, "9 CCCCCCCCCQ")), kXtBadData);
}

TEST_F(TransmitRead, PartListReadsTheMeshOffsetWhenItsBlockListsIt) {
  auto part_list = [](int fields) {
    // `fields` is written as the block's field count. Five descriptions follow, or six when it is
    // 6, so 7 promises more than the block holds and must fail.
    Encoder e(Layout::Text);
    e.Preamble("SCH_9900000_30000_13006");
    e.Type(176).Byte(fields).Byte(14).Text("PART_XMT_BLOCK").Byte(9).Text("Part list");
    // Each description is a length byte, the name, a short and a pointer. Where the short is 0,
    // the type follows as a counted string, here "d".
    e.Byte(9).Text("n_entries").Short(0).Pointer(0).Byte(1).Text("d");
    e.Byte(16).Text("index_map_offset").Short(0).Pointer(0).Byte(1).Text("d");
    e.Byte(9).Text("index_map").Short(82).Pointer(0);
    e.Byte(20).Text("schema_embedding_map").Short(82).Pointer(0);
    if (fields == 6) e.Byte(16).Text("mesh_offset_data").Short(206).Pointer(0);
    e.Byte(7).Text("entries").Short(1005).Pointer(1).Logical(true);
    e.Int(1).Pointer(3).Int(1).Int(0).Pointer(0).Pointer(0);
    // The node gains a pointer exactly when the block lists mesh_offset_data. A reader that
    // ignored the block would take this 0 for the first entry instead of 12.
    if (fields == 6) e.Pointer(0);
    e.Pointer(12);
    e.Type(29).Byte(255).Pointer(12).Int(1).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(1).Real(2).Real(
        3);
    return e.Terminator().Bytes();
  };
  for (int fields : {5, 6}) {
    ASSERT_EQ(Read(part_list(fields)), 0) << fields;
    const XtPartXmtBlock* block = XtGet<XtPartXmtBlock>(3);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->entries.size(), 1u);
    EXPECT_EQ(block->entries[0], 12u);
  }
  EXPECT_EQ(Read(part_list(7)), kXtInputFailed);
}

// ---- Hostile input ---------------------------------------------------------------------------

// A LIST with its block, value nodes, a transform and a point.
std::string ValuesFile() {
  Encoder e(Layout::Text);
  e.Preamble(kSchema14000);
  e.Type(70).Raw(std::string(kListBlock) + " ");
  e.Pointer(8).Int(1).Byte(2).Logical(false);
  e.Pointer(0).Pointer(0).Pointer(0).Int(0).Int(0).Int(0).Pointer(0).Pointer(0);
  // 255 in place of a block says that the type keeps its base layout; each type needs it at its
  // first node because the schema name has a base version.
  e.Type(83).Byte(255).Int(3).Pointer(10).Real(1.5).Real(-2).Null();
  e.Type(84).Byte(255).Int(5).Pointer(11).Text("hello");
  e.Type(100).Byte(255).Pointer(12).Int(3).Pointer(0).Pointer(0).Pointer(0);
  for (int k = 1; k <= 9; ++k)
    e.Real(k);
  // Three reals of translation, the scale 1, an int flag, and a single null for the whole
  // perspective vector.
  e.Real(0).Real(0).Real(0).Real(1).Int(0).Null();
  e.Type(29).Byte(255).Pointer(13).Int(1).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(1).Real(2).Real(3);
  return e.Terminator().Bytes();
}

TEST_F(TransmitRead, TransformRealsRunColumnByColumn) {
  ASSERT_EQ(Read(ValuesFile()), 0);
  const XtTransform* transform = XtGet<XtTransform>(12);
  ASSERT_NE(transform, nullptr);
  // The file holds 1 to 9 in order. Each run of three is a column, so row 0 collects the 1st, 4th
  // and 7th real.
  EXPECT_EQ(transform->rotation[0], (XtVec3{1, 4, 7}));
  EXPECT_EQ(transform->rotation[1], (XtVec3{2, 5, 8}));
  EXPECT_EQ(transform->rotation[2], (XtVec3{3, 6, 9}));
  EXPECT_EQ(transform->perspective_vector, (XtVec3{kXtNullReal, kXtNullReal, kXtNullReal}));
  // Written back, "?" stands alone for the null perspective vector.
  xt_clear_preamble();
  std::string saved;
  ASSERT_EQ(xttest::SaveText(saved), 0);
  // Saved text is broken into lines at places that do not matter here; without the breaks the
  // search below cannot miss a match that spans two lines.
  std::erase(saved, '\n');
  EXPECT_NE(saved.find(" 9 0 0 0 1 0 ?29 255 13 "), std::string::npos) << saved;
}

TEST_F(TransmitRead, EveryCutBeforeTheTerminatorFails) {
  const std::string file = ValuesFile();
  // The terminator takes the last four characters, "1 0 ". The loop stops short of it because a
  // file that ends right after the type 1 reads with status 0.
  const std::size_t terminator = file.size() - 4;
  for (std::size_t cut = 0; cut < terminator; ++cut) {
    // Failures of xt_read are negative, so this also catches the 1000 that ReadBytes returns when
    // the scratch file does not open.
    EXPECT_LT(Read(file.substr(0, cut)), 0) << cut;
  }
}

TEST_F(TransmitRead, CorruptBytesNeverCrash) {
  const std::string file = ValuesFile();
  for (std::size_t at = 0; at < file.size(); ++at) {
    for (char c : {'9', '-', '?', '\xFF', ' '}) {
      // Starts from the intact file each time, so one byte at most differs.
      std::string broken = file;
      broken[at] = c;
      int status = Read(broken);
      // A changed byte can still give a valid file, for example another digit in a real, so 0 is
      // allowed along with the negative failures.
      EXPECT_LE(status, 0);
    }
  }
}

}  // namespace
