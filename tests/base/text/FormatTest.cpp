/*
 * Checks the printf-like formatter for 8-bit, UTF-16 and wide formats: which argument width a text
 * conversion expects, how numbers are laid out, and what happens when the buffer is too small or
 * the format is bad. The result is the full length the text needs, whatever was stored, or
 * kFormatInvalid.
 */
#include "base/Format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer is read back up to its NUL, so this helper suits texts that fit in N units and
// contain no NUL.
template <class Unit, std::size_t N = 256, class... Args>
std::basic_string<Unit> Formatted(const Unit* format, Args... args) {
  Unit buffer[N];
  const int length = FormatText(buffer, format, args...);
  EXPECT_GE(length, 0);
  return buffer;
}

TEST(Format, WindowsRuleForTextInEightBitAndWideFormats) {
  EXPECT_EQ(Formatted("%s:%02d", "DGN:R", 5), "DGN:R:05");
  EXPECT_EQ(Formatted(u"%s:%02d", u"DGN:R", 135), u"DGN:R:135");
  EXPECT_EQ(Formatted(u"%s:%02d:%02d", u"XT:R", -1002, 100), u"XT:R:-1002:100");
  EXPECT_EQ(Formatted(L"%s:%02d", L"DGN:R", 5), L"DGN:R:05");
  // The other kind: %S in either, %ls / %ws wide and %hs 8-bit in both.
  EXPECT_EQ(Formatted("[%S|%ls|%ws|%hs]", u"w\u00E9", u"l", u"w", "h"), "[w\xC3\xA9|l|w|h]");
  // 8-bit text is read as UTF-8 on its way into a wide format; the single byte E9 is not valid
  // there and still comes out as U+00E9.
  EXPECT_EQ(Formatted(u"[%S|%hs|%ls]", "caf\xC3\xA9", "caf\xE9", u"l"), u"[caf\u00E9|caf\u00E9|l]");
  EXPECT_EQ(Formatted(L"[%S|%s]", "8", L"\U0001F600"), L"[8|\U0001F600]");
  EXPECT_EQ(Formatted("%S", u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Formatted("%S", u"a\xD83D"), "a\xEF\xBF\xBD");  // a lone surrogate shows as U+FFFD
  EXPECT_EQ(Formatted("%s", "raw \xE9"), "raw \xE9");       // 8-bit into 8-bit: bytes unchanged
  EXPECT_EQ(Formatted("%c%C%lc", 'a', u'\u00E9', u'b'),
            "a\xC3\xA9"
            "b");
  EXPECT_EQ(Formatted(u"%c%C%hc", u'\u00E9', 'x', 'y'), u"\u00E9xy");
  EXPECT_EQ(Formatted("%s|%S", static_cast<const char*>(nullptr), static_cast<const char16_t*>(nullptr)),
            "(null)|(null)");
}

TEST(Format, NumbersWidthsAndPrecisions) {
  EXPECT_EQ(Formatted("%5.2f|%-4d|%x|%X|%o|%+d|% d", 3.14159, 7, 255, 255, 8, 3, 4),
            " 3.14|7   |ff|FF|10|+3| 4");
  // The short sizes wrap: 70000 - 65536 = 4464 and 300 - 256 = 44.
  EXPECT_EQ(Formatted("%lld|%I64d|%zu|%llu|%hd|%hhu|%ld", -5LL, 1LL << 40, std::size_t{9},
                      18446744073709551615ULL, 70000, 300, -2L),
            "-5|1099511627776|9|18446744073709551615|4464|44|-2");
  EXPECT_EQ(Formatted("%*d|%-*d|%.*s|%.3s|%6s|%-6s|", 4, 1, 3, 2, 2, "abc", "abcdef", "ab", "ab"),
            "   1|2  |ab|abc|    ab|ab    |");
  // The precision counts converted characters, so .1 keeps both source bytes of the letter.
  EXPECT_EQ(Formatted(u"%.1S|%5.1f|%%", "\xC3\xA9x", 2.75), u"\u00E9|  2.8|%");
  EXPECT_EQ(Formatted("%g|%#x|%05d|%Lf", 0.5, 16, 42, 1.5L), "0.5|0x10|00042|1.500000");
}

TEST(Format, CutsAtACharacterBoundaryAndTerminates) {
  char small[80];
  const std::string longText(200, 'x');
  EXPECT_EQ(FormatText(small, "%s", longText.c_str()), 200);
  EXPECT_EQ(std::string(small), std::string(79, 'x'));

  // Five bytes leave room for four and the NUL; "abc" plus half a letter would fit, so the whole
  // letter is dropped while the result stays 5.
  char utf8[5];
  EXPECT_EQ(FormatText(utf8, "abc%s", "\xC3\xA9"), 5);
  EXPECT_EQ(std::string(utf8), "abc");  // not half of the letter
  char16_t utf16[4];
  EXPECT_EQ(FormatText(utf16, u"ab%s", u"\xD83D\xDE00"), 4);
  EXPECT_EQ(std::u16string(utf16), u"ab");  // not a lone high surrogate

  char none[1] = {'?'};
  // An empty span has no room even for the NUL, so nothing is written; with one unit the NUL alone
  // is.
  EXPECT_EQ(FormatText(std::span<char>(none, 0), "abc"), 3);
  EXPECT_EQ(none[0], '?');
  EXPECT_EQ(FormatText(none, "abc"), 3);
  EXPECT_EQ(none[0], '\0');
}

// Formats twice from one argument list, as callers do that measure first.
std::string Twice(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char first[8];
  char second[64];
  // The formatter must work on a copy of the list; if it consumed `args`, the second call would
  // read past the two arguments.
  FormatTextV(first, format, args);
  FormatTextV(second, format, args);
  va_end(args);
  return std::string(first) + "|" + second;
}

TEST(Format, LeavesTheCallersArgumentListUnconsumed) {
  EXPECT_EQ(Twice("%s=%d", "a long name", 42), "a long |a long name=42");
}

// Text ahead of the bad conversion stays in the buffer, and %n is refused without writing through
// its pointer. A null format leaves an empty string.
TEST(Format, RefusesWhatCannotBeFormatted) {
  char buffer[32];
  int written = 0;
  EXPECT_EQ(FormatText(buffer, "ab%n", &written), kFormatInvalid);
  EXPECT_EQ(std::string(buffer), "ab");
  EXPECT_EQ(written, 0);
  EXPECT_EQ(FormatText(buffer, "x%"), kFormatInvalid);
  EXPECT_EQ(FormatText(buffer, "%y"), kFormatInvalid);
  EXPECT_EQ(FormatText(buffer, static_cast<const char*>(nullptr)), kFormatInvalid);
  EXPECT_EQ(std::string(buffer), "");
  // A width from a message file cannot make the formatter allocate without bound.
  EXPECT_LE(FormatText(buffer, "%999999999d", 1), 4096);
}

}  // namespace
