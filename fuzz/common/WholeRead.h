// A whole read of design-file bytes, as a host makes it: the bytes are written to a file of a
// folder of this process's own, and the reader's entry reads it into a fresh model file with the
// default read parameters, structure and geometry, smart solids included. The messages the read
// sends are formatted as a host would format them, and dropped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzread {

// The entry's result (0 read, negative refused or failed).
int ReadDesignBytes(const std::uint8_t* data, std::size_t size);

}  // namespace fuzzread
