/*
 * Tests buffered reading through TArchive over memory streams, stdio files and a stream that
 * counts its calls. The central test runs random seeks and reads and keeps its own logical
 * position beside the archive's; after each step the two must agree, and delivered bytes must
 * equal the pattern at that position. The shorter tests fix single rules: byte order flags, short
 * reads, clamped and refused seeks, buffering without stream calls, and where an attached stream
 * stands after the archive is gone. The archive takes its stream by unique_ptr, so a test that
 * wants to look at the stream later keeps a raw pointer or the FILE first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "base/file/TArchive.h"
#include "platform/Platform.h"
#include "support/CompoundBuilder.h"
#include "support/TestSupport.h"

namespace {

// Copies the bytes into a malloc block, because callers often pass a temporary vector that is gone
// before the stream is read. The block is not freed here, and callers pass at least one byte.
std::unique_ptr<TMemFile> MemoryStream(const std::vector<std::uint8_t>& bytes) {
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(block, bytes.data(), bytes.size());
  return TMemFile::Create(bytes.size(), block, true);
}

// A stream that counts the calls made on it and can refuse every seek.
class CountingStream final : public TFile {
 public:
  explicit CountingStream(std::unique_ptr<TFile> inner) : inner_(std::move(inner)) {}
  std::int64_t Seek(std::int64_t offset, std::uint16_t origin) override {
    ++seeks;
    // A refused seek leaves the inner stream where it was, yet it is still counted. The answer 0
    // is also what a successful move to position 0 gives, so the archive cannot judge by the
    // number alone.
    return refuseSeeks ? 0 : inner_->Seek(offset, origin);
  }
  std::int64_t GetLength() override { return inner_->GetLength(); }
  std::int64_t Tell() override { return inner_->Tell(); }
  std::uint64_t Read(std::uint64_t count, void* buffer) override {
    ++reads;
    return inner_->Read(count, buffer);
  }
  std::uint64_t Write(std::uint64_t, const void*) override { return 0; }
  // Offers no window into the inner stream's memory, although that is a memory stream here, so the
  // bytes have to come through Read, where calls are counted.
  std::uint64_t GetBufferPtr(std::uint16_t, std::uint64_t, std::uint8_t**, std::uint8_t**) override {
    return 0;
  }

  bool refuseSeeks = false;
  int seeks = 0;
  int reads = 0;

 private:
  std::unique_ptr<TFile> inner_;
};

// Reads `width` bytes at the archive's position through the matching typed read.
TError ReadTyped(TArchive& archive, int width, std::uint64_t& value) {
  // For widths 1, 2 and 4 the value is overwritten even when the read fails, with the 0 that v
  // starts from; callers must look at the error first. Width 8 takes the default branch and reads
  // straight into the caller's value.
  switch (width) {
    case 1: {
      std::uint8_t v = 0;
      TError e = archive.ReadU8(&v);
      value = v;
      return e;
    }
    case 2: {
      std::uint16_t v = 0;
      TError e = archive.ReadU16(&v);
      value = v;
      return e;
    }
    case 4: {
      std::uint32_t v = 0;
      TError e = archive.ReadU32(&v);
      value = v;
      return e;
    }
    default:
      return archive.ReadU64(&value);
  }
}

// Works out the expected value independently of the archive, from the highest byte down: bytes {1,
// 2} at width 2 give 2, then (2 << 8) | 1 = 0x0201. There is no bounds check, so at + width must
// not pass the end.
std::uint64_t LittleEndianAt(const std::vector<std::uint8_t>& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | bytes[at + i];
  return value;
}

enum class Backing { kMemory, kFile };

// The parameters are the kind of stream and the archive's buffer size; two of each make four runs.
class ArchiveModel : public ::testing::TestWithParam<std::tuple<Backing, std::uint64_t>> {};

// Random reads and in-range seeks against a model of the logical position: every byte
// delivered is the byte at that position of the pattern.
TEST_P(ArchiveModel, DeliversTheBytesAtTheLogicalPosition) {
  const auto [backing, buffer_size] = GetParam();
  const std::vector<std::uint8_t> pattern = testsupport::PatternBytes(20000, 7);
  // Declared before the stream and the archive, so it is destroyed after both and the file in the
  // folder is no longer in use by then.
  testsupport::ScratchFolder scratch;
  std::unique_ptr<TFile> file;
  if (backing == Backing::kMemory) {
    file = MemoryStream(pattern);
  } else {
    const std::string path = (scratch.Path() / "pattern.bin").string();
    {
      // The inner block ends the writer's life before the file is opened for reading; otherwise
      // bytes could still sit in the stdio buffer.
      platform::FilePtr out(platform::OpenFile(path, "wb"));
      ASSERT_EQ(std::fwrite(pattern.data(), 1, pattern.size(), out.get()), pattern.size());
    }
    file = TStdioFile::Open(TString(path.c_str()), kOpenRead);
  }
  TArchive archive(std::move(file), kArchiveLoading, buffer_size);
  // The model's position. Each successful seek or read below must be mirrored here, or the
  // comparison with GetPosition at the end of a step fails.
  std::int64_t at = 0;
  auto check_bytes = [&](std::size_t count) {
    std::vector<std::uint8_t> got(count);
    const std::uint64_t delivered = archive.Read(count, got.data());
    // Reads are cut at the end of the pattern: at 19990, a request for 100 bytes must deliver 10,
    // and at 20000 it must deliver 0.
    const std::size_t expected = static_cast<std::size_t>(std::min<std::int64_t>(count, 20000 - at));
    // A failed ASSERT leaves only this lambda, not the test, so `at` stays unadvanced and later
    // checks may fail as a consequence. The first reported failure is the one to look at.
    ASSERT_EQ(delivered, expected) << "at " << at;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + expected, pattern.begin() + at)) << "at " << at;
    at += static_cast<std::int64_t>(expected);
  };
  // The cases that a stale window used to get wrong.
  check_bytes(1);
  // From 1 the jump goes to 10001, further than either buffer size reaches, and the step back then
  // gives 9985, just before the place jumped to.
  ASSERT_TRUE(archive.Seek(10000, kSeekCurrent).IsOk());
  at += 10000;
  ASSERT_TRUE(archive.Seek(-16, kSeekCurrent).IsOk());
  at -= 16;
  EXPECT_EQ(at, 9985);
  check_bytes(8);
  ASSERT_TRUE(archive.Seek(0, kSeekBegin).IsOk());
  at = 0;
  // 5000 bytes are more than either buffer holds, so the relative move back to 0 has to leave the
  // current window.
  check_bytes(5000);
  ASSERT_TRUE(archive.Seek(-5000, kSeekCurrent).IsOk());
  at = 0;
  check_bytes(3);

  // A fixed seed makes each run take the same steps, so a failure can be repeated.
  std::mt19937 random(11);
  for (int step = 0; step < 3000; ++step) {
    // Values 4 and 5 both fall through to the typed reads, which therefore come up twice as often
    // as each other action.
    const int action = static_cast<int>(random() % 6);
    if (action == 0) {
      // The modulus 20001 lets the target be 20000, the end itself, from where a read delivers
      // nothing.
      const auto target = static_cast<std::int64_t>(random() % 20001);
      ASSERT_TRUE(archive.Seek(target, kSeekBegin).IsOk());
      at = target;
    } else if (action == 1) {
      const auto target = static_cast<std::int64_t>(random() % 20001);
      ASSERT_TRUE(archive.Seek(target - at, kSeekCurrent).IsOk());
      at = target;
    } else if (action == 2) {
      const std::int64_t back = static_cast<std::int64_t>(random() % 300);
      // Offsets from the end count backwards and are given as positive numbers: 299 leads to
      // 19701.
      ASSERT_TRUE(archive.Seek(back, kSeekEnd).IsOk());
      at = 20000 - back;
    } else if (action == 3) {
      check_bytes(random() % 9000);
    } else {
      // Shifting 1 by 0 to 3 gives the widths 1, 2, 4 and 8.
      const int width = 1 << (random() % 4);
      std::uint64_t value = 0;
      const TError read = ReadTyped(archive, width, value);
      if (at + width <= 20000) {
        ASSERT_TRUE(read.IsOk()) << "at " << at;
        ASSERT_EQ(value, LittleEndianAt(pattern, static_cast<std::size_t>(at), width)) << "at " << at;
        at += width;
      } else {
        // A typed read that does not fit fails as a whole: at 19998 a width of 4 takes none of the
        // two bytes left. The model position stays, and the check below confirms that the
        // archive's did too.
        ASSERT_EQ(read.GetCode(), kEndOfArchive);
      }
    }
    ASSERT_EQ(archive.GetPosition(), static_cast<std::uint64_t>(at));
  }
}

INSTANTIATE_TEST_SUITE_P(BackingsAndBuffers, ArchiveModel,
                         ::testing::Combine(::testing::Values(Backing::kMemory, Backing::kFile),
                                            ::testing::Values(std::uint64_t{128}, std::uint64_t{4096})));

TEST(TArchive, ByteOrderFollowsTheModeFlags) {
  // The stream holds 1, 2, 3, 4, so 0x04030201 is the plain little-endian value and 0x01020304 the
  // swapped one. Forbidding beats a wanted swap, but a forced swap beats forbidding.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {kArchiveLoading, 0x04030201},
      {kArchiveLoading | kArchiveSwapWanted | kArchiveSwapForbidden, 0x04030201},
      {kArchiveLoading | kArchiveSwapWanted, 0x01020304},
      {kArchiveLoading | kArchiveSwapForced | kArchiveSwapForbidden, 0x01020304},
  };
  for (const auto& [mode, expected] : cases) {
    TArchive archive(MemoryStream({1, 2, 3, 4, 5, 6, 7, 8}), mode);
    std::uint32_t value = 0;
    ASSERT_TRUE(archive.ReadU32(&value).IsOk());
    EXPECT_EQ(value, expected) << std::hex << mode;
    EXPECT_EQ(archive.IsByteSwapping(), expected == 0x01020304);
  }
  TArchive archive(MemoryStream({1, 2, 3, 4, 5, 6, 7, 8}), kArchiveLoading | kArchiveSwapWanted);
  archive.SetNoByteSwap();
  std::uint64_t value = 0;
  ASSERT_TRUE(archive.ReadU64SwappedHalves(&value).IsOk());
  EXPECT_EQ(value, 0x0807060504030201u);  // swap halves is never set: a plain 64-bit read
}

TEST(TArchive, ArraysAreReversedElementByElement) {
  TArchive archive(MemoryStream({1, 2, 3, 4, 5, 6}), kArchiveLoading | kArchiveSwapForced);
  std::uint16_t values[4] = {};
  // The result counts bytes, not elements: four elements ask for 8 bytes and the stream has 6.
  // Swapped, the bytes 1, 2 read as 0x0102 instead of 0x0201.
  EXPECT_EQ(archive.ReadU16Array(4, values), 6u);  // short: three arrived, all four reversed
  EXPECT_EQ(values[0], 0x0102);
  EXPECT_EQ(values[2], 0x0506);
}

TEST(TArchive, TheEndGivesCode2WithoutMoving) {
  TArchive archive(MemoryStream({1, 2, 3}), kArchiveLoading);
  // The preset value shows that a failed read leaves the caller's variable alone. The bulk read
  // afterwards still gets all three bytes, so the failure consumed nothing.
  std::uint32_t value = 0xDEADBEEF;
  EXPECT_EQ(archive.ReadU32(&value).GetCode(), kEndOfArchive);
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_EQ(archive.GetPosition(), 0u);
  std::uint8_t bytes[10];
  EXPECT_EQ(archive.Read(10, bytes), 3u);
  EXPECT_EQ(archive.Read(0, bytes), 0u);
}

TEST(TArchive, SeeksFromTheEndAndUnknownOrigins) {
  TArchive archive(MemoryStream(testsupport::PatternBytes(100, 1)), kArchiveLoading);
  EXPECT_TRUE(archive.Seek(1000, kSeekEnd).IsOk());  // clamped at the start
  EXPECT_EQ(archive.GetPosition(), 0u);
  EXPECT_TRUE(archive.Seek(10, kSeekEnd).IsOk());
  EXPECT_EQ(archive.GetPosition(), 90u);
  EXPECT_TRUE(archive.Seek(5, 9).IsOk());  // nothing moves
  EXPECT_EQ(archive.GetPosition(), 90u);
  EXPECT_EQ(archive.GetLength(), 100);
}

TEST(TArchive, ARefusedMoveDeliversNothingUntilASeekSucceeds) {
  auto counting = std::make_unique<CountingStream>(MemoryStream(testsupport::PatternBytes(10000, 3)));
  // Taken before the move; it stays valid only as long as the archive, which then owns the stream.
  CountingStream* stream = counting.get();
  TArchive archive(std::move(counting), kArchiveLoading, 128);
  std::uint8_t byte = 0;
  ASSERT_TRUE(archive.ReadU8(&byte).IsOk());
  stream->refuseSeeks = true;
  // With a buffer of 128 bytes, a jump of 5000 cannot be served from memory and must ask the
  // stream, which refuses.
  EXPECT_EQ(archive.Seek(5000, kSeekCurrent).GetCode(), kCantSeek);
  EXPECT_EQ(archive.GetPosition(), 5001u);  // the position has moved all the same
  EXPECT_EQ(archive.ReadU8(&byte).GetCode(), kEndOfArchive);
  std::uint8_t bytes[4];
  EXPECT_EQ(archive.Read(4, bytes), 0u);
  stream->refuseSeeks = false;
  // Counts from the position that moved despite the refusal: 5001 - 1 = 5000, the index the last
  // check uses.
  ASSERT_TRUE(archive.Seek(-1, kSeekCurrent).IsOk());
  ASSERT_TRUE(archive.ReadU8(&byte).IsOk());
  EXPECT_EQ(byte, testsupport::PatternBytes(10000, 3)[5000]);
}

TEST(TArchive, AMoveBackToTheStartIsASuccess) {
  // A relative move that lands on stream position 0 makes the stream answer 0.
  TArchive archive(MemoryStream(testsupport::PatternBytes(1000, 2)), kArchiveLoading, 128);
  std::uint8_t bytes[300];
  // 300 bytes run past the 128-byte buffer, so position 0 has left the window and the move back
  // needs the stream.
  ASSERT_EQ(archive.Read(300, bytes), 300u);
  EXPECT_TRUE(archive.Seek(-300, kSeekCurrent).IsOk());
  EXPECT_TRUE(archive.Seek(0, kSeekBegin).IsOk());  // right after construction as well
}

TEST(TArchive, SeeksInsideTheWindowMakeNoStreamCalls) {
  auto counting = std::make_unique<CountingStream>(MemoryStream(testsupport::PatternBytes(4096, 4)));
  CountingStream* stream = counting.get();
  TArchive archive(std::move(counting), kArchiveLoading, 4096);
  std::uint32_t value = 0;
  ASSERT_TRUE(archive.ReadU32(&value).IsOk());
  // Counted after the first read has filled the window. The buffer is as large as the stream, and
  // the last record ends at 40 * 99 + 4 = 3964, so nothing below needs another call.
  const int seeks = stream->seeks;
  const int reads = stream->reads;
  for (int record = 0; record < 100; ++record) {
    ASSERT_TRUE(archive.Seek(40 * record, kSeekBegin).IsOk());
    ASSERT_TRUE(archive.ReadU32(&value).IsOk());
    ASSERT_TRUE(archive.Seek(-4, kSeekCurrent).IsOk());
  }
  EXPECT_EQ(stream->seeks, seeks);
  EXPECT_EQ(stream->reads, reads);
}

TEST(TArchive, CloseHandsTheStreamBackAtThePosition) {
  testsupport::ScratchFolder scratch;
  const std::string path = (scratch.Path() / "close.bin").string();
  {
    platform::FilePtr out(platform::OpenFile(path, "wb"));
    const std::vector<std::uint8_t> bytes = testsupport::PatternBytes(8192, 5);
    std::fwrite(bytes.data(), 1, bytes.size(), out.get());
  }
  platform::FilePtr stream(platform::OpenFile(path, "rb"));
  {
    // Attached with false, the FILE stays open when the archive goes, and its position can still
    // be asked for below. It must be 10, what the reader consumed, and not where buffering had
    // taken the stream.
    TArchive archive(TStdioFile::Attach(stream.get(), false), kArchiveLoading);
    std::uint8_t bytes[10];
    ASSERT_EQ(archive.Read(10, bytes), 10u);
  }  // the destructor flushes as Close does
  EXPECT_EQ(platform::TellFile(stream.get()), 10);
}

TEST(TArchive, SmallBuffersBecome128AndDirectStreamsAreReadInPlace) {
  // A size of 16 is below the minimum, so this buffer must not be used; the zeros make a stray
  // write visible.
  std::uint8_t caller[64] = {};
  TArchive archive(MemoryStream(testsupport::PatternBytes(500, 6)), kArchiveLoading, 16, caller);
  std::uint8_t bytes[200];
  EXPECT_EQ(archive.Read(200, bytes), 200u);
  EXPECT_EQ(std::memcmp(bytes, testsupport::PatternBytes(500, 6).data(), 200), 0);
  for (std::uint8_t b : caller)
    EXPECT_EQ(b, 0);  // the caller's buffer was ignored
  const TRuntimeClass* record = nullptr;
  ASSERT_TRUE(archive.GetRuntimeClass(&record).IsOk());
  EXPECT_STREQ(record->className, "TArchive");
  // The root record's base is the record itself, not null, so a walk up the bases has to stop at
  // that self-link.
  EXPECT_EQ(record->base, record);
}

TEST(KV_CObject, RecordsMakeObjects) {
  const TRuntimeClass* record = nullptr;
  auto object = KV_CObject::CreateObject();
  ASSERT_TRUE(object->GetRuntimeClass(&record).IsOk());
  EXPECT_STREQ(record->className, "KV_CObject");
  EXPECT_EQ(record->schema, 0x80000000u);
  EXPECT_NE(record->factory(), nullptr);
  EXPECT_STREQ(TArchiveObject::kRuntimeClass.base->className, "TArchive");
}

}  // namespace
