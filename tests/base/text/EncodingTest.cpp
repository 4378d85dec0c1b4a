/*
 * Checks the text conversions from the bottom up: single UTF-8 code points, whole strings between
 * UTF-8, UTF-16 and wide text, code page names, the guesses about undeclared bytes, and the
 * converter that brings these together. Strings with explicit lengths matter throughout, since
 * several rules depend on whether the closing NUL is part of the input. The string converters
 * answer with an empty optional on failure, while CodePageConverter returns a status and clears
 * its output.
 */
#include "base/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pointer is into the string's own storage. A temporary made in a call's argument lasts until
// that full expression ends, which is long enough for the decoder.
const unsigned char* Bytes(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Six bytes hold the longest form, and `end` comes back one past the last byte written.
std::string Encoded(std::uint32_t codePoint) {
  char buffer[6];
  char* end = nullptr;
  EXPECT_EQ(EncodeUtf8(codePoint, buffer, sizeof(buffer), end), kEncodeOk);
  return std::string(buffer, end);
}

// Example: 0x20AC splits into the bits 0010, 000010 and 101100, giving E2 82 AC. Four bytes carry
// 21 bits, so 0x200000 is the first value to need five; six bytes carry 31 bits, which ends at
// 0x7FFFFFFF.
TEST(Utf8, EncodesUpToSixBytesAndDecodesBack) {
  struct Case {
    std::uint32_t codePoint;
    std::string bytes;
  };
  const Case cases[] = {
      {0x41, "A"},
      {0xE9, "\xC3\xA9"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xD800, "\xED\xA0\x80"},  // surrogates pass both ways
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x200000, "\xF8\x88\x80\x80\x80"},
      {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encoded(c.codePoint), c.bytes) << std::hex << c.codePoint;
    const unsigned char* next = nullptr;
    EXPECT_EQ(DecodeUtf8(Bytes(c.bytes), c.bytes.size(), next), static_cast<std::int32_t>(c.codePoint));
    EXPECT_EQ(next, Bytes(c.bytes) + c.bytes.size());
  }
  char small[2];
  char* end = small;
  EXPECT_EQ(EncodeUtf8(0x20AC, small, sizeof(small), end), kEncodeNoRoom);
}

TEST(Utf8, DecodingErrorsAndAcceptedOddities) {
  const unsigned char* next = nullptr;
  const std::string stray = "\x80";
  EXPECT_EQ(DecodeUtf8(Bytes(stray), 1, next), kDecodeStrayContinuation);
  // On an error `next` is set to the offending byte, not moved past it.
  EXPECT_EQ(next, Bytes(stray));
  // With size 0 the byte is not looked at, so the answer is cut short and not stray.
  EXPECT_EQ(DecodeUtf8(Bytes(stray), 0, next), kDecodeCutShort);
  EXPECT_EQ(DecodeUtf8(Bytes("\xE2\x82"), 2, next), kDecodeCutShort);
  // Enough bytes are there, but 0x41 cannot continue a sequence.
  EXPECT_EQ(DecodeUtf8(Bytes("\xE2\x41\x41"), 3, next), kDecodeBadContinuation);
  EXPECT_EQ(DecodeUtf8(Bytes("\xC0\x80"), 2, next), 0);  // overlong NUL
}

