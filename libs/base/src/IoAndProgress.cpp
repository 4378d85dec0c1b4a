#include "base/IoAndProgress.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Format.h"
#include "base/MessageTexts.h"
#include "base/TextEncoding.h"
#include "platform/Platform.h"
#include "platform/Unicode.h"
#include "src/BaseState.h"

namespace {

// Room of the default callbacks' texts, terminator included.
constexpr std::size_t kDefaultTextSize = 1024;
// Blanks per indent level that DefaultPrintIndented counts.
constexpr int kBlanksPerIndent = 8;

HostIoState& Io() {
  return ProcessState().io;
}

// A text formatted into the default callbacks' buffer; `length` is what the formatter made
// (the whole text's length, or kFormatInvalid).
struct FormattedText {
  std::array<char16_t, kDefaultTextSize> units;
  int length;

  // The units kept: at most the buffer less its terminator.
  int Kept() const { return length < 0 ? length : std::min(length, static_cast<int>(kDefaultTextSize) - 1); }
  std::u16string_view View() const { return {units.data(), static_cast<std::size_t>(std::max(Kept(), 0))}; }
};

void FormatDefault(FormattedText& text, const char16_t* format, va_list args) {
  text.units[0] = u'\0';
  text.length = FormatTextV(std::span<char16_t>(text.units), format, args);
}

// The units of the text that the default buffer keeps, written nowhere; -1 when it cannot be
// formatted.
int KeptLength(const char16_t* format, va_list args) {
  FormattedText text;
  FormatDefault(text, format, args);
  return text.Kept();
}

// Standard output receives UTF-8 bytes; a lone surrogate becomes the replacement character.
void WriteToStandardOutput(std::u16string_view text) {
  if (text.empty()) return;
  const std::string bytes = platform::WideToUtf8(text, platform::Unpaired::kReplace).value_or(std::string());
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// A header, a translated format filled with the count and the id (when there is one).
void WriteNumberedHeader(std::int32_t count, const char16_t* id, const char16_t* format) {
  FormattedText header;
  header.units[0] = u'\0';
  header.length = id ? FormatText(std::span<char16_t>(header.units), format, count, id)
                     : FormatText(std::span<char16_t>(header.units), format, count);
  WriteToStandardOutput(header.View());
}

struct NumberedKind {
  const char16_t* keyWithId;
  const char16_t* defaultWithId;
  const char16_t* keyWithoutId;
  const char16_t* defaultWithoutId;
};

// The two header forms differ by a blank before the colon.
constexpr NumberedKind kErrorHeaders{u"GENERAL:17", u"\n  ERROR %d: [%s]\n", u"GENERAL:1",
                                     u"\n  ERROR %d: \n  "};
constexpr NumberedKind kWarningHeaders{u"GENERAL:18", u"\n  WARNING %d : [%s]\n", u"GENERAL:2",
                                       u"\n  WARNING %d :\n  "};

void WriteNumbered(const NumberedKind& kind, std::int32_t& count, const char16_t* id, const char16_t* format,
                   va_list args) {
  FormattedText text;
  FormatDefault(text, format, args);
  ++count;
  const char16_t* header = id ? GetTranslatedText(kind.keyWithId, kind.defaultWithId)
                              : GetTranslatedText(kind.keyWithoutId, kind.defaultWithoutId);
  WriteNumberedHeader(count, id, header);
  WriteToStandardOutput(text.View());
  std::fflush(stdout);
}

}  // namespace

S_io_and_progress& CurrentIoAndProgress() {
  return Io().current;
}

DefaultIoStatus& DefaultIoAndProgressStatus() {
  return Io().status;
}

void FormatMessageCode(char16_t* buffer, const char16_t* format, ...) {
  if (!buffer) return;
  buffer[0] = u'\0';
  va_list args;
  va_start(args, format);
  if (FormatTextV(std::span<char16_t>(buffer, kMessageCodeSize), format, args) < 0) buffer[0] = u'\0';
  va_end(args);
}

int DefaultPrint(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = KeptLength(format, args);
  va_end(args);
  return length;
}

int DefaultError(const char16_t* id, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  WriteNumbered(kErrorHeaders, Io().status.errorCount, id, format, args);
  va_end(args);
  return 0;
}

int DefaultWarning(const char16_t* id, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  WriteNumbered(kWarningHeaders, Io().status.warningCount, id, format, args);
  va_end(args);
  return 0;
}

int DefaultCallback3(...) {
  return 0;
}

int DefaultPrintConsole(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormattedText text;
  FormatDefault(text, format, args);
  if (text.length >= static_cast<int>(kDefaultTextSize)) {
    // The whole text, however long.
    std::vector<char16_t> whole(static_cast<std::size_t>(text.length) + 1);
    FormatTextV(std::span<char16_t>(whole), format, args);
    WriteToStandardOutput(std::u16string_view(whole.data(), static_cast<std::size_t>(text.length)));
  } else {
    WriteToStandardOutput(text.View());
  }
  va_end(args);
  std::fflush(stdout);
  return 0;
}

int DefaultPrintIndented(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = KeptLength(format, args);
  va_end(args);
  if (length < 0) return length;
  return length + kBlanksPerIndent * Io().status.indentLevel;
}

void DefaultAddIndent(int delta) {
  Io().status.indentLevel += delta;
}
