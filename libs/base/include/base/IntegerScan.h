// The one scanner of integers in text: the leading number as the C runtime's scanners read it,
// blanks, a sign, then digits. Callers choose the radix rule and what an overflow becomes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class IntegerRadix {
  kDecimal,   // "%d"
  kPrefixed,  // "%i": "0x" and a hexadecimal digit, "0" octal, otherwise decimal
};

struct LeadingInteger {
  static constexpr std::int64_t kSaturation = std::int64_t{1} << 31;  // one past INT_MAX
  std::int64_t magnitude = 0;                                         // saturates at kSaturation
  bool negative = false;
  std::size_t digits = 0;  // none: the text does not start as a number
};

LeadingInteger ScanLeadingInteger(std::string_view text, IntegerRadix radix);
