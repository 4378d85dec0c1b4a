#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <vector>

#include "base/file/TFile.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

// A stream over an owned copy of `count` bytes 0, 1, 2, ...
std::unique_ptr<TMemFile> OwnedStream(std::size_t count) {
  auto* block = static_cast<std::uint8_t*>(std::malloc(count));
  for (std::size_t i = 0; i < count; ++i)
    block[i] = static_cast<std::uint8_t>(i);
  return TMemFile::Create(count, block, true);
}

TEST(TMemFile, CreateRefusesAnEmptyOrMissingBlock) {
  std::uint8_t byte = 0;
  EXPECT_EQ(TMemFile::Create(0, &byte, false), nullptr);
  EXPECT_EQ(TMemFile::Create(10, nullptr, false), nullptr);
}

TEST(TMemFile, SeeksStayInsideTheStream) {
  struct Case {
    std::int64_t start, offset;
    std::uint16_t origin;
    std::int64_t result, position;
  };
  const Case cases[] = {
      {50, 0, kSeekEnd, 100, 100},      {50, -100, kSeekEnd, 0, 0},    {50, 1, kSeekEnd, 0, 50},
      {50, -101, kSeekEnd, 0, 50},      {50, 101, kSeekBegin, 0, 50},  {0, -1, kSeekCurrent, 0, 0},
      {50, 50, kSeekCurrent, 100, 100}, {50, 51, kSeekCurrent, 0, 50}, {50, 10, 7, 0, 50},
      {50, 100, kSeekBegin, 100, 100},
  };
  for (const Case& c : cases) {
    auto stream = OwnedStream(100);
    ASSERT_EQ(stream->Seek(c.start, kSeekBegin), c.start);
    EXPECT_EQ(stream->Seek(c.offset, c.origin), c.result) << c.offset << " from " << c.origin;
    EXPECT_EQ(stream->Tell(), c.position) << c.offset << " from " << c.origin;
  }
}

TEST(TMemFile, ReadsAndWindowsStopAtTheEnd) {
  auto stream = OwnedStream(100);
  std::uint8_t bytes[10] = {};
  ASSERT_EQ(stream->Seek(95, kSeekBegin), 95);
  EXPECT_EQ(stream->Read(10, bytes), 5u);
  EXPECT_EQ(bytes[0], 95);
  EXPECT_EQ(stream->Tell(), 100);
  EXPECT_EQ(stream->Read(10, bytes), 0u);

  std::uint8_t* begin = nullptr;
  std::uint8_t* end = nullptr;
  ASSERT_EQ(stream->Seek(40, kSeekBegin), 40);
  EXPECT_EQ(stream->GetBufferPtr(kBufferReadWindow, ~std::uint64_t{0}, &begin, &end), 60u);
  EXPECT_EQ(end - begin, 60);
  EXPECT_EQ(*begin, 40);
  EXPECT_EQ(stream->Tell(), 100);
  ASSERT_EQ(stream->Seek(95, kSeekBegin), 95);
  EXPECT_EQ(stream->GetBufferPtr(kBufferReadWindow, 16, &begin, &end), 5u);
  EXPECT_EQ(stream->GetBufferPtr(kBufferReadWindow, 16, &begin, &end), 0u);
  EXPECT_EQ(stream->GetBufferPtr(kBufferQuery, 0, nullptr, nullptr), 1u);
  EXPECT_EQ(stream->GetBufferPtr(kBufferWriteWindow, 16, &begin, &end), 0u);
}

TEST(TMemFile, WritesGrowAnOwnedBlockWithSlack) {
  auto stream = OwnedStream(4);
  const std::vector<std::uint8_t> data(10, 0xAB);
  EXPECT_EQ(stream->Write(data.size(), data.data()), 10u);
  EXPECT_EQ(stream->GetLength(), 4106);  // the written end plus 4096
  EXPECT_EQ(stream->Tell(), 10);
  EXPECT_EQ(stream->Data()[9], 0xAB);
  EXPECT_EQ(stream->Data()[4105], 0);
  EXPECT_EQ(stream->Write(0, data.data()), 0u);
  // Many small appends at the written end stay correct (growth is geometric behind the
  // visible length rule).
  std::int64_t written = 10;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(stream->Seek(written, kSeekBegin), written);
    const std::vector<std::uint8_t> piece(10, static_cast<std::uint8_t>(i));
    ASSERT_EQ(stream->Write(piece.size(), piece.data()), 10u);
    written += 10;
  }
  EXPECT_GE(stream->GetLength(), written);
  EXPECT_LE(stream->GetLength(), written + 4096);
  EXPECT_EQ(stream->Data()[10 + 1999 * 10], static_cast<std::uint8_t>(1999));
  EXPECT_EQ(stream->Data()[10 + 1000 * 10 + 9], static_cast<std::uint8_t>(1000));
}

