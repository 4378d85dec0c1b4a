// Encoding names, the code-page converter and the detection of undeclared 8-bit text.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>
#include <string_view>

#include "base/IntegerScan.h"
#include "base/TextEncoding.h"
#include "platform/Platform.h"

namespace {

struct NamedCodePage {
  const char* name;
  int codePage;
};

constexpr std::array<NamedCodePage, 11> kNamedCodePages = {{
    {"UNICODELITTLE", kCodePageUtf16},
    {"UTF-16", kCodePageUtf16},
    {"UTF16", kCodePageUtf16},
    {"UCS-2-INTERNAL", kCodePageUtf16},
    {"WCHAR_T", kCodePageUtf16},
    {"UTF-8", kCodePageUtf8},
    {"UTF8", kCodePageUtf8},
    {"ISO-8859-1", kCodePageIso8859_1},
    {"SHIFT-JIS", kCodePageShiftJis},
    {"SHIFT_JIS", kCodePageShiftJis},
    {"SJIS", kCodePageShiftJis},
}};

// Prefixes of numbered code pages, compared exactly.
constexpr std::array<std::string_view, 3> kNumberedPrefixes = {"cp", "windows-", "CP"};

// The 13 accented letters that ISO-8859-1 text of the files is expected to use.
constexpr std::array<unsigned char, 13> kLatin1Letters = {0xE9, 0xE8, 0xE7, 0xE0, 0xEA, 0xFB, 0xF9,
                                                          0xE2, 0xEE, 0xEF, 0xF6, 0xEB, 0xF1};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// A number as scanf's "%i" reads it: blanks, a sign, then decimal, 0x hexadecimal or 0 octal.
std::optional<int> ScanInteger(std::string_view text) {
  const LeadingInteger number = ScanLeadingInteger(text, IntegerRadix::kPrefixed);
  if (number.digits == 0) return std::nullopt;
  const auto value = static_cast<int>(std::min<std::int64_t>(number.magnitude, 0x7FFFFFFF));
  return number.negative ? -value : value;
}

// The code page that a locale name stands for: the number or encoding after its dot
// ("French_France.1252", "fr_FR.UTF-8"); unknown without one.
int LocaleCodePage(std::string_view locale) {
  const std::size_t dot = locale.rfind('.');
  if (dot == std::string_view::npos) return kCodePageUnknown;
  std::string codeset(locale.substr(dot + 1, locale.find('@', dot) - dot - 1));
  if (!codeset.empty() &&
      std::all_of(codeset.begin(), codeset.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return ScanInteger(codeset).value_or(kCodePageUnknown);
  }
  return CodePageFromName(codeset.c_str());
}

int ResolveCodePage(const char* name) {
  const int codePage = CodePageFromName(name);
  return codePage == kCodePageUnknown && name ? LocaleCodePage(name) : codePage;
}

std::u16string UnitsOf(const void* input, std::size_t size) {
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), input, units.size() * 2);
  return units;
}

