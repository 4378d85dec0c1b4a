// Checked little-endian reads from a byte buffer, and the class-id value.
#include "base/file/laola/TByteBuffer.h"

#include <cstdio>
#include <cstring>

// Keeps its own copy of a block of bytes and decodes integers, class ids and UTF-16 text from it
// at given offsets. The integer reads share ReadValue, which checks the range and then applies the
// byte order chosen by reverse_; ReadGuid is built on top of them. Results come back through
// output parameters, with an error code as the return value.
TGuid::TGuid(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3, const std::uint8_t (&d4)[8])
    : data1(d1), data2(d2), data3(d3) {
  std::memcpy(data4, d4, sizeof data4);
}

std::string TGuid::ToString() const {
  char text[40];
  std::snprintf(text, sizeof text, "%.8x-%.4x-%.4x-%.2x%.2x-%.2x%.2x%.2x%.2x%.2x%.2x", data1, data2, data3,
                data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return text;
}

TByteBuffer::TByteBuffer(const std::uint8_t* data, std::int32_t count, bool reverse) : reverse_(reverse) {
  // Null data or a count below 1 leaves the buffer empty.
  if (data && count > 0) bytes_.assign(data, data + count);
}

TError TByteBuffer::Append(const TByteBuffer& other) {
  bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
  return kSuccess;
}

TError TByteBuffer::CopyTo(std::vector<std::uint8_t>& out) const {
  out = bytes_;
  return kSuccess;
}

template <class T>
TError TByteBuffer::ReadValue(std::int64_t offset, T* value) const {
  if (!Fits(offset, sizeof(T))) return kIndexOutOfBounds;
  const std::uint8_t* at = bytes_.data() + offset;
  T result = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    // In reverse order the bytes are taken from the far end: the bytes 12 34 read as 0x3412
    // normally and as 0x1234 with reverse_ set.
    const std::size_t from = reverse_ ? sizeof(T) - 1 - i : i;
    result = static_cast<T>(result | (static_cast<T>(at[from]) << (8 * i)));
  }
  *value = result;
  return kSuccess;
}

TError TByteBuffer::ReadU8(std::int64_t offset, std::uint8_t* value) const {
  return ReadValue(offset, value);
}
TError TByteBuffer::ReadU16(std::int64_t offset, std::uint16_t* value) const {
  return ReadValue(offset, value);
}
TError TByteBuffer::ReadU32(std::int64_t offset, std::uint32_t* value) const {
  return ReadValue(offset, value);
}
TError TByteBuffer::ReadU64(std::int64_t offset, std::uint64_t* value) const {
  return ReadValue(offset, value);
}

TError TByteBuffer::ReadGuid(std::int64_t offset, TGuid* value) const {
  if (!Fits(offset, 16)) return kIndexOutOfBounds;
  TGuid guid;
  T_TRY(ReadU32(offset, &guid.data1));
  T_TRY(ReadU16(offset + 4, &guid.data2));
  T_TRY(ReadU16(offset + 6, &guid.data3));
  // The last eight bytes are copied in stored order whatever reverse_ says; the 16-byte check at
  // the top covers them.
  std::memcpy(guid.data4, bytes_.data() + offset + 8, sizeof guid.data4);
  *value = guid;
  return kSuccess;
}

TError TByteBuffer::ReadUtf16String(std::uint32_t offset, std::uint32_t count, TString& text) const {
  text = TString();
  if (count == 0) return kSuccess;
  // The sum is formed in 64 bits because it could wrap in 32: a count of 0x80000000 would double
  // to 0 and pass the test.
  if (std::uint64_t{offset} + 2 * std::uint64_t{count} > bytes_.size()) return kIndexOutOfBounds;
  if (reverse_) return kNotImplemented;
  std::u16string units;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* at = bytes_.data() + offset + 2 * std::size_t{i};
    const char16_t unit = static_cast<char16_t>(at[0] | (at[1] << 8));
    // The count is an upper limit, and the text ends before the first zero unit.
    if (unit == 0) break;
    units.push_back(unit);
  }
  text = TString(units.c_str());
  return kSuccess;
}
