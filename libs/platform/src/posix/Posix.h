// Functions shared by the POSIX sources of the platform layer.
#pragma once

#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace platform::posix {

// A path as the file system takes it: the project's paths may use backslashes.
std::string NativePath(std::string_view path);
// The cause of a failed open or creation, from errno.
FileError FileErrorOf(int error);

// The loader's text for the last failed Library::Open of this thread; a later failing system
// call clears it, so that LastSystemErrorText describes the most recent failure.
void SetLoaderError(std::string text);
void ClearLoaderError();

}  // namespace platform::posix
