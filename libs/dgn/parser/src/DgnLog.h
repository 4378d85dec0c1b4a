// Error lines of the parser: "Error in <source> <method> at line <n>: <message>", written
// at level 0 to the storage's logger when it has one, and nothing otherwise.
#pragma once

#include "dgn/DgnError.h"

class TLogger;

// The caller's file and line, taken where a default argument `DgnWhere::Current()` is evaluated:
// at the call. Built on the compilers' own builtins, which g++, MinGW and clang all offer, where
// std::source_location is missing from some standard libraries that clang builds against.
struct DgnWhere {
  const char* file;
  int line;
  static constexpr DgnWhere Current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return {file, line};
  }
};

// Names of the codes the parser raises itself, written in place of the error's text.
inline constexpr const char* kTextAllocation = "TAllocationError";
inline constexpr const char* kTextBadSize = "TBadSize";
inline constexpr const char* kTextInvalidValue = "TInvalidValue";

void DgnLogLine(TLogger* logger, const char* method, const char* message,
                DgnWhere where = DgnWhere::Current());
void DgnLogNull(TLogger* logger, const char* method, DgnWhere where = DgnWhere::Current());
// Writes a free-form line (warnings, debug) at `level`.
void DgnLogText(TLogger* logger, int level, const char* text);

// The error, logged with its own text (or `text`) when it is a failure.
inline DgnError DgnLogged(TLogger* logger, const char* method, const DgnError& error,
                          const char* text = nullptr, DgnWhere where = DgnWhere::Current()) {
  if (logger && !error.IsOk()) DgnLogLine(logger, method, text ? text : error.GetMessage(), where);
  return error;
}

// Code 7 with the null-pointer line.
inline DgnError DgnNullError(TLogger* logger, const char* method, DgnWhere where = DgnWhere::Current()) {
  if (logger) DgnLogNull(logger, method, where);
  return kNullPointer;
}

// In a member of a storage: `expr`'s failure, logged for `method` with the storage's logger,
// returned.
#define DGN_LOG_TRY(method, expr) DGN_TRY(DgnLogged(GetLogger(), method, (expr)))
