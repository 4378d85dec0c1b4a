#include <cstring>

#include "DgnLog.h"
#include "dgn/DgnFileStorage.h"
#include "dgn/DgnGlobalProperty.h"

namespace {

constexpr std::uint64_t kHeaderWords = 10;  // the tenth is the number of entries

// A bounded cursor over the inflated payload.
struct Cursor {
  const std::vector<std::uint8_t>& bytes;
  std::uint64_t at = 0;

  std::uint64_t Left() const { return bytes.size() - at; }
  DgnError U32(std::uint32_t& value) {
    if (Left() < 4) return kEndOfArchive;
    std::memcpy(&value, bytes.data() + at, 4);
    at += 4;
    return kSuccess;
  }
  DgnError Skip(std::uint64_t count) {
    if (Left() < count) {
      at = bytes.size();
      return kEndOfArchive;
    }
    at += count;
    return kSuccess;
  }
};

}  // namespace

DgnError DGNGlobalPropertyCompressedParasolid::Parse(DgnFileStorage& storage) {
  return DgnLogged(storage.GetLogger(), "DGNGlobalPropertyCompressedParasolid::Parse",
                   DGNGlobalPropertyBuffer::Parse(storage));
}

DgnError DGNGlobalPropertyCompressedParasolid::ParseContents(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNGlobalPropertyCompressedParasolid::ParseContents";
  TLogger* logger = storage.GetLogger();
  if (buffer.empty()) return DgnNullError(logger, kMethod);  // nothing was read
  Cursor in{buffer};
  std::uint32_t count = 0;
  DGN_TRY(DgnLogged(logger, kMethod, in.Skip(4 * (kHeaderWords - 1))));
  DGN_TRY(DgnLogged(logger, kMethod, in.U32(count)));
  for (std::uint32_t i = 0; i < count; ++i) {
    DGN_TRY(DgnLogged(logger, kMethod, in.Skip(kEntryFixedSize)));
    std::uint32_t stored = 0;
    DGN_TRY(DgnLogged(logger, kMethod, in.U32(stored)));
    const auto length = static_cast<std::int32_t>(stored);
    if (length < 0) return DgnLogged(logger, kMethod, kInvalidValue);
    if (static_cast<std::uint64_t>(length) > in.Left())
      return DgnLogged(logger, kMethod, kBadSize, kTextBadSize);
    bodies.emplace_back(in.at, length);
    in.at += static_cast<std::uint64_t>(length);
  }
  if (in.Left() != 0) return DgnLogged(logger, kMethod, kBadSize);
  return kSuccess;
}
