// The buffered binary reader (see TArchive.h for the window invariant).
#include "base/file/TArchive.h"

#include "base/TLogger.h"

#include <algorithm>
#include <cstring>
#include <limits>

const TRuntimeClass TArchive::kRuntimeClass = {"TArchive", sizeof(TArchive), 0xFFFF, nullptr,
                                               &TArchive::kRuntimeClass};

// The bytes read ahead live in a caller's buffer, in memory the stream itself lends, or in a
// buffer allocated here, tried in that order. With no file the archive starts out lost, and that
// flag is what keeps the read methods from touching file_.
TArchive::TArchive(std::unique_ptr<TFile> file, std::uint32_t mode, std::uint64_t bufferSize, void* buffer)
    : mode_(mode), file_(std::move(file)) {
  UpdateByteSwap();
  streamAt_ = file_ ? file_->Tell() : 0;
  if (!file_) streamLost_ = true;  // nothing to read from
  if (bufferSize >= kMinimumBufferSize) {
    bufferSize_ = bufferSize;
    if (buffer) {
      buffer_ = static_cast<std::uint8_t*>(buffer);
      EmptyWindow();
      return;
    }
  } else {
    bufferSize_ = kMinimumBufferSize;  // a caller's buffer is then ignored
  }
  if (file_ && file_->GetBufferPtr(kBufferQuery, 0, nullptr, nullptr) != 0) {
    direct_ = true;  // the first fill asks the stream for a window
    return;
  }
  ownBuffer_.assign(bufferSize_, 0);
  buffer_ = ownBuffer_.data();
  bufferNotOwned_ = false;
  EmptyWindow();
}

TArchive::~TArchive() {
  Flush();
  FreeBuffer();
}

TError TArchive::GetRuntimeClass(const TRuntimeClass** record) const {
  *record = &kRuntimeClass;
  return kSuccess;
}

// Derives the active bit from the three request bits, so it has to run again after any of them
// changes.
void TArchive::UpdateByteSwap() {
  // Forcing wins over forbidding, and forbidding over wanting.
  bool swap = false;
  if (mode_ & kArchiveSwapForced) {
    swap = true;
  } else if (mode_ & kArchiveSwapForbidden) {
    swap = false;
  } else {
    swap = (mode_ & kArchiveSwapWanted) != 0;
  }
  mode_ = swap ? (mode_ | kArchiveSwapActive) : (mode_ & ~std::uint32_t{kArchiveSwapActive});
}

// This has no effect on a forced swap, which wins in UpdateByteSwap.
void TArchive::SetNoByteSwap() {
  mode_ |= kArchiveSwapForbidden;
  UpdateByteSwap();
}

// Moves the stream back over the bytes read ahead but not delivered: with 4096 read and 100
// delivered it goes back 3996. A failed move is not reported here but stays noted in streamLost_.
void TArchive::Flush() {
  if (!IsLoading() || streamLost_ || Unread() == 0) return;
  (void)MoveStreamBy(-static_cast<std::int64_t>(Unread()));
}

void TArchive::FreeBuffer() {
  Flush();  // the unread bytes go back to the stream first, so the position stays true
  // A caller's buffer stays in place for further fills, whereas an own one is gone, and with
  // buffer_ null FillBuffer then reports the end.
  if (!bufferNotOwned_) {
    ownBuffer_.clear();
    ownBuffer_.shrink_to_fit();
    buffer_ = nullptr;
  }
  start_ = cursor_ = end_ = nullptr;
}

// The window is emptied first because its bytes belong to the old place. A move that works also
// clears streamLost_, so an archive with a file can recover from a failed seek.
TError TArchive::MoveStreamTo(std::int64_t target) {
  EmptyWindow();
  streamAt_ = target;
  // Judged by where the stream then stands: a move to position 0 is a success too.
  streamLost_ = !file_ || target < 0 || (file_->Seek(target, kSeekBegin), file_->Tell() != target);
  return streamLost_ ? TError(kCantSeek) : TError(kSuccess);
}

// streamAt_ is where the stream stands, at the end of the window and not at the cursor, so callers
// must count the unread bytes in.
TError TArchive::MoveStreamBy(std::int64_t distance) {
  return MoveStreamTo(streamAt_ + distance);
}

// Asks for as much as the buffer has room for, not just what is wanted, and goes on after short
// reads until enough is there, the buffer is full or the stream gives nothing.
void TArchive::RefillWindow(std::uint64_t wanted) {
  std::uint8_t* const limit = buffer_ + bufferSize_;
  while (Unread() < wanted && end_ < limit) {
    const std::uint64_t got = file_->Read(static_cast<std::uint64_t>(limit - end_), end_);
    if (got == 0) break;
    end_ += got;
    streamAt_ += static_cast<std::int64_t>(got);
  }
}

