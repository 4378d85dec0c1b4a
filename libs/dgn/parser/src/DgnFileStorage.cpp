/*
 * Reads elements from the archive and builds trees from headers and their children, for V7 and V8
 * files. ReadElement finds the type and level, and ProcessElement has the factory make the object
 * and lets it parse itself. The children of a header are read by a separate call to
 * ParseSubElements, which must follow while the archive still stands behind the header. V8 counts
 * children in records, V7 in bytes. The offset and size in info_ describe the latest record read,
 * so reading a child overwrites those of its parent.
 */
#include "dgn/DgnFileStorage.h"

#include <algorithm>
#include <cstring>

#include "DgnLog.h"
#include "DgnReader.h"
#include "dgn/DgnSmartGeometry.h"

namespace {

constexpr std::uint32_t kV8FirstElementEnd = 128;  // V8 types of 128 and more end a block
constexpr std::uint32_t kV8MinimumWords = 16;      // a framed record holds its element header
constexpr std::uint8_t kV7EndMarker = 0xFF;
constexpr std::uint8_t kV7ThreeD = 0xC8;
constexpr std::uint32_t kHeaderClass = DgnClass::DGNElemHeader;

}  // namespace

DGNInfo::~DGNInfo() = default;

void DGNInfo::CloseSmartGeometryChain() {
  smartGeometryIndex = 0;
  smartGeometryLastIndex = 0;
  smartGeometryOwner.reset();
}

DgnFileStorage::DgnFileStorage() : elementBuffer_(std::make_unique<std::uint8_t[]>(kElementBufferSize)) {}
DgnFileStorage::~DgnFileStorage() = default;

// From here to UncompressData the bodies use no data: they give zero, null or an error whatever
// the arguments, and Rad50ToAscii leaves its output untouched.
std::int32_t DgnFileStorage::GetDgnInt32(std::uint64_t) const {
  return 0;
}
void DgnFileStorage::Rad50ToAscii(std::uint16_t, char[4]) const {}
DgnError DgnFileStorage::FindEntry(const TString&, DgnFileEntry*&) {
  return kInvalidValue;
}
DgnError DgnFileStorage::OpenEntryStream(DgnFileEntry*, std::uint64_t, std::unique_ptr<TFile>&) {
  return kInvalidValue;
}
double DgnFileStorage::GetDgnInt32AsDouble(std::uint64_t) const {
  return 0.0;
}
double DgnFileStorage::GetVaxDouble(std::uint64_t) const {
  return 0.0;
}
const std::uint8_t* DgnFileStorage::GetPointer(std::uint64_t) const {
  return nullptr;
}
std::int8_t DgnFileStorage::GetInt8(std::uint64_t) const {
  return 0;
}
std::uint8_t DgnFileStorage::GetUInt8(std::uint64_t) const {
  return 0;
}
std::int16_t DgnFileStorage::GetInt16(std::uint64_t) const {
  return 0;
}
std::uint16_t DgnFileStorage::GetUInt16(std::uint64_t) const {
  return 0;
}
std::int32_t DgnFileStorage::GetInt32(std::uint64_t) const {
  return 0;
}
std::uint32_t DgnFileStorage::GetUInt32(std::uint64_t) const {
  return 0;
}
DgnError DgnFileStorage::ParseXmlBuffer(const char*, std::int64_t, pugi::xml_document&) {
  return kNotSupported;
}
DgnError DgnFileStorage::UncompressData(const std::uint8_t*, std::uint64_t, const TString&, std::uint32_t) {
  return kNotSupported;
}

const std::uint8_t* DgnFileStorage::RecordBytes(std::uint64_t offset, std::uint64_t count) const {
  const std::uint64_t size = info_.currentElementSize;
  // Written as a subtraction because offset + count could wrap. In a record of 100 bytes, offset
  // 96 with count 4 passes and count 5 gives null.
  if (offset > size || count > size - offset) return nullptr;
  // Points into the shared element buffer, so the bytes last until ParseHeader reads the next
  // record.
  return elementBuffer_.get() + offset;
}

DgnError DgnFileStorage::GetFileVersion(std::uint32_t& out) {
  DgnError result = kSuccess;
  // Zero stands for a version not yet determined; once it is nonzero the file isn't parsed for it
  // again.
  if (version == 0) result = ParseVersion(version);
  out = version;
  return result;
}

DgnError DgnFileStorage::InitFileInfo() {
  constexpr const char* kMethod = "DgnFileStorage::InitFileInfo";
  DgnReader in(*this, kMethod);
  DGN_TRY(in.Open());
  DGN_TRY(in.Seek(0));
  info_.elementCounter = 0;
  info_.controlBlockApplied = false;
  info_.scale = 1.0;
  info_.CloseSmartGeometryChain();
  std::uint8_t first = 0;
  DGN_TRY(in.U8(first));
  info_.dimension = first == kV7ThreeD ? 3 : 2;
  // Goes back over the byte that was read for the dimension, so that reading starts at the first
  // element.
  return in.Seek(0);
}

