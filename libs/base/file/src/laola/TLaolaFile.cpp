// Reader of compound documents: header, allocation tables and directory tree.
#include "base/file/laola/TLaolaFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "LaolaLog.h"

namespace {

// The same eight bytes in file order, which CheckSignature compares with memcmp before the byte
// order of the file is known.
constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint64_t kSignatureValue = 0xE11AB1A1E011CFD0;  // the signature read little-endian
// The value Open gets by joining the two mark bytes low byte first: FE FF in the file gives 0xFE |
// 0xFF << 8 = 0xFFFE.
constexpr std::uint16_t kLittleEndian = 0xFFFE;
constexpr std::uint16_t kBigEndian = 0xFEFF;
constexpr std::uint32_t kNoDirId = TLaolaDirectoryEntry::kNoDirId;

// Header offsets.
constexpr std::int64_t kMinorVersion = 24, kMajorVersion = 26, kByteOrder = 28, kSectorShift = 30,
                       kShortSectorShift = 32, kSatSectorCount = 44, kDirectoryFirstSecId = 48,
                       kStandardStreamMinSize = 56, kSsatFirstSecId = 60, kSsatSectorCount = 64,
                       kMsatFirstSecId = 68, kMsatSectorCount = 72, kHeaderMsat = 76;

// Turns a shift from the header into a size: 9 gives 512 and 6 gives 64. The remainder keeps the
// shift defined for a damaged header, so 40 acts as 8. The result is cut to 16 bits, so shifts 16
// to 31 give 0, and code that divides by a size has to allow for that.
std::uint16_t ShiftedSize(std::uint16_t shift) {
  return static_cast<std::uint16_t>(1u << (shift % 32));
}

// Bytes a chain read delivers: whole units until the remainder is used up.
std::uint64_t ChainBytes(std::size_t chainLength, std::int64_t size, std::uint32_t unit) {
  // A negative size has to stop here, since the cast below would turn it into a huge unsigned
  // number.
  if (size <= 0) return 0;
  // With 512-byte units and a size of 1200, three units deliver 1200 bytes, while a chain of two
  // delivers 1024, less than the size asked for.
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(size), std::uint64_t{chainLength} * unit);
}

// Matches the malloc and realloc used in GetEntryStream; plain delete must not be used on such a
// block.
struct FreeDeleter {
  void operator()(std::uint8_t* block) const { std::free(block); }
};

}  // namespace

// Logs the failure of `expr` as an error line of `operation` and returns it.
#define LAOLA_TRY(operation, expr)                                       \
  do {                                                                   \
    if (TError laola_error_ = (expr); !laola_error_.IsOk()) {            \
      LAOLA_LOG_FAILURE(operation, __LINE__, laola_error_.GetMessage()); \
      return laola_error_;                                               \
    }                                                                    \
  } while (false)

// Log the code's message (or `text`) as an error line of `operation` and return the code.
#define LAOLA_FAIL(operation, code)                                    \
  do {                                                                 \
    LAOLA_LOG_FAILURE(operation, __LINE__, TError(code).GetMessage()); \
    return TError(code);                                               \
  } while (false)

// For failures whose log text says more than the code's own message. LAOLA_LOG_FAILURE may be
// defined further down because macros are expanded where they are used, and it needs logger_ in
// scope there.
#define LAOLA_FAIL_TEXT(operation, code, text)    \
  do {                                            \
    LAOLA_LOG_FAILURE(operation, __LINE__, text); \
    return TError(code);                          \
  } while (false)

// The error-line writer, callable from the macros in member functions.
#define LAOLA_LOG_FAILURE(operation, line, message)                                                          \
  do {                                                                                                       \
    if (laola::Passes(logger_, laola::kError)) laola::LogError(logger_, __FILE__, operation, line, message); \
  } while (false)

TLaolaFile::TLaolaFile() = default;
TLaolaFile::~TLaolaFile() = default;

// Installs a logger and, when owns is set, takes over its lifetime. A different logger owned until
// now is deleted by the reset; one passed without ownership must outlive its use here.
TError TLaolaFile::SetLogger(TLogger* logger, bool owns) {
  // Without this release, reset would delete the very object that is being installed. When the
  // same logger comes back with owns false, the duty to delete it passes to the caller.
  if (logger == ownedLogger_.get()) (void)ownedLogger_.release();  // installed again: not deleted
  ownedLogger_.reset(owns ? logger : nullptr);
  logger_ = logger;
  return kSuccess;
}

// Lends the root out: the tree stays owned by root_, so the caller must not delete it. While no
// root has been read the call still succeeds and hands back null.
TError TLaolaFile::GetRootEntry(TLaolaDirectoryEntry** root) const {
  *root = root_.get();
  return kSuccess;
}

// ---- Opening -----------------------------------------------------------------------------

TError TLaolaFile::OpenPath(const TString& path) {
  // A stream the reader does not keep is destroyed with the unique pointer.
  return Open(TStdioFile::Open(path, kOpenRead), path);
}

TError TLaolaFile::CheckSignature(TFile* file) {
  if (!file) return kCantOpenFile;
  std::uint8_t bytes[sizeof kSignature] = {};
  // Reads from the current position without seeking, so the file must be passed in standing at its
  // start. A file shorter than the signature fails as unreadable, not as a wrong header.
  if (file->Read(sizeof bytes, bytes) < sizeof bytes) return kCantReadData;
  if (std::memcmp(bytes, kSignature, sizeof bytes) != 0) return kInvalidLaolaHeader;
  return kSuccess;
}

