// The host's block of message and progress callbacks, the process-wide copy through which the
// library reports, and the library's own default callbacks.
//
// The block's layout is shared with the host and fixed: 14 pointer-sized slots, 112 bytes.
// Wide text is UTF-16 (char16_t, the same units as the host's 16-bit wchar_t). The message
// callbacks take a format and its arguments, formatted by the Windows rule (base/Format.h): in
// a wide format %s is wide text and %S 8-bit text. A caller that hands over a finished text
// doubles its percent signs first.
#pragma once

#include <cstdint>
#include <type_traits>

// Slot types, in slot order.
using IoInformationFunction = int (*)(const char16_t* format, ...);
using IoMessageFunction = int (*)(const char16_t* id, const char16_t* format, ...);  // id may be null
using IoIntegerFunction = int (*)(...);
using IoPrintFunction = int (*)(const char16_t* format, ...);
using IoIndentFunction = void (*)(int delta);
using ProgressStartFunction = void (*)(unsigned value);
using ProgressRangeFunction = void (*)(unsigned range);
using ProgressPositionFunction = void (*)(int position);
using ProgressEndFunction = void (*)();
using ProgressTitleFunction = void (*)(const char16_t* title);

// Slots 8 to 12 of the block: the five progress callbacks, which the read's root progress scope
// replaces for the time of a read.
struct ProgressSlots {
  ProgressStartFunction start;
  ProgressRangeFunction range;
  ProgressPositionFunction position;
  ProgressEndFunction end;
  ProgressTitleFunction title;
};

struct S_io_and_progress {
  IoInformationFunction information;  // 0: information message (format, ...)
  IoMessageFunction error;            // 1: error message (id, format, ...)
  IoMessageFunction warning;          // 2: warning message (id, format, ...)
  IoIntegerFunction callback3;        // 3: a callback returning an integer; the library never calls it
  IoPrintFunction printConsole;       // 4: print; never called by the library
  IoPrintFunction print;              // 5: print; never called by the library
  IoPrintFunction printIndented;      // 6: indented print; never called by the library
  IoIndentFunction addIndent;         // 7: change of indentation; never called by the library
  ProgressSlots progress;             // 8 to 12: start, range, position, end, title
  std::int32_t* stopRequest;          // 13: the host's stop flag; non-zero asks the library to stop
};
static_assert(sizeof(ProgressSlots) == 5 * sizeof(void*));
static_assert(sizeof(S_io_and_progress) == 112, "the host's block is 14 slots of 8 bytes");
static_assert(sizeof(char16_t) == 2);
// Copied whole, also onto itself, by plain assignment.
static_assert(std::is_trivially_copyable_v<S_io_and_progress>);

// The library's state behind the default callbacks; zero at load, never reset.
struct DefaultIoStatus {
  std::int32_t stopRequest;   // the default stop flag: the library never sets it
  std::int32_t errorCount;    // errors shown by DefaultError
  std::int32_t warningCount;  // warnings shown by DefaultWarning
  std::int32_t indentLevel;   // changed by DefaultAddIndent
};

// The process-wide copy of the host's block through which every message and progress call of
// the library goes. It holds the default callbacks from load on (constant-initialised, so that
// it is valid whatever the order of static initialisation) until the host hands over its block.
S_io_and_progress& CurrentIoAndProgress();
DefaultIoStatus& DefaultIoAndProgressStatus();

// Stores the 14 values into the slots in slot order and returns the table.
constexpr S_io_and_progress& InitIoAndProgress(S_io_and_progress& table, IoInformationFunction information,
                                               IoMessageFunction error, IoMessageFunction warning,
                                               IoIntegerFunction callback3, IoPrintFunction printConsole,
                                               IoPrintFunction print, IoPrintFunction printIndented,
                                               IoIndentFunction addIndent, ProgressStartFunction start,
                                               ProgressRangeFunction range, ProgressPositionFunction position,
                                               ProgressEndFunction end, ProgressTitleFunction title,
                                               std::int32_t* stopRequest) {
  table = S_io_and_progress{information,   error,        warning,
                            callback3,     printConsole, print,
                            printIndented, addIndent,    {start, range, position, end, title},
                            stopRequest};
  return table;
}

// Room of a message id, terminator included.
inline constexpr int kMessageCodeSize = 80;

// Formats a message id (such as "%s:%02d" with u"DGN:R" and 5, giving DGN:R:05) into `buffer`
// of kMessageCodeSize units: cut to 79 units and always terminated. Nothing for a null buffer.
void FormatMessageCode(char16_t* buffer, const char16_t* format, ...);

// The default callbacks.
// Formats into 1024 units and shows nothing; the number of units kept (at most 1023), or -1
// for a format that cannot be applied. The transmit-file library prints through it too.
int DefaultPrint(const char16_t* format, ...);
// A numbered error on standard output: a translated header (with the id in square brackets
// when there is one), then the formatted text unchanged. Returns 0.
int DefaultError(const char16_t* id, const char16_t* format, ...);
// The same for warnings, with their own count.
int DefaultWarning(const char16_t* id, const char16_t* format, ...);
int DefaultCallback3(...);
// Writes the formatted text to standard output; returns 0.
int DefaultPrintConsole(const char16_t* format, ...);
// Formats into 1024 units and shows nothing; the units kept plus eight per indent level.
int DefaultPrintIndented(const char16_t* format, ...);
void DefaultAddIndent(int delta);
