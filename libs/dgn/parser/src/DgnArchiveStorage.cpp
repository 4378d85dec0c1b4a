/*
 * Reads V7 design files: checks the signature, decodes numbers from the current record and gathers
 * the elements into the one model such a file holds. The numeric getters take their bytes from
 * RecordBytes and yield zero when it returns null, so element parsers can read fields without
 * testing each one. Model requests all end in ReadDefaultModel, which runs InitFileInfo before
 * ReadElements and keeps the result in model_ for later calls.
 */
#include "dgn/DgnArchiveStorage.h"

#include <array>
#include <cstring>

#include "DgnLog.h"
#include "dgn/DgnElements.h"

namespace {

constexpr const char* kReadModel = "DgnArchiveStorage::ReadModel";

struct Signature {
  std::uint8_t bytes[4];
  std::uint32_t result;  // 0: a V7 3-D design file
};

// The first four bytes settle the outcome; the second and third entries recognise a file only to
// refuse it with a specific code.
constexpr std::array<Signature, 3> kSignatures = {{
    {{0xC8, 0x09, 0xFE, 0x02}, kSuccess},
    {{0x08, 0x09, 0xFE, 0x02}, kDgnUnsupported2D},
    {{0x08, 0x05, 0x17, 0x00}, kDgnUnsupportedCellLibrary},
}};
constexpr std::uint64_t kSignatureRead = 15;

// RAD50 value -> character (29 is a space here).
constexpr char kRad50[41] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$. 0123456789";

const DgnElementList kNoElements;

}  // namespace

// Converts a VAX double with an 8-bit exponent to IEEE. Its 16-bit words come most significant
// first, each with its low byte first, hence the shuffled indexes. The bytes 80 40 followed by six
// zeros give hi = 0x40800000, e = 129, exponent 1023 and so 1.0. An e of 0 keeps exponent 0, which
// lets eight zero bytes become 0.0.
double VaxToIeeeDouble(const std::uint8_t b[8]) {
  const std::uint32_t hi = b[2] | (b[3] << 8) | (b[0] << 16) | (static_cast<std::uint32_t>(b[1]) << 24);
  const std::uint32_t lo = b[6] | (b[7] << 8) | (b[4] << 16) | (static_cast<std::uint32_t>(b[5]) << 24);
  const std::uint32_t e = (hi >> 23) & 0xFF;
  const std::uint32_t exponent = e != 0 ? e + 894 : 0;  // 1023 - 129: 0.1f against 1.f
  std::uint32_t newLo = (lo >> 3) | (hi << 29);
  // The fraction loses its last three bits here; if one of them was set, the lowest kept bit is
  // set as a trace of it.
  if (lo & 7) newLo |= 1;
  const std::uint32_t newHi = ((hi >> 3) & 0xFFFFF) | (exponent << 20) | (hi & 0x80000000u);
  const std::uint64_t bits = (static_cast<std::uint64_t>(newHi) << 32) | newLo;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

DgnArchiveStorage::~DgnArchiveStorage() = default;

// The high 16-bit word comes first, each word with its low byte first: 01 00 02 00 reads as
// 0x00010002 = 65538.
std::int32_t DgnArchiveStorage::GetDgnInt32(std::uint64_t offset) const {
  const std::uint8_t* b = RecordBytes(offset, 4);
  if (!b) return 0;
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(b[1]) << 24) | (b[0] << 16) | (b[3] << 8) |
                                   b[2]);
}

// Splits a word into three base-40 digits: 1683 = 1 x 1600 + 2 x 40 + 3 gives "ABC". Words from
// 64000 up have a first digit outside the table, so out starts with a NUL and reads as an empty
// string.
void DgnArchiveStorage::Rad50ToAscii(std::uint16_t word, char out[4]) const {
  const unsigned c1 = word / 1600;
  const unsigned c2 = (word - c1 * 1600) / 40;
  const unsigned c3 = word % 40;
  out[0] = c1 < 40 ? kRad50[c1] : '\0';
  out[1] = kRad50[c2];
  out[2] = kRad50[c3];
  out[3] = '\0';
}

double DgnArchiveStorage::GetDgnInt32AsDouble(std::uint64_t offset) const {
  return GetDgnInt32(offset);
}

double DgnArchiveStorage::GetVaxDouble(std::uint64_t offset) const {
  const std::uint8_t* b = RecordBytes(offset, 8);
  return b ? VaxToIeeeDouble(b) : 0.0;
}

const std::uint8_t* DgnArchiveStorage::GetPointer(std::uint64_t offset) const {
  return RecordBytes(offset, 1);
}

std::int8_t DgnArchiveStorage::GetInt8(std::uint64_t offset) const {
  return static_cast<std::int8_t>(GetUInt8(offset));
}

std::uint8_t DgnArchiveStorage::GetUInt8(std::uint64_t offset) const {
  const std::uint8_t* b = RecordBytes(offset, 1);
  return b ? b[0] : 0;
}

std::int16_t DgnArchiveStorage::GetInt16(std::uint64_t offset) const {
  return static_cast<std::int16_t>(GetUInt16(offset));
}