// Runs the whole parse in a fixed order: signature, byte order, header with its allocation tables,
// directory chain, directory tree. Each step uses members set by the one before, so they cannot be
// swapped.
TError TLaolaFile::Open(std::unique_ptr<TFile> file, const TString& path) {
  constexpr const char* kOp = "TLaolaFile::Open";
  laola::Block block(logger_, laola::kDebug);
  // Checked before file_ is replaced: a stream with the wrong signature is dropped with the
  // parameter and the member stays as it was.
  LAOLA_TRY(kOp, CheckSignature(file.get()));
  file_ = std::move(file);
  // Set before the first ReadChunk, because ReadInto checks each range against fileLength_.
  fileLength_ = file_->GetLength();
  laola::Log(logger_, laola::kDebug, "Opening file : %s (%i bytes)\n", path.CStr(),
             static_cast<int>(fileLength_));

  BufferPtr order;
  LAOLA_TRY(kOp, ReadChunk(kByteOrder, 2, order));
  // Joined by hand from single bytes, so the result does not depend on swap_, which is still
  // undecided at this point.
  const auto value = static_cast<std::uint16_t>(order->Data()[0] | (order->Data()[1] << 8));
  laola::Log(logger_, laola::kDebug, "Checking endianess...endianess value : %#x\n", unsigned{value});
  if (value == kLittleEndian) {
    laola::Log(logger_, laola::kDebug, "No swap required\n");
    swap_ = false;
  } else if (value == kBigEndian) {
    laola::Log(logger_, laola::kDebug, "Swap required\n");
    swap_ = true;
  } else {
    LAOLA_FAIL(kOp, kInvalidValue);
  }

  BufferPtr header;
  // Read only now, because ReadChunk hands swap_ to the buffer when it makes it; a header read
  // earlier would have been given the wrong setting.
  LAOLA_TRY(kOp, ReadHeader(header));
  // Fills sat_, which the directory chain below is followed through, as well as the sector size
  // that every sector offset depends on.
  LAOLA_TRY(kOp, ParseHeader(*header));
  laola::Log(logger_, laola::kDebug, "Analysing directory stream\n");
  // Of distinct sectors no more than the file holds lie inside it: ids past one more than
  // that are walked but not kept, and the entries they would hold fail as beyond the chain.
  ChainWalk walk;
  walk.keep = FileSectorCount() + 1;
  LAOLA_TRY(kOp, BuildStreamChain(directoryFirstSecId_, sat_, directoryChain_, walk));
  // Entry 0 is the top of the tree; the others are reached through its links.
  LAOLA_TRY(kOp, ParseDirectoriesTree(0, root_));
  if (!root_) LAOLA_FAIL_TEXT(kOp, kNullPointer, laola::kNullText);
  return kSuccess;
}

// ---- Header ------------------------------------------------------------------------------

TError TLaolaFile::ReadHeaderFields(const TByteBuffer& header) {
  // Taken byte by byte, so that swapping does not touch the signature and PerformConsistencyChecks
  // can put it together in a fixed order.
  for (int i = 0; i < 8; ++i)
    T_TRY(header.ReadU8(i, &signature_[i]));
  std::uint16_t shift = 0;
  T_TRY(header.ReadU16(kMajorVersion, &headerWord26_));
  T_TRY(header.ReadU16(kMinorVersion, &headerWord24_));
  T_TRY(header.ReadU16(kSectorShift, &shift));
  // May come out as 0 for an out-of-range shift; FileSectorCount, the file size check and
  // SubSectorOffset each test for it before dividing.
  sectorSize_ = ShiftedSize(shift);
  T_TRY(header.ReadU16(kByteOrder, &byteOrder_));
  T_TRY(header.ReadU16(kShortSectorShift, &shift));
  shortSectorSize_ = ShiftedSize(shift);
  std::uint32_t value = 0;
  T_TRY(header.ReadU32(kSatSectorCount, &satSectorCount_));
  T_TRY(header.ReadU32(kDirectoryFirstSecId, &value));
  // Sector ids are read unsigned and then treated as signed, so that the special marks become
  // negative: 0xFFFFFFFE turns into -2. The chain walk relies on this when it stops at the first
  // id below zero.
  directoryFirstSecId_ = static_cast<std::int32_t>(value);
  T_TRY(header.ReadU32(kStandardStreamMinSize, &standardStreamMinSize_));
  T_TRY(header.ReadU32(kSsatFirstSecId, &value));
  ssatFirstSecId_ = static_cast<std::int32_t>(value);
  T_TRY(header.ReadU32(kSsatSectorCount, &ssatSectorCount_));
  T_TRY(header.ReadU32(kMsatFirstSecId, &value));
  msatFirstSecId_ = static_cast<std::int32_t>(value);
  T_TRY(header.ReadU32(kMsatSectorCount, &value));
  msatSectorCount_ = static_cast<std::int32_t>(value);
  return kSuccess;
}

void TLaolaFile::LogHeader() const {
  // Leaves early so that none of the lines below are formatted when debug output is off.
  if (!laola::Passes(logger_, laola::kDebug)) return;
  const std::uint8_t* s = signature_;
  laola::Log(logger_, laola::kDebug,
             "Laola Id : %.2x%.2x%.2x%.2x%.2x%.2x%.2x%.2x [Should be %.2x%.2x%.2x%.2x%.2x%.2x%.2x%.2x]\n",
             s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], kSignature[0], kSignature[1], kSignature[2],
             kSignature[3], kSignature[4], kSignature[5], kSignature[6], kSignature[7]);
  laola::Log(logger_, laola::kDebug, "Version : %#hx | Revision : %#hx\n", headerWord24_, headerWord26_);
  laola::Log(logger_, laola::kDebug, "Sector size : %#hx bytes | Short sector size : %#hx bytes\n",
             sectorSize_, shortSectorSize_);
  laola::Log(logger_, laola::kDebug, "Byte order : %#hx [%#hx -> Little endian, %#hx -> Big endian]\n",
             byteOrder_, kLittleEndian, kBigEndian);
  laola::Log(logger_, laola::kDebug, "Total number of sectors used for the sectors allocation table : %i\n",
             static_cast<int>(satSectorCount_));
  laola::Log(logger_, laola::kDebug, "Directory stream first sector Id : %i\n", directoryFirstSecId_);
  laola::Log(logger_, laola::kDebug, "Standard streams min size : %#x\n", standardStreamMinSize_);
  laola::Log(logger_, laola::kDebug, "Short sectors allocation table first sector Id : %i\n",
             ssatFirstSecId_);
  laola::Log(logger_, laola::kDebug,
             "Total number of sectors used for the small sectors allocation table : %i\n",
             static_cast<int>(ssatSectorCount_));
  laola::Log(logger_, laola::kDebug, "Master sector allocation table first sector Id : %i\n",
             msatFirstSecId_);
  laola::Log(logger_, laola::kDebug,
             "Total number of sectors used for the master sector allocation table : %i\n", msatSectorCount_);
}

// Rounds up, so a cut last sector counts too: 1300 bytes in 512-byte sectors give (1300 + 511) /
// 512 = 3. The header's own slot is included, which makes this an upper limit for the ids a file
// can hold, not an exact count.
std::uint64_t TLaolaFile::FileSectorCount() const {
  // Avoids a division by zero. With a limit of 0, ParseHeader rejects a header that declares any
  // SAT sector.
  if (sectorSize_ == 0) return 0;
  return (static_cast<std::uint64_t>(fileLength_) + sectorSize_ - 1) / sectorSize_;
}

