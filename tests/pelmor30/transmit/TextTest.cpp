// The text layout: how reals are written, the 80-column lines, the text header and its fields,
// and reading under a locale with a decimal comma.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "Helpers.h"
#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

// Checks what the text writer produces and what the reader makes of it. Most tests build a file
// with the encoder, read it into the global store, clear the kept preamble so that the default one
// is written, and save as text; the result is compared as a string or read into a fresh store. The
// header test only reads a file and queries its fields. A read appends to the store, so a test
// that reads twice must free and initialise it in between.
class TransmitText : public ::testing::Test {
 protected:
  void SetUp() override { xt_init_store(); }
  void TearDown() override { xt_free_store(); }
};

std::string RealsFile(std::span<const double> values) {
  Encoder e(Layout::Text);
  e.Preamble("SCH_1400000_14000");
  // A node of variable length has its number of values before its index, so the count must match
  // the reals that follow.
  e.Type(83).Int(static_cast<int>(values.size())).Pointer(4);
  for (double v : values)
    e.Real(v);
  return e.Terminator().Bytes();
}

TEST_F(TransmitText, RealsAreWrittenShortAndReadBackExactly) {
  // The list has edge cases of the writer: -0.0 is written as 0, 1000.0000000000001 as 1e3 because
  // its last digit is the seventeenth, and the null real as a question mark with no blank after
  // it, hence "?2.5".
  const double values[] = {0.0,   -0.0,  1000.0, 1000.0000000000001, kXtNullReal, 2.5,          0.5,
                           -0.25, 1e-05, 0.1,    1.0 / 3.0,          -123456.789, 6.02214076e23};
  ASSERT_EQ(xttest::ReadBytes(RealsFile(values)), 0);
  xt_clear_preamble();
  std::string saved;
  ASSERT_EQ(xttest::SaveText(saved), 0);
  std::erase(saved, '\n');
  EXPECT_NE(saved.find("83 255 13 4 0 0 1e3 1e3 ?2.5 .5 -.25 1e-05 .1 .3333333333333333 -123456.789 "
                       "6.02214076e+23 1 0 "),
            std::string::npos)
      << saved;
  xt_free_store();
  xt_init_store();
  // The exact comparison reads the encoder's file again, not the saved text, in which
  // 1000.0000000000001 has become 1e3.
  ASSERT_EQ(xttest::ReadBytes(RealsFile(values)), 0);
  const XtRealValues* reals = XtGet<XtRealValues>(4);
  ASSERT_NE(reals, nullptr);
  for (std::size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(reals->values[i], values[i]) << i;
}

TEST_F(TransmitText, LinesHoldEightyCharactersAndNeverEndInABlank) {
  Encoder e(Layout::Text);
  e.Preamble("SCH_1400000_14000");
  std::string text;
  // Runs of 0 to 7 blanks between the words make it likely that column 80 falls inside a run,
  // where a plain break would leave a blank at the end of a line.
  for (int i = 0; i < 40; ++i)
    text += std::string(i % 8, ' ') + "word" + std::to_string(i);
  e.Type(84).Int(static_cast<int>(text.size())).Pointer(4).Text(text);
  ASSERT_EQ(xttest::ReadBytes(e.Terminator().Bytes()), 0);
  xt_clear_preamble();
  std::string saved;
  ASSERT_EQ(xttest::SaveText(saved), 0);
  std::istringstream lines(saved);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u);
    // The last line has no newline after it and may end in the terminator's blank, so it is
    // exempt.
    if (!lines.eof()) {
      EXPECT_NE(line.back(), ' ') << line;
    }
  }
  xt_free_store();
  xt_init_store();
  // Reading back shows that the blanks around the line breaks were neither lost nor doubled.
  ASSERT_EQ(xttest::ReadBytes(saved), 0);
  ASSERT_NE(XtGet<XtCharValues>(4), nullptr);
  EXPECT_EQ(std::string(XtGet<XtCharValues>(4)->values.data()), text);
}

// Reads the encoder's file, saves it as text and reads the saved text into a fresh store.
void SaveAndReadBack(Encoder& e) {
  // The terminator is added here, so callers pass an encoder without one. A failed ASSERT returns
  // from this helper alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(xttest::ReadBytes(e.Terminator().Bytes()), 0);
  xt_clear_preamble();
  std::string saved;
  ASSERT_EQ(xttest::SaveText(saved), 0);
  xt_free_store();
  xt_init_store();
  ASSERT_EQ(xttest::ReadBytes(saved), 0) << saved;
}

