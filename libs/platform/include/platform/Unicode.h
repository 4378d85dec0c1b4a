// The codec of Unicode's transfer forms, UTF-8 and UTF-16, one code point at a time. Every
// conversion of the project is built on it; what an unpaired surrogate or a bad sequence turns
// into is the caller's choice. It holds no state and asks nothing of the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr char32_t kUnicodeLast = 0x10FFFF;
inline constexpr char32_t kSupplementaryFirst = 0x10000;

constexpr bool IsSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}
constexpr bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// ---- UTF-16 --------------------------------------------------------------------------------

// The code point of 16-bit units at `text[at]`, `at` moved past it: a surrogate pair joined,
// any other unit (an unpaired surrogate too) as it is, so that IsSurrogate tells the caller.
template <class Unit>
constexpr char32_t NextUtf16(std::basic_string_view<Unit> text, std::size_t& at) {
  const auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(text[at++]));
  if (!IsHighSurrogate(unit) || at >= text.size()) return unit;
  const auto low = static_cast<char32_t>(static_cast<std::uint16_t>(text[at]));
  if (!IsLowSurrogate(low)) return unit;
  ++at;
  return (((unit & 0x3FF) << 10) | (low & 0x3FF)) + kSupplementaryFirst;
}

// Appends a code point of at most kUnicodeLast as one unit or a surrogate pair.
template <class String>
void AppendUtf16(String& out, char32_t point) {
  using Unit = typename String::value_type;
  if (point < kSupplementaryFirst) {
    out.push_back(static_cast<Unit>(point));
    return;
  }
  out.push_back(static_cast<Unit>(0xD800 | ((point - kSupplementaryFirst) >> 10)));
  out.push_back(static_cast<Unit>(0xDC00 | ((point - kSupplementaryFirst) & 0x3FF)));
}

// ---- UTF-8 ---------------------------------------------------------------------------------

// Status of EncodeUtf8.
inline constexpr int kEncodeOk = 0;
inline constexpr int kEncodeNoRoom = 2;
// Results of DecodeUtf8 below zero.
inline constexpr std::int32_t kDecodeCutShort = -1;           // the sequence runs past the bytes
inline constexpr std::int32_t kDecodeStrayContinuation = -2;  // 10xxxxxx where a lead is expected
inline constexpr std::int32_t kDecodeBadContinuation = -3;    // a lead followed by a non-continuation
// The longest sequence EncodeUtf8 writes.
inline constexpr std::size_t kMaxUtf8Sequence = 6;

// Writes the UTF-8 sequence of `codePoint` (up to six bytes, for values up to 0x7FFFFFFF) at
// `out`; `next` is set after it. Overlong forms and surrogates are not rejected.
int EncodeUtf8(std::uint32_t codePoint, char* out, std::size_t room, char*& next);
// Reads one UTF-8 sequence of at most `available` bytes; `next` is set after it (and stays at
// the byte for kDecodeStrayContinuation). Overlong forms and surrogates decode as they are.
std::int32_t DecodeUtf8(const unsigned char* bytes, std::size_t available, const unsigned char*& next);

// ---- Wide text to UTF-8 ----------------------------------------------------------------------

// What becomes of an unpaired surrogate (in 32-bit text, of any surrogate value or a value
// beyond 0x7FFFFFFF): the conversion fails, or U+FFFD stands in its place.
enum class Unpaired { kFail, kReplace };

// Wide text to UTF-8: units of 16 bits are UTF-16, units of 32 bits (wchar_t off Windows) one
// code point each.
template <class Unit>
std::optional<std::string> WideToUtf8(std::basic_string_view<Unit> text, Unpaired unpaired) {
  std::string out;
  out.reserve(text.size());
  char sequence[kMaxUtf8Sequence];
  for (std::size_t at = 0; at < text.size();) {
    char32_t point = 0;
    bool valid = true;
    if constexpr (sizeof(Unit) == 2) {
      point = NextUtf16(text, at);
      valid = !IsSurrogate(point);
    } else {
      const auto value = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(text[at++]));
      point = static_cast<char32_t>(value);
      valid = !IsSurrogate(point) && value <= 0x7FFFFFFF;
    }
    if (!valid) {
      if (unpaired == Unpaired::kFail) return std::nullopt;
      point = kReplacementCharacter;
    }
    char* end = sequence;
    (void)EncodeUtf8(static_cast<std::uint32_t>(point), sequence, sizeof sequence, end);
    out.append(sequence, end);
  }
  return out;
}

}  // namespace platform
