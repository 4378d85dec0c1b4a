// The parser's binary reader: TArchive with byte blocks, value arrays, alignment and the two
// string forms of design files; the owner of the archive over a V7 file; and the entries of a
// V8 compound document. A short read answers 2 when the archive then stands at or past the end
// of its stream, else 9.
#pragma once

#include <cstdint>
#include <memory>

#include "base/TString.h"
#include "base/file/TArchive.h"
#include "dgn/DgnError.h"

#include "base/TLogger.h"
class TLaolaDirectoryEntry;

class DgnArchive : public TArchive {
 public:
  static constexpr std::uint64_t kBufferSize = 4096;

  explicit DgnArchive(std::unique_ptr<TFile> file, std::uint32_t mode = kArchiveLoading,
                      std::uint64_t bufferSize = kBufferSize)
      : TArchive(std::move(file), mode, bufferSize) {}

  DgnError ReadBytes(std::uint64_t count, void* buffer);
  DgnError ReadU32Array(std::uint64_t count, std::uint32_t* values);
  DgnError ReadDoubleArray(std::uint64_t count, double* values);
  // Skips forward so that (position - base) becomes a multiple of `alignment`.
  DgnError DoAlignment(TLogger* logger, std::uint64_t base, std::int32_t alignment, std::uint64_t& padding);
  // Exactly `length` 8-bit bytes, kept up to the first NUL as they are; 11 when they are not there.
  DgnError ReadString(TLogger* logger, TString& out, std::uint32_t length);
  // The text of a string linkage: 8-bit (encoding detected) or UTF-16LE after FF FE.
  DgnError ReadStringAttribute(TLogger* logger, TString& out, std::uint32_t length);
  // `units` UTF-16LE units, kept up to the first zero unit; 11 when they are not there.
  DgnError ReadUtf16String(TLogger* logger, TString& out, std::uint16_t units);
  // Seeks relative to the position; 3 when the stream refuses.
  DgnError Skip(std::int64_t count) { return Seek(count, kSeekCurrent); }

  // The stream's length, taken once.
  std::int64_t Length() {
    if (length_ < 0) length_ = GetLength();
    return length_;
  }
  std::uint64_t Remaining() {
    const auto length = static_cast<std::uint64_t>(Length());
    return GetPosition() < length ? length - GetPosition() : 0;
  }
  bool AtEnd() { return GetPosition() >= static_cast<std::uint64_t>(Length()); }

 private:
  DgnError ShortRead() { return AtEnd() ? kEndOfArchive : kBadSize; }
  std::int64_t length_ = -1;
};

// The archive over a V7 file and the logger for error lines.
class DgnArchiveFile {
 public:
  DgnArchiveFile() = default;
  virtual ~DgnArchiveFile();
  DgnArchiveFile(const DgnArchiveFile&) = delete;
  DgnArchiveFile& operator=(const DgnArchiveFile&) = delete;

  // Opens the file for binary reading: 1 when it cannot be opened.
  DgnError Open(const TString& path);
  // A new archive over `stream`: 1 for no stream.
  DgnError Open(std::unique_ptr<TFile> stream);
  DgnError SetLogger(TLogger* logger, bool owned);
  TLogger* Logger() const { return logger_; }

 protected:
  std::shared_ptr<DgnArchive> archive_;

 private:
  TLogger* logger_ = nullptr;
  std::unique_ptr<TLogger> ownedLogger_;  // the logger when the archive file owns it
};

// A named entry of a V8 compound document.
class DgnFileEntry {
 public:
  explicit DgnFileEntry(TString path) : path(std::move(path)) {}
  virtual ~DgnFileEntry() = default;
  virtual DgnError GetSize(std::int64_t& size) const = 0;

  TString path;
};

class DgnStructuredEntry final : public DgnFileEntry {
 public:
  // Null for a null directory entry.
  static std::unique_ptr<DgnStructuredEntry> Create(const TString& path, TLaolaDirectoryEntry* entry);
  DgnError GetSize(std::int64_t& size) const override;

  TLaolaDirectoryEntry* directoryEntry;  // owned by the compound-document reader

 private:
  DgnStructuredEntry(const TString& path, TLaolaDirectoryEntry* entry)
      : DgnFileEntry(path), directoryEntry(entry) {}
};
