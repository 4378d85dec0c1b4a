/*
 * Finds corpus files through an environment variable, reads them and makes temporary folders for
 * tests. SmallestCorpusSolid chains the other helpers: it gets the folder, lists its files, reads
 * the smallest and cuts off its header. An unavailable corpus folder or a file that can't be
 * opened gives an empty result, while listing and sizing files use the filesystem calls that
 * throw.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace testsupport {

std::optional<std::filesystem::path> CorpusFolder() {
  const char* value = std::getenv("KALVORN_CORPUS");
  if (!value || !*value || !std::filesystem::is_directory(value)) return std::nullopt;
  return std::filesystem::path(value);
}

std::vector<std::filesystem::path> FilesBelow(const std::filesystem::path& folder,
                                              const std::vector<std::string>& extensions) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Only the file's extension is lowered, so the wanted ones must be lower case with their dot,
    // such as ".x_t".
    if (extensions.empty() || std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
      files.push_back(entry.path());
  }
  // Iteration order is unspecified; sorting makes runs repeatable and settles size ties by path.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<unsigned char> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> SmallestCorpusSolid() {
  const auto folder = CorpusFolder();
  if (!folder) return {};
  const std::vector<std::filesystem::path> files = FilesBelow(*folder / "solids", {".x_t"});
  if (files.empty()) return {};
  const auto smallest = std::min_element(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return std::filesystem::file_size(a) < std::filesystem::file_size(b);
  });
  std::vector<unsigned char> bytes = ReadWholeFile(*smallest);
  // The text header ends with the line that holds "**END_OF_HEADER".
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t end = text.find("**END_OF_HEADER");
  // With no marker, or no newline after it, this is npos and the bytes stay whole. A newline at
  // index 199 drops the first 200 bytes.
  const std::size_t line = end == std::string_view::npos ? end : text.find('\n', end);
  if (line != std::string_view::npos) bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(line + 1));
  return bytes;
}

ScratchFolder::ScratchFolder() {
  static std::atomic<unsigned> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The counter separates folders made within one clock tick.
  path_ = std::filesystem::temp_directory_path() /
          ("kalvorn-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
