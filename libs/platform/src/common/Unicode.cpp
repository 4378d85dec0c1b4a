// The UTF-8 half of the codec: one sequence at a time, in both directions.
#include "platform/Unicode.h"

#include <array>

namespace platform {

int EncodeUtf8(std::uint32_t codePoint, char* out, std::size_t room, char*& next) {
  std::size_t continuations = 0;
  unsigned lead = 0;
  if (codePoint < 0x80) {
    if (room < 1) return kEncodeNoRoom;
    out[0] = static_cast<char>(codePoint);
    next = out + 1;
    return kEncodeOk;
  }
  if (codePoint < 0x800) {
    continuations = 1, lead = 0xC0;
  } else if (codePoint < 0x10000) {
    continuations = 2, lead = 0xE0;
  } else if (codePoint < 0x200000) {
    continuations = 3, lead = 0xF0;
  } else if (codePoint < 0x4000000) {
    continuations = 4, lead = 0xF8;
  } else {
    continuations = 5, lead = 0xFC;
  }
  // Checked before the first write: on kEncodeNoRoom neither `out` nor `next` has been touched.
  if (room < continuations + 1) return kEncodeNoRoom;
  // The lead takes the bits above the continuations, six for each of those: 0x20AC has two, so E0
  // | 2 gives E2, then 82 and AC follow.
  out[0] = static_cast<char>((lead | (codePoint >> (6 * continuations))) & 0xFF);
  for (std::size_t i = 1; i <= continuations; ++i) {
    out[i] = static_cast<char>(0x80 | ((codePoint >> (6 * (continuations - i))) & 0x3F));
  }
  next = out + continuations + 1;
  return kEncodeOk;
}

std::int32_t DecodeUtf8(const unsigned char* bytes, std::size_t available, const unsigned char*& next) {
  if (available == 0) return kDecodeCutShort;
  const unsigned lead = bytes[0];
  if (lead < 0x80) {
    next = bytes + 1;
    return static_cast<std::int32_t>(lead);
  }
  if ((lead & 0xC0) == 0x80) {
    next = bytes;
    return kDecodeStrayContinuation;
  }
  // One continuation byte for every 1 bit after the leading one, at most five.
  std::size_t continuations = 0;
  // A lead of E2 (11100010) has 0x40 and 0x20 set and 0x10 clear, so two continuations follow.
  while (continuations < 5 && (lead & (0x40u >> continuations))) {
    ++continuations;
  }
  std::uint64_t value = lead;
  for (std::size_t i = 1; i <= continuations; ++i) {
    // Bytes are judged in order, so a bad continuation within the available bytes is reported
    // before a cut. Both results leave `next` unset.
    if (i >= available) return kDecodeCutShort;
    if ((bytes[i] & 0xC0) != 0x80) return kDecodeBadContinuation;
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  static constexpr std::array<unsigned, 6> kValueBits = {0, 11, 16, 21, 26, 31};
  // The length marks of the lead were shifted up along with its value bits and are cut off here:
  // E2 82 AC accumulates 0xE20AC, and 16 bits of it are 0x20AC.
  value &= (std::uint64_t{1} << kValueBits[continuations]) - 1;
  next = bytes + continuations + 1;
  return static_cast<std::int32_t>(value);
}

}  // namespace platform
