#include "base/TString.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

namespace {

// Copied during static initialisation, whatever order the program's objects are built in.
const TString kCopiedAtLoad(EmptyTString);

std::u16string Utf16Of(const TStr& text) {
  const char16_t* units = text.GetUtf16String();
  return units ? std::u16string(units) : u"<null>";
}

TEST(TString, ConstructionDetectsEightBitTextOnly) {
  const TString latin1("caf\xE9");
  EXPECT_EQ(latin1.View(), "caf\xC3\xA9");
  EXPECT_EQ(latin1.Length(), 5u);
  EXPECT_EQ(TString("\x93\xFA\x96\x7B").View(), "\xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(TString("caf\xC3\xA9").View(), "caf\xC3\xA9");
  EXPECT_EQ(TString("\x80", "cp1252").View(), "\xE2\x82\xAC");
  EXPECT_EQ(TString("\x81\x20", "SHIFT-JIS").View(), "\x81\x20");  // unconvertible: kept as given

  TString assigned;
  assigned = "caf\xE9";  // assignment, += and Format store bytes as they are
  EXPECT_EQ(assigned.View(), "caf\xE9");
  assigned += "\xE9";
  EXPECT_EQ(assigned.View(), "caf\xE9\xE9");
  assigned.Format("%s", "\xE9");
  EXPECT_EQ(assigned.View(), "\xE9");

  EXPECT_EQ(TString(u"\u00E9\xD83D\xDE00").View(), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(TString(L"\u00E9").View(), "\xC3\xA9");
  EXPECT_FALSE(TString(u"a\xD83D").HasText());  // unpaired surrogate: no text
  EXPECT_FALSE(TString(static_cast<const char*>(nullptr)).HasText());
}

TEST(TString, UndeclaredBytesAlwaysBecomeUtf8) {
  // Whatever a file holds, a detected string is UTF-8 (never bytes kept raw), so that its
  // 16-bit forms exist.
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> length(1, 12);
  std::uniform_int_distribution<int> byte(1, 255);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : bytes)
      c = static_cast<char>(round % 2 ? byte(random) | 0x80 : byte(random));
    const TString text(bytes.c_str());
    ASSERT_TRUE(IsValidUtf8(reinterpret_cast<const unsigned char*>(text.CStr()), text.Length()))
        << testing::PrintToString(bytes);
  }
}

TEST(TString, NoTextAndEmptyTextAreBothEmpty) {
  const TString none;
  const TString empty("");
  EXPECT_FALSE(none.HasText());
  EXPECT_TRUE(empty.HasText());
  EXPECT_TRUE(none.IsEmpty() && empty.IsEmpty());
  EXPECT_TRUE(none == empty);
  EXPECT_FALSE(none < empty || empty < none);
  EXPECT_EQ(none.Compare(""), -1);
  EXPECT_EQ(none.Compare(nullptr), -1);
  EXPECT_EQ(empty.Compare(nullptr), 1);
  EXPECT_EQ(none.GetUtf16String(), nullptr);
  EXPECT_EQ(Utf16Of(empty), u"");
  EXPECT_TRUE(EmptyTString.HasText() && EmptyTString.IsEmpty());
  EXPECT_TRUE(kCopiedAtLoad.HasText() && kCopiedAtLoad.IsEmpty());

  TString text("abc");
  text = empty;
  EXPECT_TRUE(text.IsEmpty());
  text = "abc";
  text = static_cast<const char*>(nullptr);
  EXPECT_TRUE(text.IsEmpty());
}

TEST(TString, EveryChangeDropsTheCachedForms) {
  using Change = std::function<void(TString&)>;
  const std::pair<Change, std::u16string> changes[] = {
      {[](TString& s) { s.Replace('b', 'x'); }, u"axc"},
      {[](TString& s) { s.Insert(1, "-"); }, u"a-bc"},
      {[](TString& s) { s.Erase(0, 1); }, u"bc"},
      {[](TString& s) { s.Remove(1, 5); }, u"a"},
      {[](TString& s) { s += "d"; }, u"abcd"},
      {[](TString& s) { s += 'd'; }, u"abcd"},
      {[](TString& s) { s = "z"; }, u"z"},
      {[](TString& s) { s = TString("y"); }, u"y"},
      {[](TString& s) { s.ReplaceAll("bc", "\xC3\xA9"); }, u"a\u00E9"},
      {[](TString& s) {
         s = "ABC";
         (void)s.GetUtf16String();
         s.MakeLower();
       },
       u"abc"},
      {[](TString& s) { s.Format("%d", 7); }, u"7"},
      {[](TString& s) { s.Empty(); }, u"<null>"},
  };
  for (const auto& [change, expected] : changes) {
    TString text(u"abc");  // seeds the UTF-16 form
    ASSERT_EQ(Utf16Of(text), u"abc");
    ASSERT_NE(text.GetWCharString(), nullptr);
    change(text);
    EXPECT_EQ(Utf16Of(text), expected);
    if (text.HasText()) {
      EXPECT_EQ(TString(text.GetWCharString()), text);
    }
  }
}

TEST(TString, CachedFormsAreMadeOnceAndSeededByWideConstructors) {
  const TString text(u"\u00E9t\u00E9");
  const char16_t* first = text.GetUtf16String();
  EXPECT_EQ(text.GetUtf16String(), first);
  EXPECT_EQ(std::u16string(first), u"\u00E9t\u00E9");
  const wchar_t* wide = text.GetWCharString();
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(std::wstring(wide), L"\u00E9t\u00E9");
  EXPECT_EQ(text.GetWCharString(), wide);
  const TString copy(text);  // copies the text, not the forms
  EXPECT_NE(copy.GetUtf16String(), first);

  const TString raw("\xE9", "ISO-8859-1");
  TString invalid;
  invalid = "\xE9";  // not UTF-8: no 16-bit form
  EXPECT_EQ(invalid.GetUtf16String(), nullptr);
  EXPECT_EQ(invalid.GetWCharString(), nullptr);
  EXPECT_EQ(Utf16Of(raw), u"\u00E9");
}

TEST(TString, SelfReferencesAndSmallReserveKeepTheText) {
  TString text("abcdef");
  text = text.CStr() + 2;  // a part of its own text
  EXPECT_EQ(text.View(), "cdef");
  text += text.CStr() + 1;
  EXPECT_EQ(text.View(), "cdefdef");
  text += text;
  EXPECT_EQ(text.View(), "cdefdefcdefdef");
  text.Insert(0, text.CStr() + 10);
  EXPECT_EQ(text.View(), "fdefcdefdefcdefdef");
  text = text;
  EXPECT_EQ(text.View(), "fdefcdefdefcdefdef");

  TString wide(u"sixteen-bit text");
  wide.Reserve(2);  // below the text: keeps it
  EXPECT_EQ(wide.View(), "sixteen-bit text");
  wide.Reserve(100);
  EXPECT_GE(wide.Capacity(), 100u);
  EXPECT_EQ(wide.View(), "sixteen-bit text");
}

TEST(TString, InsertRemoveAndErase) {
  TString none;
  EXPECT_EQ(none.Insert(3, nullptr), TStr::kNotFound);
  EXPECT_FALSE(none.HasText());
  EXPECT_EQ(none.Insert(3, "ab"), 2u);
  EXPECT_EQ(none.View(), "ab");

  struct Case {
    std::uint64_t pos, count;
    const char* afterRemove;
    std::uint64_t erased;
  };
  const Case cases[] = {
      {1, 2, "adef", 2},   {0, 0, "abcdef", 0},           {4, 10, "abcd", 2},
      {6, 1, "abcdef", 0}, {2, TStr::kNotFound, "ab", 4}, {0, 6, "", 6},
  };
  for (const Case& c : cases) {
    TString removed("abcdef");
    removed.Remove(c.pos, c.count);
    EXPECT_EQ(removed.View(), c.afterRemove) << c.pos << "," << c.count;
    TString erased("abcdef");
    EXPECT_EQ(erased.Erase(c.pos, c.count), c.erased);
    EXPECT_EQ(erased.View(), c.afterRemove);
  }
  TString text("abc");
  EXPECT_EQ(text.Insert(1, "XY"), 5u);
  EXPECT_EQ(text.Insert(99, "!"), 6u);
  EXPECT_EQ(text.Insert(0, ""), 6u);
  EXPECT_EQ(text.View(), "aXYbc!");
}

TEST(TString, SearchingAndOrdering) {
  const TString text("a/b/c");
  EXPECT_EQ(text.Find('/'), 1u);
  EXPECT_EQ(text.Find('/', 2), 3u);
  EXPECT_EQ(text.Find('/', 5), TStr::kNotFound);
  EXPECT_EQ(text.Find("b/c"), 2u);
  EXPECT_EQ(TString("ab").Find("abc"), TStr::kNotFound);
  EXPECT_EQ(text.Find(static_cast<const char*>(nullptr)), TStr::kNotFound);
  EXPECT_EQ(text.ReverseFind('/'), 3u);
  EXPECT_EQ(text.ReverseFind('/', 3), 1u);
  EXPECT_EQ(text.ReverseFind('/', 1), TStr::kNotFound);
  EXPECT_EQ(text.ReverseFind('\0'), TStr::kNotFound);
  EXPECT_EQ(TString().Find('a'), TStr::kNotFound);

  EXPECT_TRUE(text.StartsWith(TString("a/")));
  EXPECT_FALSE(text.StartsWith(TString("")));
  EXPECT_FALSE(TString().StartsWith(TString("a")));
  EXPECT_EQ(text.Compare("a/b/c"), 0);
  EXPECT_EQ(text.Compare("a/b/d"), -1);
  EXPECT_EQ(text.Compare("a"), 1);

  // Map keys sort by unsigned bytes, a prefix before its extensions, empty first.
  const std::set<TString> keys = {TString("z"), TString("\xC3\xA9"), TString("ab"), TString("a"),
                                  TString("")};
  std::string order;
  for (const TString& key : keys) {
    order += key.View();
    order += '|';
  }
  EXPECT_EQ(order, "|a|ab|z|\xC3\xA9|");
}

TEST(TString, PiecesAndJoins) {
  const TString text("abcdef");
  EXPECT_EQ(text.Left(2).View(), "ab");
  EXPECT_EQ(text.Left(99).View(), "abcdef");
  EXPECT_EQ(text.Right(2).View(), "ef");
  EXPECT_EQ(text.Mid(2, 3).View(), "cde");
  EXPECT_EQ(text.Mid(4, 99).View(), "ef");
  EXPECT_TRUE(text.Mid(6, 1).IsEmpty());

  auto joined = [](const std::vector<TString>& pieces) {
    std::string out;
    for (const TString& piece : pieces) {
      out += '[';
      out += piece.View();
      out += ']';
    }
    return out;
  };
  EXPECT_EQ(joined(TString::Split(";", TString("a;;b;"))), "[a][][b][]");
  EXPECT_EQ(joined(TString::Split(";", TString(""))), "[]");
  EXPECT_EQ(joined(TString::Split("::", TString("x::y"))), "[x][y]");
  EXPECT_TRUE(TString::Split("", TString("a;b")).empty());

  EXPECT_EQ((TString("") + "caf\xE9").View(), "caf\xC3\xA9");  // an empty left side detects
  EXPECT_EQ((TString("x") + "caf\xE9").View(), "xcaf\xE9");    // otherwise bytes are appended
  EXPECT_EQ(("caf\xE9" + TString("")).View(), "caf\xC3\xA9");
  EXPECT_EQ(("x" + TString("y")).View(), "xy");
  EXPECT_EQ((TString("a") + TString("b")).View(), "ab");
  EXPECT_EQ((TString("a") + '\0').View(), "a");
  EXPECT_EQ((TString("a") + 'b').View(), "ab");
}

TEST(TString, ReplacingAndCase) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    std::uint64_t start;
    const char* result;
    std::uint64_t count;
  };
  const Case cases[] = {
      {"aaa", "a", "aa", 0, "aaaaaa", 3},  // continues after the inserted text
      {"abcabc", "bc", "", 0, "aa", 2},   {"abcabc", "abc", "x", 1, "abcx", 1},
      {"abc", "", "x", 0, "abc", 0},      {"ab", "abc", "x", 0, "ab", 0},
  };
  for (const Case& c : cases) {
    TString text(c.text);
    EXPECT_EQ(text.ReplaceAll(c.from, c.to, c.start), c.count) << c.text << " " << c.from;
    EXPECT_EQ(text.View(), c.result);
  }
  TString path("a/b/c");
  EXPECT_EQ(path.ToBackslashes(), 2u);
  EXPECT_EQ(path.View(), "a\\b\\c");
  EXPECT_EQ(path.Replace('\\', '\0'), 2u);  // a NUL ends the text
  EXPECT_EQ(path.View(), "a");

  TString upper;
  upper = "FOOT \xC3\x89 \xC9";  // bytes above 127 stay as they are
  upper.MakeLower();
  EXPECT_EQ(upper.View(), "foot \xC3\x89 \xC9");
}

