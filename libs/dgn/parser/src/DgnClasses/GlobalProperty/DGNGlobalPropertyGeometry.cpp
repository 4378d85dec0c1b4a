/*
 * Reads a global property whose payload is a run of sub-properties, each a two-byte type, a
 * four-byte size and its content. Parse reads the common part and one word, then ParseContents
 * calls ParseProperty until the archive reaches startPosition plus elementSize. Every successful
 * ParseProperty ends with a seek to the declared end of its record, so a sub-property that reads
 * too little or too much doesn't shift the next one.
 */
#include "DgnReader.h"
#include "dgn/DgnGlobalProperty.h"
#include "dgn/DgnProperty.h"

namespace {

enum SubType : std::uint16_t {
  kPoints = 9,
  kMatrix = 13,
  kGeometry = 24,
  kMesh = 25,
  kTransformation = 34,
  kTwoWords = 40,
  kEightShorts = 41,
};

// These types become a base DGNProperty, whose Parse skips the content, so just their type and
// size are kept.
bool IsPlain(std::uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 5:
    case 7:
    case 11:
    case 21:
    case 28:
    case 29:
    case 30:
    case 31:
      return true;
    default:
      return false;
  }
}

// Returns null for a type without a class, kTwoWords and kEightShorts included; such a record is
// stepped over and adds nothing to the list.
std::shared_ptr<DGNProperty> MakeProperty(std::uint16_t type) {
  switch (type) {
    case kPoints:
      return std::make_shared<DGNPropertyPoints>();
    case kMatrix:
      return std::make_shared<DGNPropertyMatrix>();
    case kGeometry:
      return std::make_shared<DGNPropertyGeometry>();
    case kMesh:
      return std::make_shared<DGNPropertyMesh>();
    case kTransformation:
      return std::make_shared<DGNPropertyTransformation>();
    default:
      return IsPlain(type) ? std::make_shared<DGNProperty>() : nullptr;
  }
}

}  // namespace

DgnError DGNGlobalPropertyGeometry::Parse(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNGlobalPropertyGeometry::Parse");
  DGN_TRY(DGNGlobalProperty::Parse(storage));
  DGN_TRY(in.Open());
  DGN_TRY(in.U16(payloadWord));
  (void)ParseContents(storage);
  // The seek runs whatever ParseContents returned: after a failure the sub-properties already
  // collected stay, and the result is that of the seek.
  return SeekToEndOfGlobalProperty(storage);
}

DgnError DGNGlobalPropertyGeometry::ParseContents(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNGlobalPropertyGeometry::ParseContents");
  DGN_TRY(in.Open());
  const std::int64_t end = startPosition + static_cast<std::int64_t>(elementSize);
  while (static_cast<std::int64_t>(in.Position()) < end) {
    std::shared_ptr<DGNProperty> property;
    // Each success moves the archive on by at least the two type bytes, even for a size of 0, so
    // the loop ends.
    DGN_TRY(in.Check(ParseProperty(storage, property)));
    if (property) properties.push_back(std::move(property));
  }
  return kSuccess;
}

DgnError DGNGlobalPropertyGeometry::ParseProperty(DgnFileStorage& storage,
                                                  std::shared_ptr<DGNProperty>& property) {
  DgnReader in(storage, "DGNGlobalPropertyGeometry::ParseProperty");
  DGN_TRY(in.Open());
  std::uint16_t type = 0;
  std::uint32_t size = 0;
  DGN_TRY(in.U16(type));
  // Taken after the type but before the size, because the size counts its own four bytes: a size
  // of 10 means 6 bytes of content.
  const auto position = static_cast<std::int64_t>(in.Position());
  DGN_TRY(in.U32(size));
  DGN_TRY(ValidateSubPropertySize(storage, position, size));
  property = MakeProperty(type);
  if (property) {
    // Both fields must be set before Parse, which tests elementSize first. The result of Parse is
    // dropped, so a property that fails is still listed with what it had read.
    property->subType = type;
    property->elementSize = size;
    (void)property->Parse(storage);
  } else if (type == kTwoWords && size > 11) {
    DGN_TRY(in.Drop(2));
  } else if (type == kEightShorts && size > 19) {
    DGN_TRY(in.Drop(8, 2));
  }
  return SeekToEndOfSubProperty(storage, position, size);
}

DgnError DGNGlobalPropertyGeometry::ValidateSubPropertySize(DgnFileStorage& storage, std::int64_t position,
                                                            std::uint32_t size) const {
  // The sum is made in 64 bits, so a huge size cannot wrap. A record may end exactly where the
  // global property ends.
  if (position + static_cast<std::int64_t>(size) > startPosition + static_cast<std::int64_t>(elementSize)) {
    return DgnLogged(storage.GetLogger(), "DGNGlobalPropertyGeometry::ValidateSubPropertySize",
                     kInvalidValue);
  }
  return kSuccess;
}

DgnError DGNGlobalPropertyGeometry::SeekToEndOfSubProperty(DgnFileStorage& storage, std::int64_t position,
                                                           std::uint32_t size) {
  DgnReader in(storage, "DGNGlobalPropertyGeometry::SeekToEndOfSubProperty");
  DGN_TRY(in.Open());
  const std::int64_t end = position + static_cast<std::int64_t>(size);
  if (static_cast<std::int64_t>(in.Position()) == end) return kSuccess;
  return in.Seek(end);
}
