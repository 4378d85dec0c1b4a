/*
 * Gathers what the plug-in reports into one process-wide Session and builds the callback block
 * that feeds it. A message is formatted, converted to UTF-8, echoed to standard error when the
 * session asks for it, and then stored in order of arrival. Progress, print and indent calls are
 * accepted but change nothing. The block carries the address of the session's stop flag, so the
 * session has to outlive the block, which its static storage ensures.
 */
#include "HostSession.h"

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
  // A null format counts as empty text, and a failed format gives an empty string that is still
  // recorded as a message.
  if (FormatTextV(std::span<char16_t>(buffer), format ? format : u"", args) == kFormatInvalid) return {};
  return Utf8(buffer.data());
}

void Record(const char* level, const char16_t* id, std::string text) {
  Session& session = CurrentSession();
  Message message{level, Utf8(id), std::move(text)};
  if (session.echo) {
    if (message.id.empty()) {
      std::fprintf(stderr, "%s: %s", level, message.text.c_str());
    } else {
      std::fprintf(stderr, "%s %s: %s", level, message.id.c_str(), message.text.c_str());
    }
    // Ends the line only when the text does not, so no blank line follows a message that brings
    // its own.
    if (message.text.empty() || message.text.back() != '\n') std::fputc('\n', stderr);
  }
  session.messages.push_back(std::move(message));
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
void ProgressStart(unsigned) {}
void ProgressRange(unsigned) {}
void ProgressPosition(int) {}
void ProgressEnd() {}
void ProgressTitle(const char16_t*) {}

}  // namespace

Session& CurrentSession() {
  // Made on the first call and the same object on every later one.
  static Session session;
  return session;
}

S_io_and_progress MakeCallbackBlock() {
  S_io_and_progress block{};
  return InitIoAndProgress(block, &Information, &Error, &Warning, &Ignored, &Print, &Print, &Print, &Indent,
                           &ProgressStart, &ProgressRange, &ProgressPosition, &ProgressEnd, &ProgressTitle,
                           &CurrentSession().stopRequest);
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
