#include "DgnLog.h"

#include "base/TLogger.h"

void DgnLogLine(TLogger* logger, const char* method, const char* message, std::source_location where) {
  if (logger)
    logger->Log(0, "Error in %s %s at line %d: %s\n", where.file_name(), method,
                static_cast<int>(where.line()), message);
}

void DgnLogNull(TLogger* logger, const char* method, std::source_location where) {
  if (logger)
    logger->Log(0, "Error in %s %s at line %d: #ptrTocheck is NULL\n", where.file_name(), method,
                static_cast<int>(where.line()));
}

void DgnLogText(TLogger* logger, int level, const char* text) {
  if (logger) logger->Log(level, "%s", text);
}
