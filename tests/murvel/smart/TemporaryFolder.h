// Points the platform's temporary folder (TMPDIR on POSIX, TMP and TEMP on Windows) at a fresh
// scratch folder for the object's life, so that a file left behind there is seen.
#pragma once

#include <array>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace smarttest {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      saved_[i] = platform::GetEnvironment(kNames[i]);
      (void)platform::SetEnvironment(kNames[i], folder_.Path().string());
    }
  }
  ~TemporaryFolder() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (saved_[i]) {
        (void)platform::SetEnvironment(kNames[i], *saved_[i]);
      } else {
        (void)platform::UnsetEnvironment(kNames[i]);
      }
    }
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return folder_.Path(); }
  std::size_t FilesLeft() const {
    using std::filesystem::directory_iterator;
    return static_cast<std::size_t>(std::distance(directory_iterator(folder_.Path()), directory_iterator()));
  }

 private:
  static constexpr std::array<const char*, 3> kNames{"TMPDIR", "TMP", "TEMP"};
  testsupport::ScratchFolder folder_;
  std::array<std::optional<std::string>, 3> saved_;
};

}  // namespace smarttest
