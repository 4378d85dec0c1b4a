// The process-wide state of the platform layer: everything it keeps for the life of the process.
// Internal to the platform library.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "src/common/Backend.h"
#include "testing/platform/TestHooks.h"

namespace platform::detail {

// Made on first use, so that a static initialiser of another source may ask for it before this
// library's own initialisers have run; the environment's snapshot is taken at load at the latest.
struct PlatformState {
  MessageBoxHandler messageBoxHandler = nullptr;  // null: the system box
  const std::vector<std::pair<std::string, std::string>> environmentAtLoad = ReadEnvironmentBlock();
};
PlatformState& State();

}  // namespace platform::detail