// Plain low byte first, unlike GetDgnInt32: 01 02 gives 0x0201 = 513.
std::uint16_t DgnArchiveStorage::GetUInt16(std::uint64_t offset) const {
  const std::uint8_t* b = RecordBytes(offset, 2);
  return b ? static_cast<std::uint16_t>(b[0] | (b[1] << 8)) : 0;
}

std::int32_t DgnArchiveStorage::GetInt32(std::uint64_t offset) const {
  return static_cast<std::int32_t>(GetUInt32(offset));
}

std::uint32_t DgnArchiveStorage::GetUInt32(std::uint64_t offset) const {
  const std::uint8_t* b = RecordBytes(offset, 4);
  return b ? b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24) : 0;
}

DgnError DgnArchiveStorage::Open(const TString& path) {
  return DgnArchiveFile::Open(path);
}

DgnError DgnArchiveStorage::SetLogger(TLogger* logger, bool owned) {
  return DgnArchiveFile::SetLogger(logger, owned);
}

DgnError DgnArchiveStorage::ParseVersion(std::uint32_t& out) {
  constexpr const char* kMethod = "DgnArchiveStorage::ParseVersion";
  if (!archive_) return DgnNullError(GetLogger(), kMethod);
  std::uint8_t head[kSignatureRead] = {};
  DGN_TRY(DgnLogged(GetLogger(), kMethod, archive_->Seek(0, kSeekBegin)));
  // All 15 bytes must be present although four are compared, so a shorter file ends in a read
  // error rather than kDgnUnknownVersion.
  DGN_TRY(DgnLogged(GetLogger(), kMethod, archive_->ReadBytes(sizeof head, head)));
  for (const auto& signature : kSignatures) {
    if (std::memcmp(head, signature.bytes, sizeof signature.bytes) != 0) continue;
    if (signature.result == kSuccess) out = kVersion;
    return signature.result;
  }
  return kDgnUnknownVersion;
}

const DgnElementList& DgnArchiveStorage::GetGlobalElements() {
  // The first request triggers the read; if that leaves no model, the shared empty list is
  // returned, so the reference is valid either way.
  if (!model_) (void)ReadAll();
  return model_ ? model_->elements : kNoElements;
}

DgnError DgnArchiveStorage::ReadAll() {
  return DgnLogged(GetLogger(), kReadModel, ReadModel(TString(), model_));
}

DgnError DgnArchiveStorage::ReadActiveModel(std::shared_ptr<DGNModel>& model) {
  return ReadDefaultModel(model);
}

DgnError DgnArchiveStorage::ReadModel(const TString&, std::shared_ptr<DGNModel>& model) {
  return ReadDefaultModel(model);
}

// A model already read is left alone, and an empty pointer receives the stored model if that has
// been read. Otherwise the caller's own unread object, or a new one, is filled and becomes model_.
DgnError DgnArchiveStorage::ReadDefaultModel(std::shared_ptr<DGNModel>& model) {
  if (model && model->read) return kSuccess;
  // The file holds one model: once read, it is the answer to every later request.
  if (!model && model_ && model_->read) {
    model = model_;
    return kSuccess;
  }
  DGN_TRY(DgnLogged(GetLogger(), kReadModel, InitFileInfo()));
  if (!model) model = std::make_shared<DGNModel>();
  model_ = model;
  model->active = true;
  model->isDefault = true;
  return ReadElements(*model);
}

DgnError DgnArchiveStorage::ReadElements(DGNModel& model) {
  DgnElementList elements;
  DgnError result = kSuccess;
  for (;;) {
    DgnElementPtr element;
    const DgnError read = ReadElement(element);
    if (!element) {
      // Reaching kEndOfArchive is the normal finish. Another error without an element also ends
      // the loop and is returned, but the elements gathered so far are still stored.
      if (read.GetCode() != kEndOfArchive) result = read;
      break;
    }
    auto* header = DgnCast<DGNElemHeader>(element.get());
    if (!read.IsOk()) {
      ++model.damagedRecords;
      // One bad record costs that record and, for a header, the children it announces.
      if (header && header->totalLength != 0) {
        // The children lie within (totalLength + headerWords) x 2 bytes, of which the header
        // itself has used elementSize. With 100 and 20 words the span is 240 bytes. Widening to 64
        // bits first keeps the sum from wrapping.
        std::uint64_t used = header->elementSize;
        (void)SkipChildrenV7((std::uint64_t{header->totalLength} + header->headerWords) * 2, used);
      }
      continue;
    }
    if (header) {
      (void)ParseSubElements(*header);
    } else if (auto* tcb = DgnCast<DGNElemTCB>(element.get()); tcb && tcb->masterUnitMM > 0.0) {
      model.masterUnitMM = tcb->masterUnitMM;
    }
    // Deleted elements are dropped only now, after a header's children have been parsed, so those
    // children are not mistaken for top-level elements.
    if (!element->IsDeleted()) elements.push_back(std::move(element));
  }
  model.elements = std::move(elements);
  model.read = true;
  return result;
}
