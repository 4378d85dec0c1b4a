// The codec under every conversion: what a surrogate pair, an unpaired surrogate and a
// supplementary code point become in each direction.
#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using platform::NextUtf16;
using platform::Unpaired;
using platform::WideToUtf8;

TEST(Unicode, NextUtf16JoinsPairsAndLeavesUnpairedSurrogates) {
  struct Case {
    std::u16string text;
    char32_t point;
    std::size_t units;
  };
  const Case cases[] = {
      {u"A", U'A', 1},
      {u"\xD83D\xDE00", 0x1F600, 2},
      {u"\xD83D", 0xD83D, 1},   // high surrogate last
      {u"\xD83Dz", 0xD83D, 1},  // not followed by a low one
      {u"\xDE00\xD83D", 0xDE00, 1},
  };
  for (const Case& c : cases) {
    std::size_t at = 0;
    EXPECT_EQ(NextUtf16(std::u16string_view(c.text), at), c.point) << static_cast<unsigned>(c.text[0]);
    EXPECT_EQ(at, c.units);
  }
  std::u16string out;
  platform::AppendUtf16(out, 0x1F600);
  platform::AppendUtf16(out, 0xE9);
  EXPECT_EQ(out, u"\xD83D\xDE00\u00E9");
}

TEST(Unicode, WideToUtf8FailsOrReplacesUnpairedSurrogates) {
  const std::u16string_view lone = u"a\xDE00z\xD83D";
  EXPECT_FALSE(WideToUtf8(lone, Unpaired::kFail));
  EXPECT_EQ(WideToUtf8(lone, Unpaired::kReplace), "a\xEF\xBF\xBDz\xEF\xBF\xBD");
  EXPECT_EQ(WideToUtf8(std::u16string_view(u"\xD83D\xDE00"), Unpaired::kFail), "\xF0\x9F\x98\x80");
  const std::u32string_view points = U"\U0001F600\x7FFFFFFF";
  EXPECT_EQ(WideToUtf8(points, Unpaired::kFail), "\xF0\x9F\x98\x80\xFD\xBF\xBF\xBF\xBF\xBF");
  EXPECT_EQ(WideToUtf8(std::u32string_view(U"\xD800"), Unpaired::kReplace), "\xEF\xBF\xBD");
}

}  // namespace
