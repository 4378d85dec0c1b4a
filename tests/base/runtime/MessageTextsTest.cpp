#include "base/MessageTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "MessageFiles.h"
#include "base/TextEncoding.h"
#include "platform/Platform.h"
#include "platform/TestHooks.h"
#include "support/TestSupport.h"

namespace {

using messagetest::WriteMessageFile;

std::string Narrow(const char16_t* text) {
  return text ? Utf16ToUtf8(text).value_or("<invalid>") : "<null>";
}

// Message files in a scratch folder named by VOLMMSGS, language "fr"; every test starts with
// no component registered.
class MessageFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ReleaseMessageComponents();
    ASSERT_TRUE(platform::SetEnvironment("VOLMMSGS", folder.Path().string()));
    ASSERT_TRUE(platform::SetEnvironment("VOLMLNG", "fr"));
  }
  void TearDown() override {
    ReleaseMessageComponents();
    platform::UnsetEnvironment("VOLMMSGS");
    platform::UnsetEnvironment("VOLMLNG");
  }
  void Write(const std::string& component, const std::string& messages, const std::string& language = "fr",
             const std::string& extension = "fr") {
    WriteMessageFile(folder.Path() / (component + "." + extension), component, language, messages);
  }

  testsupport::ScratchFolder folder;
};

// Pushes the next message across the boundary between the first two blocks of message text.
const std::string kFiller = "1:" + std::string(170, 'y') + "\n";

TEST_F(MessageFileTest, LooksTextsUpAcrossBlocksWithEscapesAndLineEnds) {
  Write("RTEST",
        "# 7:a comment line is never a message\n"
        "7:first seven\n"
        "7:second seven\n" +
            kFiller +
            "30:straddles two blocks of the file\n"
            "12:a\\tb\\\\c\\n\\qend\\\n"
            "13:\n"
            "14:with a carriage return\r\n"
            "015:leading zero\n" +
            std::string(300, '-') + "\n" + "99:last line without line feed");
  struct Case {
    const char16_t* key;
    const char* expected;  // null: the default itself
  };
  const Case cases[] = {
      {u"RTEST:7", "first seven"},  // the first of two equal numbers
      {u"RTEST:30", "straddles two blocks of the file"},
      {u"RTEST:12", "a\tb\\c\nqend"},  // a backslash before q stands for q; one at the end goes
      {u"RTEST:13", ""},               // an empty message is no default
      {u"RTEST:14", "with a carriage return"},
      {u"RTEST:015", "leading zero"},
      {u"RTEST:15", nullptr},  // numbers compare as text
      {u"RTEST:99", "last line without line feed"},
      {u"RTEST:# 7", nullptr},
      {u"RTEST:404", nullptr},
      {u"::RTEST::7", "first seven"},  // colons in a row count as one
      {u"RTEST", nullptr},
      {u"RTEST:", nullptr},
      {u"", nullptr},
      {nullptr, nullptr},
      {u"OTHER:7", nullptr},  // no such file
  };
  const char16_t* fallback = u"default";
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.key));
    const char16_t* text = GetTranslatedText(c.key, fallback);
    if (c.expected) {
      EXPECT_NE(text, fallback);
      EXPECT_EQ(Narrow(text), c.expected);
    } else {
      EXPECT_EQ(text, fallback);
    }
  }
}

TEST_F(MessageFileTest, TwentyBuffersRotate) {
  Write("RTEST", "1:one\n2:two\n");
  std::vector<const char16_t*> results(kMessageBufferCount + 1);
  for (int i = 0; i < kMessageBufferCount + 1; ++i)
    results[static_cast<std::size_t>(i)] = (GetTranslatedText(i % 2 ? u"RTEST:2" : u"RTEST:1", u"default"));
  EXPECT_EQ(std::set<const char16_t*>(results.begin(), results.end() - 1).size(),
            static_cast<std::size_t>(kMessageBufferCount));
  EXPECT_EQ(results.back(), results.front());  // the 21st text goes where the first was
  EXPECT_EQ(Narrow(results[1]), "two");
}