// `missing` counts the bytes needed beyond the unread ones, which stay at the front of the new
// window: with 3 unread and 5 missing, 8 must be there at the end.
TError TArchive::FillBuffer(std::uint64_t missing) {
  if (streamLost_) return kEndOfArchive;
  const std::uint64_t unread = Unread();
  const std::uint64_t wanted = unread + missing;
  if (direct_) {
    // A lent window cannot be joined to the last one, so the stream goes back and the next window
    // starts with the unread bytes.
    if (unread > 0 && !MoveStreamBy(-static_cast<std::int64_t>(unread)).IsOk()) return kEndOfArchive;
    std::uint8_t* begin = nullptr;
    std::uint8_t* end = nullptr;
    const std::uint64_t window = file_->GetBufferPtr(kBufferReadWindow, bufferSize_, &begin, &end);
    if (window == 0) {
      EmptyWindow();
    } else {
      start_ = cursor_ = begin;
      end_ = end;
      streamAt_ += static_cast<std::int64_t>(window);
    }
  } else {
    if (!buffer_) return kEndOfArchive;
    if (unread > 0) std::memmove(buffer_, cursor_, unread);
    start_ = cursor_ = buffer_;
    end_ = buffer_ + unread;
    RefillWindow(wanted);
  }
  return Unread() >= wanted ? kSuccess : kEndOfArchive;
}

namespace {

// As a 16-bit value, 0x1234 comes out as 0x3412.
template <class T>
T Reversed(T value) {
  T result = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    result = static_cast<T>((result << 8) | ((value >> (8 * i)) & 0xFF));
  return result;
}

}  // namespace

// Puts the value together low byte first on any host: bytes 34 12 give 0x1234. When too few bytes
// are left it returns before position_ or the value changes.
template <class T>
TError TArchive::ReadRaw(T* value) {
  constexpr std::uint64_t n = sizeof(T);
  if (streamLost_) return kEndOfArchive;
  if (Unread() < n) T_TRY(FillBuffer(n - Unread()));
  T result = 0;
  for (std::uint64_t i = 0; i < n; ++i)
    result = static_cast<T>(result | (static_cast<T>(cursor_[i]) << (8 * i)));
  cursor_ += n;
  position_ += n;
  *value = result;
  return kSuccess;
}

template <class T>
TError TArchive::ReadValue(T* value) {
  T raw = 0;
  T_TRY(ReadRaw(&raw));
  *value = IsByteSwapping() ? Reversed(raw) : raw;
  return kSuccess;
}

TError TArchive::ReadU8(std::uint8_t* value) {
  return ReadValue(value);
}
TError TArchive::ReadU16(std::uint16_t* value) {
  return ReadValue(value);
}
TError TArchive::ReadU32(std::uint32_t* value) {
  return ReadValue(value);
}
TError TArchive::ReadU64(std::uint64_t* value) {
  return ReadValue(value);
}

TError TArchive::ReadU64SwappedHalves(std::uint64_t* value) {
  std::uint64_t raw = 0;
  T_TRY(ReadRaw(&raw));
  // The halves change places before the bytes are reversed, so both steps together reverse each
  // 32-bit word in place: 0x0102030405060708 becomes 0x0403020108070605.
  if (swapHalves_) raw = (raw << 32) | (raw >> 32);  // the first stored word becomes the high half
  *value = IsByteSwapping() ? Reversed(raw) : raw;
  return kSuccess;
}

std::uint64_t TArchive::Read(std::uint64_t count, void* buffer) {
  if (count == 0 || streamLost_) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  const std::uint64_t first = std::min(count, Unread());
  if (first > 0) std::memcpy(out, cursor_, first);
  cursor_ += first;
  std::uint64_t delivered = first;
  std::uint64_t rest = count - first;
  if (rest > 0) {
    // The window is used up: whole buffers go straight to the caller, the tail through a refill.
    EmptyWindow();
    // With a 4096-byte buffer, 1000 unread bytes and 10000 asked for, 9000 remain: 8192 go
    // straight to the caller and 808 come through the window.
    const std::uint64_t bulk = rest / bufferSize_ * bufferSize_;
    std::uint64_t got = 0;
    while (got < bulk) {
      const std::uint64_t r = file_->Read(bulk - got, out + delivered + got);
      if (r == 0) break;
      got += r;
    }
    streamAt_ += static_cast<std::int64_t>(got);
    delivered += got;
    rest -= got;
    // A short bulk read means the stream has nothing more to give, so no tail is tried.
    if (got == bulk && rest > 0) {
      if (direct_) {
        std::uint8_t* begin = nullptr;
        std::uint8_t* end = nullptr;
        const std::uint64_t window = file_->GetBufferPtr(kBufferReadWindow, bufferSize_, &begin, &end);
        if (window > 0) {
          start_ = cursor_ = begin;
          end_ = end;
          streamAt_ += static_cast<std::int64_t>(window);
        }
      } else if (buffer_) {
        RefillWindow(rest);
      }
      const std::uint64_t tail = std::min(rest, Unread());
      if (tail > 0) std::memcpy(out + delivered, cursor_, tail);
      cursor_ += tail;
      delivered += tail;
    }
  }
  position_ += delivered;
  return delivered;
}

