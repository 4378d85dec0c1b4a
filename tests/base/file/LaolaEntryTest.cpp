/*
 * Checks the byte buffer, the GUID text and the directory entry on hand-made bytes, without a file
 * or a reader. Record lays out one 128-byte directory record, which the tests wrap in a
 * TByteBuffer and give to TLaolaDirectoryEntry::Initialize. Failures are told apart by their error
 * codes. The last two tests skip the record and set fields and links of the entry directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/file/laola/TByteBuffer.h"
#include "base/file/laola/TLaolaDirectoryEntry.h"

namespace {

// The length is passed apart from the name, so that a test can declare one that does not fit the
// text. At most 32 UTF-16 units are stored, low byte first, which fills bytes 0 to 63.
std::vector<std::uint8_t> Record(const std::u16string& name, std::uint16_t nameLength, std::uint8_t type,
                                 std::int32_t size) {
  std::vector<std::uint8_t> bytes(128, 0);
  for (std::size_t i = 0; i < name.size() && i < 32; ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(name[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
  }
  bytes[64] = static_cast<std::uint8_t>(nameLength);
  bytes[65] = static_cast<std::uint8_t>(nameLength >> 8);
  bytes[66] = type;
  bytes[67] = 1;
  for (int k = 0; k < 12; ++k)
    bytes[68 + k] = 0xFF;  // no siblings, no child
  // The cast to unsigned comes before the shift, so a negative size is stored as its two's
  // complement bytes.
  for (int k = 0; k < 4; ++k)
    bytes[120 + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(size) >> (8 * k));
  // The low byte of the first sector id, which ReadsTheRecord expects back as 7.
  bytes[116] = 7;
  return bytes;
}

TEST(TByteBuffer, ReadsInsideTheBytesOnly) {
  const std::uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const TByteBuffer plain(data, 10, false);
  const TByteBuffer reversed(data, 10, true);
  std::uint32_t value = 0xAAAAAAAA;
  // Offset 6 is the last one with four bytes left (7, 8, 9, 10); offset 7 would need an eleventh
  // byte.
  EXPECT_TRUE(plain.ReadU32(6, &value).IsOk());
  EXPECT_EQ(plain.ReadU32(7, &value).GetCode(), kIndexOutOfBounds);
  EXPECT_EQ(plain.ReadU32(-1, &value).GetCode(), kIndexOutOfBounds);
  EXPECT_EQ(value, 0x0A090807u);  // unchanged by the failed reads
  ASSERT_TRUE(plain.ReadU32(0, &value).IsOk());
  EXPECT_EQ(value, 0x04030201u);
  ASSERT_TRUE(reversed.ReadU32(0, &value).IsOk());
  EXPECT_EQ(value, 0x01020304u);
  std::uint64_t wide = 0;
  // Eight bytes from offset 3 would end one byte past the data.
  EXPECT_EQ(plain.ReadU64(3, &wide).GetCode(), kIndexOutOfBounds);
  // A null pointer gives an empty buffer, whatever length comes with it.
  EXPECT_TRUE(TByteBuffer(nullptr, 5, false).Bytes().empty());
  TGuid guid;
  // A GUID takes 16 bytes and the buffer holds ten.
  EXPECT_EQ(plain.ReadGuid(0, &guid).GetCode(), kIndexOutOfBounds);
}

TEST(TGuid, TextIsLowerCaseWithoutBraces) {
  const std::uint8_t tail[8] = {4, 5, 6, 7, 8, 9, 10, 11};
  // The three numbers are padded with zeros to 8, 4 and 4 digits; the tail bytes keep their order,
  // with a dash after the second.
  EXPECT_EQ(TGuid(1, 2, 3, tail).ToString(), "00000001-0002-0003-0405-060708090a0b");
}

TEST(TLaolaDirectoryEntry, ReadsTheRecord) {
  TLaolaDirectoryEntry entry(nullptr);
  // 22 is the length in bytes: ten letters and the closing zero, two bytes each.
  ASSERT_TRUE(entry.Initialize(TByteBuffer(Record(u"Root Entry", 22, 5, 4096), false)).IsOk());
  EXPECT_EQ(entry.name, "Root Entry");
  EXPECT_EQ(entry.type, TLaolaDirectoryEntry::kRoot);
  EXPECT_EQ(entry.leftDirId, TLaolaDirectoryEntry::kNoDirId);
  EXPECT_EQ(entry.firstSecId, 7);
  EXPECT_EQ(entry.streamSize, 4096);
}

TEST(TLaolaDirectoryEntry, NameLengthsAndOddValues) {
  struct Case {
    std::uint16_t nameLength;
    std::uint8_t type;
    bool reverse;
    std::uint32_t code;
    const char* name;
  };
  // The length is in bytes and at most 64, the whole name field. It is checked but does not cut
  // the text: with 7 the five letters still come back, ended by the first zero unit. Length 0
  // gives an empty name although the letters are there, and a failing record leaves the name
  // empty.
  const Case cases[] = {
      {0, 2, false, kSuccess, ""},
      {64, 2, false, kSuccess, "Dgn^C"},
      {66, 2, false, kIndexOutOfBounds, ""},
      {0xFFFF, 2, false, kIndexOutOfBounds, ""},  // a negative length
      {7, 7, false, kSuccess, "Dgn^C"},           // a type above 5 is kept
      {0x0C00, 2, true, kNotImplemented, ""},     // read reversed as 12: big-endian names are not read
  };
  for (const Case& c : cases) {
    TLaolaDirectoryEntry entry(nullptr);
    const TError error = entry.Initialize(TByteBuffer(Record(u"Dgn^C", c.nameLength, c.type, 10), c.reverse));
    EXPECT_EQ(error.GetCode(), c.code) << c.nameLength;
    EXPECT_EQ(entry.name, c.name) << c.nameLength;
    if (error.IsOk()) {
      EXPECT_EQ(entry.type, c.type);
    }
  }
}

TEST(TLaolaDirectoryEntry, HasStreamWantsAStreamTypeAndASize) {
  struct Case {
    std::uint16_t type;
    std::int32_t size;
    bool has;
  };
  // Only types 2 and 5 with a size above zero count; a storage (1) has no stream even when its
  // size says otherwise.
  const Case cases[] = {{2, 1, true}, {5, 4096, true}, {1, 100, false}, {2, 0, false}, {2, -5, false}};
  for (const Case& c : cases) {
    TLaolaDirectoryEntry entry(nullptr);
    entry.type = c.type;
    entry.streamSize = c.size;
    // Starts as the wrong answer, so a call that wrote nothing would be noticed.
    bool has = !c.has;
    ASSERT_TRUE(entry.HasStream(&has).IsOk());
    EXPECT_EQ(has, c.has) << c.type << " " << c.size;
  }
}

// The default destruction of nested unique_ptr links would go one call deeper for each of the
// 300,000 siblings and could run out of stack.
TEST(TLaolaDirectoryEntry, DestroysALongChainOfSiblings) {
  auto root = std::make_unique<TLaolaDirectoryEntry>(nullptr);
  TLaolaDirectoryEntry* last = root.get();
  for (int i = 0; i < 300000; ++i) {
    last->right = std::make_unique<TLaolaDirectoryEntry>(nullptr);
    last = last->right.get();
    if (i % 3 == 0) last->child = std::make_unique<TLaolaDirectoryEntry>(nullptr);
  }
  root.reset();  // no recursion, every entry once (the sanitizer build checks for leaks)
}

}  // namespace
