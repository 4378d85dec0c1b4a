// The buffered binary reader: bytes, 16-, 32- and 64-bit integers and arrays of them from a
// stream that it owns, in the stream's little-endian order or byte-reversed. On a stream that
// lends its memory (TMemFile) it reads in place. It keeps a logical position (bytes delivered
// plus seek distances) so that callers can seek in archive terms.
//
// The window [start, end) always holds the stream bytes around the logical position, with the
// stream itself standing at the window's end; an emptied window holds nothing. After a move of
// the stream that failed, reads deliver nothing until a seek succeeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/TError.h"
#include "base/file/TFile.h"

class TLogger;
class KV_CObject;

// Mode flags of TArchive.
enum TArchiveMode : std::uint32_t {
  kArchiveLoading = 1,
  kArchiveSwapWanted = 4,
  kArchiveSwapForced = 8,
  kArchiveSwapForbidden = 16,
  kArchiveSwapActive = 0x800000,  // computed, never given
};

// The run-time class record of a serialisable class.
struct TRuntimeClass {
  const char* className;
  std::size_t objectSize;
  std::uint32_t schema;
  std::unique_ptr<KV_CObject> (*factory)();  // null when the record cannot make an object
  const TRuntimeClass* base;                 // the record itself for a root class
};

class TArchive {
 public:
  static constexpr std::uint64_t kMinimumBufferSize = 128;
  static constexpr std::uint64_t kDefaultBufferSize = 4096;

  // Takes ownership of `file`. A buffer size below 128 becomes 128 and `buffer` is then
  // ignored; a caller's buffer must outlive the archive.
  TArchive(std::unique_ptr<TFile> file, std::uint32_t mode, std::uint64_t bufferSize = kDefaultBufferSize,
           void* buffer = nullptr);
  virtual ~TArchive();
  TArchive(const TArchive&) = delete;
  TArchive& operator=(const TArchive&) = delete;

  virtual TError GetRuntimeClass(const TRuntimeClass** record) const;
  static const TRuntimeClass kRuntimeClass;

  void Close() { Flush(); }
  // Loading archives hand the unread bytes back to the stream, so that the stream stands at
  // the archive's position.
  void Flush();
  void FreeBuffer();

  bool IsLoading() const { return (mode_ & kArchiveLoading) != 0; }
  bool IsByteSwapping() const { return (mode_ & kArchiveSwapActive) != 0; }
  void UpdateByteSwap();
  void SetNoByteSwap();

  // Typed reads: code 2 when the n bytes are not there (nothing written, position kept).
  TError ReadU8(std::uint8_t* value);
  TError ReadU16(std::uint16_t* value);
  TError ReadU32(std::uint32_t* value);
  TError ReadU64(std::uint64_t* value);
  // The first stored 32-bit word is the high half when swap halves is set (never, here).
  TError ReadU64SwappedHalves(std::uint64_t* value);

  // Bulk reads: the number of bytes delivered (fewer at the end), never swapped; the array
  // reads reverse every element when swapping.
  std::uint64_t Read(std::uint64_t count, void* buffer);
  std::uint64_t ReadU16Array(std::uint64_t count, std::uint16_t* buffer);
  std::uint64_t ReadU32Array(std::uint64_t count, std::uint32_t* buffer);
  std::uint64_t ReadU64Array(std::uint64_t count, std::uint64_t* buffer);

  // Origin 0 absolute, 1 relative, 2 `offset` bytes before the end (clamped at the start);
  // code 3 when the stream refuses the move; any other origin does nothing.
  TError Seek(std::int64_t offset, std::uint16_t origin);
  std::int64_t GetLength() { return file_ ? file_->GetLength() : 0; }
  std::uint64_t GetPosition() const { return position_; }

  // Makes unread + `missing` bytes available in the window: code 0, else 2.
  TError FillBuffer(std::uint64_t missing);

 protected:
  TFile& File() { return *file_; }

 private:
  std::uint64_t Unread() const { return static_cast<std::uint64_t>(end_ - cursor_); }
  void EmptyWindow() { start_ = cursor_ = end_ = buffer_; }
  // Moves the stream by `distance` from where it stands (the window's end).
  TError MoveStreamBy(std::int64_t distance);
  // Moves the stream to `target` from its start; success when it then stands there.
  TError MoveStreamTo(std::int64_t target);
  // Reads from the stream into the buffer after the unread bytes until `wanted` are there,
  // the buffer is full or the stream runs dry.
  void RefillWindow(std::uint64_t wanted);
  template <class T>
  TError ReadRaw(T* value);  // little-endian, never reversed
  template <class T>
  TError ReadValue(T* value);
  template <class T>
  std::uint64_t ReadArray(std::uint64_t count, T* buffer);

  std::uint32_t mode_;
  bool bufferNotOwned_ = true;
  bool direct_ = false;
  bool swapHalves_ = false;
  bool streamLost_ = false;  // a move of the stream failed: nothing is read until a seek works
  std::uint64_t bufferSize_ = 0;
  std::unique_ptr<TFile> file_;
  std::vector<std::uint8_t> ownBuffer_;
  std::uint8_t* buffer_ = nullptr;  // the buffer's first byte (null for direct archives)
  std::uint8_t* start_ = nullptr;
  std::uint8_t* cursor_ = nullptr;
  std::uint8_t* end_ = nullptr;
  std::uint64_t position_ = 0;
  std::int64_t streamAt_ = 0;  // where the stream stands: the window's end
};

// An archive that carries a logger for the objects it serialises (declared, never made).
class TArchiveObject : public TArchive {
 public:
  TArchiveObject(std::unique_ptr<TFile> file, std::uint32_t mode, TLogger* logger,
                 std::uint64_t bufferSize = kDefaultBufferSize)
      : TArchive(std::move(file), mode, bufferSize), logger_(logger) {}
  TError GetRuntimeClass(const TRuntimeClass** record) const override;
  static const TRuntimeClass kRuntimeClass;
  TLogger* GetLogger() const { return logger_; }

 private:
  TLogger* logger_;
};

// The serialisable object base.
class KV_CObject {
 public:
  virtual TError GetRuntimeClass(const TRuntimeClass** record) const;
  virtual ~KV_CObject() = default;
  virtual TError Serialize(TArchiveObject& archive);

  static std::unique_ptr<KV_CObject> CreateObject();
  static const TRuntimeClass kRuntimeClass;
};
