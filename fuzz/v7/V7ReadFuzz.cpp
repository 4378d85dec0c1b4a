// Any bytes as a design file, read whole as a host reads it: the fast check, the structure pass,
// the geometry pass with smart solids through the transmit-file route, and the messages
// formatted. Seeded with V7 files; a file the V7 storage refuses goes on to the V8 one, as in
// every read. Nothing may crash, leak, hang or read outside its buffers.
#include <cstddef>
#include <cstdint>

#include "WholeRead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)fuzzread::ReadDesignBytes(data, size);
  return 0;
}