TError TLaolaFile::ParseHeader(const TByteBuffer& header) {
  constexpr const char* kOp = "ParseHeader";
  laola::Block block(logger_, laola::kDebug);
  laola::Log(logger_, laola::kDebug, "Parsing header\n");
  LAOLA_TRY(kOp, ReadHeaderFields(header));
  // Logged before the checks, so that the fields of a rejected header can still be seen in the
  // log.
  LogHeader();
  LAOLA_TRY(kOp, PerformConsistencyChecks());
  std::vector<std::int32_t> list;
  LAOLA_TRY(kOp, ParseMSAT(header, kHeaderMsat, list));
  // Compared before the SAT is read, and bounded by the file, so that a damaged header cannot
  // make the reader fill memory with copies of the same sectors.
  if (list.size() != satSectorCount_ || satSectorCount_ > FileSectorCount()) {
    laola::Log(
        logger_, laola::kError,
        "The number of sectors found in the data for the SAT is not the same than the number declared in "
        "the header.\n");
    LAOLA_FAIL(kOp, kInvalidValue);
  }
  // The SAT has to be complete first, since ParseSSAT finds its own sectors by following a chain
  // through sat_.
  LAOLA_TRY(kOp, ParseSAT(list));
  LAOLA_TRY(kOp, ParseSSAT());
  return kSuccess;
}

// Fails on a wrong signature, a wrong byte order mark or MSAT fields that contradict each other. A
// file size that is no multiple of the sector size earns just a warning.
TError TLaolaFile::PerformConsistencyChecks() {
  constexpr const char* kOp = "PerformConsistencyChecks";
  laola::Block block(logger_, laola::kDebug);
  auto passed = [this] { laola::Log(logger_, laola::kDebug, "\tPassed !\n"); };
  laola::Log(logger_, laola::kDebug, "Checking file for consistency with expected format\n");

  laola::Log(logger_, laola::kDebug, "Checking if Laola Id is %#llx...\n",
             static_cast<unsigned long long>(kSignatureValue));
  std::uint64_t signature = 0;
  // Goes from the last byte down, so that signature_[0], 0xD0 in a valid file, ends up lowest, as
  // in kSignatureValue, whatever swap_ says.
  for (int i = 7; i >= 0; --i)
    signature = (signature << 8) | signature_[i];
  if (signature != kSignatureValue) {
    laola::Log(logger_, laola::kError, "\tLaola ID verification failed !\n");
    LAOLA_FAIL(kOp, kInvalidValue);
  }
  passed();

  laola::Log(logger_, laola::kDebug,
             "Checking file size. It should be equal to N*%#hx (N being an integer)...\n", sectorSize_);
  // The zero test must come first because of the remainder. Parsing can go on after the warning,
  // since ReadInto checks the range of each read by itself.
  if (sectorSize_ == 0 || fileLength_ % sectorSize_ != 0)
    laola::Log(logger_, laola::kWarning, "\tFile size consistency failed !\n");
  else
    passed();

  laola::Log(logger_, laola::kDebug, "Checking if endianness attribute value is one of %#hx or %#hx...\n",
             kLittleEndian, kBigEndian);
  if (byteOrder_ != kLittleEndian && byteOrder_ != kBigEndian) {
    laola::Log(logger_, laola::kError, "\tEndianness check failed !\n");
    LAOLA_FAIL(kOp, kInvalidValue);
  }
  passed();

  laola::Log(logger_, laola::kDebug, "Checking if additional MSAT presence and size are consistent...\n");
  const bool noMsat = msatFirstSecId_ == kEndOfChain;
  // Both fields must tell the same story: a first sector of 5 with a count of 0 fails, and so does
  // an end mark with a count of 2.
  if (noMsat != (msatSectorCount_ == 0)) {
    laola::Log(logger_, laola::kError, "\tMSAT consistency check failed !\n");
    LAOLA_FAIL(kOp, kInvalidValue);
  }
  passed();
  return kSuccess;
}

// ---- Allocation tables -------------------------------------------------------------------

TError TLaolaFile::ParseMSAT(const TByteBuffer& header, std::int32_t offset,
                             std::vector<std::int32_t>& list) {
  constexpr const char* kOp = "ParseMSAT";
  laola::Block block(logger_, laola::kDebug);
  laola::Log(logger_, laola::kDebug, "Analysing MSAT\n");
  // The first ids sit in the header itself, one every four bytes from offset; further ones come
  // from the extra sectors below.
  for (int i = 0; i < kHeaderMsatEntries; ++i) {
    std::uint32_t id = 0;
    LAOLA_TRY(kOp, header.ReadU32(offset + 4 * i, &id));
    // Drops free slots and nothing else. Another negative id stays in the list and counts towards
    // the total that ParseHeader compares, then fails when its sector is read: -2 with 512-byte
    // sectors gives offset -512.
    if (static_cast<std::int32_t>(id) != kFreeSector) list.push_back(static_cast<std::int32_t>(id));
  }
  laola::LogInts(logger_, laola::kVerbose, list);
  laola::Log(logger_, laola::kDebug, "Number of SAT Sectors in this vector : %i\n",
             static_cast<int>(list.size()));
  if (msatFirstSecId_ == kEndOfChain) {
    laola::Log(logger_, laola::kDebug, "No additional MSAT sectors used\n");
    return kSuccess;
  }
  laola::Log(logger_, laola::kDebug, "%i additional MSAT sectors used\n", msatSectorCount_);
  // The walk follows the header's count, so the count must fit in the file.
  if (msatSectorCount_ > 0 && static_cast<std::uint64_t>(msatSectorCount_) > FileSectorCount())
    LAOLA_FAIL(kOp, kInvalidValue);

  // The last id of each extra sector is a link, not a SAT sector. With 512-byte sectors there are
  // 128 ids: 0 to 126 are collected and the one at byte 508 names the next sector.
  const std::int64_t idsPerSector = sectorSize_ / 4;
  std::int32_t current = msatFirstSecId_;
  for (std::int32_t i = 0; i < msatSectorCount_; ++i) {
    // A fresh pointer for each round, because ReadChunk refuses one that already holds a buffer.
    BufferPtr sector;
    LAOLA_TRY(kOp, ReadSector(current, sectorSize_, sector));
    for (std::int64_t j = 0; j + 1 < idsPerSector; ++j) {
      std::uint32_t id = 0;
      LAOLA_TRY(kOp, sector->ReadU32(4 * j, &id));
      if (static_cast<std::int32_t>(id) != kFreeSector) list.push_back(static_cast<std::int32_t>(id));
    }
    laola::Log(logger_, laola::kVerbose, "SecIds found in this sector :\n");
    laola::LogInts(logger_, laola::kVerbose, list);
    laola::Log(logger_, laola::kDebug, "Number of SAT Sectors in this vector : %i\n",
               static_cast<int>(list.size()));
    if (i == msatSectorCount_ - 1) break;  // the last entry of the last sector is not read
    std::uint32_t next = 0;
    LAOLA_TRY(kOp, sector->ReadU32(4 * (idsPerSector - 1), &next));
    // Not checked here: ReadSector fails in the next round if the offset lies outside the file,
    // and the count ends the loop even when sectors link back to each other.
    current = static_cast<std::int32_t>(next);
    laola::Log(logger_, laola::kVerbose, "Next SecId found : %i\n", current);
  }
  return kSuccess;
}