std::string BytesOf(const std::u16string& units) {
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// One conversion between two different, known code pages.
std::optional<std::string> ConvertBetween(int target, int source, const void* input, std::size_t size) {
  std::optional<std::u16string> wide;
  if (source == kCodePageUtf16) {
    wide = UnitsOf(input, size);
  } else {
    wide = platform::MultiByteToWide(static_cast<unsigned>(source),
                                     std::string_view(static_cast<const char*>(input), size));
  }
  if (!wide) return std::nullopt;
  if (target == kCodePageUtf16) return BytesOf(*wide);
  return platform::WideToMultiByte(static_cast<unsigned>(target), *wide);
}

int Detect(const char* target, const void* input, std::size_t size, std::string& output) {
  const auto* bytes = static_cast<const unsigned char*>(input);
  if (IsValidUtf8(bytes, size)) {
    output.assign(static_cast<const char*>(input), size);
    return 0;
  }
  if (!LooksLikeLatin1(bytes, size) && LooksLikeShiftJis(bytes, size)) {
    if (CodePageConverter(target, "SHIFT-JIS", input, size, output) == 0) return 0;
    // Bytes that only look like Shift-JIS: read them as ISO-8859-1, which takes any byte, rather
    // than keep bytes that are not valid in the target.
  }
  return CodePageConverter(target, "ISO-8859-1", input, size, output);
}

int ConvertOnce(const char* targetEncoding, const char* sourceEncoding, const void* input, std::size_t size,
                std::string& output) {
  output.clear();
  if (size > 0 && !input) return 1;
  if (sourceEncoding && std::strcmp(sourceEncoding, kAutodetectUtf8) == 0) {
    return Detect(targetEncoding, input, size, output);
  }
  const int target = CodePageFromName(targetEncoding);
  const int source = CodePageFromName(sourceEncoding);
  if (target == source) {
    output.assign(static_cast<const char*>(input), source == kCodePageUtf16 ? size / 2 * 2 : size);
    return 0;
  }
  if (size == 0) return 0;
  const int targetPage = ResolveCodePage(targetEncoding);
  const int sourcePage = ResolveCodePage(sourceEncoding);
  if (targetPage == kCodePageUnknown || sourcePage == kCodePageUnknown) return 1;
  std::optional<std::string> converted = ConvertBetween(targetPage, sourcePage, input, size);
  if (!converted || converted->empty()) return 1;
  output = std::move(*converted);
  // Right-to-left pages are stored in visual order; the last byte (the terminator) stays last.
  if ((targetPage == kCodePageHebrew || targetPage == kCodePageArabic) && output.size() >= 3) {
    std::reverse(output.begin(), output.end() - 1);
  }
  return 0;
}

}  // namespace

int CodePageFromName(const char* name) {
  if (!name) return kCodePageUnknown;
  const std::string_view text(name);
  for (const NamedCodePage& entry : kNamedCodePages) {
    if (EqualsIgnoringCase(text, entry.name)) return entry.codePage;
  }
  for (std::string_view prefix : kNumberedPrefixes) {
    if (text.starts_with(prefix)) {
      if (auto number = ScanInteger(text.substr(prefix.size()))) return *number;
    }
  }
  return kCodePageUnknown;
}

int CodePageConverter(const char* targetEncoding, const char* sourceEncoding, const void* input,
                      std::size_t size, std::string& output) {
  try {
    return ConvertOnce(targetEncoding, sourceEncoding, input, size, output);
  } catch (const std::bad_alloc&) {  // a failed conversion, not an exception for the caller
    output.clear();
    return 1;
  }
}

bool IsValidUtf8(const unsigned char* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t need = 0;
    if ((lead & 0xE0) == 0xC0) {
      need = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      need = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      need = 3;
    } else {
      return false;
    }
    // 0xED 0xA0-0xBF is a UTF-16 surrogate written as UTF-8.
    if (lead == 0xED && i + 1 < size && (bytes[i + 1] & 0xA0) == 0xA0) return false;
    for (std::size_t k = 1; k <= need; ++k) {
      if (i + k >= size || (bytes[i + k] & 0xC0) != 0x80) return false;
    }
    i += need + 1;
  }
  return true;
}

bool LooksLikeLatin1(const unsigned char* bytes, std::size_t size) {
  int run = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] <= 127) {
      run = 0;
      continue;
    }
    if (std::find(kLatin1Letters.begin(), kLatin1Letters.end(), bytes[i]) == kLatin1Letters.end())
      return false;
    if (++run > 2) return false;
  }
  return true;
}

bool LooksLikeShiftJis(const unsigned char* bytes, std::size_t size) {
  if (size == 0) return false;
  std::size_t pos = 0;
  int run = 0;
  int longest = 0;
  while (pos < size) {
    const unsigned char byte = bytes[pos];
    const bool checkedLead = (byte >= 0x81 && byte <= 0x84) || (byte >= 0x87 && byte <= 0x9F);
    if (checkedLead) {
      const unsigned char trail = pos + 1 < size ? bytes[pos + 1] : 0;
      if (trail < 0x40 || trail > 0xFC) return false;
      pos += 2, ++run;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      pos += 2, ++run;
    } else if (byte >= 0x80) {
      return false;
    } else {
      longest = std::max(longest, run);
      run = 0;
      ++pos;
    }
  }
  return longest > 1;
}