TEST_F(MessageFileTest, LongTextsAreCutTo511Units) {
  Write("RTEST", "5:" + std::string(700, 'w') + "\n");
  EXPECT_EQ(Narrow(GetTranslatedText(u"RTEST:5", u"default")), std::string(kMessageBufferSize - 1, 'w'));
}

TEST_F(MessageFileTest, EightBitTextIsReadAsUtf8OrDetected) {
  Write("RTEST", "1:caf\xC3\xA9\n2:caf\xE9\n");
  EXPECT_EQ(std::u16string(GetTranslatedText(u"RTEST:1", u"")), u"caf\u00E9");
  EXPECT_EQ(std::u16string(GetTranslatedText(u"RTEST:2", u"")), u"caf\u00E9");
}

TEST_F(MessageFileTest, ForeignOrShortFilesAreTriedAgainOnTheNextLookUp) {
  Write("RTEST", "1:one\n", "de");  // written for another language
  EXPECT_EQ(Narrow(GetTranslatedText(u"RTEST:1", u"default")), "default");
  WriteMessageFile(folder.Path() / "RTEST.fr", "RTEST", "fr", "");
  std::filesystem::resize_file(folder.Path() / "RTEST.fr", kMessageBlockSize - 1);  // first block cut short
  EXPECT_EQ(Narrow(GetTranslatedText(u"RTEST:1", u"default")), "default");
  Write("RTEST", "1:one\n");
  EXPECT_EQ(Narrow(GetTranslatedText(u"RTEST:1", u"default")), "one");
}

TEST_F(MessageFileTest, ComponentMetWithoutTheVariablesStaysWithoutAFile) {
  Write("RTEST", "1:one\n");
  platform::UnsetEnvironment("VOLMMSGS");
  EXPECT_EQ(Narrow(GetTranslatedText(u"RTEST:1", u"default")), "default");
  ASSERT_TRUE(platform::SetEnvironment("VOLMMSGS", folder.Path().string()));
  EXPECT_EQ(Narrow(GetTranslatedText(u"RTEST:1", u"default")), "default");
  ReleaseMessageComponents();
  EXPECT_EQ(Narrow(GetTranslatedText(u"RTEST:1", u"default")), "one");
}

TEST_F(MessageFileTest, TheComponentTableHoldsAtMost256) {
  Write("RTEST", "1:one\n");
  for (int i = 0; i < kMaxMessageComponents; ++i) {
    std::u16string name(static_cast<std::size_t>(i / 26 + 2), u'x');  // distinct names
    name[0] = static_cast<char16_t>(u'A' + i % 26);
    ASSERT_EQ(OpenMessageComponent(name.c_str(), nullptr, nullptr), i);
  }
  EXPECT_EQ(OpenMessageComponent(u"RTEST", nullptr, nullptr), -1);
  EXPECT_EQ(Narrow(GetTranslatedText(u"RTEST:1", u"default")), "default");
}

TEST_F(MessageFileTest, UnreadableFileIsReportedOnStandardError) {
  const std::string missing = (folder.Path() / "absent.fr").string();
  const std::u16string path(missing.begin(), missing.end());
  testing::internal::CaptureStderr();
  EXPECT_EQ(OpenMessageComponent(u"absent", path.c_str(), u"fr"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to read message file " + missing + ".\n\n");
}

TEST_F(MessageFileTest, DescrambledCopiesVanishWithTheirComponents) {
  const auto copies = [] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(platform::TempFolder()))
      count += entry.path().filename().string().starts_with("rwz");
    return count;
  };
  const int before = copies();
  Write("RTEST", "1:one\n");
  EXPECT_EQ(Narrow(GetTranslatedText(u"RTEST:1", u"default")), "one");
  ReleaseMessageComponents();
  EXPECT_EQ(copies(), before);
}

