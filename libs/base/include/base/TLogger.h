// A small levelled text log for developers. The compound-document reader, the design-file
// storages and the element parsers take an optional logger and write a source-position line
// for each failing operation ("Error in %s %s at line %d: %s\n"); a read gives them none.
//
// Entries of a level up to the threshold are written; the threshold is 0 from construction on,
// so only errors pass. Callers test Passes before they build any costly text. Formats follow
// the library's one formatter (base/Format.h): in an 8-bit format %s is 8-bit, %S wide text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "base/TError.h"

enum TLoggerMode : std::uint32_t {
  kLogToStandardOutput = 0,
  kLogToDebugger = 1,
  kLogToFile = 2,
  kLogDisabled = 6,  // any other value than 0, 1, 2 also writes nothing
};

enum TLogLevel : int {
  kLogError = 0,    // "E:"
  kLogWarning = 1,  // "W:"
  kLogDebug = 2,    // "D:"
  kLogVerbose = 3,  // "V:"
};

class TLogger {
 public:
  // In file mode with a name, the file is `path` when given, else the name followed by ".txt";
  // it is appended to or replaced. A file that cannot be opened leaves standard output.
  TLogger(std::uint32_t mode, const char16_t* name, const char16_t* path, std::uint32_t indentWidth,
          bool append);
  virtual ~TLogger();
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;

  int GetLevel() const { return level_; }
  int GetIndent() const { return indent_; }
  // Whether an entry of `level` is written.
  bool Passes(int level) const { return level <= level_; }

  // Writes whatever the level.
  void Print(const char* format, ...);
  // The one writer: the indentation prefix, then the text to the logger's output.
  void VPrint(const char* format, va_list args);
  // The level's prefix, then the text, when the level passes.
  void Log(int level, const char* format, ...);
  // "E:", "W:", "D:", "V:" or "?:", without indentation and without a following blank.
  void PrintLevelPrefix(int level);

  // "{\n" and one level of indentation more.
  TError BeginBlock();
  TError LogBeginBlock(int level);
  // One level less (never below 0), then "}\n", or "}" and the formatted text without
  // indentation when a format is given (nothing after "}" without arguments).
  TError EndBlock(const char* format = nullptr, va_list* args = nullptr);
  TError LogEndBlock(int level);

  // 16 bytes a line as "%.2X " each, three blanks, then the printable characters.
  void DumpHex(const unsigned char* bytes, std::size_t count);
  void LogHex(int level, const unsigned char* bytes, std::size_t count);
  // "[", then " item " for every item (with `itemFormat`, such as "%i"), then "]\n"; only the
  // opening bracket is indented.
  void LogIntVector(int level, std::span<const std::int32_t> table, const char* itemFormat);

 private:
  // Writes a finished text to the output, with no indentation.
  void Write(const char* text, std::size_t length);
  void WriteFormatted(const char* format, va_list args);
  void PrintUnindented(const char* format, ...);
  bool Disabled() const { return mode_ == kLogDisabled; }

  std::uint32_t mode_;
  int level_ = kLogError;
  std::FILE* stream_;
  int indent_ = 0;
  int savedIndent_ = -1;  // indentation set aside while a level prefix is written
  std::uint32_t indentWidth_;
  bool ownsStream_ = false;
};
