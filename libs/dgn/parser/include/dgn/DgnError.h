// The error value of the design-file parser: a TError that also knows the texts of the
// design-file codes (category 0x1A). Every Parse, storage and file operation returns one.
#pragma once

#include <cstdint>

#include "base/TError.h"

// Design-file codes, compared on all 32 bits.
enum DgnErrorCode : std::uint32_t {
  kDgnUnknownVersion = 0x1a000007,
  kDgnUnsupported2D = 0x1a000008,
  kDgnUnsupportedCellLibrary = 0x1a000009,
  kDgnMalformedData = 0x1a000010,
  kDgnInvalidValue = 0x1a000011,
  kDgnUnexpectedEnd = 0x1a000013,
  kDgnInvalidEntityType = 0x1a000019,
  kDgnBadTreeConstruction = 0x1a000066,
  kDgnMissingSubElements = 0x1a000067,
  kDgnNotImplementedGeometry = 0x1a000068,
  kDgnFailedToBuildGeometry = 0x1a000069,
  kDgnStopRequested = 0xFFFFFFFF,  // the host asked to stop the read
};

class [[nodiscard]] DgnError : public TError {
 public:
  DgnError(std::uint32_t code = kSuccess) : TError(code) {}   // NOLINT: codes convert implicitly
  DgnError(const TError& error) : TError(error.GetCode()) {}  // NOLINT
  DgnError(const DgnError&) = default;
  DgnError& operator=(const DgnError&) = default;

  // The text of a design-file code, else the base text of the number.
  const char* GetMessage() const override;
};

// Returns the error from the enclosing function when `expr` fails.
#define DGN_TRY(expr)                                                                    \
  do {                                                                                   \
    if (DgnError dgn_try_error_ = (expr); !dgn_try_error_.IsOk()) return dgn_try_error_; \
  } while (false)
