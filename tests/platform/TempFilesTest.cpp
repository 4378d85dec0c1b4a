// Temporary files: in the temporary folder, named from the prefix, private, and (for
// streams) gone when closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Points the temporary folder of the system at a scratch folder while it lives.
class TempFolderRedirect {
 public:
  TempFolderRedirect() {
    for (const char* name : kNames) {
      saved_.push_back(platform::GetEnvironment(name));
      EXPECT_TRUE(platform::SetEnvironment(name, Utf8(folder_.Path())));
    }
  }
  ~TempFolderRedirect() {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        (void)platform::SetEnvironment(kNames[i], *saved_[i]);
      } else {
        (void)platform::UnsetEnvironment(kNames[i]);
      }
    }
  }
  const std::filesystem::path& Path() const { return folder_.Path(); }
  std::size_t Entries() const {
    return std::distance(std::filesystem::directory_iterator(folder_.Path()), {});
  }

 private:
  static constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP"};  // POSIX; Windows
  testsupport::ScratchFolder folder_;
  std::vector<std::optional<std::string>> saved_;
};

TEST(TempFiles, FolderFollowsTheEnvironment) {
  TempFolderRedirect redirect;
  const std::string folder = platform::TempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\') << folder;
  const std::string bare = folder.substr(0, folder.size() - 1);  // some runtimes refuse a trailing one
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::u8path(bare), redirect.Path())) << folder;
}

TEST(TempFiles, NamedFromThePrefixAndPrivate) {
  TempFolderRedirect redirect;
  auto first = platform::CreateTempFile("kvt");
  auto second = platform::CreateTempFile("kvt");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->path, second->path);
  const std::string start = platform::TempFolder() + "kvt";
  EXPECT_EQ(first->path.compare(0, start.size(), start), 0) << first->path;
  EXPECT_TRUE(platform::FileExists(first->path));
  EXPECT_TRUE(
      std::filesystem::equivalent(std::filesystem::u8path(first->path).parent_path(), redirect.Path()));

  // Open for reading and writing, in binary mode.
  ASSERT_EQ(std::fwrite("a\nb", 1, 3, first->file.get()), 3u);
  ASSERT_TRUE(platform::SeekFile(first->file.get(), 0, SEEK_SET));
  char back[3] = {};
  ASSERT_EQ(std::fread(back, 1, 3, first->file.get()), 3u);
  EXPECT_EQ(std::string(back, 3), "a\nb");
  const auto status = platform::StatusOfDescriptor(platform::FileDescriptor(first->file.get()));
  ASSERT_TRUE(status);
  if (!platform::kWindows) {
    EXPECT_EQ(status->mode & 0777, 0600u);
  }
  first->file.reset();
  EXPECT_EQ(platform::FileSize(first->path), 3);
  // Such a file stays until removed.
  EXPECT_TRUE(platform::RemoveFile(first->path));
  second->file.reset();
  EXPECT_TRUE(platform::RemoveFile(second->path));
}

TEST(TempFiles, PrefixesCannotLeaveTheFolder) {
  TempFolderRedirect redirect;
  for (const char* prefix : {"../up", "a/b", "a\\b", "C:x"})
    EXPECT_FALSE(platform::CreateTempFile(prefix)) << prefix;
  EXPECT_EQ(platform::CreateTemporaryStream("../up").error, platform::FileError::kInvalidArgument);
  EXPECT_EQ(redirect.Entries(), 0u);
}

TEST(TempFiles, StreamsVanishWhenClosed) {
  TempFolderRedirect redirect;
  platform::OpenedFile stream = platform::CreateTemporaryStream("rwz");
  ASSERT_TRUE(stream.file);
  EXPECT_EQ(stream.error, platform::FileError::kNone);
  ASSERT_GE(std::fputs("FICHIER", stream.file.get()), 0);
  ASSERT_TRUE(platform::SeekFile(stream.file.get(), 0, SEEK_SET));
  char back[7] = {};
  ASSERT_EQ(std::fread(back, 1, 7, stream.file.get()), 7u);
  EXPECT_EQ(std::string(back, 7), "FICHIER");
  stream.file.reset();
  EXPECT_EQ(redirect.Entries(), 0u);
}

TEST(TempFiles, ProcessIdIsThisProcess) {
  EXPECT_NE(platform::ProcessId(), 0u);
  EXPECT_EQ(platform::ProcessId(), platform::ProcessId());
}

}  // namespace