// The pair D83D DE00 stands for 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. An empty text succeeds
// with an empty string, whereas null gives no value.
TEST(Utf16, SurrogatePairsRoundTripAndLoneSurrogatesFail) {
  EXPECT_EQ(Utf16ToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00");
  EXPECT_EQ(Utf16ToUtf8(u"caf\u00E9"), "caf\xC3\xA9");
  EXPECT_EQ(Utf16ToUtf8(u""), "");
  EXPECT_FALSE(Utf16ToUtf8(u"a\xD83D"));          // high surrogate last
  EXPECT_FALSE(Utf16ToUtf8(u"\xD83Dz"));          // not followed by a low one
  EXPECT_FALSE(Utf16ToUtf8(u"\xDE00\xD83D"));     // low surrogate first
  EXPECT_FALSE(Utf8ToUtf16("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(Utf8ToUtf16("caf\xE9"));
  EXPECT_FALSE(Utf8ToUtf16(nullptr));
  // The two directions differ: an encoded surrogate is let through here, but a lone one is refused
  // on the way to UTF-8.
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), std::u16string(1, char16_t(0xD800)));
  EXPECT_EQ(WideToUtf8(L"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_FALSE(WideToUtf8(nullptr));
}

// The number after "cp" follows the C prefixes: 0x4E4 is hexadecimal 1252, and 01750 is octal
// 1000. The prefix is accepted in lower or upper case but not mixed, and needs digits. Locale
// names are not resolved here.
TEST(CodePageNames, TableAndNumberedNames) {
  struct Case {
    const char* name;
    int codePage;
  };
  const Case cases[] = {
      {"UnicodeLittle", 1200}, {"utf-16", 1200},        {"UCS-2-INTERNAL", 1200}, {"wchar_t", 1200},
      {"utf8", 65001},         {"UTF-8", 65001},        {"iso-8859-1", 28591},    {"Shift_JIS", 932},
      {"sjis", 932},           {"cp1252", 1252},        {"windows-1252", 1252},   {"CP1252", 1252},
      {"cp0x4E4", 1252},       {"cp01750", 1000},       {"Cp1252", -1},           {"cp", -1},
      {"fr_FR", -1},           {"autodetect_utf8", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodePageFromName(c.name), c.codePage) << c.name;
  EXPECT_EQ(CodePageFromName(nullptr), -1);
}

// The validity test is stricter than DecodeUtf8: it refuses encoded surrogates and five-byte forms
// that the decoder accepts, though both let overlong forms pass.
TEST(Detection, Utf8Latin1AndShiftJisRules) {
  struct Case {
    std::string bytes;
    bool utf8, latin1, shiftJis;
  };
  // A length one above the visible bytes takes in the literal's closing NUL, as 5 does for
  // "caf\xE9". One literal is split before its "a", because a hex escape would otherwise swallow
  // that letter as a further digit.
  const Case cases[] = {
      {"", true, true, false},
      {std::string("caf\xE9", 5), false, true, false},        // NUL inside the size
      {std::string("\xE9\xE9\xE9", 4), false, false, false},  // three in a row; a lead eats the NUL
      {std::string("\xE9\xE9"
                   "a\xE9",
                   4),
       false, true, false},
      {"\xC3\xA9", true, false, false},
      {"\xC0\x80", true, false, false},       // overlong accepted
      {"\xED\xA0\x80", false, false, false},  // encoded surrogate
      {"\xF8\x88\x80\x80\x80", false, false, false},
      {"\xE2\x82", false, false, false},                          // cut short
      {std::string("\x93\xFA\x96\x7B", 5), false, false, true},   // two characters, closed by the NUL
      {std::string("\x93\xFA", 3), false, false, false},          // a single one
      {std::string("\x93\xFA\x96\x7B"), false, false, false},     // a run that reaches the end
      {std::string("\x81\x30\x81\x40", 5), false, false, false},  // bad trail byte
      {std::string("\xB1\xB2", 3), false, false, false},          // single-byte katakana
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(IsValidUtf8(Bytes(c.bytes), c.bytes.size()), c.utf8);
    EXPECT_EQ(LooksLikeLatin1(Bytes(c.bytes), c.bytes.size()), c.latin1);
    EXPECT_EQ(LooksLikeShiftJis(Bytes(c.bytes), c.bytes.size()), c.shiftJis);
  }
}

// The output starts as "stale", so a result of "" proves that the converter cleared it.
std::string Convert(const char* target, const char* source, const std::string& input, int* status = nullptr) {
  std::string output = "stale";
  const int result = CodePageConverter(target, source, input.data(), input.size(), output);
  if (status) *status = result;
  return output;
}

// The bytes are in the machine's own order, two to a unit.
std::string Utf16Bytes(const std::u16string& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

TEST(CodePageConverter, DetectsUndeclaredText) {
  struct Case {
    std::string input, expected;
  };
  // The lone pair 93 FA is too short to count as Shift-JIS and is read as ISO-8859-1: 0x93 becomes
  // U+0093, that is C2 93. Three E9 in a row satisfy no detector and end up at the same fallback.
  const Case cases[] = {
      {std::string("caf\xE9", 5), std::string("caf\xC3\xA9", 6)},
      {std::string("\x93\xFA\x96\x7B", 5), std::string("\xE6\x97\xA5\xE6\x9C\xAC", 7)},
      {std::string("\x93\xFA", 3), std::string("\xC2\x93\xC3\xBA", 5)},
      {std::string("\xE9\xE9\xE9", 4), std::string("\xC3\xA9\xC3\xA9\xC3\xA9", 7)},
      {std::string("ok \xC3\xA9", 6), std::string("ok \xC3\xA9", 6)},  // valid UTF-8 stays
      // Looks like Shift-JIS but is not valid there: read as ISO-8859-1, not kept raw.
      {std::string("\xEC\x20\xEC\x20", 5), std::string("\xC3\xAC \xC3\xAC ", 7)},
  };
  for (const Case& c : cases) {
    int status = -1;
    EXPECT_EQ(Convert("UTF-8", kAutodetectUtf8, c.input, &status), c.expected)
        << testing::PrintToString(c.input);
    EXPECT_EQ(status, 0);
  }
}

TEST(CodePageConverter, ConvertsBetweenPagesAndReportsFailure) {
  // Seven bytes (2 + 4 + the NUL) become four units, as the second character needs a surrogate
  // pair.
  EXPECT_EQ(Convert(kUcs2Internal, "UTF-8", std::string("\xC3\xA9\xF0\x9F\x98\x80", 7)),
            Utf16Bytes(std::u16string(u"\u00E9\U0001F600\0", 4)));
  EXPECT_EQ(Convert("ISO-8859-1", "UTF-16", Utf16Bytes(u"\u00E9\u4E00")), "\xE9?");  // default replacement
  EXPECT_EQ(Convert("UTF-8", "SHIFT-JIS", std::string("\x93\xFA\x96\x7B", 5)),
            std::string("\xE6\x97\xA5\xE6\x9C\xAC", 7));
  EXPECT_EQ(Convert("UTF-8", "cp1252", "\x80"), "\xE2\x82\xAC");
  // This target page reverses the text but keeps the closing NUL at the end.
  EXPECT_EQ(Convert("cp1255", "UTF-16", Utf16Bytes(std::u16string(u"abc\0", 4))), std::string("cba\0", 4));
  EXPECT_EQ(Convert("cp1255", "UTF-16", Utf16Bytes(u"ab")), "ab");  // under three bytes: as is
  EXPECT_EQ(Convert("neither", "known", "\xFF\x01"), "\xFF\x01");   // same (unknown) page: copied
  // Both names mean code page 1200, so the bytes are copied, without the odd third one.
  EXPECT_EQ(Convert("UTF-16", "UCS-2-INTERNAL", "abc"), "ab");      // whole 16-bit units
  int status = 0;
  EXPECT_EQ(Convert("UTF-16", "UTF-8", "\xC3", &status), "");
  EXPECT_NE(status, 0);
  // 0x81 is a lead byte and 0x20 is no valid trail byte for it.
  EXPECT_EQ(Convert("UTF-8", "SHIFT-JIS", "\x81\x20", &status), "");
  EXPECT_NE(status, 0);
  EXPECT_EQ(Convert("UTF-8", "no_such_locale", "a", &status), "");
  EXPECT_NE(status, 0);
  // An empty input also gives "", so only the status tells it from a failure.
  EXPECT_EQ(Convert("UTF-16", "UTF-8", "", &status), "");
  EXPECT_EQ(status, 0);
  // A locale name is converted with the code page that it names.
  EXPECT_EQ(Convert("UTF-8", "French_France.1252", "\x80"), "\xE2\x82\xAC");
}

}  // namespace