// Joins the listed sectors into one table in which entry n holds the id that follows sector n in
// its chain.
TError TLaolaFile::ParseSAT(const std::vector<std::int32_t>& list) {
  constexpr const char* kOp = "ParseSAT";
  laola::Block block(logger_, laola::kDebug);
  laola::Log(logger_, laola::kDebug, "Analysing SAT\n");
  // ParseHeader has already held the list's length against the file, so this cannot reserve more
  // than the file could fill.
  sat_.reserve(list.size() * (sectorSize_ / 4));
  // The order of the list decides which sector an entry describes. With 512-byte sectors, sector
  // 130 is described in the second listed sector (130 / 128 = 1), at byte 2 * 4 = 8.
  for (std::int32_t secId : list) {
    BufferPtr sector;
    LAOLA_TRY(kOp, ReadSector(secId, sectorSize_, sector));
    for (std::uint32_t at = 0; at + 4 <= sectorSize_; at += 4) {
      std::uint32_t raw = 0;
      LAOLA_TRY(kOp, sector->ReadU32(at, &raw));
      const auto value = static_cast<std::int32_t>(raw);
      // Lets through ordinary ids and the marks from kMsatSector upwards. Ids too large for the
      // table pass as well and are caught by BuildStreamChain when a chain reaches them.
      if (value < kMsatSector) {
        laola::Log(logger_, laola::kError, "Incorrect value found @ offset %#x : %i\n", at, value);
        LAOLA_FAIL(kOp, kInvalidValue);
      }
      sat_.push_back(value);
    }
  }
  laola::LogTable(logger_, "Content of SAT vector :\n", "SAT vector contains %i elements (%i kbytes)\n",
                  sat_);
  return kSuccess;
}

TError TLaolaFile::ParseSSAT() {
  constexpr const char* kOp = "ParseSSAT";
  laola::Block block(logger_, laola::kDebug);
  laola::Log(logger_, laola::kDebug, "Analysing SSAT\n");
  // Not an error, as a file may have no short streams. ssat_ stays empty, so a later walk through
  // it fails with kIndexOutOfBounds at its first id.
  if (ssatFirstSecId_ == kEndOfChain) {
    laola::Log(logger_, laola::kWarning,
               "No SSAT found. Further attempt to read a short sector will crash.\n");
    return kSuccess;
  }
  // Ids past the file's sector count are walked but not kept: of distinct sectors, one more
  // than the file holds cannot all lie inside it, so the read below fails where it would.
  std::vector<std::int32_t> chain;
  ChainWalk walk;
  walk.keep = FileSectorCount() + 1;
  LAOLA_TRY(kOp, BuildStreamChain(ssatFirstSecId_, sat_, chain, walk));
  // Compares the ids walked, not chain.size(), because ids beyond walk.keep are counted without
  // being stored.
  if (walk.walked != ssatSectorCount_) {
    laola::Log(
        logger_, laola::kError,
        "The number of sectors found in the data for the SSAT is not the same than the number declared in "
        "the header.\n");
    LAOLA_FAIL(kOp, kInvalidValue);
  }
  // The table is sized only once every sector of it is known to lie inside the file, and is
  // read straight into its own storage.
  const auto size = static_cast<std::int64_t>(sectorSize_) * static_cast<std::int64_t>(chain.size());
  // With a null target this pass checks ranges and reads nothing; a sector outside the file fails
  // here, before any memory is taken for the table.
  LAOLA_TRY(kOp, ReadChainInto(chain, size, false, nullptr));
  const std::uint64_t bytes = ChainBytes(chain.size(), size, sectorSize_);
  // Rounded up so that the raw bytes fit even if they are no multiple of four. Three 2-byte
  // sectors give 6 bytes: room for two entries while reading, then cut to the one whole entry.
  ssat_.resize((bytes + 3) / 4);
  LAOLA_TRY(kOp, ReadChainInto(chain, size, false, reinterpret_cast<std::uint8_t*>(ssat_.data())));
  ssat_.resize(bytes / 4);
  // The storage still holds the file's raw bytes. Each entry is put in low-byte-first order and
  // rebuilt by shifts, so the result does not depend on the byte order of the machine: 05 00 00 00
  // becomes 5, as does 00 00 00 05 with swap_ set.
  for (std::int32_t& entry : ssat_) {
    std::uint8_t b[4];
    std::memcpy(b, &entry, sizeof b);
    if (swap_) std::reverse(std::begin(b), std::end(b));
    entry = static_cast<std::int32_t>(std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                                      (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24));
  }
  laola::LogTable(logger_, "Content of the SSAT : \n", "SSAT vector contains %i elements (%i kbytes)\n",
                  ssat_);
  return kSuccess;
}

TError TLaolaFile::BuildStreamChain(std::int32_t start, const std::vector<std::int32_t>& table,
                                    std::vector<std::int32_t>& chain) {
  ChainWalk walk;
  return BuildStreamChain(start, table, chain, walk);
}

