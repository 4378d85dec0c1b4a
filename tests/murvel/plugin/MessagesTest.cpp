// Reader messages, DGN errors, host ids, the per-file logger and the element-type statistics.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "Capture.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "murvel/plugin/ElementStatistics.h"
#include "murvel/plugin/HostMessages.h"
#include "murvel/plugin/HostReadContext.h"
#include "murvel/utils/DgnPerFileLogger.h"
#include "murvel/utils/Problems.h"

namespace {

using murvel::ReportMessage;
using murveltest::CapturedMessages;

// Widens byte by byte, so it is right for ASCII alone: a two-byte UTF-8 character would become two
// wrong units.
std::u16string U16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

TEST(ReportMessage, EndsEveryTextWithOneFullStopAndNewline) {
  struct Case {
    const char* text;
    const char16_t* sent;
  };
  // The results fit one rule: drop at most one newline, then at most one full stop, then append
  // ".\n". So "Done..\n" loses one stop and gets it back, and an empty text still becomes a lone
  // stop.
  const Case cases[] = {{"Done.\n", u"Done.\n"}, {"Done\n", u"Done.\n"},    {"Done.", u"Done.\n"},
                        {"Done", u"Done.\n"},    {"Done..\n", u"Done..\n"}, {"", u".\n"}};
  for (const Case& c : cases) {
    CapturedMessages captured;
    ReportMessage(murvel::kWarning, 135, "%s", c.text);
    ASSERT_EQ(captured.Messages().size(), 1u);
    EXPECT_EQ(captured.Messages()[0].format, c.sent) << c.text;
    EXPECT_EQ(captured.Messages()[0].slot, 2);
    EXPECT_EQ(captured.Messages()[0].id, u"DGN:R:135");
  }
}

TEST(ReportMessage, PicksTheCallbackByLevelAndPadsShortCodes) {
  CapturedMessages captured;
  ReportMessage(0, 7, "information");
  ReportMessage(1, 5, "warning");
  ReportMessage(2, 217, "error");
  ReportMessage(9, 218, "other levels are errors");
  // Slot numbers are not levels: information uses slot 0, a warning slot 2 and an error slot 1.
  // Level 9 lands in slot 1 with the errors. Codes get at least two digits, so 5 becomes "05" and
  // 217 stays as it is.
  const auto& sent = captured.Messages();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].slot, 0);
  EXPECT_EQ(sent[1].slot, 2);
  EXPECT_EQ(sent[1].id, u"DGN:R:05");
  EXPECT_EQ(sent[2].slot, 1);
  EXPECT_EQ(sent[2].id, u"DGN:R:217");
  EXPECT_EQ(sent[3].slot, 1);
}

TEST(ReportMessage, DoublesPercentSignsAndKeepsUtf8Names) {
  CapturedMessages captured;
  // The text sent is itself a format for the host, so a percent sign that came in through an
  // argument must leave doubled. Shown gives the text after that doubling is undone, with a single
  // sign.
  ReportMessage(1, 135, "Failed to find reference file: %s", "50% \xC3\xA9/ref.dgn");
  ASSERT_EQ(captured.Messages().size(), 1u);
  EXPECT_EQ(captured.Messages()[0].format, u"Failed to find reference file: 50%% \u00E9/ref.dgn.\n");
  EXPECT_EQ(CapturedMessages::Shown(captured.Messages()[0]),
            u"Failed to find reference file: 50% \u00E9/ref.dgn.\n");
}

TEST(ReportMessage, CutsLongTextsBeforeFixingTheEnding) {
  CapturedMessages captured;
  // Of the 1500 characters 1023 survive, and the ending is added after the cut. The result is 1025
  // units long, and a long text still ends in a full stop and newline.
  const std::string longText(1500, 'a');
  ReportMessage(1, 1, "%s", longText.c_str());
  ASSERT_EQ(captured.Messages().size(), 1u);
  EXPECT_EQ(captured.Messages()[0].format, U16(std::string(1023, 'a') + ".\n"));
}

