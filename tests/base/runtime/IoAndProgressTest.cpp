#include "base/IoAndProgress.h"

#include <gtest/gtest.h>

#include <string>

#include "MessageFiles.h"
#include "base/MessageTexts.h"
#include "base/TextEncoding.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

std::string Narrow(const char16_t* text) {
  return Utf16ToUtf8(text).value_or("<invalid>");
}

// The default headers are translated texts: start from the built-in ones.
class DefaultCallbacksTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::UnsetEnvironment("VOLMMSGS");
    ReleaseMessageComponents();
  }
  void TearDown() override {
    platform::UnsetEnvironment("VOLMMSGS");
    platform::UnsetEnvironment("VOLMLNG");
    ReleaseMessageComponents();
  }
};

TEST_F(DefaultCallbacksTest, TableHoldsTheDefaultsFromLoad) {
  const S_io_and_progress& io = CurrentIoAndProgress();
  EXPECT_EQ(io.information, &DefaultPrint);
  EXPECT_EQ(io.error, &DefaultError);
  EXPECT_EQ(io.warning, &DefaultWarning);
  EXPECT_EQ(io.callback3, &DefaultCallback3);
  EXPECT_EQ(io.printConsole, &DefaultPrintConsole);
  EXPECT_EQ(io.print, &DefaultPrint);
  EXPECT_EQ(io.printIndented, &DefaultPrintIndented);
  EXPECT_EQ(io.addIndent, &DefaultAddIndent);
  EXPECT_EQ(io.stopRequest, &DefaultIoAndProgressStatus().stopRequest);
  EXPECT_EQ(*io.stopRequest, 0);
  // The progress defaults do nothing.
  testing::internal::CaptureStdout();
  io.progress.start(1);
  io.progress.range(100);
  io.progress.position(50);
  io.progress.end();
  io.progress.title(u"title");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(DefaultCallback3(1, 2.0, "three"), 0);
}

TEST_F(DefaultCallbacksTest, ErrorsAndWarningsAreNumberedApartOnStandardOutput) {
  const DefaultIoStatus& status = DefaultIoAndProgressStatus();
  const std::string error1 = std::to_string(status.errorCount + 1);
  const std::string error2 = std::to_string(status.errorCount + 2);
  const std::string warning1 = std::to_string(status.warningCount + 1);
  const std::string warning2 = std::to_string(status.warningCount + 2);
  const S_io_and_progress& io = CurrentIoAndProgress();
  testing::internal::CaptureStdout();
  EXPECT_EQ(io.error(u"DGN:R:05", u"first %s %S\n", u"wide", "narrow"), 0);
  EXPECT_EQ(io.error(nullptr, u"second 100%%"), 0);
  EXPECT_EQ(io.warning(u"XT:R", u"third\n"), 0);
  EXPECT_EQ(io.warning(nullptr, u"fourth"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n  ERROR " + error1 +
                ": [DGN:R:05]\nfirst wide narrow\n"  //
                "\n  ERROR " +
                error2 +
                ": \n  second 100%"  //
                "\n  WARNING " +
                warning1 +
                " : [XT:R]\nthird\n"  //
                "\n  WARNING " +
                warning2 + " :\n  fourth");
}

TEST_F(DefaultCallbacksTest, HeadersComeFromTheGeneralMessages) {
  testsupport::ScratchFolder folder;
  messagetest::WriteMessageFile(folder.Path() / "GENERAL.en", "GENERAL", "en",
                                "17:<E%d|%s>\\n\n"
                                "2:[W%d] \n");
  ASSERT_TRUE(platform::SetEnvironment("VOLMMSGS", folder.Path().string()));
  ASSERT_TRUE(platform::SetEnvironment("VOLMLNG", "en"));
  const std::string error = std::to_string(DefaultIoAndProgressStatus().errorCount + 1);
  const std::string warning = std::to_string(DefaultIoAndProgressStatus().warningCount + 1);
  testing::internal::CaptureStdout();
  DefaultError(u"id", u"x");
  DefaultWarning(nullptr, u"y");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "<E" + error + "|id>\nx[W" + warning + "] y");
}

TEST_F(DefaultCallbacksTest, PrintersFormatAndCutAtTheirBuffer) {
  const std::u16string longText(2000, u'p');
  testing::internal::CaptureStdout();
  EXPECT_EQ(DefaultPrint(u"%s=%d", u"value", 42), 8);
  EXPECT_EQ(DefaultPrint(u"%s", longText.c_str()), 1023);
  EXPECT_EQ(DefaultPrint(nullptr), -1);
  EXPECT_EQ(DefaultPrintIndented(u"abc"), 3);
  DefaultAddIndent(2);
  EXPECT_EQ(DefaultPrintIndented(u"abc"), 3 + 16);
  DefaultAddIndent(-2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // none of them shows anything

  testing::internal::CaptureStdout();
  EXPECT_EQ(DefaultPrintConsole(u"%s|%d\n", longText.c_str(), 7), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(2000, 'p') + "|7\n");  // whole
}

TEST(FormatMessageCode, BuildsIdsCutTo79Units) {
  struct Case {
    const char* expected;
    void (*format)(char16_t*);
  };
  const Case cases[] = {
      {"DGN:R:05", [](char16_t* b) { FormatMessageCode(b, u"%s:%02d", u"DGN:R", 5); }},
      {"DGN:R:135", [](char16_t* b) { FormatMessageCode(b, u"%s:%02d", u"DGN:R", 135); }},
      {"DGN:R:-1004:02", [](char16_t* b) { FormatMessageCode(b, u"%s:%02d:%02d", u"DGN:R", -1004, 2); }},
      {"XT:R:-1011:202", [](char16_t* b) { FormatMessageCode(b, u"%s:%02d:%02d", u"XT:R", -1011, 202); }},
  };
  for (const Case& c : cases) {
    char16_t buffer[kMessageCodeSize];
    c.format(buffer);
    EXPECT_EQ(Narrow(buffer), c.expected);
  }

  const std::u16string longId(100, u'i');
  char16_t buffer[kMessageCodeSize + 1];
  buffer[kMessageCodeSize] = u'#';  // beyond the buffer: never written
  FormatMessageCode(buffer, u"%s:%02d", longId.c_str(), 5);
  EXPECT_EQ(std::u16string(buffer), std::u16string(kMessageCodeSize - 1, u'i'));
  EXPECT_EQ(buffer[kMessageCodeSize], u'#');
  FormatMessageCode(nullptr, u"%s", u"nothing");  // no buffer: nothing happens
}

}  // namespace
