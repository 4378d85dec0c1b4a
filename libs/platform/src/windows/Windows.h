// Functions shared by the Windows sources of the platform layer.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace platform::windows {

// UTF-8 to the system's UTF-16; nothing for bytes that are not UTF-8, so that a damaged
// name never opens another file.
std::optional<std::wstring> WideOf(std::string_view utf8);
// The system's UTF-16 to UTF-8.
std::string Utf8Of(std::wstring_view wide);
// The cause of a failed creation or open, from a system error code.
FileError FileErrorOf(DWORD error);

}  // namespace platform::windows
