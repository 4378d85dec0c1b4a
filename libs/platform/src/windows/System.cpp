// Environment, the process heap, the message box and debugger output on Windows.
#include <io.h>

#include <cstdlib>

#include "src/common/Backend.h"
#include "src/windows/Windows.h"

namespace platform {

std::optional<std::string> GetEnvironment(std::string_view name) {
  const std::optional<std::wstring> wideName = windows::WideOf(name);
  if (!wideName || wideName->empty()) return std::nullopt;
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wideName->c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();  // set, and empty
    }
    if (length < value.size()) {
      value.resize(length);
      return windows::Utf8Of(value);
    }
    value.resize(length);  // the room asked for, terminator included
  }
}

// The runtime's copy of the environment follows too, for code that reads it with getenv.
bool SetEnvironment(std::string_view name, std::string_view value) {
  const std::optional<std::wstring> wideName = windows::WideOf(name);
  const std::optional<std::wstring> wideValue = windows::WideOf(value);
  if (!wideName || !wideValue || wideName->empty()) return false;
  _wputenv_s(wideName->c_str(), wideValue->c_str());  // an empty value removes it here ...
  return SetEnvironmentVariableW(wideName->c_str(), wideValue->c_str());  // ... not here
}

bool UnsetEnvironment(std::string_view name) {
  const std::optional<std::wstring> wideName = windows::WideOf(name);
  if (!wideName || wideName->empty()) return false;
  _wputenv_s(wideName->c_str(), L"");
  return SetEnvironmentVariableW(wideName->c_str(), nullptr) || GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

std::vector<std::pair<std::string, std::string>> detail::ReadEnvironmentBlock() {
  std::vector<std::pair<std::string, std::string>> pairs;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return pairs;
  for (const wchar_t* entry = block; *entry; entry += std::wstring_view(entry).size() + 1) {
    const std::wstring_view text(entry);
    // The first '=' ends the name; the system's own entries ("=C:=C:\dir") have none.
    const std::size_t equals = text.find(L'=');
    if (equals == std::wstring_view::npos) continue;
    pairs.emplace_back(windows::Utf8Of(text.substr(0, equals)), windows::Utf8Of(text.substr(equals + 1)));
  }
  FreeEnvironmentStringsW(block);
  return pairs;
}

// The process heap, which the host's kernel also allocates from.
void* SharedAlloc(std::size_t bytes) {
  return HeapAlloc(GetProcessHeap(), 0, bytes ? bytes : 1);
}

void SharedFree(void* block) {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}

void detail::SystemMessageBox(std::u16string_view caption, std::u16string_view text) {
  const std::wstring wideCaption(caption.begin(), caption.end());
  const std::wstring wideText(text.begin(), text.end());
  MessageBoxW(GetFocus(), wideText.c_str(), wideCaption.c_str(), MB_OK | MB_ICONINFORMATION);
}

bool IsTerminal(std::FILE* stream) {
  if (!stream) return false;
  const int descriptor = _fileno(stream);
  return descriptor >= 0 && _isatty(descriptor) != 0;
}

std::optional<long long> OpenHandleCount() {
  DWORD count = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &count)) return std::nullopt;
  return static_cast<long long>(count);
}

void DebugOutput(const char* text) {
  if (text) OutputDebugStringA(text);
}

}  // namespace platform
