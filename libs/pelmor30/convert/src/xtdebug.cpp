// Debug statistics of the transmit-file conversion: named events (types converted or failed,
// repairs, failed self-checks) sent only when the environment asks for them, and the hook
// through which the face maker checks its own results in unit-test runs.
//
// Switches, read once at load: XTREAD_STATS (curve and surface statistics), VEXO_DEBUG_STATISTICS
// (statistics at all; each name once), VEXO_DEBUG_STATISTICS_VERBOSE (every time) and
// VEXO_DEBUG_STATISTICS_<prefix> (every time for names that begin with the prefix),
// VEXO_UNIT_TESTS (the face maker's self-check).
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "XtConvertState.h"
#include "base/file/TFileUtils.h"
#include "testing/convert/TestHooks.h"

namespace xtconv {
namespace {

// Turns environment variable names into switches and writes the statistics they let through. The
// switches live in the conversion state, so the queries, the reporting functions and the test hook
// work on one shared object. A report first needs the general switch, then asks the settings
// whether its name passes, and only then is formatted and sent to one output. The settings
// remember names already sent, so asking them about a name can change their next answer.
constexpr std::string_view kStatisticsVariable = "VEXO_DEBUG_STATISTICS";
constexpr std::string_view kVerbose = "VERBOSE";
constexpr std::size_t kMaxWideText = 1000;

bool HasName(const std::vector<std::string>& variables, std::string_view name) {
  return std::find(variables.begin(), variables.end(), name) != variables.end();
}

XtDebugSwitches& Switches() {
  return ConvertState().debug;
}
// Read at load, as the switches are fixed for the process.
[[maybe_unused]] const XtDebugSwitches& kLoadedSwitches = Switches();

// The first output that is not null gets the text, in the order stream, wide, narrow; with all
// three null the text is dropped.
void Send(std::FILE* stream, IoInformationFunction wide, XtNarrowCallback narrow, const std::string& text) {
  if (stream != nullptr) {
    std::fputs(text.c_str(), stream);
  } else if (wide != nullptr) {
    std::u16string converted;
    // Each byte becomes one character, and the cast through unsigned char keeps byte 0xE9 as
    // U+00E9 where a signed char would give U+FFE9. Text beyond kMaxWideText bytes is cut.
    for (std::size_t i = 0; i < text.size() && i < kMaxWideText; ++i)
      converted += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    wide(u"%s", converted.c_str());
  } else if (narrow != nullptr) {
    narrow(text.c_str());
  }
}

}  // namespace

XtDebugStatisticsSettings::XtDebugStatisticsSettings(const std::vector<std::string>& variables) {
  for (const std::string& name : variables)
    Consider(name);
  std::sort(prefixes_.begin(), prefixes_.end());
}

// Verbose and prefix matches return before the once-only list, so those names are not recorded and
// pass again on the next call.
bool XtDebugStatisticsSettings::Passes(std::string_view name) {
  if (verbose_) return true;
  for (const std::string& prefix : prefixes_)
    if (name.starts_with(prefix)) return true;
  if (!reportAll_) return false;
  // reported_ stays sorted because a new name goes in exactly where lower_bound stopped; the
  // search relies on that order.
  auto at = std::lower_bound(reported_.begin(), reported_.end(), name);
  if (at != reported_.end() && *at == name) return false;
  reported_.insert(at, std::string(name));
  return true;
}

void XtDebugStatisticsSettings::Consider(std::string_view name) {
  if (!name.starts_with(kStatisticsVariable)) return;
  // VEXO_DEBUG_STATISTICS_BLEND leaves "_BLEND" and so the prefix "BLEND", while
  // VEXO_DEBUG_STATISTICSX leaves "X", which matches neither branch and is ignored.
  std::string_view rest = name.substr(kStatisticsVariable.size());
  if (rest.empty()) {
    reportAll_ = true;
  } else if (rest.front() == '_') {
    rest.remove_prefix(1);
    if (rest == kVerbose)
      verbose_ = true;
    else
      prefixes_.emplace_back(rest);
  }
}

// Only the presence of a name counts. debugStatistics needs the plain variable itself, so a prefix
// or VERBOSE variable alone sends nothing.
XtDebugSwitches::XtDebugSwitches(const std::vector<std::string>& variables)
    : curveStatistics(HasName(variables, "XTREAD_STATS")),
      debugStatistics(HasName(variables, kStatisticsVariable)),
      unitTests(HasName(variables, "VEXO_UNIT_TESTS")),
      settings(variables) {}

std::vector<std::string> XtEnvironmentNames() {
  std::vector<std::string> names;
  // Values are dropped here, so a variable set to 0 still turns its switch on.
  for (const auto& [name, value] : GetEnvironmentPairs())
    names.emplace_back(name.GetText() ? name.GetText() : "");
  return names;
}

bool AreXtCurveStatisticsOn() {
  return Switches().curveStatistics;
}
bool AreXtDebugStatisticsOn() {
  return Switches().debugStatistics;
}
bool AreXtUnitTestsOn() {
  return Switches().unitTests;
}
bool IsInsideXtUnitTest() {
  return Switches().insideUnitTest;
}
void LeaveXtUnitTest() {
  Switches().insideUnitTest = false;
}

void ReportXtStatistic(const char* name, const char* secondName, const double* value) {
  ReportDebugStatistic(nullptr, CurrentIoAndProgress().information, nullptr, name, secondName, value);
}

}  // namespace xtconv

