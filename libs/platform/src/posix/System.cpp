// Environment, shared memory, the message box and debugger output on POSIX systems.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "src/common/Backend.h"

extern char** environ;

namespace platform {

std::optional<std::string> GetEnvironment(std::string_view name) {
  // The view need not end in a null, so getenv gets a terminated copy. The value is copied as
  // well, because a later change to the environment may invalidate the pointer.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

bool SetEnvironment(std::string_view name, std::string_view value) {
  // The last argument makes setenv overwrite a value that is already there.
  return setenv(std::string(name).c_str(), std::string(value).c_str(), 1) == 0;
}

bool UnsetEnvironment(std::string_view name) {
  return unsetenv(std::string(name).c_str()) == 0;
}

std::vector<std::pair<std::string, std::string>> detail::ReadEnvironmentBlock() {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    // An entry without an equals sign has no name to split off and is left out. The first sign
    // divides the rest, so "A=b=c" becomes ("A", "b=c").
    if (equals == std::string_view::npos) continue;
    pairs.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  }
  return pairs;
}

// One allocator for the whole process: the C library's.
void* SharedAlloc(std::size_t bytes) {
  // malloc(0) may return null, so a request for zero bytes asks for one and null always means
  // failure.
  return std::malloc(bytes ? bytes : 1);
}
void SharedFree(void* block) {
  std::free(block);
}

void detail::SystemMessageBox(std::u16string_view caption, std::u16string_view text) {
  std::fprintf(stderr, "%s: %s\n", Utf8FromUtf16(caption).c_str(), Utf8FromUtf16(text).c_str());
}

bool IsTerminal(std::FILE* stream) {
  if (!stream) return false;
  const int descriptor = fileno(stream);
  return descriptor >= 0 && isatty(descriptor) == 1;
}

std::optional<long long> OpenHandleCount() {
  std::error_code error;
  // A system without this folder sets `error`, and the count is reported as unknown rather than as
  // zero.
  std::filesystem::directory_iterator it("/proc/self/fd", error);
  if (error) return std::nullopt;
  long long count = 0;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return std::nullopt;
    ++count;
  }
  // With only descriptors 0, 1 and 2 open, the loop sees four entries and the result is 3.
  return count - 1;  // less the descriptor of the listing itself
}

void DebugOutput(const char* text) {
  if (!text) return;
  // Looked up on each call; an unset or empty variable keeps the output silent.
  const char* wanted = std::getenv("KALVORN_DEBUG_OUTPUT");
  if (wanted && *wanted) std::fputs(text, stderr);
}

}  // namespace platform
