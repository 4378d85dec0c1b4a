// One property record of an association block: its class by stored type, and its frame.
#include "dgn/DgnLaolaStorage.h"

#include "DgnReader.h"
#include "dgn/DgnGlobalProperty.h"

namespace {

// The property class of a stored type (a geometry property with flags 1 holds a matrix).
DgnError MakeGlobalProperty(std::uint16_t type, std::uint16_t flags,
                            std::shared_ptr<DGNGlobalProperty>& made) {
  switch (type) {
    case kDgnPropertyParasolid:
      made = std::make_shared<DGNGlobalPropertyCompressedParasolid>();
      break;
    case kDgnPropertyExtendedColors:
      made = std::make_shared<DGNExtendedColors>();
      break;
    case kDgnPropertyGeometry:
      if (flags == 0) {
        made = std::make_shared<DGNGlobalPropertyGeometry>();
      } else if (flags == 1) {
        made = std::make_shared<DGNGlobalPropertyMatrix>();
      } else {
        return kDgnInvalidEntityType;
      }
      break;
    case kDgnPropertyMatrix:
      made = std::make_shared<DGNGlobalPropertyMatrix>();
      break;
    default:
      return kNotSupported;
  }
  return kSuccess;
}

}  // namespace

DgnError DgnLaolaStorage::ReadGlobalProperty(const TString& blockPath, std::uint64_t elementId,
                                             std::uint32_t index, DgnElementPtr& property) {
  constexpr const char* kMethod = "DgnLaolaStorage::ReadGlobalProperty";
  DgnReader in(*this, kMethod);
  DGN_TRY(in.Open());
  if (in.AtEnd()) return kEndOfArchive;
  const std::uint64_t start = in.Position();
  std::uint16_t flags = 0;
  std::uint16_t type = 0;
  DGN_TRY(in.U16(flags));
  DGN_TRY(in.U16(type));
  // The record's stored size: every property, read or refused, ends at start + 16 + it.
  std::uint32_t words[2] = {};
  DGN_TRY(in.U32s(words, 2));
  DGN_TRY(in.Move(-8));
  const std::uint64_t end =
      start + DGNGlobalProperty::kRecordHeaderSize + (words[1] & DGNGlobalProperty::kSizeMask);
  std::shared_ptr<DGNGlobalProperty> made;
  DgnError result = MakeGlobalProperty(type, flags, made);
  if (made) {
    made->typeId = type;
    made->name = blockPath;
    made->elementHeader.elementId = static_cast<std::int64_t>(elementId);
    made->index = index;
    property = made;
    result = made->Parse(*this);
  }
  if (end <= in.Length() && in.Position() != end) DGN_TRY(in.Seek(static_cast<std::int64_t>(end)));
  return result;
}
