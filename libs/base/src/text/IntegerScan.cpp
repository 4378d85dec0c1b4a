/*
 * Reads an integer from the front of a text in a single pass: white space, an optional sign, an
 * optional radix prefix, then digits up to the first character outside the base. The digit count
 * lets callers tell "0" from no number.
 */
#include "base/IntegerScan.h"

#include <algorithm>
#include <cctype>

namespace {

// The value of a digit character, or 36 for any other.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

}  // namespace

LeadingInteger ScanLeadingInteger(std::string_view text, IntegerRadix radix) {
  LeadingInteger result;
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
    ++i;
  }
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) result.negative = text[i++] == '-';
  int base = 10;
  if (radix == IntegerRadix::kPrefixed && i < text.size() && text[i] == '0') {
    // "0x1F" reads as 31, but "0xg" stays octal and yields 0 with one digit.
    const bool hex =
        i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && DigitValue(text[i + 2]) < 16;
    if (hex) i += 2;
    base = hex ? 16 : 8;  // the octal zero counts as a digit
  }
  for (; i < text.size(); ++i, ++result.digits) {
    const int digit = DigitValue(text[i]);
    if (digit >= base) break;
    result.magnitude = std::min(result.magnitude * base + digit, LeadingInteger::kSaturation);
  }
  return result;
}
