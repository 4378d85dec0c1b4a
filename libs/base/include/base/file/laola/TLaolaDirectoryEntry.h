// One directory entry of a compound document (a 128-byte record) as a node of the directory
// tree. The reader builds the tree and attaches each entry's left and right siblings and its
// child (the first entry of a storage's subtree); the design-file storage walks it through
// the fields below.
//
// Record layout (little-endian): 0 name (64 bytes of UTF-16), 64 name length in bytes with
// the terminator, 66 type, 67 colour, 68/72/76 left, right and child DirIds, 80 class id,
// 96 user flags, 100 and 108 creation and modification times, 116 first SecId, 120 stream size
// (low 32 bits; the high half at 124 is not read).
#pragma once

#include <cstdint>
#include <memory>

#include "base/TError.h"
#include "base/TString.h"
#include "base/file/laola/TByteBuffer.h"

class TLogger;

class TLaolaDirectoryEntry {
 public:
  static constexpr std::uint32_t kNoDirId = 0xFFFFFFFF;
  static constexpr std::size_t kRecordSize = 128;

  enum Type : std::uint16_t {
    kEmpty = 0,
    kStorage = 1,
    kStream = 2,
    kRoot = 5,
  };

  explicit TLaolaDirectoryEntry(TLogger* logger) : logger(logger) {}
  // Deletes the whole subtree below the entry, without recursion, so that long sibling lists
  // cannot exhaust the stack.
  virtual ~TLaolaDirectoryEntry();
  TLaolaDirectoryEntry(const TLaolaDirectoryEntry&) = delete;
  TLaolaDirectoryEntry& operator=(const TLaolaDirectoryEntry&) = delete;

  // Fills the fields from a 128-byte record; a type above 5 or a colour above 1 is logged and
  // kept.
  TError Initialize(const TByteBuffer& record);
  // True for a stream or the root with a stream size above 0.
  TError HasStream(bool* has) const;
  bool HasStream() const { return streamSize > 0 && (type == kStream || type == kRoot); }

  TLogger* logger;
  TString name;
  std::uint16_t type = 0;
  std::uint32_t colour = 1;
  std::uint32_t leftDirId = kNoDirId;
  std::uint32_t rightDirId = kNoDirId;
  std::uint32_t childDirId = kNoDirId;
  std::uint32_t userFlags = 0xFFFFFFFF;
  std::int32_t firstSecId = -1;  // first (short) sector; the root's is the short-stream container's
  std::int32_t streamSize = -1;  // bytes
  std::uint64_t creationTime = ~std::uint64_t{0};
  std::uint64_t modificationTime = ~std::uint64_t{0};
  TGuid classId;
  // A link whose DirId is set may have no entry: the reader cuts links to entries already read.
  std::unique_ptr<TLaolaDirectoryEntry> left;
  std::unique_ptr<TLaolaDirectoryEntry> right;
  std::unique_ptr<TLaolaDirectoryEntry> child;

 private:
  // Warns of a stream size that does not fit the type.
  void CheckStreamSize() const;
  // The fields at debug level.
  void LogFields() const;
};
