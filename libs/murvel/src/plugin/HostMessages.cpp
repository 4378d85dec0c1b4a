/*
 * Turns the reader's messages and errors into calls of the host's information, warning and error
 * callbacks. Free messages are formatted, given a uniform ending and sent under an id made from
 * their code. DGN errors are looked up in a table that gives the translation key, the default
 * text, the severity and the callback to use. Either way, percent signs are doubled just before
 * the call, and a callback the host left null drops the message.
 */
#include "murvel/plugin/HostMessages.h"

#include <array>
#include <cstdarg>
#include <span>
#include <string>
#include <string_view>

#include "PluginState.h"
#include "base/Format.h"
#include "base/IoAndProgress.h"
#include "base/MessageTexts.h"
#include "base/QxWideString.h"

namespace murvel {
namespace {

constexpr std::size_t kMessageBytes = 1024;  // the formatted text is cut to 1023 bytes

// Doubles every percent sign: the host's callbacks take a finished text as their format.
template <class Char>
std::basic_string<Char> DoublePercents(std::basic_string_view<Char> text) {
  // "50%" becomes "50%%", which the host's formatting turns back into "50%".
  std::basic_string<Char> out;
  out.reserve(text.size() + 8);
  for (Char c : text) {
    out.push_back(c);
    if (c == Char('%')) out.push_back(c);
  }
  return out;
}

// One trailing newline, then one trailing full stop, give way to ".\n".
std::string FixEnding(std::string text) {
  // "Done", "Done." and "Done.\n" all become "Done.\n", and an empty text becomes ".\n". Only one
  // newline and one full stop are taken off, in that order, so "Wait...\n" keeps its three dots.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  text += ".\n";
  return text;
}

// A band of severities: it starts at from and reaches up to the row above.
struct SeverityRow {
  std::int32_t from;
  std::int32_t hostCode;
};
// Tested from the top; 600 and 500 keep their swapped host codes.
constexpr std::array<SeverityRow, 11> kSeverities{{{1000, -1011},
                                                   {900, -1010},
                                                   {800, -1009},
                                                   {700, -1008},
                                                   {600, -1006},
                                                   {500, -1007},
                                                   {400, -1005},
                                                   {300, -1004},
                                                   {200, -1003},
                                                   {100, -1002},
                                                   {10, -1001}}};
constexpr std::int32_t kBelowTen = -1099;

struct DgnErrorRow {
  std::uint32_t code;
  const char16_t* key;
  const char16_t* defaultText;
  std::int32_t severity;
  bool warning;
};
constexpr std::array<DgnErrorRow, 5> kDgnErrorRows{{
    {kCantOpenFile, u"RDGN:101", u"Unable to open file.\n", 100, false},
    {kDgnBadTreeConstruction, u"RDGN:300", u"Error during tree construction.\n", 1000, false},
    {kDgnMissingSubElements, u"RDGN:301", u"Missing geometry subelements.\n", 1002, false},
    {kDgnNotImplementedGeometry, u"RDGN:302", u"Not implemented geometry.\n", 1005, true},
    {kDgnFailedToBuildGeometry, u"RDGN:303", u"Failed to build geometry.\n", 1003, false},
}};
// Stands in for codes without a row, so an unlisted error still reaches the host, as an error and
// not a warning.
constexpr DgnErrorRow kUnknownRow{0, u"RDGN:100", u"Unknown error.\n", 1000, false};

}  // namespace

// The first row whose lower bound is reached wins, so the table must stay in descending order.
// 1003 gives -1011, 650 gives -1006, and 9 falls through to -1099.
std::int32_t HostCodeOfSeverity(std::int32_t severity) {
  for (const SeverityRow& row : kSeverities) {
    if (severity >= row.from) return row.hostCode;
  }
  return kBelowTen;
}

// The id is written to the one shared buffer, so the next call overwrites the text returned here.
// A subCode of -1 means none: severity 100 alone gives "DGN:R:-1002:100".
const char16_t* GetHostMessageId(std::int32_t severity, std::int32_t subCode) {
  char16_t* buffer = detail::State().hostMessageId.data();
  const std::int32_t host = HostCodeOfSeverity(severity);
  if (subCode == -1) {
    FormatMessageCode(buffer, u"%s:%02d:%02d", u"DGN:R", host, severity);
  } else {
    FormatMessageCode(buffer, u"%s:%02d:%02d:%02d", u"DGN:R", host, severity, subCode);
  }
  return buffer;
}

void ReportMessage(std::int32_t level, std::int32_t code, const char* format, ...) {
  std::array<char, kMessageBytes> buffer{};
  va_list args;
  va_start(args, format);
  const int length = FormatTextV(std::span<char>(buffer), format ? format : "", args);
  va_end(args);
  // Arguments that cannot be formatted leave an empty text, which FixEnding makes ".\n", so the
  // host is still called.
  std::string text = length == kFormatInvalid ? std::string() : std::string(buffer.data());
  // Doubling has to follow the formatting, which would otherwise fold the pairs back into single
  // signs.
  text = DoublePercents<char>(FixEnding(std::move(text)));

  char16_t id[kMessageCodeSize];
  FormatMessageCode(id, u"%s:%02d", u"DGN:R", code);
  // File and model names are UTF-8; other bytes are detected.
  const QxWideString wide = QxWideString::FromAutodetectedText(text.c_str());
  const char16_t* shown = wide.Text() ? wide.Text() : u"";
  S_io_and_progress& io = CurrentIoAndProgress();
  // Information carries no id, and any level other than information or warning goes to the error
  // callback.
  if (level == kInformation) {
    if (io.information) io.information(shown);
  } else if (level == kWarning) {
    if (io.warning) io.warning(id, shown);
  } else if (io.error) {
    io.error(id, shown);
  }
}

void ReportDgnError(const DgnError& error) {
  const DgnErrorRow* row = &kUnknownRow;
  for (const DgnErrorRow& candidate : kDgnErrorRows) {
    if (candidate.code == error.GetCode()) row = &candidate;
  }
  const char16_t* translated = GetTranslatedText(row->key, row->defaultText);
  // The translation comes from outside: its percent signs must show, not format.
  const std::u16string text = DoublePercents<char16_t>(translated ? translated : row->defaultText);
  // The id lies in the shared buffer, so it is fetched right before the callback that uses it.
  const char16_t* id = GetHostMessageId(row->severity);
  S_io_and_progress& io = CurrentIoAndProgress();
  IoMessageFunction callback = row->warning ? io.warning : io.error;
  if (callback) callback(id, text.c_str());
}

}  // namespace murvel