// Follows the table from start, each entry naming the next id: with table[4] = 7 and table[7] an
// end mark, start 4 appends 4 and 7 and sets walked to 2. Ids are added to what chain already
// holds, and walk.keep limits the total stored, not the number walked.
TError TLaolaFile::BuildStreamChain(std::int32_t start, const std::vector<std::int32_t>& table,
                                    std::vector<std::int32_t>& chain, ChainWalk& walk) {
  constexpr const char* kOp = "BuildStreamChain";
  laola::Block block(logger_, laola::kDebug);
  laola::Log(logger_, laola::kDebug, "Building chain for block starting at sector %i\n", start);
  std::int32_t id = start;
  walk.walked = 0;
  bool joined = false;
  // The body runs before the test, so a negative start fails as out of bounds and does not give an
  // empty chain. ParseSSAT and ReadDirectoryNode therefore look for the end mark before calling.
  do {
    // Guards the lookups in walk.ended as well as in the table, so a caller that passes ended must
    // make it as long as the table.
    if (id < 0 || static_cast<std::size_t>(id) >= table.size()) LAOLA_FAIL(kOp, kIndexOutOfBounds);
    const bool keeping = chain.size() < walk.keep;
    // Joining an earlier walk is allowed only once no more ids are being kept; stopping sooner
    // would leave ids out of the chain.
    if (!keeping && walk.ended && (*walk.ended)[static_cast<std::size_t>(id)]) {
      joined = true;  // the rest was walked before and ends
      break;
    }
    // A chain that never ends would take more ids than the table has entries.
    if (walk.walked == table.size()) LAOLA_FAIL(kOp, kInvalidValue);
    if (keeping) chain.push_back(id);
    ++walk.walked;
    id = table[static_cast<std::size_t>(id)];
  } while (id >= 0);
  // A walk that stops at another negative mark still succeeds with the ids gathered so far; it
  // only earns the warning.
  if (!joined && id != kEndOfChain)
    laola::Log(logger_, laola::kWarning,
               "The chain didn't finish on a SECID_END_OF_CHAIN value, and the stream read with it will very "
               "probably be truncated.\n");
  // Reached only after a walk that ended or joined one that did, so a marked id is known to lead
  // to an end. Marking stops at the first id already marked, which keeps the work over many walks
  // in proportion to the table.
  if (walk.ended) {
    for (id = start; id >= 0 && !(*walk.ended)[static_cast<std::size_t>(id)];
         id = table[static_cast<std::size_t>(id)])
      (*walk.ended)[static_cast<std::size_t>(id)] = true;
  }
  laola::Log(logger_, laola::kVerbose, "Content of chain :\n");
  laola::LogInts(logger_, laola::kVerbose, chain);
  return kSuccess;
}

// ---- Directory tree ------------------------------------------------------------------------

std::size_t TLaolaFile::ContainerChainCoverage() const {
  // Short sectors are only reached through SSAT ids, so the container chain never needs more
  // sectors than the SSAT can name.
  const std::uint32_t perSector = shortSectorSize_ ? sectorSize_ / shortSectorSize_ : 0;
  // No limit on the ids kept in this case; SubSectorOffset rejects the reads themselves when no
  // short sector fits in a sector.
  if (perSector == 0) return SIZE_MAX;
  // Rounded up: with 512-byte sectors, 64-byte short sectors and 20 table entries, (20 + 7) / 8 =
  // 3 container sectors are enough.
  return (ssat_.size() + perSector - 1) / perSector;
}

// Loads one entry without following its links. For a root entry it also extends the container
// chain that short streams are read through, and on success it marks the id as processed.
TError TLaolaFile::ReadDirectoryNode(std::uint32_t dirId, std::unique_ptr<TLaolaDirectoryEntry>& out) {
  constexpr const char* kOp = "ParseDirectoriesTree";
  BufferPtr record;
  LAOLA_TRY(kOp, ReadDirectoryEntry(dirId, record));
  out = std::make_unique<TLaolaDirectoryEntry>(logger_);  // the caller owns it even on failure
  LAOLA_TRY(kOp, out->Initialize(*record));
  // Decided by the type, not by id 0, so another entry of this type adds to the same
  // containerChain_ until the coverage limit is reached.
  if (out->type == TLaolaDirectoryEntry::kRoot) {
    laola::Log(logger_, laola::kDebug, "SecId of the first sector of the short sectors container is : %i\n",
               out->firstSecId);
    if (out->firstSecId != kEndOfChain) {
      // Every container chain is walked to its end, so that a cycle fails, but ids are kept
      // only until they cover the short-sector table; a walk that joins an earlier one stops.
      ChainWalk walk;
      walk.keep = ContainerChainCoverage();
      walk.ended = &containerEnded_;
      // One mark for each SAT entry, as BuildStreamChain requires. sat_ does not change while the
      // tree is read, so marks from earlier root entries are kept.
      containerEnded_.resize(sat_.size());
      LAOLA_TRY(kOp, BuildStreamChain(out->firstSecId, sat_, containerChain_, walk));
    } else {
      laola::Log(
          logger_, laola::kWarning,
          "\"End of chain\" start of SSAT found. Further attempt to read a short sector will crash.\n");
    }
  }
  // Grown on demand. The record has been read by now, so dirId lies within the directory chain and
  // the size stays bounded by it.
  if (dirId >= processedDirIds_.size()) processedDirIds_.resize(std::size_t{dirId} + 1, false);
  // Set before the caller follows the entry's links, so that a link back to the entry itself or to
  // one above it is skipped.
  processedDirIds_[dirId] = true;
  return kSuccess;
}

// A place in the walk. The entry is borrowed: it belongs to its parent's link or to the caller's
// out pointer, and its address stays the same while the stack grows.
struct TLaolaFile::Frame {
  TLaolaDirectoryEntry* entry;
  int stage;  // next link to follow: 0 left, 1 right, 2 child, 3 done
};

