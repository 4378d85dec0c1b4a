// Reader of compound documents (OLE2 structured storage, the container of V8 design files):
// the 512-byte header, the master sector allocation table (MSAT), the sector allocation table
// (SAT), the short-sector allocation table (SSAT) and the directory as a tree of
// TLaolaDirectoryEntry; streams are handed out as byte buffers or as TMemFile copies. It never
// writes.
//
// Vocabulary: a sector id is a SecId, a short-sector id an SSecId, a directory entry number a
// DirId. Sector s starts at file offset (s + 1) x sector size (64-bit offsets).
//
// With a TLogger installed, every failing operation writes "Error in %s %s at line %d: %s\n"
// on its way back up; without one the reader writes nothing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/TError.h"
#include "base/TString.h"
#include "base/file/TFile.h"
#include "base/file/laola/TByteBuffer.h"
#include "base/file/laola/TLaolaDirectoryEntry.h"

class TLogger;

class TLaolaFile {
 public:
  // Special SecIds of the allocation tables; values below kMsatSector are invalid.
  static constexpr std::int32_t kFreeSector = -1;
  static constexpr std::int32_t kEndOfChain = -2;
  static constexpr std::int32_t kSatSector = -3;
  static constexpr std::int32_t kMsatSector = -4;
  static constexpr std::size_t kHeaderSize = 512;
  static constexpr int kHeaderMsatEntries = 109;

  TLaolaFile();
  virtual ~TLaolaFile();
  TLaolaFile(const TLaolaFile&) = delete;
  TLaolaFile& operator=(const TLaolaFile&) = delete;

  // Opens the path for binary reading and reads the structure: code 1 when it cannot be opened.
  TError OpenPath(const TString& path);
  // Reads the whole structure from `file`, which the reader keeps once the signature matched
  // (a file it does not keep is destroyed). `path` is only logged.
  TError Open(std::unique_ptr<TFile> file, const TString& path);

  // Appends `start` (the root when null) and every entry of its child subtree whose name
  // starts with `prefix`; code 7 when the walk reaches a link that was cut.
  TError FindDirectoryEntries(const TStr& prefix, std::vector<TLaolaDirectoryEntry*>& found,
                              TLaolaDirectoryEntry* start = nullptr);
  // The entry's whole stream (its own size counts, `size` is not used); `out` must be empty.
  TError GetEntryStream(TLaolaDirectoryEntry* entry, std::uint64_t size, std::unique_ptr<TByteBuffer>& out);
  // The first `size` bytes of the entry's stream as a TMemFile owning them; code 11 when the
  // stream holds fewer, code 7 for size 0. `out` must be empty.
  TError GetEntryStream(TLaolaDirectoryEntry* entry, std::uint64_t size, std::unique_ptr<TFile>& out);
  TError GetRootEntry(TLaolaDirectoryEntry** root) const;

  TLogger* GetLogger() const { return logger_; }
  // Installs `logger` (null for none); with `owns` the reader deletes it.
  TError SetLogger(TLogger* logger, bool owns);

  // Header values and tables, for inspection.
  std::uint32_t SectorSize() const { return sectorSize_; }
  std::uint32_t StandardStreamMinimumSize() const { return standardStreamMinSize_; }

 private:
  struct Frame;
  using BufferPtr = std::unique_ptr<TByteBuffer>;
  // How an entry's stream is read: its chain, the unit and the bytes it delivers.
  struct StreamPlan {
    std::vector<std::int32_t> chain;
    std::int64_t size = 0;    // the declared size
    std::uint64_t bytes = 0;  // min(declared size, chain length x unit)
    bool shortSectors = false;
  };

