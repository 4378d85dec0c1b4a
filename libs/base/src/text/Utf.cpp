// The built-in UTF-8 and UTF-16 codecs.
#include <array>
#include <new>
#include <type_traits>

#include "base/TextEncoding.h"

namespace {

constexpr std::uint32_t kSurrogateFirst = 0xD800;
constexpr std::uint32_t kLowSurrogateFirst = 0xDC00;
constexpr std::uint32_t kSurrogateLast = 0xDFFF;
constexpr std::uint32_t kSupplementaryFirst = 0x10000;
constexpr std::uint32_t kUnicodeLast = 0x10FFFF;
constexpr std::size_t kMaxSequence = 6;

bool IsSurrogate(std::uint32_t unit) {
  return unit >= kSurrogateFirst && unit <= kSurrogateLast;
}
bool IsHighSurrogate(std::uint32_t unit) {
  return unit >= kSurrogateFirst && unit < kLowSurrogateFirst;
}
bool IsLowSurrogate(std::uint32_t unit) {
  return unit >= kLowSurrogateFirst && unit <= kSurrogateLast;
}

// Wide text of 16-bit units is UTF-16; of 32-bit units (wchar_t off Windows) one code point per
// unit, where a surrogate value has no pair to form.
template <class Unit>
std::optional<std::string> WideUnitsToUtf8(const Unit* text) {
  if (!text) return std::nullopt;
  std::string out;
  std::array<char, kMaxSequence> sequence{};
  for (const Unit* p = text; *p; ++p) {
    auto codePoint = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Unit>>(*p));
    if constexpr (sizeof(Unit) == 2) {
      if (IsSurrogate(codePoint)) {
        if (!IsHighSurrogate(codePoint) || !IsLowSurrogate(static_cast<std::uint32_t>(p[1]))) {
          return std::nullopt;
        }
        codePoint =
            (((codePoint & 0x3FF) << 10) | (static_cast<std::uint32_t>(p[1]) & 0x3FF)) + kSupplementaryFirst;
        ++p;
      }
    } else {
      if (IsSurrogate(codePoint) || codePoint > 0x7FFFFFFF) return std::nullopt;
    }
    char* end = nullptr;
    (void)EncodeUtf8(codePoint, sequence.data(), sequence.size(), end);
    out.append(sequence.data(), end);
  }
  return out;
}

std::optional<std::u16string> Utf8Units(const char* text) {
  if (!text) return std::nullopt;
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::size_t left = std::char_traits<char>::length(text);
  while (left > 0) {
    const unsigned char* next = p;
    const std::int32_t codePoint = DecodeUtf8(p, left, next);
    if (codePoint < 0) return std::nullopt;
    const auto value = static_cast<std::uint32_t>(codePoint);
    if (value > kUnicodeLast) return std::nullopt;
    if (value >= kSupplementaryFirst) {
      out.push_back(static_cast<char16_t>(kSurrogateFirst | ((value - kSupplementaryFirst) >> 10)));
      out.push_back(static_cast<char16_t>(kLowSurrogateFirst | ((value - kSupplementaryFirst) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(value));
    }
    left -= static_cast<std::size_t>(next - p);
    p = next;
  }
  return out;
}

// Codec failures, exhausted memory included, give no result; nothing is thrown.
template <class Convert>
auto WithoutThrowing(Convert convert) -> decltype(convert()) {
  try {
    return convert();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

int EncodeUtf8(std::uint32_t codePoint, char* out, std::size_t room, char*& next) {
  std::size_t continuations = 0;
  unsigned lead = 0;
  if (codePoint < 0x80) {
    if (room < 1) return kEncodeNoRoom;
    out[0] = static_cast<char>(codePoint);
    next = out + 1;
    return kEncodeOk;
  }
  if (codePoint < 0x800) {
    continuations = 1, lead = 0xC0;
  } else if (codePoint < 0x10000) {
    continuations = 2, lead = 0xE0;
  } else if (codePoint < 0x200000) {
    continuations = 3, lead = 0xF0;
  } else if (codePoint < 0x4000000) {
    continuations = 4, lead = 0xF8;
  } else {
    continuations = 5, lead = 0xFC;
  }
  if (room < continuations + 1) return kEncodeNoRoom;
  out[0] = static_cast<char>((lead | (codePoint >> (6 * continuations))) & 0xFF);
  for (std::size_t i = 1; i <= continuations; ++i) {
    out[i] = static_cast<char>(0x80 | ((codePoint >> (6 * (continuations - i))) & 0x3F));
  }
  next = out + continuations + 1;
  return kEncodeOk;
}

std::int32_t DecodeUtf8(const unsigned char* bytes, std::size_t available, const unsigned char*& next) {
  if (available == 0) return kDecodeCutShort;
  const unsigned lead = bytes[0];
  if (lead < 0x80) {
    next = bytes + 1;
    return static_cast<std::int32_t>(lead);
  }
  if ((lead & 0xC0) == 0x80) {
    next = bytes;
    return kDecodeStrayContinuation;
  }
  // One continuation byte for every 1 bit after the leading one, at most five.
  std::size_t continuations = 0;
  while (continuations < 5 && (lead & (0x40u >> continuations))) {
    ++continuations;
  }
  std::uint64_t value = lead;
  for (std::size_t i = 1; i <= continuations; ++i) {
    if (i >= available) return kDecodeCutShort;
    if ((bytes[i] & 0xC0) != 0x80) return kDecodeBadContinuation;
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  static constexpr std::array<unsigned, 6> kValueBits = {0, 11, 16, 21, 26, 31};
  value &= (std::uint64_t{1} << kValueBits[continuations]) - 1;
  next = bytes + continuations + 1;
  return static_cast<std::int32_t>(value);
}

std::optional<std::string> WideToUtf8(const wchar_t* text) {
  return WithoutThrowing([text] { return WideUnitsToUtf8(text); });
}

std::optional<std::string> Utf16ToUtf8(const char16_t* text) {
  return WithoutThrowing([text] { return WideUnitsToUtf8(text); });
}

std::optional<std::u16string> Utf8ToUtf16(const char* text) {
  return WithoutThrowing([text] { return Utf8Units(text); });
}
