// Byte streams: the abstract stream `TFile`, a stdio-backed stream with 64-bit offsets
// (`TStdioFile`) and a stream over a block of memory (`TMemFile`), the only one that lends its
// memory out directly. Streams live on the heap and are owned through std::unique_ptr.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/TError.h"
#include "base/TString.h"

// Origins of TFile::Seek.
enum TSeekOrigin : std::uint16_t {
  kSeekBegin = 0,
  kSeekCurrent = 1,
  kSeekEnd = 2,
};

// Commands of TFile::GetBufferPtr.
enum TBufferCommand : std::uint16_t {
  kBufferReadWindow = 0,   // a read window of up to `size` bytes at the position; moves past it
  kBufferWriteWindow = 1,  // not offered by any stream: answered 0
  kBufferCommit = 2,       // `size` bytes written through a window: moves the position past them
  kBufferQuery = 3,        // non-zero when the stream offers direct access
};

// Flag bits of TStdioFile::Open (mask values).
enum TOpenFlags : std::uint32_t {
  kOpenWriteOnly = 0x0001,
  kOpenReadWrite = 0x0002,
  kOpenCreate = 0x1000,
  kOpenNoTruncate = 0x2000,
  kOpenBinary = 0x8000,
  kOpenRead = kOpenBinary,                                  // "rb": design files, compound documents
  kOpenWrite = kOpenBinary | kOpenCreate | kOpenWriteOnly,  // "wb": a buffer written out
};

class TFile {
 public:
  virtual ~TFile() = default;

  // Moves the position; returns the new position, 0 when the stream did not move.
  virtual std::int64_t Seek(std::int64_t offset, std::uint16_t origin) = 0;
  virtual std::int64_t GetLength() = 0;
  virtual std::int64_t Tell() = 0;
  // Returns the number of bytes copied into / taken from the buffer.
  virtual std::uint64_t Read(std::uint64_t count, void* buffer) = 0;
  virtual std::uint64_t Write(std::uint64_t count, const void* buffer) = 0;
  // Direct access to the stream's memory (see TBufferCommand).
  virtual std::uint64_t GetBufferPtr(std::uint16_t command, std::uint64_t size, std::uint8_t** begin,
                                     std::uint8_t** end) = 0;

 protected:
  TFile() = default;
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
};

class TStdioFile final : public TFile {
 public:
  // Opens a UTF-8 path with the mode the flags make ("rb" for kOpenRead, "wb" for kOpenWrite);
  // null when the file cannot be opened.
  static std::unique_ptr<TStdioFile> Open(const TString& path, std::uint32_t flags);
  // Wraps a stream opened elsewhere, as it stands; with `owns` false the caller closes it after
  // the object is gone. Null for a null stream.
  static std::unique_ptr<TStdioFile> Attach(std::FILE* stream, bool owns);
  // The mode letters of the flags ("w", "a+", "r", ... followed by "b" or "t").
  static std::string ModeFromFlags(std::uint32_t flags);

  ~TStdioFile() override;

  std::int64_t Seek(std::int64_t offset, std::uint16_t origin) override;
  std::int64_t GetLength() override;
  std::int64_t Tell() override;
  std::uint64_t Read(std::uint64_t count, void* buffer) override;
  std::uint64_t Write(std::uint64_t count, const void* buffer) override;
  std::uint64_t GetBufferPtr(std::uint16_t command, std::uint64_t size, std::uint8_t** begin,
                             std::uint8_t** end) override;

  // Flushes the stream: code 13 when the flush fails or an earlier write fell short.
  TError Flush();
  std::FILE* Stream() const { return stream_; }
  // The path given to Open; empty after Attach.
  const TString& Path() const { return path_; }

 private:
  TStdioFile(std::FILE* stream, bool owns, TString path)
      : stream_(stream), owns_(owns), path_(std::move(path)) {}

  std::FILE* stream_;
  bool owns_;
  bool writeFellShort_ = false;
  TString path_;
};

class TMemFile final : public TFile {
 public:
  // A stream over `size` bytes at `data` (nothing copied); with `owns` the block came from
  // malloc and is freed with the stream, and writes may grow it. Null for size 0 or no data.
  static std::unique_ptr<TMemFile> Create(std::uint64_t size, void* data, bool owns);

  ~TMemFile() override;

  std::int64_t Seek(std::int64_t offset, std::uint16_t origin) override;
  std::int64_t GetLength() override { return length_; }
  std::int64_t Tell() override { return position_; }
  std::uint64_t Read(std::uint64_t count, void* buffer) override;
  std::uint64_t Write(std::uint64_t count, const void* buffer) override;
  std::uint64_t GetBufferPtr(std::uint16_t command, std::uint64_t size, std::uint8_t** begin,
                             std::uint8_t** end) override;

  const std::uint8_t* Data() const { return data_; }

  // Growth past the written data adds this many bytes to the length (a visible rule).
  static constexpr std::int64_t kGrowthSlack = 4096;

 private:
  TMemFile(std::uint8_t* data, std::int64_t length, bool owns)
      : data_(data), length_(length), capacity_(length), owns_(owns) {}
  // Makes the block hold at least `bytes` bytes (geometric growth, new bytes zeroed).
  bool Reserve(std::int64_t bytes);

  std::uint8_t* data_;
  std::int64_t length_;
  std::int64_t capacity_;  // bytes of the block behind data_
  std::int64_t position_ = 0;
  bool owns_;
};
