// What tests of the platform layer and of the libraries above it may change in it, beside its
// interface (platform/Platform.h): not for the library's own callers.
#pragma once

#include <string_view>

namespace platform {

// Shows a box in place of the system's own, so that nothing waits for a user.
using MessageBoxHandler = void (*)(std::u16string_view caption, std::u16string_view text);
// Installs `handler` in place of the system box (null restores it); returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform
