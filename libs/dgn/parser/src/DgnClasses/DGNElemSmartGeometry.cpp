#include <cstring>

#include "DgnReader.h"
#include "dgn/DgnSmartGeometry.h"

namespace {

constexpr const char* kMethod = "DGNElemSmartGeometry::Parse";
// Bytes from record offset 4 to the data: first element, continuation.
constexpr std::uint64_t kV8FirstData = 60;
constexpr std::uint64_t kV8NextData = 40;
// V7 record offsets.
constexpr std::uint64_t kV7Length = 40;
constexpr std::uint64_t kV7Marker = 44;
constexpr std::uint64_t kV7Sequence = 52;
constexpr std::uint64_t kV7Total = 56;
constexpr std::uint64_t kV7Count = 60;
constexpr std::uint64_t kV7FirstData = 68;
constexpr std::uint64_t kV7NextData = 56;

}  // namespace

DgnError DGNSmartGeometryInterface::WriteBufferToFile(const TString& path) const {
  auto file = TStdioFile::Open(path, kOpenWrite);
  if (!file) return kCantOpenFile;
  const bool complete = file->Write(size, data) == size;
  const TError flushed = file->Flush();
  if (!complete || !flushed.IsOk()) return kNotEnoughBytesWritten;
  return kSuccess;
}

void DGNSmartGeometryInterface::ReleaseBuffer() {
  std::vector<std::uint8_t>().swap(storage_);
  data = nullptr;
  size = 0;
}