DgnError DgnFileStorage::ParseHeader(std::uint8_t& level, std::uint32_t& type, std::uint8_t& complex,
                                     std::uint32_t& size) {
  constexpr const char* kMethod = "DgnFileStorage::ParseHeader";
  if (!GetArchive()) return kNullPointer;
  // For V8 the outputs stay untouched; ReadElement comes here for other versions only.
  if (GetVersion() == kDgnV8) return kSuccess;
  DgnReader in(*this, kMethod);
  std::uint8_t head[4] = {};
  DGN_TRY(in.Bytes(head, sizeof head));
  // Must be tested before the masks, which would turn the marker into level 63 and type 127.
  if (head[0] == kV7EndMarker && head[1] == kV7EndMarker) return kEndOfArchive;
  level = head[0] & 0x3F;
  complex = head[0] & 0x80;
  type = head[1] & 0x7F;
  // The length is a little-endian count of two-byte words after the four header bytes: 0x10, 0x01
  // is 272 words, so 548 bytes. The largest result, 131074, has to fit the element buffer.
  size = (head[2] | (head[3] << 8)) * 2u + 4u;
  info_.currentElementSize = size;
  // The header is stored too, so offsets given to RecordBytes count from the first byte of the
  // record.
  std::memcpy(elementBuffer_.get(), head, sizeof head);
  return in.Bytes(elementBuffer_.get() + sizeof head, size - sizeof head);
}

DgnError DgnFileStorage::ProcessElement(std::uint32_t type, std::uint32_t level, DgnElementPtr& element) {
  constexpr const char* kMethod = "DgnFileStorage::ProcessElement";
  DGN_TRY(DgnLogged(GetLogger(), kMethod, CreateElement(static_cast<std::int32_t>(type), level, element)));
  if (!element) return kDgnInvalidEntityType;
  current_ = element;
  // On failure the element stays with the caller, which needs its word count or size to find the
  // next record.
  const DgnError result = element->Parse(*this);
  current_.reset();
  return result;
}

DgnError DgnFileStorage::ReadElement(DgnElementPtr& element) {
  constexpr const char* kMethod = "DgnFileStorage::ReadElement";
  TLogger* logger = GetLogger();
  DgnReader in(*this, kMethod);
  DGN_TRY(in.Open());
  if (in.AtEnd()) return kEndOfArchive;
  // Noted before anything is read, because ResyncAfterFailure measures the record from here.
  info_.currentElementOffset = in.Position();
  if (GetVersion() == kDgnV8) {
    // The type and level are peeked without a line: a block's tail ends here quietly.
    DgnByteReader peek(GetArchive().get(), nullptr, kMethod);
    std::uint32_t zero = 0;
    std::uint16_t type = 0;
    std::uint32_t level = 0;
    DGN_TRY(peek.U32(zero));
    if (zero != 0) return kInvalidValue;
    DGN_TRY(peek.U16(type));
    if (type >= kV8FirstElementEnd) return kEndOfArchive;
    DGN_TRY(peek.Move(10));
    DGN_TRY(peek.U32(level));
    // The level lies 16 bytes into the record (4 + 2 + 10), so the peek ends at byte 20. Going
    // back 16 leaves the archive at byte 4, just past the zero word, where the element starts to
    // parse.
    DGN_TRY(peek.Move(-16));
    return ProcessElement(type, level, element);
  }
  std::uint8_t level = 0;
  std::uint8_t complex = 0;
  std::uint32_t type = 0;
  std::uint32_t size = 0;
  if (DgnError header = ParseHeader(level, type, complex, size); !header.IsOk()) {
    // A null element tells the V7 loops that no record was read, so there is no size to advance
    // by.
    element.reset();
    return header;
  }
  const DgnError result = ProcessElement(type, level, element);
  if (!element) return DgnNullError(logger, kMethod);
  // These fields are filled in even when Parse failed, since the V7 loops add up elementSize for
  // failed children too.
  element->elementHeader.elementId = element->GetAssociationId();
  element->elementOrdinal = static_cast<std::int32_t>(info_.elementCounter++);
  element->fileOffset = info_.currentElementOffset;
  element->elementSize = size;
  return result;
}

DgnError DgnFileStorage::ParseSubElements(DGNElemHeader& header) {
  // Both versions recurse through this function, so depth_ is the number of headers now open.
  ++depth_;
  const DgnError result = GetVersion() == kDgnV8 ? ParseSubElementsV8(header) : ParseSubElementsV7(header);
  --depth_;
  return result;
}

DgnError DgnFileStorage::SkipRecordsV8(std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) {
    DgnElementPtr skipped;
    const DgnError read = ReadElement(skipped);
    if (read.GetCode() == kEndOfArchive) return read;
    if (!read.IsOk() && read.GetCode() != kNotSupported && !(skipped && ResyncAfterFailure(*skipped))) {
      return read;
    }
  }
  return kSuccess;
}