TError TLaolaFile::ParseDirectoriesTree(std::uint32_t dirId, std::unique_ptr<TLaolaDirectoryEntry>& out) {
  constexpr const char* kOp = "ParseDirectoriesTree";
  static constexpr const char* kAnalysing[] = {"Analysing left child tree\n", "Analysing right child tree\n",
                                               "Analysing sub tree\n"};
  LAOLA_TRY(kOp, ReadDirectoryNode(dirId, out));
  // Depth-first from an explicit stack, in the order left, right, child of each entry, so
  // that deep trees and long sibling lists cannot exhaust the call stack.
  std::vector<Frame> stack{{out.get(), 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.stage > 2) {
      stack.pop_back();
      continue;
    }
    // The stage is advanced and the entry copied before anything is pushed, because push_back may
    // move the stack's storage and leave frame dangling.
    const int stage = frame.stage++;
    TLaolaDirectoryEntry* entry = frame.entry;
    const std::uint32_t link = stage == 0   ? entry->leftDirId
                               : stage == 1 ? entry->rightDirId
                                            : entry->childDirId;
    if (link == kNoDirId) continue;
    laola::Log(logger_, laola::kDebug, "%s", kAnalysing[stage]);
    // The size test comes first because the marks reach no further than the highest id read so
    // far. A link skipped here keeps its id beside a null entry, which the search functions report
    // as kNullPointer.
    if (link < processedDirIds_.size() && processedDirIds_[link]) {
      laola::Log(logger_, laola::kDebug,
                 "Child directory allready processed: skipping to prevent infinite loop \n");
      continue;  // the link keeps its DirId and gets no entry
    }
    std::unique_ptr<TLaolaDirectoryEntry>& slot = stage == 0   ? entry->left
                                                  : stage == 1 ? entry->right
                                                               : entry->child;
    if (TError error = ReadDirectoryNode(link, slot); !error.IsOk()) {
      // Writes one error line for each entry on the stack, so the number of lines shows how many
      // levels lie above the failing link.
      for (std::size_t level = 0; level < stack.size(); ++level)
        LAOLA_LOG_FAILURE(kOp, __LINE__, error.GetMessage());
      return error;
    }
    stack.push_back({slot.get(), 0});
  }
  return kSuccess;
}

// Tests start itself and then everything below its child link, but not its own left and right
// siblings. A null start means the root. Matches are appended, stay owned by the tree, and remain
// in found even if the search fails later.
TError TLaolaFile::FindDirectoryEntries(const TStr& prefix, std::vector<TLaolaDirectoryEntry*>& found,
                                        TLaolaDirectoryEntry* start) {
  constexpr const char* kOp = "FindDirectoryEntries";
  if (!start) start = root_.get();
  if (!start) LAOLA_FAIL_TEXT(kOp, kNullPointer, laola::kNullText);
  if (start->name.StartsWith(prefix)) found.push_back(start);
  if (start->childDirId != kNoDirId)
    LAOLA_TRY(kOp, RecursFindDirectoryEntriesStartingWith(prefix, found, start->child.get()));
  return kSuccess;
}

TError TLaolaFile::RecursFindDirectoryEntriesStartingWith(const TStr& prefix,
                                                          std::vector<TLaolaDirectoryEntry*>& found,
                                                          TLaolaDirectoryEntry* entry) {
  constexpr const char* kOp = "RecursFindDirectoryEntriesStartingWith";
  // Pre-order, child then right then left, from an explicit stack. A link is resolved when it
  // is reached, so a cut link fails at the same point of the walk as a recursive search would.
  struct Link {
    std::uint32_t dirId;
    TLaolaDirectoryEntry* entry;
  };
  std::vector<Link> pending{{0, entry}};
  while (!pending.empty()) {
    const Link link = pending.back();
    pending.pop_back();
    // Reached for a link that has an id but no entry, such as one cut by ParseDirectoriesTree.
    if (!link.entry) LAOLA_FAIL_TEXT(kOp, kNullPointer, laola::kNullText);
    TLaolaDirectoryEntry& e = *link.entry;
    if (e.name.StartsWith(prefix)) found.push_back(&e);
    // Pushed in reverse of the visiting order: the child goes on last, so it comes off first and
    // its whole subtree is searched before right and left.
    if (e.leftDirId != kNoDirId) pending.push_back({e.leftDirId, e.left.get()});
    if (e.rightDirId != kNoDirId) pending.push_back({e.rightDirId, e.right.get()});
    if (e.childDirId != kNoDirId) pending.push_back({e.childDirId, e.child.get()});
  }
  return kSuccess;
}

// ---- Records -------------------------------------------------------------------------------

TError TLaolaFile::ReadInto(std::int64_t offset, std::uint64_t size, std::uint8_t* out) {
  constexpr const char* kOp = "ReadChunk";
  laola::Log(logger_, laola::kVerbose, "Reading chunk of %#x bytes @offset %#x\n",
             static_cast<unsigned>(size), static_cast<unsigned>(offset));
  // The size is compared first so that the subtraction cannot go below zero, and offset + size is
  // not formed, as it could overflow. In a file of 1536 bytes, a read of 512 may start at 1024 at
  // the latest.
  if (offset < 0 || size > static_cast<std::uint64_t>(fileLength_) ||
      offset > fileLength_ - static_cast<std::int64_t>(size)) {
    laola::Log(logger_, laola::kError, "Attempt to read beyond the end of a file\n");
    LAOLA_FAIL(kOp, kIndexOutOfBounds);
  }
  if (!out) return kSuccess;  // only the range was asked about
  // Skips the seek when the file already stands at the offset, as it does when reads follow each
  // other.
  if (file_->Tell() != offset && file_->Seek(offset, kSeekBegin) != offset) LAOLA_FAIL(kOp, kCantSeek);
  if (file_->Read(size, out) < size) LAOLA_FAIL(kOp, kCantReadData);
  return kSuccess;
}

TError TLaolaFile::ReadChunk(std::int64_t offset, std::uint64_t size, BufferPtr& out) {
  constexpr const char* kOp = "ReadChunk";
  // An already filled pointer is refused, not overwritten, so callers have to pass an empty one.
  if (out) LAOLA_FAIL_TEXT(kOp, kNullPointer, laola::kNotNullText);
  // Allocated before ReadInto checks the range, so this method is meant for small records and
  // single sectors. Whole streams go through ReadChainInto, which can check first.
  std::vector<std::uint8_t> bytes(size);
  // ReadInto logs failures under this method's name already; LAOLA_TRY here would write them
  // twice.
  T_TRY(ReadInto(offset, size, bytes.data()));
  if (laola::Passes(logger_, laola::kVerbose))
    laola::LogHex(logger_, laola::kVerbose, bytes.data(), bytes.size());
  out = std::make_unique<TByteBuffer>(std::move(bytes), swap_);
  return kSuccess;
}

TError TLaolaFile::ReadHeader(BufferPtr& out) {
  constexpr const char* kOp = "ReadHeader";
  laola::Log(logger_, laola::kDebug, "Reading header\n");
  LAOLA_TRY(kOp, ReadChunk(0, kHeaderSize, out));
  return kSuccess;
}

