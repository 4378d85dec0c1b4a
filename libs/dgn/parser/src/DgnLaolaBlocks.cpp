// Streams into blocks: the header before a stream's zlib data, and its inflation.
#include "dgn/DgnLaolaStorage.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "DgnLaolaBlockPaths.h"
#include "DgnLog.h"

using namespace dgn_laola;

namespace {

constexpr std::uint16_t kZlibHeader = 0x5E78;  // the bytes 78 5E, the only zlib header accepted
constexpr std::uint32_t kEmptyTag1 = 0x0000FFFE;
constexpr std::uint32_t kEmptyTag2 = 0xFFFFFFFF;
constexpr std::uint32_t kLongHeaderTag = 0x00040001;
// The zlib data starts this many bytes into the stream by default, and at kLongHeader when the
// first word is kLongHeaderTag.
constexpr std::uint64_t kShortHeader = 16;
constexpr std::uint64_t kLongHeader = 20;
// Up to seven unread bytes after the zlib stream still count as success; with eight, DgnInflate
// answers kInvalidValue although the data itself inflated.
constexpr std::uint64_t kTrailerTolerated = 7;
constexpr std::uint64_t kFirstCapacity = 0x10000;
// Element streams inflate to four to six times their size; a first buffer of eight times
// inflates most in one pass (the untouched rest of a large buffer is never made resident).
constexpr std::uint64_t kFirstRatio = 8;
constexpr std::uint64_t kZlibLimit = 0xFFFFFFFFull;  // zlib lengths may be 32-bit

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// Inflates one zlib stream by trying ever larger buffers, starting over from the first input byte
// each time. Failures leave out empty, except one: when too many bytes follow the stream, out
// holds the whole inflated data beside kInvalidValue. UncompressData relies on that difference.
DgnError DgnInflate(const std::uint8_t* data, std::uint64_t size, std::vector<std::uint8_t>& out,
                    std::uint64_t limit, int* zlibStatus) {
  out.clear();
  if (zlibStatus) *zlibStatus = Z_OK;
  if (size == 0) return kSuccess;
  if (size > kZlibLimit) return kAllocationError;
  const bool limited = limit != kDgnNoInflateLimit;
  // One byte above the limit lets an oversized stream show itself. With a limit of 100 the buffer
  // may reach 101 bytes: a stream of 101 bytes inflates and fails the test on produced, and a
  // longer one runs out of room at the ceiling. Both give kInvalidValue.
  const std::uint64_t ceiling = limited ? std::min(limit + 1, kZlibLimit) : kZlibLimit;
  // Start from a multiple of the input: most streams then inflate in one pass.
  std::uint64_t capacity = std::min(ceiling, std::max(kFirstCapacity, size * kFirstRatio));
  for (;;) {
    // The nothrow form turns a buffer that cannot be had into kAllocationError instead of an
    // exception.
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[capacity]);
    if (!buffer) return kAllocationError;
    uLongf produced = static_cast<uLongf>(capacity);
    // In and out: uncompress2 takes the input length here and puts back how many bytes it used,
    // from which the trailing bytes are counted below.
    uLong consumed = static_cast<uLong>(size);
    const int status = uncompress2(buffer.get(), &produced, data, &consumed);
    if (zlibStatus) *zlibStatus = status;
    if (status == Z_OK) {
      if (limited && produced > limit) return kInvalidValue;
      out.assign(buffer.get(), buffer.get() + produced);
      return size - consumed <= kTrailerTolerated ? DgnError(kSuccess) : DgnError(kInvalidValue);
    }
    // Z_BUF_ERROR means the buffer was too small, so only that status leads to another pass. Input
    // that ends early comes back as Z_DATA_ERROR while room is left.
    if (status != Z_BUF_ERROR) return status == Z_MEM_ERROR ? kAllocationError : kInvalidValue;
    if (capacity >= ceiling) return limited ? kInvalidValue : kAllocationError;
    capacity = std::min(ceiling, capacity * 2);
  }
}

