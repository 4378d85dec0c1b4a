// The unpacked form of a V8 design file that the V8 read target mutates: the streams of the
// compound document with their zlib data inflated, so that a mutation reaches the records and not
// only the deflate stream in front of them. The target deflates each stream again and builds the
// compound document around them before the read.
//
// The form is a list of entries, one after the other, each
//   the stream's path (bytes up to a 0 byte; '/' separates the storages on the way),
//   a byte K: 255 for a stream stored as it is, else the length of the bytes written before the
//     deflated payload (a DGN stream's header of 16 or 20 bytes, or none),
//   those K bytes,
//   a 32-bit little-endian length N, and N bytes of payload.
// Any bytes are a valid list: a field cut by the end of the input takes what is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fuzzdesign {

struct UnpackedStream {
  std::string path;
  bool deflated = true;               // the payload is deflated behind `prefix`
  std::vector<std::uint8_t> prefix;   // bytes before the zlib data
  std::vector<std::uint8_t> payload;  // inflated (or, when not deflated, the whole stream)
};

inline constexpr std::uint8_t kStoredAsIs = 255;
inline constexpr std::size_t kMostStreams = 1024;  // a larger document adds nothing but time

std::vector<UnpackedStream> Unpack(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> Pack(const std::vector<UnpackedStream>& streams);

}  // namespace fuzzdesign
