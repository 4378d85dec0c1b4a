// Debug statistics: the environment decides which names are sent and how often, values are
// printed with six decimals, and the unit-test hook returns what the operation returned while
// reporting a failed check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/TestHooks.h"
#include "convert/XtConvert.h"

#include "CapturedInformation.h"

namespace {

// The switches as if the environment held exactly `names`, for the test's life.
class Environment {
 public:
  explicit Environment(std::initializer_list<const char*> names) {
    SetXtDebugEnvironmentForTest(std::vector<std::string>(names.begin(), names.end()));
  }
  ~Environment() { SetXtDebugEnvironmentForTest({}); }
};

std::string& Sent() {
  static std::string text;
  return text;
}
void Narrow(const char* text) {
  Sent() += text;
}

// Reports each name once in order, through the narrow callback; what was sent.
std::string Report(const std::vector<const char*>& names) {
  Sent().clear();
  for (const char* name : names)
    ReportDebugStatistic(nullptr, nullptr, Narrow, name, nullptr, nullptr);
  return Sent();
}

TEST(ConvertDebugStatistics, TheEnvironmentChoosesWhatIsSentAndHowOften) {
  const char* plane = "XTREAD_SURFACE_PLANE";
  const char* line = "XTREAD_CURVE_LINE";
  const std::string planeText = "\nDEBUG_STATISTICS XTREAD_SURFACE_PLANE\n";
  const std::string lineText = "\nDEBUG_STATISTICS XTREAD_CURVE_LINE\n";
  {
    SCOPED_TRACE("report all: each name once");
    Environment env({"VEXO_DEBUG_STATISTICS"});
    EXPECT_EQ(Report({plane, plane, line, plane}), planeText + lineText);
  }
  {
    SCOPED_TRACE("a prefix: its names every time, the others once");
    Environment env({"VEXO_DEBUG_STATISTICS", "VEXO_DEBUG_STATISTICS_XTREAD_SURFACE"});
    EXPECT_EQ(Report({plane, line, plane, line, plane}), planeText + lineText + planeText + planeText);
  }
  {
    SCOPED_TRACE("verbose alone switches nothing on");
    Environment env({"VEXO_DEBUG_STATISTICS_VERBOSE"});
    EXPECT_EQ(Report({plane, line}), "");
  }
  {
    SCOPED_TRACE("verbose: every name every time");
    Environment env({"VEXO_DEBUG_STATISTICS", "VEXO_DEBUG_STATISTICS_VERBOSE"});
    EXPECT_EQ(Report({line, line}), lineText + lineText);
  }
  {
    SCOPED_TRACE("a name continued without an underscore is not a prefix");
    Environment env({"VEXO_DEBUG_STATISTICS_VERBOSE", "VEXO_DEBUG_STATISTICSX"});
    EXPECT_EQ(Report({plane}), "");
  }
}

TEST(ConvertDebugStatistics, ValuesSecondNamesAndTheStreamFirst) {
  Environment env({"VEXO_DEBUG_STATISTICS", "VEXO_DEBUG_STATISTICS_VERBOSE"});
  Sent().clear();
  const double value = 2.5;
  ReportDebugStatistic(nullptr, nullptr, Narrow, "READER_XT_GAP", nullptr, &value);
  EXPECT_EQ(Sent(), "\nDEBUG_STATISTICS VALUE READER_XT_GAP 2.500000\n");
  Sent().clear();
  ReportDebugStatistic(nullptr, nullptr, Narrow, "XTREAD", "PLANE", nullptr);
  EXPECT_EQ(Sent(), "\nDEBUG_STATISTICS XTREAD_PLANE\n\nDEBUG_STATISTICS XTREAD\n");
  // A stream takes the text in place of the callbacks.
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  Sent().clear();
  ReportDebugStatistic(stream, nullptr, Narrow, "XTREAD", nullptr, nullptr);
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(std::ftell(stream), static_cast<long>(std::string("\nDEBUG_STATISTICS XTREAD\n").size()));
  std::fclose(stream);
}

struct HookCall {
  int operationArgument = 0;
  int checkedResult = 0;
};

int Operation(void* entity, int argument, std::uint8_t* flags) {
  static_cast<HookCall*>(entity)->operationArgument = argument;
  *flags = 1;
  return 7;
}
bool FailingChecker(const int* result, void* entity, int, std::uint8_t*) {
  static_cast<HookCall*>(entity)->checkedResult = *result;
  return *result != 0;
}

TEST(ConvertDebugStatistics, TheUnitTestHookReturnsTheOperationsResult) {
  Environment env({"VEXO_DEBUG_STATISTICS", "VEXO_UNIT_TESTS"});
  HookCall call;
  int argument = 42;
  std::uint8_t flags = 0;
  // A failed check is reported through the host's information callback.
  std::u16string information;
  int result = 0;
  {
    const convtest::CapturedInformation captured;
    result = RunUnitTestHook("st_PelmorMakeFace", Operation, FailingChecker, &call, &argument, &flags);
    information = captured.Text();
  }
  EXPECT_EQ(result, 7);
  EXPECT_EQ(call.operationArgument, 42);
  EXPECT_EQ(call.checkedResult, 7);
  EXPECT_EQ(flags, 1);
  EXPECT_EQ(information, u"\nDEBUG_STATISTICS UNIT_TEST_FAILURE_st_PelmorMakeFace\n");
}

}  // namespace