// Finds where the zlib data of a stream begins and passes it on with the header's first word as
// tag. A stream whose layout is not recognised makes no block and still counts as success, so it
// does not end the walk in ProcessEntry; a failed read or inflation does.
DgnError DgnLaolaStorage::MakeBlock(TLaolaDirectoryEntry& entry, const TString& path) {
  constexpr const char* kMethod = "DgnLaolaStorage::ProcessEntry";
  std::unique_ptr<TByteBuffer> stream;
  DGN_LOG_TRY(kMethod, GetEntryStream(&entry, static_cast<std::uint64_t>(entry.streamSize), stream));
  if (!stream) return DgnNullError(GetLogger(), kMethod);
  const std::uint8_t* bytes = stream->Data();
  const std::uint64_t length = stream->Size();
  std::uint64_t offset = 0;
  std::uint32_t tag = 0;
  auto zlibAt = [&](std::uint64_t at) {
    // The length test comes first, so that neither byte is read beyond the stream.
    return at + 2 <= length && (bytes[at] | (bytes[at + 1] << 8)) == kZlibHeader;
  };
  if (!zlibAt(0)) {
    if (length < 4) return kSuccess;
    tag = Le32(bytes);
    if (tag == kEmptyTag1 || tag == kEmptyTag2) return kSuccess;
    // A first word of 0x00040001 puts the data at byte 20 and is stored as tag 0. Another word,
    // say 5, puts it at byte 16 and is kept as tag 5. A stream that starts directly with zlib data
    // also has tag 0.
    offset = tag == kLongHeaderTag ? kLongHeader : kShortHeader;
    if (tag == kLongHeaderTag) tag = 0;
    if (!zlibAt(offset)) {
      // The warning is for streams long enough to have held the two zlib bytes at the offset;
      // shorter ones are passed over silently.
      if (offset + 2 <= length && GetLogger()) {
        TString line;
        (void)line.Format("Warning in DgnLaolaStorage::UncompressData at line %d: unexpected value\n",
                          __LINE__);
        DgnLogText(GetLogger(), 1, line.CStr());
      }
      return kSuccess;
    }
  }
  DGN_LOG_TRY(kMethod, UncompressData(bytes + offset, length - offset, path, tag));
  return kSuccess;
}

DgnError DgnLaolaStorage::UncompressData(const std::uint8_t* data, std::uint64_t size, const TString& path,
                                         std::uint32_t tag) {
  if (size == 0) return kSuccess;
  std::vector<std::uint8_t> inflated;
  int zlibStatus = Z_OK;
  const DgnError status = DgnInflate(data, size, inflated, kDgnNoInflateLimit, &zlibStatus);
  // An empty result means nothing usable was inflated. A failure with data present is the case of
  // trailing bytes, which goes on to make a block.
  if (!status.IsOk() && inflated.empty()) {
    if (GetLogger()) {
      const char* text =
          status.GetCode() == kAllocationError
              ? "Error in DgnLaolaStorage::UncompressData at line %d: allocation fails\n"
          : zlibStatus == Z_DATA_ERROR
              ? "Error in DgnLaolaStorage::UncompressData at line %d: uncompression fails due to input data "
                "invalid or incomplete\n"
              : "Error in DgnLaolaStorage::UncompressData at line %d: uncompression returns unexpected "
                "value\n";
      TString line;
      (void)line.Format(text, __LINE__);
      DgnLogText(GetLogger(), 0, line.CStr());
    }
    return status;
  }
  // The first block under a path stays and later data for the same path is dropped. Replacing it
  // would leave dangling the plain pointers that IndexBlock keeps in blocksByModel_.
  auto [where, made] = blocks_.try_emplace(path, nullptr);
  if (made) {
    where->second = std::make_unique<DgnV8Block>(path, std::move(inflated), tag);
    // Streams that are never read keep nothing.
    if (ContainsAny(path, kNeverRead)) where->second->Release();
  }
  if (!status.IsOk() && GetLogger()) {
    TString line;
    (void)line.Format(
        "Error in DgnLaolaStorage::UncompressData at line %d: additional data found after compressed block "
        "\n",
        __LINE__);
    DgnLogText(GetLogger(), 0, line.CStr());
  }
  // With trailing bytes the block is already in blocks_, yet the failure still goes back to the
  // caller.
  return status;
}
