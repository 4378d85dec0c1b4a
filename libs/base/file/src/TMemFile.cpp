// A byte stream over a block of memory.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/file/TFile.h"

std::unique_ptr<TMemFile> TMemFile::Create(std::uint64_t size, void* data, bool owns) {
  if (size == 0 || !data || size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return nullptr;
  return std::unique_ptr<TMemFile>(
      new TMemFile(static_cast<std::uint8_t*>(data), static_cast<std::int64_t>(size), owns));
}

TMemFile::~TMemFile() {
  if (owns_) std::free(data_);  // owned blocks come from the runtime allocator
}

std::int64_t TMemFile::Seek(std::int64_t offset, std::uint16_t origin) {
  std::int64_t target = 0;
  switch (origin) {
    case kSeekBegin:
      target = offset;
      break;
    case kSeekCurrent:
      if (offset > 0 ? offset > length_ - position_ : offset < -position_) return 0;
      target = position_ + offset;
      break;
    case kSeekEnd:
      // Offsets from minus the length up to 0 land inside the stream.
      if (offset > 0 || offset < -length_) return 0;
      target = length_ + offset;
      break;
    default:
      return 0;
  }
  if (target < 0 || target > length_) return 0;
  position_ = target;
  return position_;
}

std::uint64_t TMemFile::Read(std::uint64_t count, void* buffer) {
  if (count == 0 || position_ > length_) return 0;
  const std::uint64_t available = static_cast<std::uint64_t>(length_ - position_);
  const std::uint64_t taken = std::min(count, available);
  if (taken == 0) return 0;
  std::memcpy(buffer, data_ + position_, taken);
  position_ += static_cast<std::int64_t>(taken);
  return taken;
}

bool TMemFile::Reserve(std::int64_t bytes) {
  if (bytes <= capacity_) return true;
  // Only a block of our own, from the runtime allocator, may be moved.
  if (!owns_) return false;
  const std::int64_t grown = std::max(bytes, capacity_ + capacity_ / 2);
  auto* block = static_cast<std::uint8_t*>(std::realloc(data_, static_cast<std::size_t>(grown)));
  if (!block) return false;
  std::memset(block + capacity_, 0, static_cast<std::size_t>(grown - capacity_));
  data_ = block;
  capacity_ = grown;
  return true;
}

std::uint64_t TMemFile::Write(std::uint64_t count, const void* buffer) {
  if (count == 0) return 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() - kGrowthSlack;
  if (count > static_cast<std::uint64_t>(kMax - position_)) return 0;
  const std::int64_t writtenEnd = position_ + static_cast<std::int64_t>(count);
  if (writtenEnd > length_) {
    // The visible length takes the slack after the written data; the block grows geometrically.
    const std::int64_t newLength = writtenEnd + kGrowthSlack;
    if (!Reserve(newLength)) return 0;
    std::memset(data_ + length_, 0, static_cast<std::size_t>(newLength - length_));
    length_ = newLength;
  }
  std::memcpy(data_ + position_, buffer, count);
  position_ = writtenEnd;
  return count;
}

std::uint64_t TMemFile::GetBufferPtr(std::uint16_t command, std::uint64_t size, std::uint8_t** begin,
                                     std::uint8_t** end) {
  switch (command) {
    case kBufferQuery:
      return 1;
    case kBufferCommit: {
      // The committed bytes must exist in the block: a commit past it grows an owned block
      // (zero-filled) and is refused for a borrowed one, so the length never claims memory
      // that is not there.
      if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - position_)) return 0;
      const std::int64_t target = position_ + static_cast<std::int64_t>(size);
      if (target > length_ && !Reserve(target)) return 0;
      position_ = target;
      length_ = std::max(length_, position_);
      return 0;
    }
    case kBufferWriteWindow:
      return 0;
    default: {
      const std::uint64_t available = static_cast<std::uint64_t>(length_ - position_);
      const std::uint64_t window = std::min(size, available);  // all ones: up to the end
      if (begin) *begin = data_ + position_;
      if (end) *end = data_ + position_ + window;
      position_ += static_cast<std::int64_t>(window);
      return window;
    }
  }
}
