// Shared test helpers: where the real-file corpus is, and scratch folders that clean up.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// The corpus folder named by KALVORN_CORPUS, or nothing (tests that need it skip).
std::optional<std::filesystem::path> CorpusFolder();
// Every regular file below `folder`, sorted, whose extension is one of `extensions`
// (lower-cased comparison; empty means all).
std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path& folder,
                                              const std::vector<std::string>& extensions = {});
// The whole content of a file; empty on failure.
std::vector<unsigned char> ReadWholeFile(const std::filesystem::path& path);
// The smallest transmit file (.x_t) below the corpus's solids/ as a design file embeds it:
// without the text header that a file on disk starts with. Empty without the corpus.
std::vector<unsigned char> SmallestCorpusSolid();

// A fresh folder removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport

// Skips the current test when the corpus is not there.
#define REQUIRE_CORPUS(var)                                       \
  auto var##_folder = ::testsupport::CorpusFolder();              \
  if (!var##_folder) GTEST_SKIP() << "KALVORN_CORPUS is not set"; \
  const std::filesystem::path& var = *var##_folder