TEST(TString, LargeTextsCostLinearTime) {
  const auto start = std::chrono::steady_clock::now();
  TString text;
  std::set<std::uint64_t> capacities;
  for (int i = 0; i < 200000; ++i) {
    text += 'x';
    text += ";";
    capacities.insert(text.Capacity());
  }
  EXPECT_LT(capacities.size(), 64u);  // geometric growth
  EXPECT_EQ(text.ReplaceAll(";", "--"), 200000u);
  EXPECT_EQ(text.Length(), 600000u);
  EXPECT_EQ(text.Find("x--x"), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(TString, TrimUsesUnicodeSpaces) {
  struct Case {
    TString text;
    const char* trimmed;
  };
  const Case cases[] = {
      {TString(" a "), "a"},
      {TString(u"\u3000\u00A0x y\t\n"), "x y"},
      {TString("abc"), "abc"},
      {TString("\xC3\xA9 "), "\xC3\xA9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text.Trim().View(), c.trimmed);

  const TString source(" a ");
  (void)source.Trim();
  EXPECT_EQ(Utf16Of(source), u" a ");
  const TString blank(u" \u2003 ");
  EXPECT_TRUE(blank.Trim().HasText());
  EXPECT_TRUE(blank.Trim().IsEmpty());
  EXPECT_FALSE(TString().Trim().HasText());
  TString raw;
  raw = " \xE9 ";  // no UTF-16 form: a copy
  EXPECT_EQ(raw.Trim().View(), " \xE9 ");
}

TEST(TString, ToIntReadsALeadingDecimal) {
  struct Case {
    const char* text;
    int value;
    bool ok;
  };
  const Case cases[] = {
      {"42", 42, true},
      {"  -7x", -7, true},
      {"+3", 3, true},
      {"abc", -1, false},
      {"", -1, false},
      {"-", -1, false},
      {"2147483648", 2147483647, true},
      {"-2147483648", -2147483647 - 1, true},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(TString(c.text).ToInt(&ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  EXPECT_EQ(TString().ToInt(), -1);
}

TEST(TString, FormatKeepsTheTextWhenTheResultIsTooLong) {
  TString text("before");
  EXPECT_FALSE(text.Format("%s", std::string(2000, 'x').c_str()));
  EXPECT_EQ(text.View(), "before");
  EXPECT_TRUE(text.Format("%s", std::string(1023, 'y').c_str()));
  EXPECT_EQ(text.Length(), 1023u);
  EXPECT_FALSE(text.Format("%s", std::string(1024, 'z').c_str()));
  EXPECT_EQ(text.Length(), 1023u);
  EXPECT_TRUE(text.Format("%s:%02d %S", "DGN:R", 5, u"\u00E9"));
  EXPECT_EQ(text.View(), "DGN:R:05 \xC3\xA9");
  EXPECT_TRUE(text.Format("a%cb", 0));  // the text ends at a formatted NUL
  EXPECT_EQ(text.View(), "a");
}

}  // namespace