TEST(ReportMessage, CutsAtACharacterBoundary) {
  CapturedMessages captured;
  // The letters fill bytes 1 to 1022 and the first accented character takes 1023 and 1024. A cut
  // after 1023 would leave half of it, so the whole character goes and 1022 letters remain.
  std::string text(1022, 'a');
  text += "\xC3\xA9\xC3\xA9";  // the first two-byte character straddles byte 1023
  ReportMessage(1, 1, "%s", text.c_str());
  ASSERT_EQ(captured.Messages().size(), 1u);
  EXPECT_EQ(captured.Messages()[0].format, U16(std::string(1022, 'a') + ".\n"));
}

TEST(HostMessageId, MapsSeveritiesToHostCodes) {
  // The id holds the host code, then the message number with at least two digits, then the
  // optional last argument padded the same way. Host codes do not follow the order of the numbers:
  // 600 gives -1006 and 500 gives -1007.
  EXPECT_EQ(std::u16string(murvel::GetHostMessageId(100)), u"DGN:R:-1002:100");
  EXPECT_EQ(std::u16string(murvel::GetHostMessageId(600)), u"DGN:R:-1006:600");
  EXPECT_EQ(std::u16string(murvel::GetHostMessageId(500)), u"DGN:R:-1007:500");
  EXPECT_EQ(std::u16string(murvel::GetHostMessageId(9)), u"DGN:R:-1099:09");
  EXPECT_EQ(std::u16string(murvel::GetHostMessageId(1005)), u"DGN:R:-1011:1005");
  EXPECT_EQ(std::u16string(murvel::GetHostMessageId(100, 3)), u"DGN:R:-1002:100:03");
}

TEST(ReportDgnError, SendsTheRowOfTheWholeCode) {
  CapturedMessages captured;
  murvel::ReportDgnError(DgnError(kCantOpenFile));
  murvel::ReportDgnError(DgnError(kDgnNotImplementedGeometry));
  murvel::ReportDgnError(DgnError(0x1a000001));  // number 1, but not the base category
  const auto& sent = captured.Messages();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].slot, 1);
  EXPECT_EQ(sent[0].id, u"DGN:R:-1002:100");
  EXPECT_EQ(sent[0].format, u"Unable to open file.\n");
  // The row decides the level as well as the text: this error code goes out through the warning
  // slot, while the one before it used the error slot.
  EXPECT_EQ(sent[1].slot, 2);
  EXPECT_EQ(sent[1].id, u"DGN:R:-1011:1005");
  EXPECT_EQ(sent[2].format, u"Unknown error.\n");
}

TEST(PerFileLogger, CountsEqualProblemsAndSummarisesInKeyOrder) {
  CapturedMessages captured;
  {
    // The logger sends its summary when it is destroyed, so the braces must close before the
    // messages are looked at. The percent sign in the path checks that file names are doubled like
    // other text.
    murvel::utils::DgnPerFileLogger logger(TString("C:\\a 100%\\b.dgn"));
    for (int i = 0; i < 3; ++i)
      logger.AddMessage(1, 140, "unhandled level index(es)");
    // Code and text match the three before it, but the type differs, so it gets a line of its own
    // instead of raising that count to 4.
    logger.AddMessage(2, 140, "unhandled level index(es)");
    logger.AddMessage(1, 139, "unhandled level index(es)");
    logger.AddMessage(2, 1, "source creation failure(s)");
  }
  const auto& sent = captured.Messages();
  ASSERT_EQ(sent.size(), 4u);
  // Code comes before type in the order: code 1 leads although its type is 2, then 139, then 140
  // as a warning, then 140 as an error. The order of the AddMessage calls plays no part.
  EXPECT_EQ(sent[0].format, u"1 source creation failure(s) encountered in C:\\a 100%%\\b.dgn.\n");
  EXPECT_EQ(sent[1].id, u"DGN:R:139");
  EXPECT_EQ(sent[2].format, u"3 unhandled level index(es) encountered in C:\\a 100%%\\b.dgn.\n");
  EXPECT_EQ(sent[2].slot, 2);
  EXPECT_EQ(sent[3].slot, 1);
}

TEST(PerFileLogger, UnknownTypesAreErrorsWithAPrefix) {
  CapturedMessages captured;
  {
    murvel::utils::DgnPerFileLogger logger(TString("f.dgn"));
    // Type 7 is neither information, warning nor error. It is still counted and sent, through the
    // error slot, with the prefix in front of the count.
    logger.AddMessage(7, 9, "odd");
    logger.PrintSummary();
    logger.PrintSummary();  // nothing the second time, nor when destroyed
  }
  ASSERT_EQ(captured.Messages().size(), 1u);
  EXPECT_EQ(captured.Messages()[0].slot, 1);
  EXPECT_EQ(captured.Messages()[0].format, u"Unknown error type: 1 odd encountered in f.dgn.\n");
}

