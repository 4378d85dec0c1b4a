// The one integer scanner behind "%d" and "%i" readings: radix rules, signs and saturation.
#include "base/IntegerScan.h"

#include <gtest/gtest.h>

namespace {

TEST(IntegerScan, ReadsTheLeadingNumberByEachRadixRule) {
  struct Case {
    const char* text;
    IntegerRadix radix;
    std::int64_t magnitude;
    bool negative;
    std::size_t digits;
  };
  constexpr auto kDec = IntegerRadix::kDecimal;
  constexpr auto kPre = IntegerRadix::kPrefixed;
  const Case cases[] = {
      {"  -42x", kDec, 42, true, 2},
      {"+7", kDec, 7, false, 1},
      {"-", kDec, 0, true, 0},
      {"0x1F", kDec, 0, false, 1},  // decimal stops at the x
      {"0x1F", kPre, 31, false, 2},
      {"0xg", kPre, 0, false, 1},  // no hexadecimal digit: the zero alone, octal
      {"017", kPre, 15, false, 3},
      {"089", kPre, 0, false, 1},  // 8 is no octal digit
      {"1252", kPre, 1252, false, 4},
      {"99999999999", kDec, LeadingInteger::kSaturation, false, 11},
      {"0xFFFFFFFFFF", kPre, LeadingInteger::kSaturation, false, 10},
      {"abc", kPre, 0, false, 0},
  };
  for (const Case& c : cases) {
    const LeadingInteger number = ScanLeadingInteger(c.text, c.radix);
    EXPECT_EQ(number.magnitude, c.magnitude) << c.text;
    EXPECT_EQ(number.negative, c.negative) << c.text;
    EXPECT_EQ(number.digits, c.digits) << c.text;
  }
}

}  // namespace
