// The snapshot of the environment taken when the library is loaded.
#include "src/common/PlatformState.h"

namespace platform {

const std::vector<std::pair<std::string, std::string>>& EnvironmentAtLoad() {
  return detail::State().environmentAtLoad;
}

namespace {
[[maybe_unused]] const auto& kTakenAtLoad = EnvironmentAtLoad();
}  // namespace

}  // namespace platform