// Sector 0 follows the header's slot, hence the + 1: with 512-byte sectors, id 0 lies at 512 and
// id 3 at 2048. Computed in 64 bits, since a large id times the sector size would overflow 32.
std::int64_t TLaolaFile::SectorOffset(std::int32_t secId) const {
  return (std::int64_t{secId} + 1) * sectorSize_;
}

TError TLaolaFile::ReadSector(std::int32_t secId, std::uint64_t size, BufferPtr& out) {
  constexpr const char* kOp = "ReadSector";
  laola::Log(logger_, laola::kDebug, "Reading sector %i\n", secId);
  LAOLA_TRY(kOp, ReadChunk(SectorOffset(secId), size, out));
  return kSuccess;
}

// Finds the file position of a record packed several to a sector along a chain. With 128-byte
// records in 512-byte sectors there are 4 in each, so id 6 lies in the sector chain[1] names, at
// byte 2 * 128 = 256. Serves directory entries and short sectors alike.
TError TLaolaFile::SubSectorOffset(std::int32_t id, std::uint32_t recordSize,
                                   const std::vector<std::int32_t>& chain, std::int64_t& offset) {
  constexpr const char* kOp = "ReadSubSectorInChain";
  // Comes to 0 for a record size of zero or one larger than a sector; both must be rejected before
  // the divisions below.
  const std::uint32_t perSector = recordSize ? sectorSize_ / recordSize : 0;
  if (perSector == 0) LAOLA_FAIL(kOp, kInvalidValue);
  if (id < 0) LAOLA_FAIL(kOp, kIndexOutOfBounds);  // no record lies before a chain's start
  const std::uint32_t index = static_cast<std::uint32_t>(id) / perSector;
  const std::uint32_t inSector = static_cast<std::uint32_t>(id) % perSector * recordSize;
  laola::Log(logger_, laola::kVerbose, "SubSector entry is at chain index %i @ offset %#x\n",
             static_cast<int>(index), inSector);
  if (index >= chain.size()) LAOLA_FAIL(kOp, kIndexOutOfBounds);
  offset = SectorOffset(chain[index]) + inSector;
  return kSuccess;
}

TError TLaolaFile::ReadSubSectorInChain(std::int32_t id, std::uint32_t recordSize, std::uint32_t readSize,
                                        const std::vector<std::int32_t>& chain, BufferPtr& out) {
  constexpr const char* kOp = "ReadSubSectorInChain";
  laola::Log(logger_, laola::kVerbose, "Reading SubSector entry with Id %i and size %#hx\n", id,
             static_cast<unsigned short>(recordSize));
  std::int64_t offset = 0;
  T_TRY(SubSectorOffset(id, recordSize, chain, offset));
  // Only the low 16 bits of readSize count, so 0x10000 would read nothing.
  LAOLA_TRY(kOp, ReadChunk(offset, readSize % 0x10000, out));
  return kSuccess;
}

TError TLaolaFile::ReadDirectoryEntry(std::uint32_t dirId, BufferPtr& out) {
  constexpr const char* kOp = "ReadDirectoryEntry";
  laola::Log(logger_, laola::kDebug, "Reading directory with DirId %i\n", static_cast<int>(dirId));
  constexpr auto kRecord = static_cast<std::uint32_t>(TLaolaDirectoryEntry::kRecordSize);
  LAOLA_TRY(kOp,
            ReadSubSectorInChain(static_cast<std::int32_t>(dirId), kRecord, kRecord, directoryChain_, out));
  return kSuccess;
}

// ---- Streams -------------------------------------------------------------------------------

TError TLaolaFile::ReadChainInto(const std::vector<std::int32_t>& chain, std::int64_t size, bool shortSectors,
                                 std::uint8_t* out) {
  const char* const op = shortSectors ? "ReadShortStreamFromChain" : "ReadStreamFromChain";
  // The bytes one id stands for. A unit of 0 fails in SubSectorOffset for short sectors and
  // delivers nothing for standard ones.
  const std::uint32_t unit = shortSectors ? shortSectorSize_ : sectorSize_;
  if (shortSectors)
    laola::Log(logger_, laola::kDebug,
               "Reading binary stream from short sector chain composed of %i SSecIds\n",
               static_cast<int>(chain.size()));
  else
    laola::Log(logger_, laola::kDebug, "Reading binary stream from sector chain\n");

  // Each id delivers min(remainder, unit) bytes; ids whose bytes follow each other in the
  // file are read with one call.
  std::uint8_t* const start = out;
  // Signed, because the last unit takes it below zero: a size of 1200 with 512-byte units goes
  // 1200, 688, 176, -336, and the reads are 512, 512 and 176 bytes.
  std::int64_t remainder = size;
  std::int64_t runOffset = 0;
  std::uint64_t runBytes = 0;
  // For standard sectors of 512 bytes, ids 4, 5 and 9 lie at 2560, 3072 and 5120: the first two
  // become one read of 1024 bytes and the third a read of its own.
  for (std::int32_t id : chain) {
    // Ids beyond the size are ignored. A chain too short for the size is no error here: fewer
    // bytes are delivered, and out needs room for just what ChainBytes returns.
    if (remainder <= 0) break;
    std::int64_t offset = 0;
    if (shortSectors) {
      // Short sectors have no file position of their own; the id is looked up inside the sectors
      // of containerChain_, which the root entry supplied.
      LAOLA_TRY(op, SubSectorOffset(id, unit, containerChain_, offset));
    } else {
      offset = SectorOffset(id);
    }
    const auto bytes = static_cast<std::uint64_t>(std::min<std::int64_t>(remainder, unit));
    // A gap or a step backwards ends the current run, which is read before the new one starts.
    if (runBytes > 0 && offset != runOffset + static_cast<std::int64_t>(runBytes)) {
      LAOLA_TRY(op, ReadInto(runOffset, runBytes, out));
      if (out) out += runBytes;
      runBytes = 0;
    }
    if (runBytes == 0) runOffset = offset;
    runBytes += bytes;
    remainder -= unit;
  }
  // The last run has no following id to trigger its read, so it is done here.
  if (runBytes > 0) LAOLA_TRY(op, ReadInto(runOffset, runBytes, out));
  if (out && laola::Passes(logger_, laola::kVerbose)) {
    laola::Log(logger_, laola::kVerbose, "Final content of stream\n");
    // out still points at the start of the last run, so that run's bytes are added to the distance
    // covered before it.
    laola::LogHex(logger_, laola::kVerbose, start, static_cast<std::size_t>(out - start) + runBytes);
  }
  return kSuccess;
}

