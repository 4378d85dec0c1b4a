// Field readers of V7 records: RAD50 names, 8-bit text fields and rotations, all kept inside
// the current record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/TString.h"
#include "dgn/DgnElements.h"
#include "dgn/DgnFileStorage.h"

// `words` RAD50 words from `offset`: 3 characters each, ending at a character that has none.
inline std::string DgnRad50Text(const DgnFileStorage& storage, std::uint64_t offset, std::uint32_t words) {
  std::string text;
  for (std::uint32_t i = 0; i < words; ++i) {
    char part[4];
    storage.Rad50ToAscii(storage.GetUInt16(offset + 2 * std::uint64_t{i}), part);
    text += part;
    if (std::char_traits<char>::length(part) < 3) break;
  }
  return text;
}

// The bytes from `offset`, at most `limit` of them and not past the record, up to the first NUL.
inline std::string DgnRecordText(const DgnFileStorage& storage, std::uint64_t offset, std::uint64_t limit) {
  std::string text;
  for (std::uint64_t at = offset; at - offset < limit && storage.RecordBytes(at, 1); ++at) {
    const char c = static_cast<char>(storage.GetUInt8(at));
    if (c == '\0') break;
    text += c;
  }
  return text;
}

// The number of bytes up to the first NUL inside the record, and whether a NUL ends them.
inline std::uint64_t DgnRecordTextLength(const DgnFileStorage& storage, std::uint64_t offset,
                                         bool& terminated) {
  std::uint64_t length = 0;
  terminated = false;
  while (const std::uint8_t* byte = storage.RecordBytes(offset + length, 1)) {
    if (*byte == 0) {
      terminated = true;
      break;
    }
    ++length;
  }
  return length;
}

// A rotation of a V7 record: four 32-bit integers from `offset`, each in units of -2^-31.
inline void DgnV7Quaternion(const DgnFileStorage& storage, std::uint64_t offset, DgnQuaternion& quaternion) {
  constexpr double kV7QuaternionUnit = -4.656612873077393e-10;
  for (std::size_t i = 0; i < quaternion.size(); ++i)
    quaternion[i] = storage.GetDgnInt32AsDouble(offset + 4 * i) * kV7QuaternionUnit;
}
