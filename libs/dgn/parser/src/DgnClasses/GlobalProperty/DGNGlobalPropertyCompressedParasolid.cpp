#include "DgnReader.h"
#include "dgn/DgnFileStorage.h"
#include "dgn/DgnGlobalProperty.h"

namespace {

constexpr std::uint64_t kHeaderWords = 10;  // the tenth is the number of entries

}  // namespace

DgnError DGNGlobalPropertyCompressedParasolid::Parse(DgnFileStorage& storage) {
  return DgnLogged(storage.GetLogger(), "DGNGlobalPropertyCompressedParasolid::Parse",
                   DGNGlobalPropertyBuffer::Parse(storage));
}

DgnError DGNGlobalPropertyCompressedParasolid::ParseContents(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNGlobalPropertyCompressedParasolid::ParseContents";
  if (buffer.empty()) return DgnNullError(storage.GetLogger(), kMethod);  // nothing was read
  // The inflated payload is read through an archive of its own, over the bytes in place.
  DgnArchive payload(TMemFile::Create(buffer.size(), buffer.data(), false));
  DgnByteReader in(&payload, storage.GetLogger(), kMethod);
  std::uint32_t count = 0;
  DGN_TRY(in.Drop(kHeaderWords - 1));
  DGN_TRY(in.U32(count));
  for (std::uint32_t i = 0; i < count; ++i) {
    DGN_TRY(in.Skip(kEntryFixedSize));
    std::int32_t length = 0;
    DGN_TRY(in.I32(length));
    if (length < 0) return in.Fail(kInvalidValue);
    if (!in.Holds(static_cast<std::uint64_t>(length))) return in.Fail(kBadSize, kTextBadSize);
    bodies.emplace_back(in.Position(), length);
    DGN_TRY(in.Skip(static_cast<std::uint64_t>(length)));
  }
  if (!in.AtEnd()) return in.Fail(kBadSize);
  return kSuccess;
}
