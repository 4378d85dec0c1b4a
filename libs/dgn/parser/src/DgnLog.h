// Error lines of the parser: "Error in <source> <method> at line <n>: <message>", written
// at level 0 to the storage's logger when it has one, and nothing otherwise.
#pragma once

#include <source_location>

#include "dgn/DgnError.h"

class TLogger;

// Names of the codes the parser raises itself, written in place of the error's text.
inline constexpr const char* kTextAllocation = "TAllocationError";
inline constexpr const char* kTextBadSize = "TBadSize";
inline constexpr const char* kTextInvalidValue = "TInvalidValue";
inline constexpr const char* kTextCantReadData = "TErrorCantReadData";

void DgnLogLine(TLogger* logger, const char* method, const char* message,
                std::source_location where = std::source_location::current());
void DgnLogNull(TLogger* logger, const char* method,
                std::source_location where = std::source_location::current());
// Writes a free-form line (warnings, debug) at `level`.
void DgnLogText(TLogger* logger, int level, const char* text);

// The error, logged with its own text (or `text`) when it is a failure.
inline DgnError DgnLogged(TLogger* logger, const char* method, DgnError error, const char* text = nullptr,
                          std::source_location where = std::source_location::current()) {
  if (logger && !error.IsOk()) DgnLogLine(logger, method, text ? text : error.GetMessage(), where);
  return error;
}

// Code 7 with the null-pointer line.
inline DgnError DgnNullError(TLogger* logger, const char* method,
                             std::source_location where = std::source_location::current()) {
  if (logger) DgnLogNull(logger, method, where);
  return kNullPointer;
}
