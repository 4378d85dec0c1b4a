// What the shared sources of the platform layer ask of the back end of each system, and the
// functions that both back ends use. Internal to the platform library.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "testing/platform/TestHooks.h"

namespace platform::detail {

// The system's own message box (back end).
void SystemMessageBox(std::u16string_view caption, std::u16string_view text);
// The live environment as (name, value) pairs in the system's order (back end).
std::vector<std::pair<std::string, std::string>> ReadEnvironmentBlock();

// The process-wide state of the platform layer. Made on first use, so that a static initialiser
// of another source may ask for it before this library's own initialisers have run; the
// environment's snapshot is taken at load at the latest.
struct PlatformState {
  MessageBoxHandler messageBoxHandler = nullptr;  // null: the system box
  const std::vector<std::pair<std::string, std::string>> environmentAtLoad = ReadEnvironmentBlock();
};
PlatformState& State();

// UTF-16 to UTF-8 for texts that must always show: an unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);
// Whether `prefix` may start a file name in the temporary folder: no separator, no drive.
bool IsPlainNamePrefix(std::string_view prefix);

}  // namespace platform::detail