bool DgnFileStorage::ResyncAfterFailure(const DGNElemCore& element) {
  const std::uint32_t words = element.elementHeader.words;
  if (words < kV8MinimumWords) return false;
  // The word count leaves out the leading zero word: a record at offset 100 with 20 words ends at
  // 100 + 4 + 40 = 144.
  const std::uint64_t end = info_.currentElementOffset + 4 + 2ull * words;
  DgnByteReader in(GetArchive().get(), nullptr, "DgnFileStorage::ResyncAfterFailure");
  return end <= in.Length() && in.Seek(static_cast<std::int64_t>(end)).IsOk();
}

DgnError DgnFileStorage::RecoverV8(DgnElementPtr& element, const DgnError& failure, std::uint64_t& consumed) {
  // A failed record costs that record (and a failed header its announced children) when it
  // can be framed; otherwise nothing after it can be trusted.
  if (!element || !ResyncAfterFailure(*element)) return failure;
  if (element->IsKindOf(kHeaderClass)) {
    const std::uint64_t children = static_cast<DGNElemHeader&>(*element).subElementCount;
    // In ParseSubElementsV8 this is the loop index, so the skipped children count as records
    // already handled.
    consumed += children;
    DGN_TRY(SkipRecordsV8(children));
  }
  return kSuccess;
}

DgnError DgnFileStorage::ParseSubElementsV8(DGNElemHeader& header) {
  const std::uint64_t count = header.subElementCount;
  if (depth_ > kMaxNesting) {
    // Beyond the nesting limit the records are still read and dropped, so that the archive ends up
    // behind them before the error is returned.
    const DgnError skipped = SkipRecordsV8(count);
    return skipped.GetCode() == kEndOfArchive ? skipped : DgnError(kInvalidValue);
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    DgnElementPtr child;
    const DgnError read = ReadElement(child);
    if (read.IsOk() && child) {
      if (child->IsKindOf(kHeaderClass)) {
        auto& nested = static_cast<DGNElemHeader&>(*child);
        if (ParseSubElements(nested).GetCode() == kEndOfArchive) return kEndOfArchive;
        // A header's count covers all its descendants. With a count of 5 and a first child that
        // announces 2, i goes from 0 to 2 and then 3, leaving two records.
        i += nested.subElementCount;
      }
      header.AddChild(std::move(child));
    } else if (read.GetCode() == kEndOfArchive) {
      return kEndOfArchive;
    } else if (read.GetCode() != kNotSupported) {
      DGN_TRY(RecoverV8(child, read, i));
    }
  }
  return kSuccess;
}

DgnError DgnFileStorage::SkipChildrenV7(std::uint64_t limit, std::uint64_t& used) {
  while (used < limit) {
    DgnElementPtr skipped;
    const DgnError read = ReadElement(skipped);
    if (!skipped) return read;
    used += skipped->elementSize;
  }
  return kSuccess;
}

DgnError DgnFileStorage::ParseSubElementsV7(DGNElemHeader& header) {
  // The limit is in bytes and includes the header itself, hence used starts at its elementSize. A
  // totalLength of 100 with 19 header words gives 238; a header of 60 bytes leaves 178 for
  // children.
  const std::uint64_t limit = (std::uint64_t{header.totalLength} + header.headerWords) * 2;
  std::uint64_t used = header.elementSize;
  DgnError answer = kSuccess;
  if (depth_ > kMaxNesting) {
    answer = SkipChildrenV7(limit, used);
    header.elementSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(used, UINT32_MAX));
    return answer.GetCode() == kEndOfArchive ? answer : DgnError(kInvalidValue);
  }
  while (used < limit) {
    DgnElementPtr child;
    const DgnError read = ReadElement(child);
    if (!child) {
      answer = read.GetCode() == kEndOfArchive ? DgnError(kEndOfArchive) : read;
      break;
    }
    bool keep = read.IsOk();
    auto* nested = child->IsKindOf(kHeaderClass) ? static_cast<DGNElemHeader*>(child.get()) : nullptr;
    if (nested && keep) {
      if (ParseSubElements(*nested).GetCode() == kEndOfArchive) {
        answer = kEndOfArchive;
        break;
      }
    }
    // Read after ParseSubElements, which has widened the elementSize of a nested header to cover
    // its children.
    std::uint64_t childSize = child->elementSize;
    if (nested && !keep && nested->totalLength != 0) {
      // A failed header takes its announced children with it.
      const std::uint64_t childLimit = (std::uint64_t{nested->totalLength} + nested->headerWords) * 2;
      if (SkipChildrenV7(childLimit, childSize).GetCode() == kEndOfArchive) answer = kEndOfArchive;
    }
    used += childSize;
    // Deleted and failed children are left out of the tree, but their bytes were counted above.
    if (keep && !child->IsDeleted()) header.AddChild(std::move(child));
    if (answer.GetCode() == kEndOfArchive) break;
  }
  // The header now spans its whole subtree, which is what the enclosing loop adds to its own
  // total.
  header.elementSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(used, UINT32_MAX));
  // With a nonzero totalLength the children must fill the limit exactly: ending at 240 against 238
  // is reported as a bad size.
  if (header.totalLength == 0 || used == limit || answer.GetCode() == kEndOfArchive) return answer;
  return DgnLogged(GetLogger(), "DgnFileStorage::ParseSubElements", kBadSize, kTextBadSize);
}
