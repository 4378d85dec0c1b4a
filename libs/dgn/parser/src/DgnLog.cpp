#include "DgnLog.h"

#if __has_include("base/TLogger.h")
#include "base/TLogger.h"
#define DGN_HAVE_LOGGER 1
#endif

void DgnLogLine(TLogger* logger, const char* method, const char* message, std::source_location where) {
#ifdef DGN_HAVE_LOGGER
  if (logger)
    logger->Log(0, "Error in %s %s at line %d: %s\n", where.file_name(), method,
                static_cast<int>(where.line()), message);
#else
  (void)logger, (void)method, (void)message, (void)where;
#endif
}

void DgnLogNull(TLogger* logger, const char* method, std::source_location where) {
#ifdef DGN_HAVE_LOGGER
  if (logger)
    logger->Log(0, "Error in %s %s at line %d: #ptrTocheck is NULL\n", where.file_name(), method,
                static_cast<int>(where.line()));
#else
  (void)logger, (void)method, (void)where;
#endif
}

void DgnLogText(TLogger* logger, int level, const char* text) {
#ifdef DGN_HAVE_LOGGER
  if (logger) logger->Log(level, "%s", text);
#else
  (void)logger, (void)level, (void)text;
#endif
}