TEST(Problems, EachRowReachesTheHostAsItsCodeTypeAndText) {
  for (const murvel::ProblemRow& row : murvel::kProblems) {
    // A new capture for each row keeps the count at one message and ties a failure to the row
    // whose text is printed.
    CapturedMessages captured;
    {
      murvel::utils::DgnPerFileLogger logger(TString("f.dgn"));
      // The holder is given the logger's address and is declared after it, so it is destroyed
      // first, while the logger still exists. The summary then goes out at the logger's own end.
      const murvel::utils::DgnPerFileLoggerHolder holder(&logger);
      holder.Count(row.problem);
      holder.Count(row.problem);
    }
    // Repeats the two-digit padding of the ids by hand, so code 5 would be looked for as "05".
    const std::string code = (row.code < 10 ? "0" : "") + std::to_string(row.code);
    ASSERT_EQ(captured.Messages().size(), 1u) << row.text;
    const auto& sent = captured.Messages()[0];
    EXPECT_EQ(sent.id, U16("DGN:R:" + code)) << row.text;
    // Two slots are enough here because the table has no information rows, which the next test
    // checks.
    EXPECT_EQ(sent.slot, row.type == murvel::kWarning ? 2 : 1) << row.text;
    EXPECT_EQ(sent.format, U16("2 " + std::string(row.text) + " encountered in f.dgn.\n"));
  }
}

TEST(Problems, RowsAreDistinctAndKeepTheirTexts) {
  std::set<std::tuple<std::uint32_t, int, std::string_view>> seen;
  for (const murvel::ProblemRow& row : murvel::kProblems) {
    // `second` is false when the same triple is already in the set. Rows may share a code as long
    // as type or text differs.
    EXPECT_TRUE(seen.emplace(row.code, row.type, row.text).second) << row.text;
    EXPECT_NE(row.type, murvel::kInformation) << row.text;
  }
  // Texts that files and users know, one per kind of call site.
  using murvel::Problem;
  using murvel::RowOf;
  EXPECT_EQ(RowOf(Problem::MeshWithoutCoordinates).code, 167u);
  EXPECT_EQ(RowOf(Problem::MeshWithoutCoordinates).text, "mesh with no coordinates provided");
  EXPECT_EQ(RowOf(Problem::MeshWithoutCoordinatesForIndices).code, 168u);
  EXPECT_EQ(RowOf(Problem::UnhandledLevelIndex).type, murvel::kWarning);
  EXPECT_EQ(RowOf(Problem::UnhandledLevelIndex).code, 140u);
  EXPECT_EQ(RowOf(Problem::ColorTableTypeMismatch).code, 130u);
  EXPECT_EQ(RowOf(Problem::QuadSecondHalfNormalFailed).code, 229u);
  EXPECT_EQ(RowOf(Problem::SmartGeometryNotWritten).code, 222u);
}

TEST(Problems, DetailFollowsTheRowText) {
  CapturedMessages captured;
  {
    murvel::utils::DgnPerFileLogger logger(TString("f.dgn"));
    // The detail ends up between the row's text and " encountered in", and the count in front is
    // still 1.
    murvel::utils::DgnPerFileLoggerHolder(&logger).Count(murvel::Problem::SmartSolidFormatNotRecognised, "7");
  }
  ASSERT_EQ(captured.Messages().size(), 1u);
  EXPECT_EQ(captured.Messages()[0].id, u"DGN:R:41");
  EXPECT_EQ(captured.Messages()[0].format,
            u"1 Parasolid format not recognized in smart solid(s) with PS Error: 7 encountered in f.dgn.\n");
}

