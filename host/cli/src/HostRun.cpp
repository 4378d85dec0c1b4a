/*
 * Turns the plug-in's callbacks into host state: messages are formatted, converted to UTF-8 and
 * kept in the process-wide RunState, and progress calls redraw one line on standard error.
 * MakeCallbackBlock hands over the addresses of these functions and of the stop flag inside that
 * state, so a flag set there can be seen through the block. The bar and the messages share
 * standard error, so Record erases the bar before it prints and draws it again afterwards. The
 * print and indent callbacks are accepted and dropped.
 */
#include "HostRun.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <span>

#include "base/Format.h"
#include "base/TString.h"

namespace host {
namespace {

constexpr std::size_t kTextUnits = 4096;

std::string FormatWide(const char16_t* format, va_list args) {
  std::array<char16_t, kTextUnits> buffer{};
  // Text that cannot be formatted comes back empty, but Record still stores the message.
  if (FormatTextV(std::span<char16_t>(buffer), format ? format : u"", args) == kFormatInvalid) return {};
  return Utf8(buffer.data());
}

constexpr int kBarWidth = 40;
constexpr int kPerMille = 1000;

// Takes the bar off its line, so that a message or the end leaves no trace of it.
void EraseBar(ProgressBar& bar) {
  if (bar.drawn < 0) return;
  // The line drawn takes the title and 48 columns: 40 for the bar and 8 for two spaces, two
  // brackets, three digits and the percent sign. One more blank is spare.
  std::fprintf(stderr, "\r%*s\r", kBarWidth + static_cast<int>(bar.title.size()) + 9, "");
  std::fflush(stderr);
  bar.drawn = -1;
}

// Draws the bar when its tenth of a percent has changed: a read steps thousands of times.
void DrawBar(ProgressBar& bar, bool force = false) {
  if (!bar.enabled) return;
  // A range still at 0 counts as 1, which keeps the division below defined.
  const long long range = bar.range > 0 ? bar.range : 1;
  const long long done = std::clamp<long long>(bar.position, 0, range);
  const int perMille = static_cast<int>(done * kPerMille / range);
  if (perMille == bar.drawn && !force) return;
  // Position 333 of 1000 gives 333 per mille, so 13 of the 40 cells are filled and 33% is shown.
  const int filled = perMille * kBarWidth / kPerMille;
  std::fprintf(stderr, "\r%s [%s%s] %3d%%", bar.title.c_str(), std::string(filled, '#').c_str(),
               std::string(kBarWidth - filled, '.').c_str(), perMille / 10);
  std::fflush(stderr);
  bar.drawn = perMille;
}

void Record(const char* level, const char16_t* id, std::string text) {
  RunState& run = CurrentRun();
  Message message{level, Utf8(id), std::move(text)};
  // Read before EraseBar, which resets drawn to -1 and would hide that a bar was up.
  const bool barShown = run.progress.drawn >= 0;
  if (run.echo) EraseBar(run.progress);
  if (run.echo) {
    if (message.id.empty()) {
      std::fprintf(stderr, "%s: %s", level, message.text.c_str());
    } else {
      std::fprintf(stderr, "%s %s: %s", level, message.id.c_str(), message.text.c_str());
    }
    if (message.text.empty() || message.text.back() != '\n') std::fputc('\n', stderr);
    if (barShown) DrawBar(run.progress, true);
  }
  run.messages.push_back(std::move(message));
}

int Information(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatWide(format, args);
  va_end(args);
  Record("information", nullptr, std::move(text));
  return 0;
}

int Error(const char16_t* id, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatWide(format, args);
  va_end(args);
  Record("error", id, std::move(text));
  return 0;
}

int Warning(const char16_t* id, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatWide(format, args);
  va_end(args);
  Record("warning", id, std::move(text));
  return 0;
}

int Ignored(...) {
  return 0;
}
int Print(const char16_t*, ...) {
  return 0;
}
void Indent(int) {}
void ProgressStart(unsigned) {
  ProgressBar& bar = CurrentRun().progress;
  bar.position = 0;
  // Forced, so the line is redrawn even when 0 per mille is already on it.
  DrawBar(bar, true);
}
void ProgressRange(unsigned range) {
  CurrentRun().progress.range = range;
}
void ProgressPosition(int position) {
  ProgressBar& bar = CurrentRun().progress;
  bar.position = position;
  DrawBar(bar);
}
void ProgressEnd() {
  EraseBar(CurrentRun().progress);
}
void ProgressTitle(const char16_t* title) {
  CurrentRun().progress.title = Utf8(title);
}

}  // namespace

RunState& CurrentRun() {
  static RunState run;
  return run;
}

S_io_and_progress MakeCallbackBlock() {
  S_io_and_progress block{};
  return InitIoAndProgress(block, &Information, &Error, &Warning, &Ignored, &Print, &Print, &Print, &Indent,
                           &ProgressStart, &ProgressRange, &ProgressPosition, &ProgressEnd, &ProgressTitle,
                           &CurrentRun().stopRequest);
}

void EndProgress() {
  EraseBar(CurrentRun().progress);
}

std::string Utf8(const char16_t* text) {
  if (!text) return {};
  const TString converted(text);
  return std::string(converted.CStr());
}

std::string Utf8(const QxWideString& text) {
  return Utf8(text.Text());
}

}  // namespace host