TEST(Descrambler, UndoesTheChainedSubstitutionOfEveryBlock) {
  const auto key = MessageKeyTable();
  std::vector<std::uint8_t> sorted(key.begin(), key.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint8_t> all(kScrambleTableSize);
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(sorted, all);                                             // a permutation
  EXPECT_NE(std::vector<std::uint8_t>(key.begin(), key.end()), all);  // and not the identity

  std::vector<std::uint8_t> plain(600);
  for (std::size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  const std::vector<std::uint8_t> scrambled = messagetest::Scramble(plain);
  EXPECT_NE(scrambled, plain);
  BuildDescramblingTable(key.data(), key.size());
  std::vector<std::uint8_t> out = scrambled;
  for (std::size_t block = 0; block < out.size(); block += kMessageBlockSize) {
    const std::size_t length = std::min(kMessageBlockSize, out.size() - block);
    DescrambleBlock(out.data() + block, length, out.data() + block);  // in place
  }
  EXPECT_EQ(out, plain);
}

// The host's message library takes the place of the files while its function is known.
class MessageLibraryTest : public testing::Test {
 protected:
  static void Record(std::u16string_view caption, std::u16string_view text) {
    boxes.push_back(std::u16string(caption) + u"|" + std::u16string(text));
  }
  void SetUp() override {
    boxes.clear();
    previous = platform::SetMessageBoxHandler(Record);
  }
  void TearDown() override {
    // Forgets the function again: the other tests use the message files.
    EXPECT_FALSE(LoadMessageLibrary(u"no-such-message-library"));
    platform::SetMessageBoxHandler(previous);
  }

  static inline std::vector<std::u16string> boxes;
  platform::MessageBoxHandler previous = nullptr;
};

TEST_F(MessageLibraryTest, FunctionOfTheLibraryAnswers) {
  ASSERT_TRUE(LoadMessageLibrary(KALVORN_MESSAGE_LIBRARY_PATH));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Narrow(GetTranslatedText(u"RDGN:101", u"default")), "[library] RDGN:101");
  const char16_t* fallback = u"default";
  EXPECT_EQ(GetTranslatedText(u"LIB:NONE", fallback), fallback);
  EXPECT_EQ(Narrow(GetTranslatedText(u"no colon", fallback)), "[library] no colon");
}

TEST_F(MessageLibraryTest, ExceptionOfTheFunctionIsShownAndGoesOn) {
  ASSERT_TRUE(LoadMessageLibrary(KALVORN_MESSAGE_LIBRARY_PATH));
  EXPECT_ANY_THROW(GetTranslatedText(u"LIB:THROW", u"default"));
  EXPECT_EQ(boxes, (std::vector<std::u16string>{u"Error|Abnormal call to message function !"}));
}

TEST_F(MessageLibraryTest, MissingLibraryOrFunctionIsShown) {
  EXPECT_FALSE(LoadMessageLibrary(u"no-such-message-library"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].starts_with(u"Error in loading resource DLL no-such-message-library|"));

  boxes.clear();
  EXPECT_TRUE(LoadMessageLibrary(KALVORN_BARE_MESSAGE_LIBRARY_PATH));  // loaded, but no function
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].starts_with(u"No message function in DLL " +
                                   std::u16string(KALVORN_BARE_MESSAGE_LIBRARY_PATH)));
  const char16_t* fallback = u"default";
  EXPECT_EQ(GetTranslatedText(u"LIB:1", fallback), fallback);  // the message files serve again
  boxes.clear();
}

// Unload forgets the function but leaves the library loaded: the copy found again is the one
// that answered before.
TEST_F(MessageLibraryTest, ReleaseAtUnloadKeepsTheLibraryLoaded) {
  ASSERT_TRUE(LoadMessageLibrary(KALVORN_MESSAGE_LIBRARY_PATH));
  EXPECT_EQ(Narrow(GetTranslatedText(u"RDGN:101", u"default")), "[library] RDGN:101");
  ReleaseMessageTexts();
  const char16_t* fallback = u"default";
  EXPECT_EQ(GetTranslatedText(u"RDGN:101", fallback), fallback);

  auto again = platform::Library::Open(Narrow(KALVORN_MESSAGE_LIBRARY_PATH));
  ASSERT_TRUE(again) << platform::LastSystemErrorText();
  auto timesAsked = reinterpret_cast<int (*)()>(again->Symbol("KalvornTimesAsked"));
  ASSERT_TRUE(timesAsked);
  EXPECT_EQ(timesAsked(), 1);
}

}  // namespace