TEST(TMemFile, ABorrowedBlockIsNeverMoved) {
  std::uint8_t block[8] = {};
  auto stream = TMemFile::Create(sizeof block, block, false);
  const std::uint8_t data[4] = {1, 2, 3, 4};
  EXPECT_EQ(stream->Write(4, data), 4u);  // inside the block
  EXPECT_EQ(block[3], 4);
  EXPECT_EQ(stream->Write(8, data), 0u);  // would grow it: refused, nothing changes
  EXPECT_EQ(stream->Tell(), 4);
  EXPECT_EQ(stream->GetLength(), 8);
  EXPECT_EQ(stream->GetBufferPtr(kBufferCommit, 10, nullptr, nullptr), 0u);
  EXPECT_EQ(stream->GetLength(), 8);
}

TEST(TMemFile, CommitMovesPositionAndLength) {
  auto stream = OwnedStream(100);
  ASSERT_EQ(stream->Seek(95, kSeekBegin), 95);
  EXPECT_EQ(stream->GetBufferPtr(kBufferCommit, 10, nullptr, nullptr), 0u);
  EXPECT_EQ(stream->Tell(), 105);
  EXPECT_EQ(stream->GetLength(), 105);
  // The committed bytes exist: a read over them stays inside the block.
  std::uint8_t bytes[10];
  ASSERT_EQ(stream->Seek(95, kSeekBegin), 95);
  EXPECT_EQ(stream->Read(10, bytes), 10u);
}

TEST(TStdioFile, ModeLettersFollowTheFlags) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x1001, "wt"},  {0x1000, "w+t"}, {0x3001, "at"}, {0x3000, "a+t"}, {0x0001, "at"},
      {0x0002, "r+t"}, {0x0000, "rt"},  {0x8000, "rb"}, {0x9001, "wb"},  {0x1003, "wt"},
  };
  for (const auto& [flags, mode] : cases)
    EXPECT_EQ(TStdioFile::ModeFromFlags(flags), mode) << std::hex << flags;
}

TEST(TStdioFile, WritesReadsAndSeeksAFile) {
  testsupport::ScratchFolder scratch;
  const TString path((scratch.Path() / "stream.bin").string().c_str());
  {
    auto out = TStdioFile::Open(path, kOpenWrite);
    ASSERT_NE(out, nullptr);
    std::vector<std::uint8_t> data(1000);
    std::iota(data.begin(), data.end(), 0);
    EXPECT_EQ(out->Write(data.size(), data.data()), 1000u);
    EXPECT_TRUE(out->Flush().IsOk());
    EXPECT_EQ(out->GetBufferPtr(kBufferQuery, 0, nullptr, nullptr), 0u);
  }
  auto in = TStdioFile::Open(path, kOpenRead);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->GetLength(), 1000);
  EXPECT_EQ(in->Tell(), 0);  // measuring does not move
  EXPECT_EQ(in->Seek(-10, kSeekEnd), 990);
  std::uint8_t bytes[20];
  EXPECT_EQ(in->Read(20, bytes), 10u);
  EXPECT_EQ(bytes[0], static_cast<std::uint8_t>(990));
  EXPECT_EQ(in->Seek(0, kSeekBegin), 0);
  EXPECT_EQ(TStdioFile::Open(TString((scratch.Path() / "missing.bin").string().c_str()), kOpenRead), nullptr);
}

TEST(TStdioFile, AttachLeavesTheStreamToItsOwner) {
  EXPECT_EQ(TStdioFile::Attach(nullptr, false), nullptr);
  testsupport::ScratchFolder scratch;
  std::FILE* stream = platform::OpenFile((scratch.Path() / "attached.bin").string(), "wb+");
  ASSERT_NE(stream, nullptr);
  {
    auto file = TStdioFile::Attach(stream, false);
    EXPECT_EQ(file->Write(3, "abc"), 3u);
    EXPECT_TRUE(file->Path().IsEmpty());
  }
  EXPECT_EQ(std::fputc('d', stream), 'd');  // still open
  EXPECT_EQ(std::fclose(stream), 0);
}

TEST(TStdioFile, FlushReportsAShortWrite) {
  // A stream opened for reading refuses writes: the flush after them reports code 13.
  testsupport::ScratchFolder scratch;
  const std::string path = (scratch.Path() / "readonly.bin").string();
  { platform::FilePtr(platform::OpenFile(path, "wb")); }
  auto file = TStdioFile::Open(TString(path.c_str()), kOpenRead);
  ASSERT_NE(file, nullptr);
  EXPECT_LT(file->Write(3, "abc"), 3u);
  EXPECT_EQ(file->Flush().GetCode(), kNotEnoughBytesWritten);
}

}  // namespace
