#include "base/QxWideString.h"

#include <gtest/gtest.h>

#include <string>

#include "base/TString.h"
#include "platform/Platform.h"

namespace {

std::u16string TextOf(const QxWideString& handle) {
  return handle.Text() ? std::u16string(handle.Text()) : u"<null>";
}

TEST(QxWideString, NoTextGivesNullAndEmptyTextAnEmptyText) {
  const QxWideString none{TString()};
  ASSERT_NE(none.GetRep(), nullptr);
  EXPECT_EQ(none.Text(), nullptr);
  EXPECT_EQ(none.GetRep()->references, 1);
  EXPECT_EQ(TextOf(QxWideString(TString(""))), u"");
  EXPECT_EQ(QxWideString(static_cast<const char*>(nullptr)).Text(), nullptr);
  EXPECT_EQ(QxWideString(static_cast<const wchar_t*>(nullptr)).Text(), nullptr);
  EXPECT_EQ(QxWideString(static_cast<const char16_t*>(nullptr)).Text(), nullptr);
  EXPECT_EQ(QxWideString().Text(), nullptr);
}

TEST(QxWideString, CopiesShareOneRepresentation) {
  auto* first = new QxWideString(u"level 1");
  QxWideString::Rep* rep = first->GetRep();
  auto* second = new QxWideString(*first);
  QxWideString third;
  third = *second;
  EXPECT_EQ(second->GetRep(), rep);
  EXPECT_EQ(third.GetRep(), rep);
  EXPECT_EQ(rep->references, 3);
  delete first;
  delete second;
  EXPECT_EQ(rep->references, 1);
  QxWideString& alias = third;
  third = alias;  // self-assignment keeps the text
  EXPECT_EQ(TextOf(third), u"level 1");
  QxWideString moved(std::move(third));
  EXPECT_EQ(moved.GetRep(), rep);
  EXPECT_EQ(rep->references, 1);  // freed once, at the last release (the sanitizer build checks)
}

TEST(QxWideString, BuiltFromEightBitAndWideText) {
  EXPECT_EQ(TextOf(QxWideString(TString("caf\xE9"))), u"caf\u00E9");
  EXPECT_EQ(TextOf(QxWideString::FromAutodetectedText("caf\xE9")), u"caf\u00E9");
  EXPECT_EQ(TextOf(QxWideString::FromAutodetectedText("\x93\xFA\x96\x7B")), u"\u65E5\u672C");
  EXPECT_EQ(TextOf(QxWideString(L"\u00E9\U0001F600")), u"\u00E9\xD83D\xDE00");
  EXPECT_EQ(TextOf(QxWideString(u"\u00E9")), u"\u00E9");

  // A name stored raw, as a file gives it: detected rather than lost.
  TString raw;
  raw = "caf\xE9";
  EXPECT_EQ(TextOf(QxWideString(raw)), u"caf\u00E9");

  // The ANSI page's reading of the bytes.
  const std::u16string ansi = TextOf(QxWideString("caf\xE9"));
  EXPECT_EQ(ansi, platform::MultiByteToWide(platform::kCodePageAnsi, "caf\xE9").value_or(u"<null>"));
  if (platform::AnsiCodePage() == platform::kCodePageWindows1252) {
    EXPECT_EQ(TextOf(QxWideString("\x80")), u"\u20AC");
  }
}

}  // namespace
