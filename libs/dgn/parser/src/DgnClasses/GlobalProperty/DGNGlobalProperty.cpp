#include "dgn/DgnGlobalProperty.h"

#include "DgnReader.h"
#include "dgn/DgnLaolaStorage.h"

DgnError DGNGlobalPropertyHeader::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNGlobalPropertyHeader::Parse");
  DGN_TRY(in.Open());
  DGN_TRY(in.Drop(1));
  DGN_TRY(in.U32(elementSize));
  DGN_TRY(in.Drop(2));
  DGN_TRY(in.U64(ownerElementId));
  return in.U32(propertyCount);
}

DgnError DGNGlobalProperty::ParseHeader(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNGlobalProperty::ParseHeader");
  DGN_TRY(in.Open());
  DGN_TRY(in.U32(headerWord));
  DGN_TRY(in.U32(elementSize));
  elementSize &= kSizeMask;
  DGN_TRY(in.Drop(1));
  startPosition = static_cast<std::int64_t>(in.Position());
  return kSuccess;
}

DgnError DGNGlobalProperty::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNGlobalProperty::Parse");
  DGN_TRY(in.Check(ParseHeader(storage)));
  if (parseBody) return kSuccess;
  DGN_TRY(in.Check(SeekToEndOfGlobalProperty(storage)));
  return kNotSupported;
}

DgnError DGNGlobalProperty::ParseContents(DgnFileStorage&) {
  return kNotSupported;
}

DgnError DGNGlobalProperty::SeekToEndOfGlobalProperty(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNGlobalProperty::SeekToEndOfGlobalProperty");
  DGN_TRY(in.Open());
  const std::int64_t end = startPosition + static_cast<std::int64_t>(elementSize);
  const auto position = static_cast<std::int64_t>(in.Position());
  if (position < end) return in.Move(end - position);
  return kSuccess;
}

DgnError DGNGlobalPropertyBuffer::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNGlobalPropertyBuffer::Parse");
  DGN_TRY(DGNGlobalProperty::Parse(storage));
  DGN_TRY(in.Open());
  std::uint32_t kind = 0;
  DGN_TRY(in.U32(kind));
  if (elementSize < 4) return kInvalidValue;
  elementSize -= 4;
  if (kind == kRaw) {
    if (elementSize > 0) {
      if (!in.Holds(elementSize)) return in.Fail(kBadSize, kTextBadSize);
      buffer.resize(elementSize);
      bufferSize = elementSize;
      DGN_TRY(in.Bytes(buffer.data(), elementSize));
    }
  } else if (kind == kCompressed) {
    if (elementSize < 4) return kInvalidValue;
    std::uint32_t expected = 0;
    DGN_TRY(in.U32(expected));
    const std::uint64_t compressed = elementSize - 4ull;
    if (!in.Holds(compressed)) return in.Fail(kBadSize, kTextBadSize);
    std::vector<std::uint8_t> bytes(compressed);
    DGN_TRY(in.Bytes(bytes.data(), compressed));
    // Inflated straight into the property, stopping once it passes the size it announces.
    std::vector<std::uint8_t> inflated;
    DGN_TRY(in.Check(DgnInflate(bytes.data(), compressed, inflated, expected)));
    if (inflated.size() != expected) return kInvalidValue;
    buffer = std::move(inflated);
    bufferSize = buffer.size();
  }
  return ParseContents(storage);
}

DgnError DGNGlobalPropertyMatrix::Parse(DgnFileStorage& storage) {
  constexpr std::uint32_t kMatrixBytes = 96;
  DgnReader in(storage, "DGNGlobalPropertyMatrix::Parse");
  DGN_TRY(in.Check(DGNGlobalProperty::Parse(storage)));
  DGN_TRY(in.Open());
  if (elementSize != kMatrixBytes) return kBadSize;
  return in.Doubles(matrix.data(), matrix.size());
}