// The count is in elements but the answer is in bytes. A count whose byte size would overflow 64
// bits reads nothing and answers 0.
template <class T>
std::uint64_t TArchive::ReadArray(std::uint64_t count, T* buffer) {
  if (count > std::numeric_limits<std::uint64_t>::max() / sizeof(T)) return 0;
  const std::uint64_t delivered = Read(count * sizeof(T), buffer);
  if (IsByteSwapping()) {
    // Every element is reversed, also those that did not arrive.
    for (std::uint64_t i = 0; i < count; ++i) {
      auto* bytes = reinterpret_cast<std::uint8_t*>(buffer + i);
      std::reverse(bytes, bytes + sizeof(T));
    }
  }
  return delivered;
}

std::uint64_t TArchive::ReadU16Array(std::uint64_t count, std::uint16_t* buffer) {
  return ReadArray(count, buffer);
}
std::uint64_t TArchive::ReadU32Array(std::uint64_t count, std::uint32_t* buffer) {
  return ReadArray(count, buffer);
}
std::uint64_t TArchive::ReadU64Array(std::uint64_t count, std::uint64_t* buffer) {
  return ReadArray(count, buffer);
}

TError TArchive::Seek(std::int64_t offset, std::uint16_t origin) {
  const std::int64_t before = cursor_ - start_;  // delivered bytes still in the window
  const std::int64_t after = end_ - cursor_;     // unread bytes
  switch (origin) {
    case kSeekCurrent:
      position_ += static_cast<std::uint64_t>(offset);
      if (!streamLost_ && offset >= -before && offset <= after) {
        cursor_ += offset;  // inside the window: no stream call
        return kSuccess;
      }
      // The stream is already past the unread bytes, so they come off the distance: with 100
      // unread, going 150 ahead moves it by 50.
      return MoveStreamBy(offset - after);
    case kSeekBegin: {
      // Inside a window that holds bytes the cursor moves; before anything was read the stream
      // goes to the offset itself.
      if (IsLoading() && !streamLost_ && (position_ != 0 || start_ != end_)) {
        const std::int64_t delta = offset - static_cast<std::int64_t>(position_);
        if (delta >= -before) {
          position_ = static_cast<std::uint64_t>(offset);
          if (delta <= after) {
            cursor_ += delta;
            return kSuccess;
          }
          return MoveStreamBy(delta - after);
        }
      }
      position_ = static_cast<std::uint64_t>(offset);
      return MoveStreamTo(offset);
    }
    case kSeekEnd: {
      const std::int64_t length = file_ ? file_->GetLength() : 0;
      // The offset counts backwards from the end: 100 in a stream of 1000 leads to 900, and more
      // than the length leads to 0.
      return Seek(length - std::min(offset, length), kSeekBegin);
    }
    default:
      return kSuccess;
  }
}

// ---- Serialisable objects ----------------------------------------------------------------

const TRuntimeClass TArchiveObject::kRuntimeClass = {"TArchiveObject", sizeof(TArchiveObject), 0xFFFF,
                                                     nullptr, &TArchive::kRuntimeClass};

TError TArchiveObject::GetRuntimeClass(const TRuntimeClass** record) const {
  *record = &kRuntimeClass;
  return kSuccess;
}

// This record carries a factory, where the two above have null, so an object can be made from the
// record alone.
const TRuntimeClass KV_CObject::kRuntimeClass = {"KV_CObject", sizeof(KV_CObject), 0x80000000,
                                                 &KV_CObject::CreateObject, &KV_CObject::kRuntimeClass};

std::unique_ptr<KV_CObject> KV_CObject::CreateObject() {
  return std::make_unique<KV_CObject>();
}

TError KV_CObject::GetRuntimeClass(const TRuntimeClass** record) const {
  *record = &kRuntimeClass;
  return kSuccess;
}

// Nothing is read from the archive, so its position stays put; the only effect is a debug line
// when the logger lets it pass.
TError KV_CObject::Serialize(TArchiveObject& archive) {
  if (TLogger* logger = archive.GetLogger(); logger && logger->Passes(kLogDebug))
    logger->Log(kLogDebug, "Serializing a KV_CObject { }\n");
  return kSuccess;
}
