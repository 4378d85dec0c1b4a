// A V8 design file in its unpacked form (UnpackedDesign.h): every stream deflated again behind
// its prefix and put into a compound document by the tests' own writer, then the document read
// whole as a host reads it. The mutations land in the inflated records, where the parser works;
// the compound document itself is the compound target's. Paths the writer cannot spell (empty
// names, names over 31 characters or outside printable ASCII, a stream on a stream's path) are
// left out.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "UnpackedDesign.h"
#include "WholeRead.h"
#include "support/CompoundBuilder.h"

namespace {

constexpr std::size_t kLongestName = 31;  // UTF-16 units of a directory entry's name
constexpr int kLevel = 2;  // the fastest of the levels 2 to 5, whose header 78 5E design files carry

bool Spellable(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (name.empty() || name.size() > kLongestName) return false;
    for (const char c : name)
      if (c < 0x20 || c > 0x7E) return false;
    start = end + 1;
  }
  return true;
}

std::vector<std::uint8_t> Deflated(const fuzzdesign::UnpackedStream& stream) {
  if (!stream.deflated) return stream.payload;
  std::vector<std::uint8_t> out(stream.prefix);
  uLongf size = compressBound(static_cast<uLong>(stream.payload.size()));
  out.resize(stream.prefix.size() + size);
  if (compress2(out.data() + stream.prefix.size(), &size, stream.payload.data(),
                static_cast<uLong>(stream.payload.size()), kLevel) != Z_OK)
    return {};
  out.resize(stream.prefix.size() + size);
  return out;
}

std::vector<std::uint8_t> Document(const std::vector<fuzzdesign::UnpackedStream>& streams) {
  testsupport::CompoundBuilder builder;
  for (const fuzzdesign::UnpackedStream& stream : streams) {
    if (!Spellable(stream.path)) continue;
    try {
      builder.AddStream(stream.path, Deflated(stream));
    } catch (const std::invalid_argument&) {
      // a storage on the way is a stream already
    }
  }
  return builder.Build().bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> document = Document(fuzzdesign::Unpack(std::span(data, size)));
  (void)fuzzread::ReadDesignBytes(document.data(), document.size());
  return 0;
}
