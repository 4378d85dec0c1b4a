// Small value types of the compound-document reader: a byte buffer that reads little-endian
// values at checked offsets (byte-reversed for big-endian documents) and the class-id value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/TError.h"
#include "base/TString.h"

struct TGuid {
  TGuid() = default;
  TGuid(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, const std::uint8_t (&d4)[8]);
  bool operator==(const TGuid& other) const = default;

  // "%.8x-%.4x-%.4x-%.2x%.2x-%.2x%.2x%.2x%.2x%.2x%.2x": lower case, no braces, 36 characters.
  std::string ToString() const;

  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};
};

// Every read checks that the value lies inside the bytes (else code 10, nothing written);
// offsets are signed, so a negative one fails too.
class TByteBuffer {
 public:
  TByteBuffer() = default;
  explicit TByteBuffer(bool reverse) : reverse_(reverse) {}
  // Copies `count` bytes when `data` is not null and count is above 0; else empty.
  TByteBuffer(const std::uint8_t* data, std::int32_t count, bool reverse);
  TByteBuffer(std::vector<std::uint8_t> bytes, bool reverse) : reverse_(reverse), bytes_(std::move(bytes)) {}

  TError Append(const TByteBuffer& other);
  TError CopyTo(std::vector<std::uint8_t>& out) const;

  TError ReadU8(std::int64_t offset, std::uint8_t* value) const;
  TError ReadU16(std::int64_t offset, std::uint16_t* value) const;
  TError ReadU32(std::int64_t offset, std::uint32_t* value) const;
  TError ReadU64(std::int64_t offset, std::uint64_t* value) const;
  // data1, data2 and data3 follow the byte order; data4 is 8 bytes as stored.
  TError ReadGuid(std::int64_t offset, TGuid* value) const;
  // `count` 16-bit units at `offset`, ending at the first NUL unit: code 10 when they do not
  // fit, code 4 for a reversing buffer (names of big-endian documents are not read).
  TError ReadUtf16String(std::uint32_t offset, std::uint32_t count, TString& text) const;

  std::size_t Size() const { return bytes_.size(); }
  const std::uint8_t* Data() const { return bytes_.data(); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }

 private:
  bool Fits(std::int64_t offset, std::int64_t width) const {
    return offset >= 0 && offset <= static_cast<std::int64_t>(bytes_.size()) - width;
  }
  template <class T>
  TError ReadValue(std::int64_t offset, T* value) const;

  bool reverse_ = false;
  std::vector<std::uint8_t> bytes_;
};
