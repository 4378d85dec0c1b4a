/*
 * Tests the structural check of compound documents by building small valid images, damaging chosen
 * fields and seeing whether cfb_open still returns a context. Images go through a stdio copy, and
 * a null context means rejection. Where damage is tolerated, the tests also look at the resulting
 * directory, whose entries are renumbered. The last test makes each allocation fail in turn, with
 * shared counters that must be reset before a run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "CompoundTestSupport.h"
#include "base/file/laola/CompoundCheck.h"

namespace {

using testsupport::CompoundBuilder;
using testsupport::CompoundImage;
using testsupport::PatternBytes;

// Streams a and d are below the format's 4096-byte cutoff and belong in the mini stream, while b,
// with 6000 bytes, has regular sectors of its own. The name c/d adds a storage, so the directory
// has more than one level.
CompoundImage SmallDocument(int version = 3) {
  CompoundBuilder builder;
  builder.AddStream("a", PatternBytes(100, 1));
  builder.AddStream("b", PatternBytes(6000, 2));
  builder.AddStream("c/d", PatternBytes(10, 3));
  return builder.Build({version, true, 3});
}

bool Passes(const std::vector<std::uint8_t>& bytes) {
  platform::FilePtr file = compoundtest::StdioCopy(bytes);
  cfb_context* check = cfb_open(file.get());
  // Called for a rejected document too, so cfb_close is expected to accept null. It runs while the
  // file is still open.
  cfb_close(check);
  return check != nullptr;
}

TEST(CompoundCheck, WholeDocumentsPass) {
  EXPECT_TRUE(Passes(SmallDocument(3).bytes));
  EXPECT_TRUE(Passes(SmallDocument(4).bytes));
  CompoundBuilder no_mini;
  no_mini.AddStream("big", PatternBytes(5000, 4));
  const CompoundImage image = no_mini.Build();
  ASSERT_EQ(image.U32(60), 0xFFFFFFFEu);  // a mini FAT chain starting at -2: empty table
  EXPECT_TRUE(Passes(image.bytes));
}

TEST(CompoundCheck, StrictHeaderTests) {
  // One header field to overwrite: its byte offset, its width of 2 or 4 bytes, and the version of
  // the document that is damaged.
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
    int width;
    int version;
    bool passes;
  };
  // Most rows break one rule. The version 4 directory sector count is the exception: a wrong
  // number there is tolerated, while version 3 demands 0. In the last row 0x800000 sectors of 512
  // bytes make exactly 4 GB, one sector more than the row before.
  const Case cases[] = {
      {"version 3 with sector shift 12", 30, 12, 2, 3, false},
      {"version 4 with sector shift 9", 30, 9, 2, 4, false},
      {"minor version 0x3B", 24, 0x3B, 2, 3, false},
      {"byte order FEFF", 28, 0xFEFF, 2, 3, false},
      {"class id", 8, 1, 4, 3, false},
      {"mini stream cutoff 8192", 56, 8192, 4, 3, false},
      {"mini sector shift 7", 32, 7, 2, 3, false},
      {"major version 5", 26, 5, 2, 3, false},
      {"reserved word", 34, 1, 2, 3, false},
      {"version 3 with a directory sector count", 40, 1, 4, 3, false},
      {"version 4 with another directory sector count", 40, 7, 4, 4, true},
      {"FAT sector count 0x7FFFFF", 44, 0x7FFFFF, 4, 3, false},
      {"FAT sector count beyond 4 GB", 44, 0x800000, 4, 3, false},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that damage never adds up.
    CompoundImage image = SmallDocument(c.version);
    if (c.width == 2)
      image.SetU16(c.offset, static_cast<std::uint16_t>(c.value));
    else
      image.SetU32(c.offset, c.value);
    EXPECT_EQ(Passes(image.bytes), c.passes) << c.what;
  }
  const std::vector<std::uint8_t> whole = SmallDocument().bytes;
  EXPECT_FALSE(Passes(std::vector<std::uint8_t>(whole.begin(), whole.begin() + 300)));  // no whole header
}

TEST(CompoundCheck, DamagedChainsFail) {
  {
    CompoundImage image = SmallDocument();
    // The last directory sector now leads back to the first, so following the chain without a
    // limit would never end.
    image.SetFatEntry(image.directoryChain.back(), image.directoryChain.front());  // a loop
    EXPECT_FALSE(Passes(image.bytes));
  }
  {
    CompoundImage image = SmallDocument();
    image.SetFatEntry(image.directoryChain.back(), 0x7FFFFFF0);  // beyond the highest sector: ends
    EXPECT_TRUE(Passes(image.bytes));
  }
  {
    // A self-linked DIFAT sector behind a FAT count that the file cannot hold.
    CompoundImage image = SmallDocument();
    // Stream b's first sector is sacrificed as the DIFAT sector. Each of its 128 slots gets the
    // sector's own number, so the link to the next one points to itself whichever slot holds it.
    const std::uint32_t sector = image.chains.at("b")[0];
    for (std::size_t at = 0; at < 512; at += 4)
      image.SetU32(image.SectorOffset(sector) + at, sector);
    image.SetU32(68, sector);
    image.SetU32(72, 1);
    // The header has room for 109 FAT sector numbers, so a count of 200 forces the check on into
    // the DIFAT chain.
    image.SetU32(44, 200);
    EXPECT_FALSE(Passes(image.bytes));
  }
}

TEST(CompoundCheck, KeepsAllocatedEntriesAndRenumbersLinks) {
  CompoundBuilder builder;
  for (const char* name : {"a", "b", "c"})
    builder.AddStream(name, PatternBytes(10, 1));
  CompoundImage image = builder.Build();  // root 0; b 1 with a 2 on the left and c 3 on the right
  // Offset 66 in a directory entry is its type, 0 meaning unallocated; 68, 72 and 76 hold the
  // left, right and child ids.
  image.bytes[image.DirectoryEntryOffset(1) + 66] = 0;  // b becomes unallocated
  image.SetU32(image.DirectoryEntryOffset(0) + 76, 3);  // the root's child is now c,
  image.SetU32(image.DirectoryEntryOffset(3) + 68, 2);  // with a on its left
  image.SetU32(image.DirectoryEntryOffset(2) + 72, 1);  // and a link to the dropped entry
  platform::FilePtr file = compoundtest::StdioCopy(image.bytes);
  cfb_context* check = cfb_open(file.get());
  ASSERT_NE(check, nullptr);
  // The old ids 0, 2 and 3 close up to 0, 1 and 2. So the root's child 3 becomes 2, c's left link
  // 2 becomes 1, and a's link to the dropped b becomes the no-entry value.
  ASSERT_EQ(check->directory_count, 3u);
  EXPECT_EQ(check->directory[0].child, 2u);
  EXPECT_EQ(check->directory[2].left, 1u);
  EXPECT_EQ(check->directory[1].right, 0xFFFFFFFFu);
  cfb_close(check);
  // The stream is still open.
  ASSERT_EQ(std::fseek(file.get(), 0, SEEK_SET), 0);
  // 0xD0 is the first byte of the format's signature; reading it shows that cfb_close leaves the
  // caller's stream usable.
  EXPECT_EQ(std::fgetc(file.get()), 0xD0);
}

TEST(CompoundCheck, BadDirectoriesFail) {
  CompoundBuilder builder;
  builder.AddStream("a", PatternBytes(10, 1));
  {
    CompoundImage image = builder.Build();
    // A directory entry takes 128 bytes, so this is the number of slots, used or not. Ids run from
    // 0 to one less, which makes this the smallest invalid id.
    const std::uint32_t entries =
        image.sectorSize / 128 * static_cast<std::uint32_t>(image.directoryChain.size());
    image.SetU32(image.DirectoryEntryOffset(1) + 76, entries);  // a child id equal to the count
    EXPECT_FALSE(Passes(image.bytes));
    // Putting the no-entry value back makes the same image pass, so the child id alone caused the
    // failure.
    image.SetU32(image.DirectoryEntryOffset(1) + 76, 0xFFFFFFFF);
    EXPECT_TRUE(Passes(image.bytes));
  }
  {
    CompoundImage image = builder.Build();
    for (std::uint32_t id = 0; id < 4; ++id)
      image.bytes[image.DirectoryEntryOffset(id) + 66] = 0;
    EXPECT_FALSE(Passes(image.bytes));  // no allocated entry at all
  }
}

// Allocation functions that fail at the k-th call and count what is still held.
struct Allocations {
  // -1 means no failure, since `calls` counts up from 0. The state is static because the
  // allocators are passed as plain functions without a context.
  static inline int failAt = -1;
  static inline int calls = 0;
  static inline std::set<void*> held;
  static void* Allocate(std::size_t size) {
    if (calls++ == failAt) return nullptr;
    void* block = std::malloc(size);
    held.insert(block);
    return block;
  }
  static void* Reallocate(void* block, std::size_t size) {
    // As with realloc itself, a failure leaves the old block allocated. It stays in `held`, so the
    // check must still release it.
    if (calls++ == failAt) return nullptr;
    // Removed before the call, because the old address may no longer be valid afterwards. Erasing
    // a null block does nothing.
    held.erase(block);
    void* moved = std::realloc(block, size);
    held.insert(moved);
    return moved;
  }
  static void Release(void* block) {
    held.erase(block);
    std::free(block);
  }
};

TEST(CompoundCheck, EveryFailingAllocationFailsTheCheckWithoutLeaks) {
  const CompoundImage image = SmallDocument();
  platform::FilePtr file = compoundtest::StdioCopy(image.bytes);
  Allocations::failAt = -1;
  Allocations::calls = 0;
  cfb_context* whole = cfb_open_with_allocators(file.get(), Allocations::Allocate, Allocations::Reallocate,
                                                Allocations::Release);
  ASSERT_NE(whole, nullptr);
  cfb_close(whole);
  EXPECT_TRUE(Allocations::held.empty());
  // The undisturbed run gives the number of allocations, so the loop can fail each one once. The
  // lower bound keeps the loop from passing with almost nothing tested.
  const int total = Allocations::calls;
  ASSERT_GT(total, 5);
  for (int k = 0; k < total; ++k) {
    Allocations::failAt = k;
    Allocations::calls = 0;
    // The same file serves each run without being rewound here, so opening must not depend on
    // where the previous run left it.
    EXPECT_EQ(cfb_open_with_allocators(file.get(), Allocations::Allocate, Allocations::Reallocate,
                                       Allocations::Release),
              nullptr)
        << "allocation " << k;
    EXPECT_TRUE(Allocations::held.empty()) << "allocation " << k;
  }
}

}  // namespace
