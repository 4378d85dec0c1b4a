#include "base/TLogger.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <optional>
#include <span>
#include <string>

#include "base/Format.h"
#include "base/TextEncoding.h"
#include "platform/Platform.h"

namespace {

constexpr std::array<const char*, 4> kLevelPrefixes = {"E:", "W:", "D:", "V:"};
constexpr const char* kUnknownLevelPrefix = "?:";
// The debugger takes a text of at most 1023 bytes.
constexpr std::size_t kDebuggerTextSize = 1024;
constexpr std::size_t kHexBytesPerLine = 16;

std::string FormatWhole(const char* format, va_list args) {
  std::array<char, 512> small{};
  const int length = FormatTextV(std::span<char>(small), format, args);
  if (length < 0) return {};
  if (static_cast<std::size_t>(length) < small.size())
    return std::string(small.data(), static_cast<std::size_t>(length));
  std::string whole(static_cast<std::size_t>(length) + 1, '\0');
  FormatTextV(std::span<char>(whole), format, args);
  whole.resize(static_cast<std::size_t>(length));
  return whole;
}

// The log file of a file logger: `path` when given, else the name followed by ".txt".
std::optional<std::string> LogFilePath(const char16_t* name, const char16_t* path) {
  if (path) return Utf16ToUtf8(path);
  std::optional<std::string> base = Utf16ToUtf8(name);
  if (!base) return std::nullopt;
  return *base + ".txt";
}

}  // namespace

TLogger::TLogger(std::uint32_t mode, const char16_t* name, const char16_t* path, std::uint32_t indentWidth,
                 bool append)
    : mode_(mode), stream_(stdout), indentWidth_(indentWidth) {
  if (mode != kLogToFile || !name) return;
  const std::optional<std::string> file = LogFilePath(name, path);
  if (!file) return;
  if (std::FILE* opened = platform::OpenFile(*file, append ? "ab+" : "wb+")) {
    stream_ = opened;
    ownsStream_ = true;
  }
}

TLogger::~TLogger() {
  if (ownsStream_) std::fclose(stream_);
}

void TLogger::Write(const char* text, std::size_t length) {
  switch (mode_) {
    case kLogToStandardOutput:
      std::fwrite(text, 1, length, stdout);
      break;
    case kLogToDebugger: {
      const std::string cut(text, std::min(length, kDebuggerTextSize - 1));
      platform::DebugOutput(cut.c_str());
      break;
    }
    case kLogToFile:
      std::fwrite(text, 1, length, stream_);
      std::fflush(stream_);
      break;
    default:
      break;
  }
}

void TLogger::WriteFormatted(const char* format, va_list args) {
  const std::string text = FormatWhole(format, args);
  if (!text.empty()) Write(text.data(), text.size());
}

void TLogger::PrintUnindented(const char* format, ...) {
  const int indent = indent_;
  indent_ = 0;
  va_list args;
  va_start(args, format);
  VPrint(format, args);
  va_end(args);
  indent_ = indent;
}

void TLogger::VPrint(const char* format, va_list args) {
  if (Disabled()) return;
  if (indent_ > 0) {
    // The level as two digits at least, then its blanks.
    std::array<char, 16> level{};
    const int digits = std::max(FormatText(std::span<char>(level), "%.2d", indent_), 0);
    std::string prefix(level.data(), static_cast<std::size_t>(digits));
    prefix.append(static_cast<std::size_t>(indent_) * indentWidth_, ' ');
    Write(prefix.data(), prefix.size());
  }
  WriteFormatted(format, args);
}

void TLogger::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VPrint(format, args);
  va_end(args);
}

void TLogger::Log(int level, const char* format, ...) {
  if (!Passes(level)) return;
  PrintLevelPrefix(level);
  va_list args;
  va_start(args, format);
  VPrint(format, args);
  va_end(args);
}

void TLogger::PrintLevelPrefix(int level) {
  const char* prefix = level >= 0 && static_cast<std::size_t>(level) < kLevelPrefixes.size()
                           ? kLevelPrefixes[level]
                           : kUnknownLevelPrefix;
  const bool setAside = savedIndent_ == -1;
  if (setAside) {
    savedIndent_ = indent_;
    indent_ = 0;
  }
  Print("%s", prefix);
  if (setAside) {
    indent_ = savedIndent_;
    savedIndent_ = -1;
  }
}

TError TLogger::BeginBlock() {
  if (!Disabled()) {
    Print("{\n");
    ++indent_;
  }
  return kSuccess;
}

TError TLogger::LogBeginBlock(int level) {
  if (Passes(level)) {
    PrintLevelPrefix(level);
    (void)BeginBlock();
  }
  return kSuccess;
}

TError TLogger::EndBlock(const char* format, va_list* args) {
  if (Disabled()) return kSuccess;
  if (indent_ > 0) --indent_;
  if (!format) {
    Print("}\n");
    return kSuccess;
  }
  Print("}");
  if (args) {
    const int indent = indent_;
    indent_ = 0;
    VPrint(format, *args);
    indent_ = indent;
  }
  return kSuccess;
}

TError TLogger::LogEndBlock(int level) {
  if (Passes(level)) {
    PrintLevelPrefix(level);
    (void)EndBlock();
  }
  return kSuccess;
}

void TLogger::DumpHex(const unsigned char* bytes, std::size_t count) {
  if (Disabled()) return;
  const auto character = [](unsigned char byte) {
    return byte >= 32 && byte <= 127 ? static_cast<char>(byte) : ' ';
  };
  const std::size_t full = count / kHexBytesPerLine * kHexBytesPerLine;
  std::array<char, 4> hex{};
  for (std::size_t line = 0; line < full; line += kHexBytesPerLine) {
    std::string text;
    for (std::size_t i = 0; i < kHexBytesPerLine; ++i) {
      FormatText(std::span<char>(hex), "%.2X ", bytes[line + i]);
      text += hex.data();
    }
    text += "   ";
    for (std::size_t i = 0; i < kHexBytesPerLine; ++i)
      text += character(bytes[line + i]);
    Print("%s\n", text.c_str());
  }
  // The rest: its values, three blanks for each missing one, then its characters (no
  // separator before them); a dump that ends on a full line ends with 48 blanks.
  std::string text;
  for (std::size_t i = full; i < count; ++i) {
    FormatText(std::span<char>(hex), "%.2X ", bytes[i]);
    text += hex.data();
  }
  text.append((kHexBytesPerLine - (count - full)) * 3, ' ');
  for (std::size_t i = full; i < count; ++i)
    text += character(bytes[i]);
  Print("%s\n", text.c_str());
}

void TLogger::LogHex(int level, const unsigned char* bytes, std::size_t count) {
  if (!Passes(level)) return;
  PrintLevelPrefix(level);
  Print("\n");
  DumpHex(bytes, count);
}

void TLogger::LogIntVector(int level, std::span<const std::int32_t> table, const char* itemFormat) {
  if (!Passes(level)) return;
  PrintLevelPrefix(level);
  Print("[");
  const std::string item = std::string(" ") + itemFormat + " ";
  for (const std::int32_t value : table)
    PrintUnindented(item.c_str(), value);
  PrintUnindented("]\n");
}
