// Logging of the compound-document reader. Every function here tests the logger and its level
// before it builds any text, so a reader without a logger (the design-file read) pays nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/TError.h"

class TLogger;

namespace laola {

enum Level : int {
  kError = 0,
  kWarning = 1,
  kDebug = 2,
  kVerbose = 3,
};

// Whether the logger writes entries of `level` (false without a logger).
bool Passes(const TLogger* logger, int level);
void Log(TLogger* logger, int level, const char* format, ...);
// "Error in %s %s at line %d: %s\n" (source path, operation, line, message).
void LogError(TLogger* logger, const char* source, const char* operation, int line, const char* message);
void LogHex(TLogger* logger, int level, const std::uint8_t* bytes, std::size_t count);
// A table as "[ 1  2  3 ]" with the item format "%i".
void LogInts(TLogger* logger, int level, const std::vector<std::int32_t>& table);
// An allocation table: `title` and the table (verbose), then `sizeLine` with the number of
// entries and the kbytes reserved for them ((bytes + 24) / 1024).
void LogTable(TLogger* logger, const char* title, const char* sizeLine,
              const std::vector<std::int32_t>& table);

// A logger block around an operation, opened when the level passes.
class Block {
 public:
  Block(TLogger* logger, int level);
  ~Block();
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

 private:
  TLogger* logger_;
  int level_;
  bool open_;
};

// Message texts of the error lines for a missing or a present object.
inline constexpr const char* kNullText = "#ptrTocheck is NULL";
inline constexpr const char* kNotNullText = "#ptrTocheck is not NULL";

}  // namespace laola
