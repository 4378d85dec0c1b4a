/*
 * Turns raw stream reads into calls that either deliver everything asked for or return an error,
 * and builds the string decoders on them. The string readers fetch their bytes through
 * ReadTerminated, and the two that can meet UTF-16 share Utf16Text. DgnArchiveFile holds the
 * archive and a logger that is either owned or borrowed.
 */
#include "dgn/DgnArchive.h"

#include <cstring>
#include <string>
#include <vector>

#include "DgnLog.h"
#include "base/TextEncoding.h"
#include "base/file/laola/TLaolaDirectoryEntry.h"

#include "base/TLogger.h"

DgnError DgnArchive::ReadBytes(std::uint64_t count, void* buffer) {
  if (count == 0) return kSuccess;
  // A partial read becomes the error from ShortRead, so callers test one result instead of
  // comparing byte counts.
  return Read(count, buffer) == count ? DgnError(kSuccess) : ShortRead();
}

DgnError DgnArchive::ReadU32Array(std::uint64_t count, std::uint32_t* values) {
  if (count == 0) return kSuccess;
  // The base call reports bytes, not values: three values succeed only when it returns 12.
  return TArchive::ReadU32Array(count, values) == count * 4 ? DgnError(kSuccess) : ShortRead();
}

DgnError DgnArchive::ReadDoubleArray(std::uint64_t count, double* values) {
  if (count == 0) return kSuccess;
  static_assert(sizeof(double) == sizeof(std::uint64_t));
  // Doubles are fetched as 64-bit words, the same path integers take; the assertion above
  // guarantees that the sizes match.
  return ReadU64Array(count, reinterpret_cast<std::uint64_t*>(values)) == count * 8 ? DgnError(kSuccess)
                                                                                    : ShortRead();
}

// Skips to the next multiple of alignment counted from base, not from the start of the stream.
// With base 100, position 110 and alignment 8, the offset is 10, the rest 2 and the padding 6. An
// aligned offset gives padding 0; an alignment of 0 returns at once and leaves padding untouched.
DgnError DgnArchive::DoAlignment(TLogger* logger, std::uint64_t base, std::int32_t alignment,
                                 std::uint64_t& padding) {
  if (alignment == 0) return kSuccess;
  const auto offset = static_cast<std::int64_t>(GetPosition() - base);
  const std::int64_t rest = offset % alignment;
  padding = static_cast<std::uint64_t>(rest);
  if (rest == 0) return kSuccess;
  padding = static_cast<std::uint64_t>(alignment - rest);
  return DgnLogged(logger, "DgnArchive::DoAlignment", Skip(static_cast<std::int64_t>(padding)));
}

namespace {

// Reads exactly `length` bytes plus a terminating NUL; 11 when they are not in the stream.
DgnError ReadTerminated(DgnArchive& archive, TLogger* logger, const char* method, std::uint32_t length,
                        std::string& bytes) {
  // Tested before the buffer is allocated, so a corrupt length cannot demand more memory than the
  // stream has bytes.
  if (length > archive.Remaining()) return DgnLogged(logger, method, kInvalidValue, kTextInvalidValue);
  bytes.assign(length, '\0');
  if (archive.Read(length, bytes.data()) != length) {
    return DgnLogged(logger, method, kInvalidValue, kTextInvalidValue);
  }
  return kSuccess;
}

// UTF-16LE units (low byte first) up to the first zero unit, as UTF-8. `data` is followed by a NUL,
// so with an odd size the last unit's high byte is that NUL.
TString Utf16Text(const std::uint8_t* data, std::uint64_t size) {
  std::u16string units;
  for (std::uint64_t at = 0; at < size; at += 2) {
    const auto unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return TString(units.c_str());
}

}  // namespace

DgnError DgnArchive::ReadString(TLogger* logger, TString& out, std::uint32_t length) {
  std::string bytes;
  DGN_TRY(ReadTerminated(*this, logger, "DgnArchive::ReadString", length, bytes));
  out = bytes.c_str();  // up to the first NUL, unconverted
  return kSuccess;
}

// The prefix selects the encoding. FF FE 01 00 means single-byte text from byte 4, FF FE with
// anything else after it means UTF-16LE from byte 2, and other data, or fewer than 5 bytes, is
// taken as it stands. The six bytes FF FE 41 00 42 00 thus give "AB".
DgnError DgnArchive::ReadStringAttribute(TLogger* logger, TString& out, std::uint32_t length) {
  out.Empty();
  if (length == 0) return kSuccess;
  std::string bytes;
  DGN_TRY(ReadTerminated(*this, logger, "DgnArchive::ReadStringAttribute", length, bytes));
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  if (length < 5 || data[0] != 0xFF || data[1] != 0xFE) {
    out = TString(bytes.c_str());
  } else if (data[2] == 0x01 && data[3] == 0x00) {
    out = TString(bytes.c_str() + 4);
  } else {
    out = Utf16Text(data + 2, length - 2);
  }
  return kSuccess;
}

DgnError DgnArchive::ReadUtf16String(TLogger* logger, TString& out, std::uint16_t units) {
  out.Empty();
  std::string bytes;
  // The count is in units, so 5 units read 10 bytes; even 65535 units make only 131070, well
  // within the 32-bit length.
  DGN_TRY(ReadTerminated(*this, logger, "DgnArchive::ReadUtf16String", 2u * units, bytes));
  out = Utf16Text(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return kSuccess;
}

DgnArchiveFile::~DgnArchiveFile() {
  (void)SetLogger(nullptr, false);
}

DgnError DgnArchiveFile::Open(const TString& path) {
  return Open(std::unique_ptr<TFile>(TStdioFile::Open(path, kOpenRead)));
}

DgnError DgnArchiveFile::Open(std::unique_ptr<TFile> stream) {
  if (!stream) return kCantOpenFile;
  archive_ = std::make_shared<DgnArchive>(std::move(stream));
  return kSuccess;
}

DgnError DgnArchiveFile::SetLogger(TLogger* logger, bool owned) {
  // Keeps the old owned logger until return, so it is deleted only after logger_ has stopped
  // pointing to it.
  std::unique_ptr<TLogger> previous = std::move(ownedLogger_);
  if (previous.get() == logger) (void)previous.release();  // the same logger stays alive
  logger_ = logger;
  if (owned) ownedLogger_.reset(logger);
  return kSuccess;
}

std::unique_ptr<DgnStructuredEntry> DgnStructuredEntry::Create(const TString& path,
                                                               TLaolaDirectoryEntry* entry) {
  if (!entry) return nullptr;
  return std::unique_ptr<DgnStructuredEntry>(new DgnStructuredEntry(path, entry));
}

DgnError DgnStructuredEntry::GetSize(std::int64_t& size) const {
  size = directoryEntry->streamSize;
  return kSuccess;
}