std::uint8_t* DGNSmartGeometryInterface::Grow(std::uint64_t count) {
  const std::uint64_t end = size + count;
  if (end > storage_.capacity()) {
    try {
      storage_.reserve(std::max<std::uint64_t>(end, storage_.capacity() * 2));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  storage_.resize(end);
  data = storage_.data();
  std::uint8_t* room = data + size;
  size = end;
  return room;
}

void DGNElemSmartGeometry::AdvanceChain(DgnFileStorage& storage) {
  DGNInfo& info = storage.Info();
  if (info.smartGeometryIndex != info.smartGeometryLastIndex) {
    ++info.smartGeometryIndex;
  } else {
    info.CloseSmartGeometryChain();
  }
}

DgnError DGNElemSmartGeometry::BreakChain(DgnFileStorage& storage, const DgnError& error) {
  DGNInfo& info = storage.Info();
  if (info.smartGeometryOwner) {
    info.smartGeometryOwner->ReleaseBuffer();
    info.smartGeometryOwner->filled = 0;
  }
  info.CloseSmartGeometryChain();
  return DgnLogged(storage.GetLogger(), kMethod, error);
}

DgnError DGNElemSmartGeometry::ReadGeometryBuffer(DgnFileStorage& storage, std::uint64_t count,
                                                  std::uint64_t v7Offset) {
  constexpr const char* kRead = "DGNElemSmartGeometry::ReadGeometryBuffer";
  DGNElemSmartGeometry* owner = storage.Info().smartGeometryOwner.get();
  if (!owner) return kNullPointer;
  std::uint8_t* room = owner->Grow(count);
  if (!room) {
    owner->ReleaseBuffer();
    return DgnLogged(storage.GetLogger(), kRead, kAllocationError, kTextAllocation);
  }
  DgnReader in(storage, kRead);
  DgnError read = kSuccess;
  if (storage.GetVersion() == kDgnV8) {
    read = in.Open();
    if (read.IsOk()) read = in.Bytes(room, count);
  } else if (const std::uint8_t* bytes = storage.RecordBytes(v7Offset, count)) {
    std::memcpy(room, bytes, count);
  } else {
    read = in.Fail(kInvalidValue);
  }
  if (!read.IsOk()) {
    owner->size -= count;  // only bytes really read count
    return read;
  }
  owner->filled += count;
  return kSuccess;
}

DgnError DGNElemSmartGeometry::Parse(DgnFileStorage& storage) {
  const bool chainOpen = storage.Info().smartGeometryIndex != 0;
  const DgnError result = storage.GetVersion() == kDgnV8 ? ParseV8(storage) : ParseV7(storage);
  // A bad piece spoils the whole chain: its owner keeps nothing and the chain closes.
  if (!result.IsOk() && (chainOpen || storage.Info().smartGeometryOwner.get() == this)) {
    return BreakChain(storage, result);
  }
  return result;
}

DgnError DGNElemSmartGeometry::ParseV8(DgnFileStorage& storage) {
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGNInfo& info = storage.Info();
  const bool first = info.smartGeometryIndex == 0;
  if (first) {
    std::int32_t continuations = 0;
    DGN_TRY(in.I32(continuations));
    if (continuations < 0) return in.Fail(kInvalidValue);
    std::uint32_t zero = 0;
    char marker[8] = {};
    DGN_TRY(in.U32(zero));
    if (zero != 0) return in.Check(SeekToEndOfElement(storage, in.start));
    DGN_TRY(in.Bytes(marker, sizeof marker));
    if (std::memcmp(marker, kMarker, sizeof marker) != 0)
      return in.Check(SeekToEndOfElement(storage, in.start));
    info.smartGeometryOwner = std::static_pointer_cast<DGNElemSmartGeometry>(storage.CurrentElement());
    info.smartGeometryLastIndex = static_cast<std::uint32_t>(continuations);
    std::int32_t total = 0;
    DGN_TRY(in.Drop(1));
    DGN_TRY(in.I32(total));
    if (total < 0) return in.Fail(kInvalidValue);
    announcedSize = static_cast<std::uint64_t>(total);
  }
  std::int32_t length = 0;
  DGN_TRY(in.I32(length));
  if (length < 0) return in.Fail(kInvalidValue);
  if (!first) {
    DGN_TRY(in.U32(sequenceNumber));
    if (sequenceNumber != info.smartGeometryIndex) return in.Fail(kInvalidValue);
  }
  const std::uint64_t consumed = in.Position() - static_cast<std::uint64_t>(in.start);
  if (consumed != (first ? kV8FirstData : kV8NextData)) return in.Fail(kInvalidValue);
  if (length > 0) {
    if (consumed + static_cast<std::uint64_t>(length) > 2ull * elementHeader.words)
      return in.Fail(kInvalidValue);
    DGN_TRY(ReadGeometryBuffer(storage, static_cast<std::uint64_t>(length), 0));
  }
  AdvanceChain(storage);
  return in.Finish(*this);
}

DgnError DGNElemSmartGeometry::ParseV7(DgnFileStorage& storage) {
  DGN_TRY(DgnV7Core(storage, *this, kMethod));
  DGNInfo& info = storage.Info();
  const std::int32_t length = storage.GetInt32(kV7Length);
  if (length < 0) return kInvalidValue;
  const bool first = info.smartGeometryIndex == 0;
  if (!first) {
    sequenceNumber = static_cast<std::uint32_t>(storage.GetInt32(kV7Sequence));
    if (sequenceNumber != info.smartGeometryIndex) return kInvalidValue;
  } else {
    const std::uint8_t* marker = storage.RecordBytes(kV7Marker, 8);
    if (!marker || std::memcmp(marker, kMarker, 8) != 0 || storage.GetUInt8(kV7Sequence) != 0)
      return kSuccess;
    const std::int32_t total = storage.GetInt32(kV7Total);
    if (total < 0) return kInvalidValue;
    announcedSize = static_cast<std::uint64_t>(total);
    const std::int32_t count = storage.GetInt32(kV7Count);
    if (count < 1) return kInvalidValue;
    info.smartGeometryOwner = std::static_pointer_cast<DGNElemSmartGeometry>(storage.CurrentElement());
    info.smartGeometryLastIndex = static_cast<std::uint32_t>(count - 1);
  }
  if (length > 0) {
    const std::uint64_t offset = first ? kV7FirstData : kV7NextData;
    if (offset + static_cast<std::uint64_t>(length) > info.currentElementSize) return kInvalidValue;
    DGN_TRY(ReadGeometryBuffer(storage, static_cast<std::uint64_t>(length), offset));
  }
  AdvanceChain(storage);
  return kSuccess;
}