using namespace xtconv;

void ReportDebugStatistic(std::FILE* stream, IoInformationFunction wide, XtNarrowCallback narrow,
                          const char* name, const char* secondName, const double* value) {
  // Off, a statistic costs this one test.
  XtDebugSwitches& s = Switches();
  if (name == nullptr || !s.debugStatistics) return;
  // The combined name goes out first, without the value, and is filtered on its own: "REPAIR" with
  // "LOOP" sends REPAIR_LOOP, then REPAIR.
  if (secondName != nullptr)
    ReportDebugStatistic(stream, wide, narrow, (std::string(name) + "_" + secondName).c_str(), nullptr,
                         nullptr);
  if (!s.settings.Passes(name)) return;
  std::string text = "\nDEBUG_STATISTICS ";
  if (value != nullptr) {
    char number[64];
    // A value of 2.5 for REPAIR gives "DEBUG_STATISTICS VALUE REPAIR 2.500000"; snprintf keeps the
    // number within the buffer.
    std::snprintf(number, sizeof number, " %f", *value);
    text += "VALUE " + std::string(name) + number;
  } else {
    text += name;
  }
  Send(stream, wide, narrow, text + "\n");
}

int RunUnitTestHook(const char* name, XtUnitTestOperation operation, XtUnitTestChecker checker, void* entity,
                    int* argument, std::uint8_t* flags) {
  if (operation == nullptr) return 0;
  XtDebugSwitches& s = Switches();
  s.insideUnitTest = true;
  const int value = argument != nullptr ? *argument : 0;
  const int result = operation(entity, value, flags);
  // Off while the checker runs, so that conversion code it calls gets false from AreXtUnitTestsOn
  // and does not start another self-check.
  s.unitTests = false;
  const bool failed = checker != nullptr && checker(&result, entity, value, flags);
  s.unitTests = true;
  if (failed && s.debugStatistics)
    ReportXtStatistic(("UNIT_TEST_FAILURE_" + std::string(name ? name : "")).c_str());
  // The caller gets the operation's result whether or not the checker reported a failure.
  return result;
}

// Replaces the settings as well, so names already sent once can be sent again.
void SetXtDebugEnvironmentForTest(const std::vector<std::string>& variables) {
  Switches() = XtDebugSwitches(variables);
}
