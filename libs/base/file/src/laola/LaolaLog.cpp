// Logging of the compound-document reader.
#include "LaolaLog.h"

#include <cstdarg>

#include "base/TLogger.h"
#include "base/file/laola/TLaolaFile.h"

namespace laola {

// Puts a level test in front of the reader's log output: text, tables and byte dumps reach the
// logger only if there is one and it accepts the level. Log forwards printf-style arguments, and
// Block brackets an operation with a begin and an end entry.
bool Passes(const TLogger* logger, int level) {
  return logger && logger->Passes(level);
}

void Log(TLogger* logger, int level, const char* format, ...) {
  if (!Passes(logger, level)) return;
  logger->PrintLevelPrefix(level);
  va_list args;
  va_start(args, format);
  logger->VPrint(format, args);
  va_end(args);
}

void LogError(TLogger* logger, const char* source, const char* operation, int line, const char* message) {
  if (Passes(logger, kError))
    logger->Log(kError, "Error in %s %s at line %d: %s\n", source, operation, line, message);
}

void LogHex(TLogger* logger, int level, const std::uint8_t* bytes, std::size_t count) {
  if (Passes(logger, level)) logger->LogHex(level, bytes, count);
}

void LogInts(TLogger* logger, int level, const std::vector<std::int32_t>& table) {
  if (Passes(logger, level)) logger->LogIntVector(level, table, "%i");
}

void LogTable(TLogger* logger, const char* title, const char* sizeLine,
              const std::vector<std::int32_t>& table) {
  Log(logger, kVerbose, "%s", title);
  LogInts(logger, kVerbose, table);
  // Reserved memory follows from the capacity and not from the size: a capacity of 1024 entries
  // gives (4096 + 24) / 1024 = 4.
  Log(logger, kDebug, sizeLine, static_cast<int>(table.size()),
      static_cast<int>((table.capacity() * sizeof(std::int32_t) + 24) / 1024));
}

// The outcome of the level test is kept in open_, so the destructor ends just the blocks that were
// begun, even if the logger's level changes in between.
Block::Block(TLogger* logger, int level) : logger_(logger), level_(level), open_(Passes(logger, level)) {
  if (open_) (void)logger_->LogBeginBlock(level_);
}

Block::~Block() {
  if (open_) (void)logger_->LogEndBlock(level_);
}

}  // namespace laola

void TLaolaFile::LoggerDeleter::operator()(TLogger* logger) const {
  delete logger;
}
