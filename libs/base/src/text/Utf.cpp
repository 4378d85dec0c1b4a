// The strict UTF-8 and UTF-16 conversions of the system's texts, on the platform's codec.
#include <new>
#include <string_view>
#include <type_traits>

#include "base/TextEncoding.h"

namespace {

// All or nothing: one bad sequence discards the units already converted. Null gives no result,
// while an empty text gives an empty string.
std::optional<std::u16string> Utf8Units(const char* text) {
  if (!text) return std::nullopt;
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t left = std::char_traits<char>::length(text);
  while (left > 0) {
    const unsigned char* next = p;
    const std::int32_t codePoint = platform::DecodeUtf8(p, left, next);
    // Must precede the cast, which would turn a negative result into a huge unsigned value.
    if (codePoint < 0) return std::nullopt;
    const auto value = static_cast<char32_t>(codePoint);
    if (value > platform::kUnicodeLast) return std::nullopt;
    platform::AppendUtf16(out, value);
    // Counts the bytes the decoder consumed, not characters: for C3 A9 21, left goes from 3 to 1
    // to 0.
    left -= static_cast<std::size_t>(next - p);
    p = next;
  }
  return out;
}

template <class Unit>
std::optional<std::string> WideUnitsToUtf8(const Unit* text) {
  if (!text) return std::nullopt;
  // The view measures up to the first zero unit, so text must be terminated. With kFail an
  // unpaired surrogate fails the conversion instead of being replaced.
  return platform::WideToUtf8(std::basic_string_view<Unit>(text), platform::Unpaired::kFail);
}

// Codec failures, exhausted memory included, give no result; nothing is thrown.
template <class Convert>
auto WithoutThrowing(Convert convert) -> decltype(convert()) {
  try {
    return convert();
  } catch (const std::bad_alloc&) {
    // Converts to the optional type that convert returns, so callers can't tell exhausted memory
    // from malformed text.
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> WideToUtf8(const wchar_t* text) {
  return WithoutThrowing([text] { return WideUnitsToUtf8(text); });
}

std::optional<std::string> Utf16ToUtf8(const char16_t* text) {
  return WithoutThrowing([text] { return WideUnitsToUtf8(text); });
}

std::optional<std::u16string> Utf8ToUtf16(const char* text) {
  return WithoutThrowing([text] { return Utf8Units(text); });
}
