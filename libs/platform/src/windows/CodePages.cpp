// Code-page conversion through the system's own tables.
#include <climits>

#include "src/windows/Windows.h"

namespace platform {
namespace {

// Multi-byte pages fail on invalid input rather than substitute for it.
DWORD ToWideFlags(unsigned codePage) {
  switch (codePage) {
    case kCodePageShiftJis:
    case 936:
    case 949:
    case 950:
    case 54936:
    case kCodePageUtf8:
      // With this flag a malformed sequence makes the call return 0, which MultiByteToWide turns
      // into nullopt.
      return MB_ERR_INVALID_CHARS;
    default:
      // Some pages, 65000 among them, refuse the flag altogether, so a page outside the list is
      // converted with 0.
      return 0;
  }
}

}  // namespace

unsigned AnsiCodePage() {
  return GetACP();
}

std::optional<std::u16string> MultiByteToWide(unsigned codePage, std::string_view bytes) {
  // The system call takes its length as an int; a larger size would not survive the cast below.
  if (bytes.size() > INT_MAX) return std::nullopt;
  // The system call treats a length of zero as an error, so empty input is answered here and only
  // the page is checked.
  if (bytes.empty())
    return IsValidCodePage(codePage) || codePage == CP_ACP ? std::optional(std::u16string()) : std::nullopt;
  const DWORD flags = ToWideFlags(codePage);
  const int size = static_cast<int>(bytes.size());
  // The first call only measures. As the length is explicit, no terminating null is counted, and
  // the second call must fill exactly this many units.
  const int units = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::u16string text(static_cast<std::size_t>(units), u'\0');
  if (MultiByteToWideChar(codePage, flags, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()),
                          units) != units)
    return std::nullopt;
  return text;
}

std::optional<std::string> WideToMultiByte(unsigned codePage, std::u16string_view text) {
  if (text.size() > INT_MAX) return std::nullopt;
  if (text.empty())
    return IsValidCodePage(codePage) || codePage == CP_ACP ? std::optional(std::string()) : std::nullopt;
  // Flags 0 and no default character: the page's own default replaces what it lacks.
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  // Measured first, as in MultiByteToWide; a result of 0 means that the conversion failed.
  const int bytes = WideCharToMultiByte(codePage, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(bytes), '\0');
  if (WideCharToMultiByte(codePage, 0, wide, size, out.data(), bytes, nullptr, nullptr) != bytes)
    return std::nullopt;
  return out;
}

}  // namespace platform
