// Dynamic libraries through the Windows loader, and texts for system errors.
#include <algorithm>

#include "src/windows/Windows.h"

namespace platform {
namespace {

constexpr unsigned kHighestOrdinal = 0xFFFF;

// Keeps the loader from showing its own error boxes for the time of one call, so that an
// unattended run never waits; the caller's last error survives the restore.
class QuietLoader {
 public:
  QuietLoader() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_); }
  ~QuietLoader() {
    const DWORD error = GetLastError();
    SetThreadErrorMode(previous_, nullptr);
    SetLastError(error);
  }
  QuietLoader(const QuietLoader&) = delete;
  QuietLoader& operator=(const QuietLoader&) = delete;

 private:
  DWORD previous_ = 0;
};

void* AddressOf(FARPROC function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace

std::unique_ptr<Library> Library::Open(std::string_view path) {
  if (path.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::optional<std::wstring> wide = windows::WideOf(path);
  if (!wide) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return nullptr;
  }
  std::replace(wide->begin(), wide->end(), L'/', L'\\');  // the loader wants backslashes
  HMODULE module = nullptr;
  {
    QuietLoader quiet;
    module = LoadLibraryW(wide->c_str());
  }
  if (!module) return nullptr;
  return std::unique_ptr<Library>(new Library(module));
}

Library::~Library() {
  if (!keep_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* Library::Symbol(const char* name) const {
  return name ? AddressOf(GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

void* Library::Ordinal(unsigned ordinal) const {
  if (ordinal == 0 || ordinal > kHighestOrdinal) return nullptr;
  return AddressOf(GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(ordinal)));
}

std::string LastSystemErrorText() {
  const DWORD error = GetLastError();
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
      error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || !buffer) return "System error " + std::to_string(error);
  std::wstring_view text(buffer, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.remove_suffix(1);  // the system's texts end with a line break
  std::string utf8 = windows::Utf8Of(text);
  LocalFree(buffer);
  return utf8;
}

}  // namespace platform
