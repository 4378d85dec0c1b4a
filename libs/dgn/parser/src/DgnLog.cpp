/*
 * Writes the parser's messages through the logger, the error forms at level 0, and does nothing
 * when the logger is null.
 */
#include "DgnLog.h"

#include "base/TLogger.h"

void DgnLogLine(TLogger* logger, const char* method, const char* message, DgnWhere where) {
  if (logger) logger->Log(0, "Error in %s %s at line %d: %s\n", where.file, method, where.line, message);
}

void DgnLogNull(TLogger* logger, const char* method, DgnWhere where) {
  if (logger)
    logger->Log(0, "Error in %s %s at line %d: #ptrTocheck is NULL\n", where.file, method, where.line);
}

void DgnLogText(TLogger* logger, int level, const char* text) {
  // Passed as an argument, so percent signs in the text are not taken as formats.
  if (logger) logger->Log(level, "%s", text);
}
