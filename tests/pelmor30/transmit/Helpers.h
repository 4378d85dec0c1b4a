// Helpers of the transmit-file tests: reading files and bytes, saving to memory, and walking a
// body's topology to count its faces, edges and vertices.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace xttest {

// xt_read of a file, with or without its text header; the status.
int ReadFile(const std::filesystem::path& path, bool header = true);
// xt_read of bytes written to a scratch file (no text header); the status.
int ReadBytes(std::string_view bytes, int record_references = 1);
// xt_save through the write function into `out`; the status.
int SaveText(std::string& out, int format = 1);
// A partial save read back: marks what `root` reaches, saves it as text (into `saved`) without
// the preamble, and reads that text into a fresh store; the first status that is not 0.
int SaveReachableAndReadBack(int root, std::string& saved);

struct TopologyCounts {
  int faces = 0, edges = 0, vertices = 0, fins = 0;
  bool operator==(const TopologyCounts&) const = default;
};
// Faces, edges, vertices and fins reached from the body through regions (or shells), faces,
// loops and fin rings; each node counted once.
TopologyCounts CountTopology(std::uint64_t body_index);

// The pointer fields of every topology node and point that do not name a stored node.
int UnresolvedTopologyPointers();

}  // namespace xttest