TEST(Notices, EachRowIsSentAtOnceWithItsArguments) {
  for (const murvel::NoticeRow& row : murvel::kNotices) {
    CapturedMessages captured;
    murvel::SendNotice(row.notice, "a", "b");
    // The format filled in by hand, with its ending fixed.
    std::string text = row.format;
    // Each argument replaces the first placeholder left, so "a" goes in before "b". A format with
    // one placeholder takes "a" and leaves "b" unused, which is why two arguments can be passed
    // for every row.
    for (const char* argument : {"a", "b"}) {
      if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, argument);
    }
    // The ending is added again below, so a stop already in the row must go first or the expected
    // text would have two.
    if (text.back() == '.') text.pop_back();
    ASSERT_EQ(captured.Messages().size(), 1u) << row.format;
    const auto& sent = captured.Messages()[0];
    // The code is not padded here, so this comparison fits codes of two or more digits. A notice
    // with a smaller code would need the padding used for the problem rows.
    EXPECT_EQ(sent.id, U16("DGN:R:" + std::to_string(row.code))) << row.format;
    EXPECT_EQ(sent.slot, row.type == murvel::kWarning ? 2 : 1) << row.format;
    EXPECT_EQ(sent.format, U16(text + ".\n"));
  }
  EXPECT_EQ(RowOf(murvel::Notice::ReferenceFileNotFound).code, 135u);
  EXPECT_EQ(RowOf(murvel::Notice::ReferencedModelSkipped).code, 145u);
}

TEST(ElementStatistics, ListsCountedTypesAndTotalsOnlyTheListed) {
  QxLoadReport report;
  murvel::HostReadContext::SetReportObject(&report);
  // The counters are shared by the whole process, so whatever earlier tests left has to go before
  // counting starts.
  murvel::ClearElementStatistics();
  murvel::CountElementStatistic(3, murvel::kConverted);
  murvel::CountElementStatistic(3, murvel::kConverted);
  murvel::CountElementStatistic(17, murvel::kNotImplemented);
  murvel::CountElementStatistic(100, murvel::kFailed);
  murvel::CountElementStatistic(29, murvel::kConverted);   // reserved: neither listed nor totalled
  murvel::CountElementStatistic(0, murvel::kConverted);    // unknown: likewise
  murvel::CountElementStatistic(200, murvel::kConverted);  // ignored
  murvel::CountElementStatistic(3, 3);                     // ignored
  murvel::ReportElementStatistics();
  // Lines come in order of type number: 3, 17, 100. Five calls with a valid outcome counted a
  // conversion, but the total is 2, because types 29, 0 and 200 add nothing to it.
  ASSERT_EQ(report.statistics.size(), 3u);
  EXPECT_EQ(report.statistics[0].name, u"(3) Line");
  EXPECT_EQ(report.statistics[0].converted, 2);
  EXPECT_EQ(report.statistics[1].name, u"(17) Text");
  EXPECT_EQ(report.statistics[1].notImplemented, 1);
  EXPECT_EQ(report.statistics[2].name, u"(100) Reference File Attachment");
  EXPECT_EQ(report.statistics[2].failed, 1);
  EXPECT_EQ(report.totals.converted, 2);
  EXPECT_EQ(report.totals.failed, 1);
  EXPECT_EQ(report.totals.notImplemented, 1);
  // Sent and cleared: a second report has no line and zero totals.
  QxLoadReport second;
  murvel::HostReadContext::SetReportObject(&second);
  murvel::ReportElementStatistics();
  EXPECT_TRUE(second.statistics.empty());
  EXPECT_EQ(second.totals.converted, 0);
  // Both reports are locals of this test, so the pointer must be reset before they go out of
  // scope.
  murvel::HostReadContext::SetReportObject(nullptr);
}

TEST(ElementStatistics, NamesTypesAndFallsBackToUnknown) {
  EXPECT_EQ(std::u16string(murvel::GetElementTypeName(1).Text()), u"(1) Library Cell");
  EXPECT_EQ(std::u16string(murvel::GetElementTypeName(66).Text()), u"(66) MicroStation Application Element");
  EXPECT_EQ(std::u16string(murvel::GetElementTypeName(70).Text()), u"(70) Application Element");
  // A type outside the table shares the text of type 0, number included: 200 is shown as "(0)",
  // not "(200)".
  EXPECT_EQ(std::u16string(murvel::GetElementTypeName(0).Text()), u"(0) Unknown Entity");
  EXPECT_EQ(std::u16string(murvel::GetElementTypeName(200).Text()), u"(0) Unknown Entity");
}

}  // namespace
