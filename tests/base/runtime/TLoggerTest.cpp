/*
 * Checks the exact text a logger writes, by output mode, entry level and block depth. Most tests
 * go through FileLogger, which logs into a scratch file and hands back its content once the logger
 * has closed it. The mode tests build loggers directly and capture the standard streams or read
 * the files themselves. Expected texts are compared byte for byte, so prefixes, blanks and line
 * ends count.
 */
#include "base/TLogger.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

std::u16string Wide(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::u16string(text.begin(), text.end());  // the scratch paths are ASCII
}

std::string ReadText(const std::filesystem::path& path) {
  const std::vector<unsigned char> bytes = testsupport::ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// A logger writing into a file of a scratch folder; Text() closes it and reads the file.
class FileLogger {
 public:
  explicit FileLogger(std::uint32_t indentWidth = 2)
      : path_(folder_.Path() / "log.txt"),
        logger_(std::make_unique<TLogger>(kLogToFile, u"log", Wide(path_).c_str(), indentWidth, false)) {}
  TLogger& operator*() { return *logger_; }
  TLogger* operator->() { return logger_.get(); }
  // Destroys the logger, so `*` and `->` must not be used after this call.
  std::string Text() {
    logger_.reset();
    return ReadText(path_);
  }

 private:
  // The order of the members matters: path_ is built from folder_ and logger_ from path_.
  // Destruction runs the other way, so the logger goes before its folder.
  testsupport::ScratchFolder folder_;
  std::filesystem::path path_;
  std::unique_ptr<TLogger> logger_;
};

// EndBlock takes a pointer to an argument list, which only a variadic function can make.
void EndBlockWith(TLogger& logger, const char* format, ...) {
  va_list args;
  va_start(args, format);
  (void)logger.EndBlock(format, &args);
  va_end(args);
}

// At level 0 the error entry passes, and so does the unknown level -1, which is marked "?:". Print
// takes no level and writes no prefix.
TEST(TLogger, OnlyErrorEntriesPassTheThreshold) {
  FileLogger log;
  EXPECT_EQ(log->GetLevel(), 0);
  log->Log(kLogError, "Error in %s %s at line %d: %s\n", "src/Reader.cpp", "Reader::Parse", 12,
           "End of archive");
  log->Log(kLogWarning, "a warning\n");
  log->Log(kLogDebug, "a trace\n");
  log->Log(kLogVerbose, "a detail\n");
  log->Log(-1, "odd level\n");
  log->Print("printed %S\n", u"wide");  // the library's formatter: %S is wide in an 8-bit format
  EXPECT_EQ(log.Text(),
            "E:Error in src/Reader.cpp Reader::Parse at line 12: End of archive\n"
            "?:odd level\n"
            "printed wide\n");
}

// Inside a block a line starts with the two-digit level and three blanks per level, so level 2
// gives "02" and six blanks; at level 0 both are left out. An opening brace is written before the
// level rises and a closing one after it falls, which lines the pair up.
TEST(TLogger, BlocksIndentWithTheLevelAndItsBlanks) {
  FileLogger log(3);
  (void)log->BeginBlock();
  (void)log->LogBeginBlock(kLogError);
  (void)log->LogBeginBlock(kLogDebug);  // does not pass: no block
  log->Print("inside\n");
  log->Log(kLogError, "entry\n");
  (void)log->EndBlock();
  // The caller's text follows the brace and supplies the line end itself.
  EndBlockWith(*log, " after %d\n", 7);
  (void)log->EndBlock();  // at 0 already
  EXPECT_EQ(log->GetIndent(), 0);
  (void)log->LogEndBlock(kLogError);
  EXPECT_EQ(log.Text(),
            "{\n"
            "E:01   {\n"
            "02      inside\n"
            "E:02      entry\n"
            "01   }\n"
            "} after 7\n"
            "}\n"
            "E:}\n");
}

// The last row is padded by three columns for each missing byte: 20 bytes leave 4 in the second
// row, so 12 * 3 = 36 blanks. A length that is a multiple of sixteen ends with an empty row, 16 *
// 3 = 48 blanks.
TEST(TLogger, HexDumpsSixteenBytesALine) {
  std::vector<unsigned char> bytes(20);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>('A' + i);
  bytes[1] = 0x07;  // not printable: a blank
  FileLogger log;
  log->LogHex(kLogError, bytes.data(), bytes.size());
  log->DumpHex(bytes.data(), 16);
  log->LogHex(kLogWarning, bytes.data(), 4);  // does not pass
  const std::string full = "41 07 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50    A CDEFGHIJKLMNOP\n";
  EXPECT_EQ(log.Text(), "E:\n" + full + "51 52 53 54 " + std::string(36, ' ') + "QRST\n" + full +
                            std::string(48, ' ') + "\n");
}

// Each number is written with a blank on both sides, hence two blanks between neighbours and none
// in an empty table.
TEST(TLogger, IntegerTablesIndentOnlyTheirOpeningBracket) {
  FileLogger log;
  (void)log->BeginBlock();
  const std::vector<std::int32_t> chain = {3, -2, 10};
  log->LogIntVector(kLogError, chain, "%i");
  log->LogIntVector(kLogVerbose, chain, "%i");
  log->LogIntVector(kLogError, {}, "%i");
  EXPECT_EQ(log.Text(), "{\nE:01  [ 3  -2  10 ]\nE:01  []\n");
}

TEST(TLogger, StandardOutputOrNothingByMode) {
  struct Case {
    std::uint32_t mode;
    const char* expected;
  };
  // Mode 3 is no known output and stays as silent as the disabled mode.
  const Case cases[] = {{kLogToStandardOutput, "E:{\n01  x\n"}, {3, ""}, {kLogDisabled, ""}};
  const unsigned char bytes[] = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    testing::internal::CaptureStdout();
    {
      TLogger logger(c.mode, nullptr, nullptr, 2, false);
      (void)logger.LogBeginBlock(kLogError);
      logger.Print("x\n");
      // The dump is tried just in the silent modes; on standard output it would add rows to the
      // expected text.
      if (c.mode != kLogToStandardOutput) logger.DumpHex(bytes, sizeof bytes);
      std::fflush(stdout);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
  }
}

// The limit applies to the formatted text alone: the "E:" prefix comes on top of the 1023 bytes.
TEST(TLogger, DebuggerTextsAreCutTo1023Bytes) {
  if (platform::kWindows) GTEST_SKIP() << "the debugger output is not a stream there";
  ASSERT_TRUE(platform::SetEnvironment("KALVORN_DEBUG_OUTPUT", "1"));
  testing::internal::CaptureStderr();
  {
    TLogger logger(kLogToDebugger, nullptr, nullptr, 2, false);
    logger.Log(kLogError, "%s", std::string(2000, 'd').c_str());
  }
  // The variable belongs to the whole process, so it is removed before later tests run.
  platform::UnsetEnvironment("KALVORN_DEBUG_OUTPUT");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "E:" + std::string(1023, 'd'));
}

