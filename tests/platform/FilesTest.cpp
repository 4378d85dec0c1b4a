// Files by UTF-8 names, 64-bit positions, exclusive and temporary files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

using platform::FilePtr;

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The folder's path with a backslash after it, as the project's path functions build them.
std::string WithBackslash(const testsupport::ScratchFolder& folder) {
  return Utf8(folder.Path()) + "\\";
}

std::string ReadAll(std::FILE* file) {
  std::string text;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    text.append(buffer, n);
  return text;
}

TEST(Files, UnicodeNamesAndBackslashes) {
  testsupport::ScratchFolder folder;
  const std::string path = WithBackslash(folder) + "Z\xC3\xBCrich \xE6\x97\xA5\xE6\x9C\xAC.txt";
  {
    FilePtr file(platform::OpenFile(path, "wt"));
    ASSERT_TRUE(file);
    std::fputs("one\ntwo\n", file.get());
  }
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / u8"Z\u00FCrich \u65E5\u672C.txt"));
  EXPECT_EQ(platform::FileSize(path), platform::kWindows ? 10 : 8);  // text mode writes CR LF there
  EXPECT_TRUE(platform::FileExists(path));
  EXPECT_FALSE(platform::IsDirectory(path));
  EXPECT_TRUE(platform::IsDirectory(WithBackslash(folder)));
  FilePtr file(platform::OpenFile(path, "rt"));
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadAll(file.get()), "one\ntwo\n");
  file.reset();
  EXPECT_TRUE(platform::RemoveFile(path));
  EXPECT_FALSE(platform::RemoveFile(path));
  EXPECT_FALSE(platform::FileExists(path));
  EXPECT_EQ(platform::OpenFile(path, "rb"), nullptr);
}

TEST(Files, SizesAndStatus) {
  testsupport::ScratchFolder folder;
  const std::string path = WithBackslash(folder) + "size.bin";
  FilePtr file(platform::OpenFile(path, "w+b"));
  ASSERT_TRUE(file);
  std::fwrite("0123456789", 1, 10, file.get());
  // Still buffered: the size comes from the stream, and the position stays.
  ASSERT_TRUE(platform::SeekFile(file.get(), 4, SEEK_SET));
  EXPECT_EQ(platform::FileSizeOf(file.get()), 10);
  EXPECT_EQ(platform::TellFile(file.get()), 4);
  std::fflush(file.get());
  EXPECT_EQ(platform::FileSize(path), 10);
  EXPECT_EQ(platform::FileSize(Utf8(folder.Path())), std::nullopt);  // not a regular file
  EXPECT_EQ(platform::FileSize(path + ".missing"), std::nullopt);

  const int descriptor = platform::FileDescriptor(file.get());
  ASSERT_GE(descriptor, 0);
  const auto status = platform::StatusOfDescriptor(descriptor);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->size, 10);
  EXPECT_TRUE(status->IsRegular());
  EXPECT_FALSE(status->IsDirectory());
  EXPECT_GT(status->modificationTime, 1'500'000'000);
  EXPECT_EQ(platform::FileDescriptor(nullptr), -1);
  EXPECT_EQ(platform::StatusOfDescriptor(-1), std::nullopt);
}

TEST(Files, PositionsBeyondFourGigabytes) {
  testsupport::ScratchFolder folder;
  const std::string path = WithBackslash(folder) + "large.bin";
  constexpr std::int64_t kFar = 5'000'000'000;  // past every 32-bit offset
  {
    FilePtr file(platform::OpenFile(path, "wb"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(platform::SeekFile(file.get(), kFar, SEEK_SET));
    EXPECT_EQ(platform::TellFile(file.get()), kFar);
    ASSERT_EQ(std::fputc('x', file.get()), 'x');
    EXPECT_EQ(platform::FileSizeOf(file.get()), kFar + 1);
  }
  EXPECT_EQ(platform::FileSize(path), kFar + 1);
  FilePtr file(platform::OpenFile(path, "rb"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(platform::SeekFile(file.get(), -1, SEEK_END));
  EXPECT_EQ(platform::TellFile(file.get()), kFar);
  EXPECT_EQ(std::fgetc(file.get()), 'x');
  // A stream may be placed past its end; reading there gives nothing.
  ASSERT_TRUE(platform::SeekFile(file.get(), kFar + 100, SEEK_SET));
  char byte;
  EXPECT_EQ(std::fread(&byte, 1, 1, file.get()), 0u);
  EXPECT_FALSE(platform::SeekFile(file.get(), -1, SEEK_SET));
}

TEST(Files, NewFilesAreExclusiveAndPrivate) {
  testsupport::ScratchFolder folder;
  const std::string path = WithBackslash(folder) + "new.bin";
  platform::OpenedFile created = platform::CreateNewFile(path);
  ASSERT_TRUE(created.file);
  EXPECT_EQ(created.error, platform::FileError::kNone);
  EXPECT_GE(std::fputs("abc", created.file.get()), 0);
  const auto status = platform::StatusOfDescriptor(platform::FileDescriptor(created.file.get()));
  ASSERT_TRUE(status);
  if (!platform::kWindows) {
    EXPECT_EQ(status->mode & 0777, 0600u);
  }
  created.file.reset();

  platform::OpenedFile again = platform::CreateNewFile(path);
  EXPECT_FALSE(again.file);
  EXPECT_EQ(again.error, platform::FileError::kExists);
  EXPECT_EQ(platform::FileSize(path), 3);  // untouched
  EXPECT_EQ(platform::CreateNewFile(WithBackslash(folder) + "no\\such\\folder.bin").error,
            platform::FileError::kNotFound);
}

TEST(Files, NewFilesDoNotFollowLinks) {
  if (platform::kWindows) GTEST_SKIP() << "links need privileges on Windows";
  testsupport::ScratchFolder folder;
  const std::filesystem::path target = folder.Path() / "target";
  std::filesystem::create_symlink(target, folder.Path() / "link");
  EXPECT_EQ(platform::CreateNewFile(Utf8(folder.Path() / "link")).error, platform::FileError::kExists);
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
