/*
 * Tests TLaolaFile on compound documents that CompoundBuilder makes in memory. A typical test
 * builds an image, changes single header, table or directory fields in it, opens it with
 * OpenImage, and then looks up entries and reads their streams. Whether the error comes from the
 * open or only from the read is part of what is checked, because stream chains are followed when a
 * stream is asked for. Some tests also run cfb_open over a stdio copy of the same bytes. Further
 * groups cover the log lines, a sparse document beyond 4 GB and random damage.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#if defined(__GLIBC__)
#include <sys/resource.h>  // getrusage: the peak resident size
#endif

#include "CompoundTestSupport.h"
#include "base/TLogger.h"
#include "base/TextEncoding.h"
#include "base/file/laola/CompoundCheck.h"
#include "support/TestSupport.h"

namespace {

using compoundtest::EntryAt;
using compoundtest::OpenImage;
using compoundtest::StreamBytes;
using testsupport::CompoundBuilder;
using testsupport::CompoundImage;
using testsupport::PatternBytes;

// The sizes lie around two borders: 64, the size of a short sector, and 4096, from which a stream
// uses standard sectors. 70000 bytes take 137 sectors of 512 bytes, more than the 128 entries of
// one FAT sector.
const std::size_t kSizes[] = {1, 63, 64, 65, 4095, 4096, 5000, 70000};

// Each stream gets the next seed, first the top one and then the nested one of the same size: size
// 1 has seeds 1 and 2, size 63 has 3 and 4. StreamsComeBackExactly counts its seeds in the same
// order, so the two loops must be changed together.
CompoundBuilder NestedDocument() {
  CompoundBuilder builder;
  std::uint32_t seed = 1;
  for (std::size_t size : kSizes) {
    builder.AddStream("top" + std::to_string(size), PatternBytes(size, seed++));
    builder.AddStream("Dgn-Md/#000001/s" + std::to_string(size), PatternBytes(size, seed++));
  }
  builder.AddStorage("Dgn-Md/empty");
  builder.AddStream("Dgn~H", {});
  return builder;
}

class LaolaRoundTrip : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// Streams of every size class in nested storages come back exactly, from documents of both
// versions whose sectors may lie in any order.
TEST_P(LaolaRoundTrip, StreamsComeBackExactly) {
  const auto [version, shuffle] = GetParam();
  const CompoundImage image = NestedDocument().Build({version, shuffle, 5});
  TLaolaFile reader;
  ASSERT_TRUE(OpenImage(reader, image.bytes).IsOk());
  EXPECT_EQ(reader.SectorSize(), version == 3 ? 512u : 4096u);
  std::uint32_t seed = 1;
  for (std::size_t size : kSizes) {
    // The order of the two paths matters, since seed++ below has to meet the seeds of
    // NestedDocument.
    for (const std::string& path :
         {"top" + std::to_string(size), "Dgn-Md/#000001/s" + std::to_string(size)}) {
      TLaolaDirectoryEntry* entry = EntryAt(reader, path);
      ASSERT_NE(entry, nullptr) << path;
      TError error;
      EXPECT_EQ(StreamBytes(reader, entry, &error), PatternBytes(size, seed++)) << path;
      EXPECT_TRUE(error.IsOk()) << path;
      std::unique_ptr<TFile> stream;
      ASSERT_TRUE(reader.GetEntryStream(entry, size, stream).IsOk()) << path;
      EXPECT_EQ(stream->GetLength(), static_cast<std::int64_t>(size));
    }
  }
  // A stream of size 0 has no stream to read.
  TError error;
  EXPECT_TRUE(StreamBytes(reader, EntryAt(reader, "Dgn~H"), &error).empty());
  EXPECT_EQ(error.GetCode(), kCantReadData);

  platform::FilePtr file = compoundtest::StdioCopy(image.bytes);
  cfb_context* check = cfb_open(file.get());
  ASSERT_NE(check, nullptr);
  // The check has to count as many directory entries as the builder gave out ids.
  EXPECT_EQ(check->directory_count, image.dirIds.size());
  cfb_close(check);
}

// Two versions times two sector orders make four runs.
INSTANTIATE_TEST_SUITE_P(VersionsAndOrders, LaolaRoundTrip,
                         ::testing::Combine(::testing::Values(3, 4), ::testing::Values(false, true)));

TEST(TLaolaFile, ReadsA16MegabyteStreamThroughTwoDifatSectors) {
  CompoundBuilder builder;
  const std::vector<std::uint8_t> big = PatternBytes(16 << 20, 9);
  builder.AddStream("big", big);
  const CompoundImage image = builder.Build({3, true, 2});
  // The data alone fills 32,768 sectors and so needs at least 256 FAT sectors. The header lists
  // 109 of them; the other 147 or more do not fit into one DIFAT sector, which has room for 127.
  ASSERT_EQ(image.difatSectors.size(), 2u);
  TLaolaFile reader;
  ASSERT_TRUE(OpenImage(reader, image.bytes).IsOk());
  EXPECT_EQ(StreamBytes(reader, EntryAt(reader, "big")), big);
  platform::FilePtr file = compoundtest::StdioCopy(image.bytes);
  cfb_context* check = cfb_open(file.get());
  EXPECT_NE(check, nullptr);
  cfb_close(check);
}

TEST(TLaolaFile, StreamFormHandsOutTheAskedBytes) {
  // One stream in standard sectors and one in short sectors, so both ways of storage must keep the
  // same rules.
  CompoundBuilder builder;
  builder.AddStream("s", PatternBytes(5000, 4));
  builder.AddStream("t", PatternBytes(100, 5));
  const CompoundImage image = builder.Build();
  TLaolaFile reader;
  ASSERT_TRUE(OpenImage(reader, image.bytes).IsOk());
  for (const char* name : {"s", "t"}) {
    TLaolaDirectoryEntry* entry = EntryAt(reader, name);
    const auto size = static_cast<std::uint64_t>(entry->streamSize);
    std::unique_ptr<TFile> stream;
    ASSERT_TRUE(reader.GetEntryStream(entry, 100, stream).IsOk());
    EXPECT_EQ(stream->GetLength(), 100);
    std::unique_ptr<TFile> whole;
    // One byte more than the declared size is refused, not filled up.
    EXPECT_EQ(reader.GetEntryStream(entry, size + 1, whole).GetCode(), kInvalidValue);
    // In the stream form 0 is no request for the whole stream, as it is in the buffer form, but an
    // error. The output stays null in both failures.
    EXPECT_EQ(reader.GetEntryStream(entry, 0, whole).GetCode(), kNullPointer);
    EXPECT_EQ(whole, nullptr);
    // An output that is not empty is refused.
    EXPECT_EQ(reader.GetEntryStream(entry, 10, stream).GetCode(), kNullPointer);
  }
}

TEST(TLaolaFile, ExtraSectorsInAChainDoNotLengthenTheStream) {
  CompoundBuilder builder;
  builder.AddStream("s", PatternBytes(5000, 4));
  builder.AddStream("pad", PatternBytes(4096, 6));  // sectors to borrow
  CompoundImage image = builder.Build();
  const auto& chain = image.chains.at("s");
  const auto& pad = image.chains.at("pad");
  // pad has eight sectors, so pad[6] still leads on to pad[7]. The chain of s grows from 10 to 12
  // sectors, 6144 bytes, and the read has to stop at the declared 5000.
  image.SetFatEntry(chain.back(), pad[6]);  // the chain runs on through two more sectors
  TLaolaFile reader;
  ASSERT_TRUE(OpenImage(reader, image.bytes).IsOk());
  EXPECT_EQ(StreamBytes(reader, EntryAt(reader, "s")), PatternBytes(5000, 4));
}

TEST(TLaolaFile, AShortChainGivesAShorterStreamAndFailsTheStreamForm) {
  CompoundBuilder builder;
  builder.AddStream("s", PatternBytes(5000, 4));
  CompoundImage image = builder.Build();
  const auto& chain = image.chains.at("s");
  // chain[4] is the fifth of ten sectors. The buffer form then returns the 5 x 512 = 2560 bytes
  // that are there, while the stream form refuses to promise 5000.
  image.SetFatEntry(chain[4], 0xFFFFFFFE);  // ends after five sectors
  TLaolaFile reader;
  ASSERT_TRUE(OpenImage(reader, image.bytes).IsOk());
  TLaolaDirectoryEntry* entry = EntryAt(reader, "s");
  const std::vector<std::uint8_t> expected = PatternBytes(5000, 4);
  EXPECT_EQ(StreamBytes(reader, entry), std::vector<std::uint8_t>(expected.begin(), expected.begin() + 2560));
  std::unique_ptr<TFile> stream;
  EXPECT_EQ(reader.GetEntryStream(entry, 5000, stream).GetCode(), kInvalidValue);
}

TEST(TLaolaFile, FindsEntriesByPrefix) {
  const CompoundImage image = NestedDocument().Build();
  TLaolaFile reader;
  ASSERT_TRUE(OpenImage(reader, image.bytes).IsOk());
  std::vector<TLaolaDirectoryEntry*> found;
  ASSERT_TRUE(reader.FindDirectoryEntries(TString("Dgn-Md"), found).IsOk());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->type, TLaolaDirectoryEntry::kStorage);
  found.clear();
  // The search starts at the given entry and goes down through nested storages: the eight matches
  // lie in "#000001", one level below "Dgn-Md".
  ASSERT_TRUE(reader.FindDirectoryEntries(TString("s"), found, EntryAt(reader, "Dgn-Md")).IsOk());
  EXPECT_EQ(found.size(), std::size(kSizes));
  found.clear();
  ASSERT_TRUE(reader.FindDirectoryEntries(TString(""), found).IsOk());  // an empty prefix matches nothing
  EXPECT_TRUE(found.empty());
}

// With 200,000 siblings in a row, an open, a search or a destruction that recursed along the links
// could run out of stack.
TEST(TLaolaFile, ALongSiblingListOpensSearchesAndGoes) {
  CompoundBuilder builder;
  constexpr int kEntries = 200000;
  for (int i = 0; i < kEntries; ++i)
    builder.AddStorage("n" + std::to_string(i));
  CompoundBuilder::Options options;
  options.shape = CompoundBuilder::Shape::kRightChain;
  const CompoundImage image = builder.Build(options);
  auto reader = std::make_unique<TLaolaFile>();
  ASSERT_TRUE(OpenImage(*reader, image.bytes).IsOk());
  std::vector<TLaolaDirectoryEntry*> found;
  ASSERT_TRUE(reader->FindDirectoryEntries(TString("n"), found).IsOk());
  EXPECT_EQ(found.size(), static_cast<std::size_t>(kEntries));
  reader.reset();  // the tree goes without recursion
}

TEST(TLaolaFile, ABackLinkIsCutAndTheSearchReachingItFails) {
  CompoundBuilder builder;
  for (const char* name : {"a", "b", "c"})
    builder.AddStream(name, PatternBytes(10, 1));
  CompoundImage image = builder.Build();
  // Sorted a, b, c: the root's child is b (1) with a (2) left and c (3) right; c names b too.
  ASSERT_EQ(image.dirIds.at("c"), 3u);
  // Offset 72 of a directory record holds the id of the right sibling.
  image.SetU32(image.DirectoryEntryOffset(3) + 72, 1);
  TLaolaFile reader;
  ASSERT_TRUE(OpenImage(reader, image.bytes).IsOk());
  TLaolaDirectoryEntry* c = EntryAt(reader, "c");
  ASSERT_NE(c, nullptr);
  // The id stays as it was read, but no link is made: b already belongs to the root's child link,
  // and a second owner would delete it twice.
  EXPECT_EQ(c->rightDirId, 1u);
  EXPECT_EQ(c->right, nullptr);
  std::vector<TLaolaDirectoryEntry*> found;
  // Nothing starts with "x", so the search goes on until it meets c, whose right id names an entry
  // while its link is null.
  EXPECT_EQ(reader.FindDirectoryEntries(TString("x"), found).GetCode(), kNullPointer);
}

TEST(TLaolaFile, RefusesWhatIsNoCompoundDocument) {
  // The cases fail at successive stages: a path that cannot be opened, no stream at all, a stream
  // too short for the header, and a full header with a wrong signature.
  TLaolaFile missing;
  EXPECT_EQ(missing.OpenPath(TString("/nonexistent/folder/x.dgn")).GetCode(), kCantOpenFile);
  TLaolaFile none;
  EXPECT_EQ(none.Open(nullptr, TString("x")).GetCode(), kCantOpenFile);
  TLaolaFile tiny;
  EXPECT_EQ(OpenImage(tiny, {0xD0, 0xCF, 0x11}).GetCode(), kCantReadData);
  TLaolaFile wrong;
  EXPECT_EQ(OpenImage(wrong, std::vector<std::uint8_t>(512, 0x41)).GetCode(), kInvalidLaolaHeader);
  TLaolaDirectoryEntry placeholder(nullptr);
  // Starts as a pointer that is not null, to show that GetRootEntry writes null after a failed
  // open and still succeeds.
  TLaolaDirectoryEntry* root = &placeholder;
  ASSERT_TRUE(wrong.GetRootEntry(&root).IsOk());
  EXPECT_EQ(root, nullptr);
}

// One header field changed at a time.
struct HeaderCase {
  const char* what;
  std::size_t offset;
  std::uint32_t value;
  // 2 for a 16-bit field; other values are written as 32 bits.
  int width;
  std::uint32_t code;
};

TEST(TLaolaFile, HeaderFieldsAreChecked) {
  // Start sector and count of the MSAT chain must agree: -2 goes with count 0, and changing either
  // one alone fails. The SAT and SSAT counts must match the sectors really found. A directory
  // start of 0x10000 lies beyond the sectors that the SAT describes.
  const HeaderCase cases[] = {
      // Read byte-reversed, the little-endian MSAT fields no longer agree.
      {"byte order FEFF", 28, 0xFEFF, 2, kInvalidValue},
      {"byte order 1234", 28, 0x1234, 2, kInvalidValue},
      {"MSAT -2 with count 1", 72, 1, 4, kInvalidValue},
      {"MSAT 5 with count 0", 68, 5, 4, kInvalidValue},
      {"MSAT -1 with count 0", 68, 0xFFFFFFFF, 4, kInvalidValue},
      {"SAT count one too many", 44, 2, 4, kInvalidValue},
      {"SSAT count one too many", 64, 2, 4, kInvalidValue},
      {"directory out of the SAT", 48, 0x10000, 4, kIndexOutOfBounds},
      {"minor version and shifts are not checked", 24, 0x3B, 2, kSuccess},
  };
  CompoundBuilder builder;
  builder.AddStream("s", PatternBytes(100, 1));
  for (const HeaderCase& c : cases) {
    // Built anew for each case, so that changes do not add up.
    CompoundImage image = builder.Build();
    if (c.width == 2)
      image.SetU16(c.offset, static_cast<std::uint16_t>(c.value));
    else
      image.SetU32(c.offset, c.value);
    TLaolaFile reader;
    EXPECT_EQ(OpenImage(reader, image.bytes).GetCode(), c.code) << c.what;
  }
}

TEST(TLaolaFile, DamagedTablesEndPromptly) {
  CompoundBuilder builder;
  builder.AddStream("s", PatternBytes(5000, 1));
  builder.AddStream("t", PatternBytes(300, 2));
  {
    CompoundImage image = builder.Build();
    const auto& chain = image.chains.at("s");
    // The last sector of s leads back to its first. No chain end is ever met, yet the open
    // succeeds, because this chain is only followed when the stream is read.
    image.SetFatEntry(chain.back(), chain.front());  // a cycle
    TLaolaFile reader;
    ASSERT_TRUE(OpenImage(reader, image.bytes).IsOk());
    std::unique_ptr<TByteBuffer> out;
    EXPECT_EQ(reader.GetEntryStream(EntryAt(reader, "s"), 0, out).GetCode(), kInvalidValue);
  }
  {
    CompoundImage image = builder.Build();
    // The 300 bytes of t take five short sectors. Their links are the 32-bit entries of the mini
    // FAT, so the entry of short sector n lies 4 x n bytes into its first sector.
    const auto& mini = image.chains.at("t");
    // The mini FAT's sector: the short chain of t loops back on itself.
    image.SetU32(image.SectorOffset(image.miniFatChain[0]) + 4 * mini.back(), mini.front());
    TLaolaFile reader;
    ASSERT_TRUE(OpenImage(reader, image.bytes).IsOk());
    std::unique_ptr<TByteBuffer> out;
    EXPECT_EQ(reader.GetEntryStream(EntryAt(reader, "t"), 0, out).GetCode(), kInvalidValue);
  }
  {
    CompoundImage image = builder.Build();
    // Byte 8 is the FAT entry of sector 2. -5 lies below the special values -1 to -4 and is no
    // sector id either, so the open already refuses the table.
    image.SetU32(image.SectorOffset(image.fatSectors[0]) + 8, 0xFFFFFFFB);  // -5
    TLaolaFile reader;
    EXPECT_EQ(OpenImage(reader, image.bytes).GetCode(), kInvalidValue);
  }
  {
    // A self-linked MSAT sector with an enormous count.
    CompoundImage image = builder.Build();
    // Each id in this sector names the sector itself, the last one included, which is the link to
    // the next MSAT sector. With a count of 0x7FFFFFFF the count cannot end the walk in reasonable
    // time.
    const std::uint32_t sector = image.chains.at("s")[0];
    for (std::size_t at = 0; at < 512; at += 4)
      image.SetU32(image.SectorOffset(sector) + at, sector);
    image.SetU32(68, sector);
    image.SetU32(72, 0x7FFFFFFF);
    TLaolaFile reader;
    EXPECT_EQ(OpenImage(reader, image.bytes).GetCode(), kInvalidValue);
  }
  {
    // A DirId that reaches beyond the directory, and a cycle of the directory's own chain.
    CompoundImage image = builder.Build();
    // Offset 76 of the root's record is the id of its child.
    image.SetU32(image.DirectoryEntryOffset(0) + 76, 0x7FFFFFF0);
    TLaolaFile reader;
    EXPECT_EQ(OpenImage(reader, image.bytes).GetCode(), kIndexOutOfBounds);
    CompoundImage negative = builder.Build();
    // Read as a signed number this id is negative, so a test against the upper bound alone would
    // let it through.
    negative.SetU32(negative.DirectoryEntryOffset(0) + 76, 0x80000001);
    TLaolaFile other;
    EXPECT_EQ(OpenImage(other, negative.bytes).GetCode(), kIndexOutOfBounds);
  }
  {
    // A short-sector shift of 16 leaves short sectors without a size: their streams fail.
    CompoundImage image = builder.Build();
    image.SetU16(32, 16);
    TLaolaFile reader;
    ASSERT_TRUE(OpenImage(reader, image.bytes).IsOk());
    std::unique_ptr<TByteBuffer> out;
    EXPECT_EQ(reader.GetEntryStream(EntryAt(reader, "t"), 0, out).GetCode(), kInvalidValue);
  }
  {
    // A file cut inside its last sector still opens when every structure is whole.
    CompoundImage image = builder.Build();
    // The image gains 100 zero bytes, so it ends in a part of a sector that no table names.
    image.bytes.resize(image.bytes.size() + 100);
    TLaolaFile reader;
    EXPECT_TRUE(OpenImage(reader, image.bytes).IsOk());
  }
}

TEST(TLaolaFile, ACyclicContainerChainFailsTheOpen) {
  CompoundBuilder builder;
  builder.AddStream("t", PatternBytes(300, 2));
  builder.AddStream("u", PatternBytes(5000, 3));
  {
    // The container of short sectors runs back into itself: far shorter than the SSAT can
    // name, so only the cycle guard can end it.
    CompoundImage image = builder.Build();
    ASSERT_EQ(image.miniStreamChain.size(), 1u);
    // The sector that holds the short sectors of t names itself as its next one. The container is
    // gathered while opening, so the open fails here, not a later read.
    image.SetFatEntry(image.miniStreamChain[0], image.miniStreamChain[0]);
    TLaolaFile reader;
    EXPECT_EQ(OpenImage(reader, image.bytes).GetCode(), kInvalidValue);
  }
  {
    // A second entry of the root's type whose container joins the first one opens, and
    // its cyclic twin does not.
    CompoundImage image = builder.Build();
    const std::size_t second = image.DirectoryEntryOffset(image.dirIds.at("u"));
    // Offset 66 is the type and 116 the first sector: u becomes a second entry of type 5 and
    // starts in the same container sector as the real root.
    image.bytes[second + 66] = 5;
    image.SetU32(second + 116, image.miniStreamChain[0]);
    TLaolaFile reader;
    EXPECT_TRUE(OpenImage(reader, image.bytes).IsOk());
    EXPECT_EQ(StreamBytes(reader, EntryAt(reader, "t")), PatternBytes(300, 2));
    const std::vector<std::uint32_t>& u = image.chains.at("u");
    image.SetU32(second + 116, u[0]);
    // The cycle leads back to the fourth sector, not the first, so a guard that only compared with
    // the start of the chain would miss it.
    image.SetFatEntry(u.back(), u[3]);
    TLaolaFile cyclic;
    EXPECT_EQ(OpenImage(cyclic, image.bytes).GetCode(), kInvalidValue);
  }
}

// The peak resident size of this process in bytes, where the system tells it.
std::int64_t PeakResidentBytes() {
#if defined(__GLIBC__)
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in units of 1024 bytes.
  return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
#else
  // A negative value makes ChainsPastTheFileCostNoMemory skip itself.
  return -1;
#endif
}

// A document whose SAT, moved onto the 109 sectors of a padding stream, has room for 13,952
// sectors, and whose stream "s" declares 2 GB and runs on through sector ids far past the
// file's end (or, with `ssat`, whose SSAT does).
CompoundImage FarReachingDocument(bool ssat) {
  CompoundBuilder builder;
  builder.AddStream("pad", std::vector<std::uint8_t>(109 * 512, 0));
  builder.AddStream("s", PatternBytes(5000, 4));
  builder.AddStream("t", PatternBytes(100, 5));
  CompoundImage image = builder.Build();
  const std::vector<std::uint32_t>& pad = image.chains.at("pad");
  // 109 sectors of 128 entries each make 13,952 entries. They start out as free (-1), and the
  // entries of the built FAT are copied over the front, so the existing chains stay intact.
  std::vector<std::uint32_t> fat(109 * 128, 0xFFFFFFFF);
  const std::uint32_t entries = static_cast<std::uint32_t>(image.fatSectors.size()) * 128;
  for (std::uint32_t i = 0; i < entries; ++i)
    fat[i] = image.FatEntry(i);
  const auto fileSectors = static_cast<std::uint32_t>(image.bytes.size() / 512);
  const std::uint32_t first = ssat ? image.miniFatChain.back() : image.chains.at("s").back();
  // fileSectors counts the header too, so this id already lies past the last sector of the file.
  // From here each entry names the next one, and the last entry of the table ends the chain.
  fat[first] = fileSectors + 10;
  for (std::uint32_t i = fileSectors + 10; i + 1 < fat.size(); ++i)
    fat[i] = i + 1;
  fat.back() = 0xFFFFFFFE;
  // Entry i goes into pad sector i / 128 at byte 4 x (i % 128): entry 300 lies in pad[2] at byte
  // 176.
  for (std::size_t i = 0; i < fat.size(); ++i)
    image.SetU32(image.SectorOffset(pad[i / 128]) + 4 * (i % 128), fat[i]);
  // The header's own list of FAT sectors now names the pad's sectors, so the table built above
  // replaces the first one without a DIFAT sector.
  for (std::uint32_t i = 0; i < 109; ++i)
    image.SetU32(76 + 4 * i, pad[i]);
  image.SetU32(44, 109);
  if (ssat) {
    // The declared count has to cover the old chain and the new tail, from fileSectors + 10 to the
    // table's end. With a wrong count the open would stop at that check and never reach the far
    // sectors.
    image.SetU32(64, static_cast<std::uint32_t>(image.miniFatChain.size() + fat.size() - (fileSectors + 10)));
  } else {
    // The size is a signed 32-bit number, and this value lies just below its 2 GB limit.
    image.SetU32(image.DirectoryEntryOffset(image.dirIds.at("s")) + 120, 0x7FFFFFF0);
  }
  return image;
}

// A read holds no more than the sectors of its chain that lie inside the file: the buffer is
// not sized by the declared size or the chain's length first.
TEST(TLaolaFile, ChainsPastTheFileCostNoMemory) {
  if (PeakResidentBytes() < 0) GTEST_SKIP() << "no peak resident size on this system";
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, so that its peak is ours
  for (const bool ssat : {false, true}) {
    SCOPED_TRACE(ssat ? "SSAT" : "stream");
    const CompoundImage image = FarReachingDocument(ssat);
    // Room for the reader's copy of the image and some working memory. The whole chain would take
    // about 7 MB, so a buffer sized by the chain or by the declared 2 GB breaks the limit.
    const auto limit = static_cast<std::int64_t>(2 * image.bytes.size() + (2 << 20));
    // The child exits with 0 only when the read ends in kIndexOutOfBounds and the peak stayed low.
    // With the far SSAT the open itself gives that error, and read starts out as a copy of it. The
    // peak never goes down, so it is measured before and after in the same child.
    EXPECT_EXIT(
        {
          TLaolaFile reader;
          const std::int64_t before = PeakResidentBytes();
          const TError opened = OpenImage(reader, image.bytes);
          TError read = opened;
          if (opened.IsOk()) (void)StreamBytes(reader, EntryAt(reader, "s"), &read);
          const bool small = PeakResidentBytes() - before < limit;
          std::exit(read.GetCode() == kIndexOutOfBounds && small ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(TLaolaFile, StreamsOfSmallAndStandardSectors) {
  CompoundBuilder builder;
  builder.AddStream("big", PatternBytes(5000, 1));
  builder.AddStream("small", PatternBytes(100, 2));
  const CompoundImage image = builder.Build();
  // 5000 bytes need ten sectors of 512, and 100 bytes need two short sectors of 64.
  EXPECT_EQ(image.chains.at("big").size(), 10u);
  EXPECT_EQ(image.chains.at("small").size(), 2u);
  TLaolaFile reader;
  ASSERT_TRUE(OpenImage(reader, image.bytes).IsOk());
  EXPECT_EQ(reader.StandardStreamMinimumSize(), 4096u);
  EXPECT_EQ(StreamBytes(reader, EntryAt(reader, "big")), PatternBytes(5000, 1));
  EXPECT_EQ(StreamBytes(reader, EntryAt(reader, "small")), PatternBytes(100, 2));
}

}  // namespace

namespace {

// Runs one scenario with an error logger that writes to a scratch file and returns the file's
// text. The reader lives in an inner block, so that it and the logger handed to it are done before
// the file is read back.
std::string LogOf(const std::function<void(TLaolaFile&)>& run) {
  testsupport::ScratchFolder scratch;
  const std::string path = (scratch.Path() / "laola.txt").string();
  const std::u16string wide = *Utf8ToUtf16(path.c_str());
  {
    TLaolaFile reader;
    EXPECT_TRUE(reader.SetLogger(new TLogger(kLogToFile, u"laola", wide.c_str(), 2, false), true).IsOk());
    run(reader);
  }
  const std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(TLaolaFile, FailuresWriteErrorLinesOnTheWayUp) {
  CompoundBuilder builder;
  builder.AddStream("s", PatternBytes(100, 1));
  CompoundImage image = builder.Build();
  image.SetU32(44, 2);  // a SAT count that the MSAT does not list
  const std::string log =
      LogOf([&](TLaolaFile& reader) { EXPECT_FALSE(OpenImage(reader, image.bytes).IsOk()); });
  // The failing check writes its message first; then ParseHeader and TLaolaFile::Open each add a
  // line as the error passes through them.
  EXPECT_NE(log.find("E:The number of sectors found in the data for the SAT is not the same than the number "
                     "declared in the header.\n"),
            std::string::npos)
      << log;
  // The text is matched only up to "at line", so the number may change with the source.
  EXPECT_NE(log.find(" ParseHeader at line "), std::string::npos) << log;
  EXPECT_NE(log.find(" TLaolaFile::Open at line "), std::string::npos) << log;
  EXPECT_NE(log.find(": Invalid checked value\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("W:"), std::string::npos);  // only errors pass the threshold
  EXPECT_EQ(log.find("D:"), std::string::npos);

  CompoundImage odd = builder.Build();
  // Byte 66 of the record of "s" is its type.
  odd.bytes[odd.DirectoryEntryOffset(1) + 66] = 7;  // a type above 5 is logged and kept
  const std::string kept =
      LogOf([&](TLaolaFile& reader) { EXPECT_TRUE(OpenImage(reader, odd.bytes).IsOk()); });
  EXPECT_NE(kept.find("E:Directory type must be 0 to 5, not 7\n"), std::string::npos) << kept;

  const std::string refused = LogOf([&](TLaolaFile& reader) {
    std::unique_ptr<TByteBuffer> out;
    // Called on a reader that has opened nothing: the null entry must give an error, not a crash.
    // The message below is matched letter by letter, spelling included.
    EXPECT_EQ(reader.GetEntryStream(nullptr, 0, out).GetCode(), kNullPointer);
  });
  EXPECT_NE(refused.find("GetEntryStream at line "), std::string::npos) << refused;
  EXPECT_NE(refused.find(": #ptrTocheck is NULL\n"), std::string::npos) << refused;
}

}  // namespace

namespace {

// A stream of a given length whose bytes are zero except for the extents written into it, so
// that a document larger than 4 GB needs only its few meaningful sectors in memory.
class SparseFile final : public TFile {
 public:
  explicit SparseFile(std::int64_t length) : length_(length) {}
  // A second Put at the same offset replaces the first. Where extents overlap, the one with the
  // higher offset wins, because Read copies them in the order of the map.
  void Put(std::int64_t offset, const std::vector<std::uint8_t>& bytes) { extents_[offset] = bytes; }
  void Put32(std::int64_t offset, std::uint32_t value) {
    Put(offset, {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
  }
  std::int64_t Seek(std::int64_t offset, std::uint16_t origin) override {
    const std::int64_t target = origin == kSeekBegin     ? offset
                                : origin == kSeekCurrent ? position_ + offset
                                                         : length_ + offset;
    // A target outside 0 to the length returns 0 and leaves the position alone; the length itself
    // is allowed.
    if (target < 0 || target > length_) return 0;
    return position_ = target;
  }
  std::int64_t GetLength() override { return length_; }
  std::int64_t Tell() override { return position_; }
  std::uint64_t Read(std::uint64_t count, void* buffer) override {
    // Cut to what is left of the file, so a read at the end returns 0 and the position never
    // passes the length.
    const auto n = static_cast<std::uint64_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), length_ - position_));
    auto* out = static_cast<std::uint8_t*>(buffer);
    // The gaps must be cleared first, as only the parts covered by extents are copied afterwards.
    std::memset(out, 0, n);
    for (const auto& [at, bytes] : extents_) {
      // Each extent is cut to the range being read. An extent of 4 bytes at 100, read with 10
      // bytes from position 98, gives from 100 and to 104 and lands at out + 2.
      const std::int64_t from = std::max(at, position_);
      const std::int64_t to = std::min<std::int64_t>(at + static_cast<std::int64_t>(bytes.size()),
                                                     position_ + static_cast<std::int64_t>(n));
      if (from < to)
        std::memcpy(out + (from - position_), bytes.data() + (from - at),
                    static_cast<std::size_t>(to - from));
    }
    position_ += static_cast<std::int64_t>(n);
    return n;
  }
  std::uint64_t Write(std::uint64_t, const void*) override { return 0; }
  // Hands out no direct buffer; the contents are only to be had through Read.
  std::uint64_t GetBufferPtr(std::uint16_t, std::uint64_t, std::uint8_t**, std::uint8_t**) override {
    return 0;
  }

 private:
  std::int64_t length_;
  std::int64_t position_ = 0;
  // Written bytes by their start offset, kept in ascending order.
  std::map<std::int64_t, std::vector<std::uint8_t>> extents_;
};

// A version-4 document whose one stream lies beyond 4 GB: sector offsets need 64 bits.
TEST(TLaolaFile, ReadsAStreamBeyondFourGigabytes) {
  constexpr std::int64_t kSector = 4096;
  constexpr std::uint32_t kPerSector = kSector / 4;
  constexpr std::uint32_t kFar = 1u << 20;                      // (kFar + 1) x 4096 lies above 2^32
  constexpr std::uint32_t kFatSectors = kFar / kPerSector + 1;  // FAT sectors 0 .. 1024
  // The FAT takes sectors 0 to 1024, the DIFAT sector is 1025 and the directory 1026. Sector kFar
  // is 1,048,576, whose entry is the first one in FAT sector 1024.
  constexpr std::uint32_t kDifat = kFatSectors, kDirectory = kFatSectors + 1;
  // In version 4 the header fills a whole sector of 4096 bytes, hence the + 1. The id is widened
  // before the multiplication, which would overflow 32 bits for kFar.
  auto offset = [](std::uint32_t sector) { return (std::int64_t{sector} + 1) * kSector; };
  // The offset of kFar + 2 is the end of sector kFar + 1, the second and last one of the stream.
  auto file = std::make_unique<SparseFile>(offset(kFar + 2));
  CompoundImage header = CompoundBuilder().Build({4, false, 1});
  header.SetU32(44, kFatSectors);
  header.SetU32(48, kDirectory);
  // No mini FAT: its start is the end mark and its count 0, which have to agree.
  header.SetU32(60, 0xFFFFFFFE);
  header.SetU32(64, 0);
  header.SetU32(68, kDifat);
  header.SetU32(72, 1);
  for (std::uint32_t i = 0; i < 109; ++i)
    header.SetU32(76 + 4 * i, i);
  file->Put(0, std::vector<std::uint8_t>(header.bytes.begin(), header.bytes.begin() + 512));
  // The header lists FAT sectors 0 to 108, and this sector lists the other 916 from its first slot
  // on. Slots not used keep 0xFF, which reads as -1.
  std::vector<std::uint8_t> difat(kSector, 0xFF);
  for (std::uint32_t i = 109; i < kFatSectors; ++i)
    for (int b = 0; b < 4; ++b)
      difat[4 * (i - 109) + b] = static_cast<std::uint8_t>(i >> (8 * b));
  file->Put(offset(kDifat), difat);
  auto fat_entry = [&](std::uint32_t id, std::uint32_t value) {
    // Sector 1,048,577 has its entry in FAT sector 1024 at byte 4. Entries that are never written
    // read as zero and belong to no chain followed here.
    file->Put32(offset(id / kPerSector) + 4 * (id % kPerSector), value);
  };
  for (std::uint32_t id = 0; id < kFatSectors; ++id)
    fat_entry(id, 0xFFFFFFFD);
  fat_entry(kDifat, 0xFFFFFFFC);
  fat_entry(kDirectory, 0xFFFFFFFE);
  // 5000 bytes need two sectors of 4096, so the chain is kFar, kFar + 1 and then the end mark.
  fat_entry(kFar, kFar + 1);
  fat_entry(kFar + 1, 0xFFFFFFFE);
  // The directory: the root without a mini stream, and one stream in the far sectors.
  CompoundBuilder names;
  names.AddStream("far", PatternBytes(5000, 8));
  // A small real document lends its directory sector, so names, types and the size of 5000 need
  // not be written by hand. At that size the stream uses standard sectors and no mini stream is
  // needed.
  CompoundImage model = names.Build({4, false, 1});
  std::vector<std::uint8_t> directory(
      model.bytes.begin() + static_cast<std::ptrdiff_t>(model.DirectoryEntryOffset(0)),
      model.bytes.begin() + static_cast<std::ptrdiff_t>(model.DirectoryEntryOffset(0) + kSector));
  // Record 1 starts at byte 128, and its first sector id lies at 116 within it; only this field
  // has to point to the far sectors.
  for (int b = 0; b < 4; ++b)
    directory[128 + 116 + b] = static_cast<std::uint8_t>(kFar >> (8 * b));
  file->Put(offset(kDirectory), directory);
  const std::vector<std::uint8_t> far = PatternBytes(5000, 8);
  file->Put(offset(kFar), far);

  TLaolaFile reader;
  ASSERT_TRUE(reader.Open(std::move(file), TString("far")).IsOk());
  EXPECT_EQ(StreamBytes(reader, EntryAt(reader, "far")), far);
}

}  // namespace

namespace {

// Damaged copies of a document: whatever the check and the reader answer, they end, stay in
// bounds (the sanitizer build watches) and never hand out more bytes than the file holds.
TEST(TLaolaFile, RandomDamageEndsPromptlyInBounds) {
  CompoundBuilder builder;
  builder.AddStream("a", PatternBytes(100, 1));
  builder.AddStream("b/c", PatternBytes(5000, 2));
  builder.AddStream("b/d", PatternBytes(700, 3));
  const CompoundImage image = builder.Build({3, true, 4});
  // A fixed seed gives the same damage in each run, so a failing round can be repeated.
  std::mt19937 random(99);
  for (int round = 0; round < 1000; ++round) {
    std::vector<std::uint8_t> bytes = image.bytes;
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int k = 0; k < flips; ++k) {
      // Mostly the header and the tables, where a change matters most.
      const std::size_t at = random() % 2 ? random() % 512 : random() % bytes.size();
      bytes[at] = static_cast<std::uint8_t>(random());
    }
    platform::FilePtr file = compoundtest::StdioCopy(bytes);
    cfb_close(cfb_open(file.get()));
    TLaolaFile reader;
    // A refused image is a good answer; only one that opens is examined further.
    if (!OpenImage(reader, bytes).IsOk()) continue;
    std::vector<TLaolaDirectoryEntry*> found;
    (void)reader.FindDirectoryEntries(TString("Root"), found);
    TLaolaDirectoryEntry* root = nullptr;
    ASSERT_TRUE(reader.GetRootEntry(&root).IsOk());
    // Each entry of the tree is asked for a stream, storages and the root included, and errors are
    // accepted.
    std::vector<TLaolaDirectoryEntry*> pending{root};
    while (!pending.empty()) {
      TLaolaDirectoryEntry* e = pending.back();
      pending.pop_back();
      if (!e) continue;
      for (TLaolaDirectoryEntry* next : {e->left.get(), e->right.get(), e->child.get()})
        pending.push_back(next);
      std::unique_ptr<TByteBuffer> out;
      if (reader.GetEntryStream(e, 0, out).IsOk()) {
        // A chain that was followed round a cycle up to a damaged, large size would break this
        // bound.
        EXPECT_LE(out->Size(), bytes.size());
      }
    }
  }
}

}  // namespace
