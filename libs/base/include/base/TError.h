// The error value of the whole library. Operations return it by value; nothing is thrown.
// The top 8 bits of a code name a category (0 for the base numbers, 0x1A for design-file
// codes), the low 24 bits the number; a value succeeds when the number is 0.
#pragma once

#include <cstdint>

// Windows headers rename GetMessage; keep the member's name the same in every source.
#ifdef GetMessage
#undef GetMessage
#endif

// Base error numbers.
enum TErrorCode : std::uint32_t {
  kSuccess = 0,
  kCantOpenFile = 1,
  kEndOfArchive = 2,
  kCantSeek = 3,
  kNotImplemented = 4,
  kSplitPathFailure = 5,
  kPointerNotNull = 6,
  kNullPointer = 7,
  kAllocationError = 8,
  kBadSize = 9,
  kIndexOutOfBounds = 10,
  kInvalidValue = 11,
  kCantReadData = 12,
  kNotEnoughBytesWritten = 13,
  kNotSupported = 14,  // an item a class does not handle; readers skip it and carry on
  kPasswordProtected = 15,
  kFileTooOld = 16,
  kFileTooRecent = 17,
  kUnzipNoFileFound = 18,
  kUnzipNotZipped = 19,
  kUnzipOpenFile = 20,
  kUnzipGetInfo = 21,
  kUnzipNextFile = 22,
  kUnzipInvalidFilename = 23,
  kInvalidLaolaHeader = 24,
  kLaolaNoDirectory = 25,
};

class [[nodiscard]] TError {
 public:
  static constexpr std::uint32_t kNumberMask = 0x00FFFFFF;

  TError(std::uint32_t code = kSuccess) : code_(code) {}  // NOLINT: codes convert implicitly
  virtual ~TError() = default;
  TError(const TError&) = default;
  TError& operator=(const TError&) = default;

  bool IsOk() const { return (code_ & kNumberMask) == 0; }
  bool Succeeded() const { return IsOk(); }
  // The same test in the form that the parsers call after writing an error line.
  static bool Succeeded(const TError& error) { return error.IsOk(); }
  std::uint32_t GetCode() const { return code_; }
  std::uint32_t Number() const { return code_ & kNumberMask; }
  bool operator!=(const std::uint32_t& code) const { return code_ != code; }
  bool operator==(const std::uint32_t& code) const { return code_ == code; }
  TError& operator=(const std::uint32_t& code) {
    code_ = code;
    return *this;
  }

  // A fixed English text for the code.
  virtual const char* GetMessage() const;

 private:
  std::uint32_t code_;
};

// Returns the error from the enclosing function when `expr` fails.
#define T_TRY(expr)                                                              \
  do {                                                                           \
    if (TError t_try_error_ = (expr); !t_try_error_.IsOk()) return t_try_error_; \
  } while (false)