// Does all the work for an entry that needs no buffer: picks the table, builds the chain and
// checks that its sectors lie inside the file. Both GetEntryStream versions then allocate
// plan.bytes and let ReadChainInto fill them.
TError TLaolaFile::PlanEntryRead(TLaolaDirectoryEntry* entry, StreamPlan& plan) {
  constexpr const char* kOp = "GetEntryStream";
  if (!entry) LAOLA_FAIL_TEXT(kOp, kNullPointer, laola::kNullText);
  if (!entry->HasStream()) {
    laola::Log(logger_, laola::kError, "Stream with DirId %s has not stream, and can't be read.\n",
               entry->name.CStr());
    LAOLA_FAIL(kOp, kCantReadData);
  }
  laola::Log(logger_, laola::kDebug, "Reading stream\n");
  plan.size = entry->streamSize;
  laola::Log(logger_, laola::kDebug, "Stream size : %#x\n", static_cast<unsigned>(plan.size));
  // Strictly below the limit: with a limit of 4096, a stream of 4095 bytes uses short sectors and
  // one of 4096 standard ones. The choice sets both the unit and the table, so the two must stay
  // in step.
  plan.shortSectors = static_cast<std::uint32_t>(plan.size) < standardStreamMinSize_;
  const std::uint32_t unit = plan.shortSectors ? shortSectorSize_ : sectorSize_;
  // Ids past what the size needs are walked (a cycle still fails) but only earn a warning.
  // Of distinct sectors no more than the file holds can lie inside it, so one more than that
  // is enough for the read to fail where it would.
  const std::uint64_t needed = unit ? (static_cast<std::uint64_t>(plan.size) + unit - 1) / unit : 0;
  ChainWalk walk;
  walk.keep = unit == 0           ? SIZE_MAX  // a unit of 0 delivers nothing; short ones then fail the read
              : plan.shortSectors ? needed
                                  : std::min(needed, FileSectorCount() + 1);
  if (plan.shortSectors) {
    laola::Log(logger_, laola::kDebug, "This is a short sectors stream\n");
    LAOLA_TRY(kOp, BuildStreamChain(entry->firstSecId, ssat_, plan.chain, walk));
  } else {
    laola::Log(logger_, laola::kDebug, "This is a standard sectors stream\n");
    LAOLA_TRY(kOp, BuildStreamChain(entry->firstSecId, sat_, plan.chain, walk));
  }
  // One warning for each surplus id: 5 walked with 3 needed gives two. The test of unit keeps a
  // unit of 0, for which needed is also 0, from warning about the whole chain.
  for (std::uint64_t extra = needed; unit && extra < walk.walked; ++extra)
    laola::Log(logger_, laola::kWarning,
               plan.shortSectors ? "This short stream appears to have more sectors allocated than necessary\n"
                                 : "This stream appears to have more sectors allocated than necessary\n");
  // Buffers are sized only by sectors that lie inside the file.
  LAOLA_TRY(kOp, ReadChainInto(plan.chain, plan.size, plan.shortSectors, nullptr));
  // Smaller than plan.size when the chain ends early, so callers must use this value for their
  // buffers.
  plan.bytes = ChainBytes(plan.chain.size(), plan.size, unit);
  return kSuccess;
}

// Returns the stream as a buffer holding all the bytes the chain delivers; the size argument is
// ignored, so a shortened stream is returned without an error.
TError TLaolaFile::GetEntryStream(TLaolaDirectoryEntry* entry, std::uint64_t,
                                  std::unique_ptr<TByteBuffer>& out) {
  constexpr const char* kOp = "GetEntryStream";
  if (out) LAOLA_FAIL_TEXT(kOp, kNullPointer, laola::kNotNullText);
  laola::Block block(logger_, laola::kDebug);
  StreamPlan plan;
  // PlanEntryRead logs its failures under the same operation name, so they are passed on without a
  // second line.
  T_TRY(PlanEntryRead(entry, plan));
  std::vector<std::uint8_t> bytes(plan.bytes);
  LAOLA_TRY(kOp, ReadChainInto(plan.chain, plan.size, plan.shortSectors, bytes.data()));
  out = std::make_unique<TByteBuffer>(std::move(bytes), swap_);
  return kSuccess;
}

// Returns the stream as a memory file of exactly size bytes. The size must lie between 1 and what
// the chain delivers; with 1200 bytes delivered, 1000 gives the first 1000 and 1201 fails.
TError TLaolaFile::GetEntryStream(TLaolaDirectoryEntry* entry, std::uint64_t size,
                                  std::unique_ptr<TFile>& out) {
  constexpr const char* kOp = "GetEntryStream";
  if (out) LAOLA_FAIL_TEXT(kOp, kNullPointer, laola::kNotNullText);
  laola::Block block(logger_, laola::kDebug);
  StreamPlan plan;
  T_TRY(PlanEntryRead(entry, plan));
  // One block, sized by what the chain can deliver, read once and handed to the stream.
  std::unique_ptr<std::uint8_t, FreeDeleter> blockBytes(
      static_cast<std::uint8_t*>(std::malloc(plan.bytes ? plan.bytes : 1)));
  if (!blockBytes) LAOLA_FAIL(kOp, kAllocationError);
  LAOLA_TRY(kOp, ReadChainInto(plan.chain, plan.size, plan.shortSectors, blockBytes.get()));
  // Tested after the read, so read errors are reported first. On this and the other failures
  // blockBytes frees the block.
  if (size > plan.bytes) LAOLA_FAIL(kOp, kInvalidValue);
  if (size == 0) LAOLA_FAIL_TEXT(kOp, kNullPointer, laola::kNullText);
  if (size < plan.bytes) {
    // If realloc returns null, the old block is still valid and still held by blockBytes; the
    // stream then uses the larger block with the smaller size.
    if (auto* shrunk = static_cast<std::uint8_t*>(std::realloc(blockBytes.get(), size))) {
      (void)blockBytes.release();  // realloc has moved or freed it
      blockBytes.reset(shrunk);
    }
  }
  // blockBytes keeps the block until Create has succeeded, so a failure still frees it. After
  // success it must let go, or the block would be freed twice.
  std::unique_ptr<TMemFile> stream = TMemFile::Create(size, blockBytes.get(), true);
  if (!stream) LAOLA_FAIL_TEXT(kOp, kNullPointer, laola::kNullText);
  (void)blockBytes.release();  // the stream owns the block now
  out = std::move(stream);
  return kSuccess;
}
