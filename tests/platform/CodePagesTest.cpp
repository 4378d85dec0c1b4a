// Code pages convert the same on every system: one table of cases for both back ends.
#include <gtest/gtest.h>

#include "platform/Platform.h"

namespace {

using platform::MultiByteToWide;
using platform::WideToMultiByte;

struct RoundTrip {
  unsigned codePage;
  std::string bytes;
  std::u16string text;
};

const RoundTrip kRoundTrips[] = {
    {932, "\x93\xFA\x96\x7B", u"\u65E5\u672C"},
    {932, "A\x82\xA0z", u"A\u3042z"},
    {932, "\xB1", u"\uFF71"},      // single-byte katakana
    {932, "\\", u"\\"},            // a backslash, not a yen sign, as in Windows' table
    {932, "\x87\x40", u"\u2460"},  // a row of the extended double-byte table
    {932, "\xFA\x40", u"\u2170"},  // and another
    {932, "\x81\xE0", u"\u2252"},  // of two codes for one character, the first is written
    {1252, "caf\xE9", u"caf\u00E9"},
    {1252, "\x80\x9F", u"\u20AC\u0178"},
    {28591, "\x80\xFF", u"\u0080\u00FF"},
    {65001, "\xE6\x97\xA5", u"\u65E5"},
    {65001, "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {65001, std::string("a\0b", 3), std::u16string(u"a\0b", 3)},  // NULs inside the size stay
    {65001, "", u""},
};

TEST(CodePages, ConvertBothWays) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", " << c.bytes.size() << " bytes");
    EXPECT_EQ(MultiByteToWide(c.codePage, c.bytes), c.text);
    EXPECT_EQ(WideToMultiByte(c.codePage, c.text), c.bytes);
  }
}

TEST(CodePages, MultiBytePagesRefuseInvalidBytes) {
  const std::pair<unsigned, std::string> invalid[] = {
      {932, "\x93"},            // a lead byte without its trail
      {932, "ab\x81\x20"},      // a trail byte out of range
      {65001, "\xC3"},          // a sequence cut short
      {65001, "\xFF"},          // no lead byte
      {65001, "\xC0\x80"},      // an overlong form
      {65001, "\xED\xA0\x80"},  // an encoded surrogate
  };
  for (const auto& [codePage, bytes] : invalid) {
    SCOPED_TRACE(testing::Message() << "code page " << codePage << ", " << bytes.size() << " bytes");
    EXPECT_EQ(MultiByteToWide(codePage, bytes), std::nullopt);
  }
}

TEST(CodePages, SingleBytePagesTakeEveryByte) {
  // The five bytes that 1252 leaves unassigned stand for the code points of their values.
  EXPECT_EQ(MultiByteToWide(1252, "\x81\x8D\x8F\x90\x9D"), u"\u0081\u008D\u008F\u0090\u009D");
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i)
    all[i] = static_cast<char>(i);
  const auto latin1 = MultiByteToWide(28591, all);
  ASSERT_TRUE(latin1);
  ASSERT_EQ(latin1->size(), 256u);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ((*latin1)[i], static_cast<char16_t>(i));
}

TEST(CodePages, MissingCharactersBecomeTheDefaultCharacter) {
  EXPECT_EQ(WideToMultiByte(1252, u"a\u65E5b"), "a?b");
  EXPECT_EQ(WideToMultiByte(28591, u"\u20AC1"), "?1");
  EXPECT_EQ(WideToMultiByte(932, u"\u65E5\u0E01"), "\x93\xFA?");
  // UTF-8 lacks only unpaired surrogates; they become U+FFFD.
  EXPECT_EQ(WideToMultiByte(65001,
                            u"a\xD800"
                            u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(MultiByteToWide(932, "\x87\x90"), u"\u2252");  // the second code still reads
}

TEST(CodePages, AnsiPageAndUnknownPages) {
  if (!platform::kWindows) {
    EXPECT_EQ(platform::AnsiCodePage(), 1252u);
  }
  const std::string bytes = "caf\xE9";
  EXPECT_EQ(MultiByteToWide(platform::kCodePageAnsi, bytes),
            MultiByteToWide(platform::AnsiCodePage(), bytes));
  EXPECT_EQ(MultiByteToWide(12345, "a"), std::nullopt);
  EXPECT_EQ(WideToMultiByte(12345, u"a"), std::nullopt);
  // Other pages of the system's tables convert too.
  EXPECT_EQ(MultiByteToWide(1251, "\xC4\xE0"), u"\u0414\u0430");
  EXPECT_EQ(MultiByteToWide(28605, "\xA4"), u"\u20AC");
}

}  // namespace
