// Writes compound documents (OLE2 structured storage) for tests, independently of the
// library's reader: versions 3 (512-byte sectors) and 4 (4096-byte sectors), streams below
// 4096 bytes in the mini stream, a DIFAT when the FAT outgrows the header, and optionally
// shuffled sectors so that no chain is contiguous. The image comes with its layout, so that a
// test can damage exactly one structure.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct CompoundImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t sectorSize = 512;
  std::vector<std::uint32_t> fatSectors;    // physical ids, in FAT order
  std::vector<std::uint32_t> difatSectors;  // physical ids, in chain order
  std::vector<std::uint32_t> directoryChain;
  std::vector<std::uint32_t> miniFatChain;
  std::vector<std::uint32_t> miniStreamChain;                // the root's container of short sectors
  std::map<std::string, std::uint32_t> dirIds;               // path ("a/b") -> DirId; the root is ""
  std::map<std::string, std::vector<std::uint32_t>> chains;  // stream path -> its (mini) sector chain

  std::size_t SectorOffset(std::uint32_t sector) const { return (std::size_t{sector} + 1) * sectorSize; }
  std::size_t DirectoryEntryOffset(std::uint32_t dirId) const;
  std::uint32_t U32(std::size_t offset) const;
  void SetU32(std::size_t offset, std::uint32_t value);
  void SetU16(std::size_t offset, std::uint16_t value);
  // Changes FAT entry `index` in the bytes.
  void SetFatEntry(std::uint32_t index, std::uint32_t value);
  std::uint32_t FatEntry(std::uint32_t index) const;
};

class CompoundBuilder {
 public:
  enum class Shape {
    kBalanced,    // each storage's children as a balanced tree ordered by length and name
    kRightChain,  // each storage's children as one list of right siblings
  };
  struct Options {
    int version = 3;
    bool shuffle = false;  // sectors and mini sectors placed in a random order
    std::uint32_t seed = 1;
    Shape shape = Shape::kBalanced;
  };

  // A stream at a path of ASCII names (at most 31 characters) separated by '/'; the storages on
  // the way are made as needed.
  void AddStream(const std::string& path, std::vector<std::uint8_t> data);
  void AddStorage(const std::string& path);

  CompoundImage Build(const Options& options) const;
  CompoundImage Build() const { return Build(Options{}); }

 private:
  struct Node {
    std::string name;
    bool storage = true;
    std::vector<std::uint8_t> data;
    std::map<std::string, std::size_t> children;  // name -> node index
  };
  std::size_t StorageAt(const std::string& path);
  std::vector<Node> nodes_{Node{"Root Entry"}};
};

// The bytes of `count` values of a pattern that differs at every offset and in every stream.
std::vector<std::uint8_t> PatternBytes(std::size_t count, std::uint32_t seed);

}  // namespace testsupport