  TError CheckSignature(TFile* file);
  // Reads `size` bytes at `offset` into `out`, or with no `out` checks the range only: code 10
  // past the end, 3 when the stream does not move there, 12 when it delivers fewer bytes.
  TError ReadInto(std::int64_t offset, std::uint64_t size, std::uint8_t* out);
  TError ReadChunk(std::int64_t offset, std::uint64_t size, BufferPtr& out);
  TError ReadHeader(BufferPtr& out);
  std::int64_t SectorOffset(std::int32_t secId) const;
  TError ReadSector(std::int32_t secId, std::uint64_t size, BufferPtr& out);
  TError SubSectorOffset(std::int32_t id, std::uint32_t recordSize, const std::vector<std::int32_t>& chain,
                         std::int64_t& offset);
  TError ReadSubSectorInChain(std::int32_t id, std::uint32_t recordSize, std::uint32_t readSize,
                              const std::vector<std::int32_t>& chain, BufferPtr& out);
  TError ReadDirectoryEntry(std::uint32_t dirId, BufferPtr& out);
  TError ParseHeader(const TByteBuffer& header);
  TError ReadHeaderFields(const TByteBuffer& header);
  void LogHeader() const;
  std::uint64_t FileSectorCount() const;
  TError PerformConsistencyChecks();
  TError ParseMSAT(const TByteBuffer& header, std::int32_t offset, std::vector<std::int32_t>& list);
  TError ParseSAT(const std::vector<std::int32_t>& list);
  TError ParseSSAT();
  // How a chain is walked: ids are kept until `chain` holds `keep` of them, and walked on
  // after that without being kept. `ended` marks the table entries of walks that reached
  // their end; a walk that meets one once it keeps nothing stops there. `walked` counts the
  // ids of the call, kept or not.
  struct ChainWalk {
    std::size_t keep = SIZE_MAX;
    std::vector<bool>* ended = nullptr;
    std::size_t walked = 0;
  };
  // Appends the chain from `start` through `table`; code 10 for an id outside the table, 11
  // when it would take more ids than the table has entries (a cycle).
  TError BuildStreamChain(std::int32_t start, const std::vector<std::int32_t>& table,
                          std::vector<std::int32_t>& chain);
  TError BuildStreamChain(std::int32_t start, const std::vector<std::int32_t>& table,
                          std::vector<std::int32_t>& chain, ChainWalk& walk);
  std::size_t ContainerChainCoverage() const;
  TError ParseDirectoriesTree(std::uint32_t dirId, std::unique_ptr<TLaolaDirectoryEntry>& out);
  TError ReadDirectoryNode(std::uint32_t dirId, std::unique_ptr<TLaolaDirectoryEntry>& out);
  // Reads min(size, chain length x unit) bytes of a (short) sector chain into `out`; with no
  // `out`, only checks that each of those bytes lies inside the file (code 10 otherwise).
  TError ReadChainInto(const std::vector<std::int32_t>& chain, std::int64_t size, bool shortSectors,
                       std::uint8_t* out);
  TError PlanEntryRead(TLaolaDirectoryEntry* entry, StreamPlan& plan);
  TError RecursFindDirectoryEntriesStartingWith(const TStr& prefix, std::vector<TLaolaDirectoryEntry*>& found,
                                                TLaolaDirectoryEntry* entry);

  std::vector<std::int32_t> sat_;
  std::vector<std::int32_t> ssat_;
  std::vector<std::int32_t> directoryChain_;
  std::vector<std::int32_t> containerChain_;
  std::vector<bool> containerEnded_;  // SAT entries of container chains walked to their end
  std::unique_ptr<TFile> file_;
  std::int64_t fileLength_ = 0;  // taken once, when the file is kept
  std::unique_ptr<TLaolaDirectoryEntry> root_;
  std::uint16_t headerWord24_ = 0;  // logged as "Version"
  std::uint16_t headerWord26_ = 0;  // logged as "Revision"
  std::uint16_t byteOrder_ = 0;
  std::uint16_t sectorSize_ = 0;
  std::uint16_t shortSectorSize_ = 0;
  std::uint32_t satSectorCount_ = 0;
  std::uint32_t ssatSectorCount_ = 0;
  std::int32_t directoryFirstSecId_ = 0;
  std::int32_t msatSectorCount_ = 0;
  std::int32_t ssatFirstSecId_ = 0;
  std::int32_t msatFirstSecId_ = 0;
  std::uint32_t standardStreamMinSize_ = 0;
  std::uint8_t signature_[8] = {};
  bool swap_ = false;
  std::vector<bool> processedDirIds_;
  struct LoggerDeleter {
    void operator()(TLogger* logger) const;
  };
  TLogger* logger_ = nullptr;
  std::unique_ptr<TLogger, LoggerDeleter> ownedLogger_;
};