// Without a path the file is the name plus ".txt". The last argument chooses between appending and
// starting afresh. Each logger has its own block, so that its file is closed before it is read.
TEST(TLogger, FileModeNamesTheFileAppendsOrFallsBackToStandardOutput) {
  testsupport::ScratchFolder folder;
  const std::u16string name = Wide(folder.Path() / "trace");
  {
    TLogger first(kLogToFile, name.c_str(), nullptr, 2, false);
    first.Print("one\n");
  }
  {
    TLogger second(kLogToFile, name.c_str(), nullptr, 2, true);
    second.Print("two\n");
  }
  EXPECT_EQ(ReadText(folder.Path() / "trace.txt"), "one\ntwo\n");
  {
    TLogger replacing(kLogToFile, name.c_str(), nullptr, 2, false);
    replacing.Print("three\n");
  }
  EXPECT_EQ(ReadText(folder.Path() / "trace.txt"), "three\n");

  // The folder "missing" is never created, so the file cannot be opened.
  const std::u16string unreachable = Wide(folder.Path() / "missing" / "log.txt");
  testing::internal::CaptureStdout();
  {
    TLogger fallback(kLogToFile, u"log", unreachable.c_str(), 2, false);
    fallback.Print("to the console\n");
    std::fflush(stdout);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to the console\n");
}

// The member and the static form agree: a category alone succeeds, a non-zero number below it
// fails.
TEST(TLogger, SucceededIsTheSuccessTest) {
  EXPECT_TRUE(TError(0x1A000000).Succeeded());
  EXPECT_FALSE(TError(0xFFFFFFFF).Succeeded());
  EXPECT_TRUE(TError::Succeeded(TError(0x1A000000)));
  EXPECT_FALSE(TError::Succeeded(TError(0x1A000002)));
}

}  // namespace
