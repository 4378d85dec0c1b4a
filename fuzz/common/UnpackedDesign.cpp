/*
 * Turns the packed byte form of a design file into a list of streams and back. Unpack runs one
 * Cursor over the input, where each field taken moves the position the next one starts from, so
 * its reads must keep the order in which Pack writes. An entry's kind byte decides whether prefix
 * bytes follow it.
 */
#include "UnpackedDesign.h"

#include <algorithm>

namespace fuzzdesign {
namespace {

// Reads the input front to back; a read past the end takes what is left.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool AtEnd() const { return at_ >= bytes_.size(); }
  std::size_t Left() const { return bytes_.size() - at_; }
  std::uint8_t Byte() { return AtEnd() ? 0 : bytes_[at_++]; }
  // The lowest byte comes first, so 2C 01 00 00 reads as 300. Where the input ends early the
  // missing high bytes count as zero.
  std::uint32_t U32() {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32 && !AtEnd(); shift += 8)
      value |= static_cast<std::uint32_t>(Byte()) << shift;
    return value;
  }
  std::vector<std::uint8_t> Take(std::size_t count) {
    const std::size_t n = std::min(count, Left());
    std::vector<std::uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                  bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
    at_ += n;
    return out;
  }
  std::string Path() {
    std::string path;
    while (!AtEnd() && bytes_[at_] != 0)
      path.push_back(static_cast<char>(bytes_[at_++]));
    ++at_;  // the terminator (or the end)
    return path;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::vector<UnpackedStream> Unpack(std::span<const std::uint8_t> bytes) {
  std::vector<UnpackedStream> streams;
  Cursor in(bytes);
  while (!in.AtEnd() && streams.size() < kMostStreams) {
    UnpackedStream stream;
    stream.path = in.Path();
    const std::uint8_t kind = in.Byte();
    stream.deflated = kind != kStoredAsIs;
    if (stream.deflated) stream.prefix = in.Take(kind);
    // Take cuts the length to the bytes left before it allocates, so a claimed length of
    // 4294967295 in a short input yields no more than the rest of that input.
    stream.payload = in.Take(in.U32());
    streams.push_back(std::move(stream));
  }
  return streams;
}

std::vector<std::uint8_t> Pack(const std::vector<UnpackedStream>& streams) {
  std::vector<std::uint8_t> out;
  for (const UnpackedStream& stream : streams) {
    out.insert(out.end(), stream.path.begin(), stream.path.end());
    out.push_back(0);
    if (stream.deflated) {
      // The count stops at 254 because 255 in this byte marks a stream stored as it is. Of a
      // 300-byte prefix the first 254 bytes are written and the rest is dropped.
      const std::size_t prefix = std::min<std::size_t>(stream.prefix.size(), kStoredAsIs - 1);
      out.push_back(static_cast<std::uint8_t>(prefix));
      out.insert(out.end(), stream.prefix.begin(),
                 stream.prefix.begin() + static_cast<std::ptrdiff_t>(prefix));
    } else {
      out.push_back(kStoredAsIs);
    }
    PutU32(out, static_cast<std::uint32_t>(stream.payload.size()));
    out.insert(out.end(), stream.payload.begin(), stream.payload.end());
  }
  return out;
}

}  // namespace fuzzdesign