TEST_F(TransmitText, EveryEscapeReadsBackFromEveryColumn) {
  // Each character the writer escapes, after 0 to 80 letters: its escape starts in every column.
  const std::string escaped[] = {std::string(1, '\0'), "\n", "\r", "\\", std::string(9, ' ')};
  for (const std::string& special : escaped) {
    for (int before = 0; before <= 80; ++before) {
      SCOPED_TRACE(::testing::Message()
                   << "escape of " << static_cast<int>(special[0]) << " after " << before);
      // The y after the special character shows that reading resumes at the right place; with
      // before = 3 and a newline the text is "xxx", the newline, then "y".
      const std::string text = std::string(static_cast<std::size_t>(before), 'x') + special + "y";
      Encoder e(Layout::Neutral);
      e.Preamble("SCH_1400000_14000").Type(84).Int(static_cast<int>(text.size())).Pointer(4).Text(text);
      xt_free_store();
      xt_init_store();
      ASSERT_NO_FATAL_FAILURE(SaveAndReadBack(e));
      const auto* read = XtGet<XtCharValues>(4);
      ASSERT_NE(read, nullptr);
      // The size is passed because the text may contain a NUL, at which a string built from the
      // pointer alone would end.
      EXPECT_EQ(std::string(read->values.data(), text.size()), text);
    }
  }
}

TEST_F(TransmitText, AKeyIsSavedUpToItsFirstNul) {
  Encoder e(Layout::Neutral);
  // The explicit length 5 keeps the NUL and "cd" in the input; the literal alone would already end
  // at "ab".
  e.Preamble("SCH_1400000_14000").Type(102).Int(5).Pointer(4).Text(std::string("ab\0cd", 5));
  ASSERT_NO_FATAL_FAILURE(SaveAndReadBack(e));
  const auto* key = XtGet<XtKey>(4);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(std::string(key->string.data(), key->string.size()), "ab");
}

TEST_F(TransmitText, HeaderFieldsAndTheKey) {
  std::string header =
      "**ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz**************************\n"
      "**PARASOLID !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~0123456789**************************\n"
      "**PART1;\nMC=unknown;\nKEY=abc;\nFORMAT=text;\n**PART2;\nSCH=SCH_1400000_14000;\nUSFLD_SIZE=0;\n"
      "**PART3;\n**END_OF_HEADER*****************************************************************\n";
  Encoder e(Layout::Text);
  e.Raw(header).Preamble("SCH_1400000_14000").Terminator();
  auto path = std::filesystem::temp_directory_path() / "kalvorn-xt-header.x_t";
  std::ofstream(path, std::ios::binary) << e.Bytes();
  ASSERT_EQ(xttest::ReadFile(path), 0);
  // The file can go at once, since the queries below are answered from the store.
  std::filesystem::remove(path);
  char key[16];
  EXPECT_EQ(xt_get_key(key, sizeof key), 3);
  EXPECT_STREQ(key, "abc");
  // A buffer of 2 has room for one character and the NUL, and the result is the length copied, 1,
  // not the full length 3.
  EXPECT_EQ(xt_get_key(key, 2), 1);
  EXPECT_STREQ(key, "a");
  // Field names match in either case, and a field the header lacks, such as DATE below, gives
  // length 0.
  EXPECT_EQ(xt_get_header_field("format", key, sizeof key), 4);
  EXPECT_STREQ(key, "text");
  EXPECT_EQ(xt_get_header_field("DATE", key, sizeof key), 0);
  char name[8];
  EXPECT_EQ(xt_get_schema_name(name, sizeof name), 7);
  EXPECT_STREQ(name, "SCH_140");
}

TEST_F(TransmitText, ADecimalCommaLocaleChangesNothing) {
  const double values[] = {1.5, -0.25, 1e-05};
  // Built before the locale changes, so the input has decimal points whatever the encoder uses to
  // format reals.
  const std::string file = RealsFile(values);
  const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252"};
  const char* chosen = nullptr;
  for (const char* name : locales) {
    // setlocale returns null and changes nothing for a name the system lacks, so the first one
    // present is taken.
    if (std::setlocale(LC_ALL, name)) {
      chosen = name;
      break;
    }
  }
  if (!chosen) GTEST_SKIP() << "no locale with a decimal comma";
  ASSERT_EQ(xttest::ReadBytes(file), 0);
  xt_clear_preamble();
  std::string saved;
  // The status is kept and checked after the locale is back to C, so a failed save does not leave
  // the comma to later tests.
  int status = xttest::SaveText(saved);
  std::setlocale(LC_ALL, "C");
  ASSERT_EQ(status, 0);
  ASSERT_NE(XtGet<XtRealValues>(4), nullptr);
  EXPECT_EQ(XtGet<XtRealValues>(4)->values[0], 1.5);
  EXPECT_NE(saved.find("1.5 -.25 1e-05 "), std::string::npos);
}

}  // namespace
