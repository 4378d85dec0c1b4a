// The snapshot of the environment taken when the library is loaded.
#include "src/common/Backend.h"

namespace platform {

// Built on first use, so that a static initialiser of another source may ask for it before
// this source's own initialiser has run; that initialiser takes it at load at the latest.
const std::vector<std::pair<std::string, std::string>>& EnvironmentAtLoad() {
  static const std::vector<std::pair<std::string, std::string>> snapshot = detail::ReadEnvironmentBlock();
  return snapshot;
}

namespace {
[[maybe_unused]] const auto& kTakenAtLoad = EnvironmentAtLoad();
}  // namespace

}  // namespace platform
