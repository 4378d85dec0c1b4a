/*
 * Holds what the element classes share: reading the common headers, walking the attribute linkages
 * and naming the type. V8 linkages are decoded from the storage by ParseAttributes into a result
 * object made on first use, while V7 linkages are copied raw by ParseV7 and decoded on request by
 * GetLinkageSize, GetLinkage and GetAssociationId. In V8 the headers must be parsed before the
 * linkages, because elementHeader supplies the offsets, and FinishParse closes the record by
 * moving to its end.
 */
#include "dgn/DGNElemCore.h"

#include <array>
#include <cstring>
#include <utility>

#include "DgnReader.h"

namespace {

constexpr std::uint64_t kV7CoreSize = 36;  // the common part of a V7 record with display header

// Type names of the element types that have one; the rest are named by their number.
constexpr std::array<std::pair<std::uint32_t, const char*>, 34> kTypeNames = {{
    {1, "Cell Library"},
    {2, "Cell"},
    {3, "Line"},
    {4, "Line String"},
    {5, "Group Data"},
    {6, "Shape"},
    {7, "Text Node"},
    {8, "Digitizer Setup"},
    {9, "TCB"},
    {10, "Level Symbology"},
    {11, "Curve"},
    {12, "Complex Chain"},
    {14, "Complex Shape"},
    {15, "Ellipse"},
    {16, "Arc"},
    {17, "Text"},
    {18, "3D Surface"},
    {19, "3D Solid"},
    {21, "Bspline Pole"},
    {22, "Point String"},
    {23, "Cone"},
    {24, "Bspline Surface"},
    {25, "Bspline Surface Boundary"},
    {26, "Bspline Knot"},
    {27, "Bspline Curve"},
    {28, "Bspline Weight Factor"},
    {34, "Shared Cell Definition"},
    {35, "Shared Cell"},
    {37, "Tag Value"},
    {38, "Smart Geometry (38)"},
    {39, "Smart Geometry (39)"},
    {66, "Application"},
    {105, "Mesh"},
    {106, "Parametric Geometry"},
}};

std::uint32_t Le16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}
std::uint32_t Le32(const std::uint8_t* p) {
  // The top byte is cast before its shift, since a value of 0x80 or more shifted by 24 would not
  // fit a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// DependencyEntries returns a reference, so an element without linkages needs an empty vector that
// outlives the call.
const std::vector<DGNDependencyAttribute> kNoDependencies;

// A string linkage whose keyed text would not fit it. Some writers store a name there as a u16
// count and that many UTF-16LE units, without key or length; any other content is another form
// (14). `in` was opened after the linkage id; `size` counts from the id on.
DgnError ReadUnkeyedName(DgnReader& in, std::uint32_t size, std::int64_t end, TString& name) {
  constexpr std::uint64_t kTextOffset = 4;  // the id and the count, as `size` counts
  // The caller has already read these bytes as key and length, so go back and read them again as
  // count and text.
  DGN_TRY(in.Seek(in.start));
  std::uint16_t units = 0;
  DGN_TRY(in.U16(units));
  // Five units give 4 + 2 * 5 = 14 bytes, which must fit the linkage, and the text must also end
  // within the record.
  const std::uint64_t used = kTextOffset + 2ull * units;
  if (used > size || in.Position() + 2ull * units > static_cast<std::uint64_t>(end)) return kNotSupported;
  DGN_TRY(in.Utf16String(name, units));
  return in.Skip(size - used);
}

}  // namespace

DGNElemCore::~DGNElemCore() = default;

DGNLinkageResults& DGNElemCore::Linkages() {
  // Created on the first write, so an element without decoded linkages keeps a null pointer and
  // const readers have to test for it.
  if (!linkages_) linkages_ = std::make_unique<DGNLinkageResults>();
  return *linkages_;
}

TString DGNElemCore::GetStringAttribute(std::uint32_t key) const {
  // An empty result can mean a missing key or an empty text; HasStringAttribute tells them apart.
  if (!linkages_) return TString();
  const auto found = linkages_->stringAttributes.find(key);
  return found == linkages_->stringAttributes.end() ? TString() : found->second;
}

bool DGNElemCore::HasStringAttribute(std::uint32_t key) const {
  return linkages_ && linkages_->stringAttributes.count(key) != 0;
}

void DGNElemCore::SetStringAttribute(std::uint32_t key, TString text) {
  Linkages().stringAttributes[key] = std::move(text);
}

const std::vector<DGNDependencyAttribute>& DGNElemCore::DependencyEntries() const {
  return linkages_ ? linkages_->dependencyEntries : kNoDependencies;
}

DgnError DGNElemCore::Parse(DgnFileStorage& storage) {
  if (storage.GetVersion() != kDgnV8) return ParseV7(storage);
  DgnReader in(storage, "DGNElemCore::Parse");
  DGN_TRY(in.Open());
  DGN_TRY(in.Check(elementHeader.Parse(storage)));
  // With parseBody set, the storage is left behind the headers for the derived class to go on
  // from.
  if (parseBody) return hasDisplayHeader ? in.Check(displayHeader.Parse(storage)) : DgnError(kSuccess);
  // The body is not read: move to the record's end and say so.
  if (2ull * elementHeader.words < 33) return in.Fail(kInvalidValue);
  // The move counts 32 bytes of the record as already read: 50 words are 100 bytes, so it goes 68
  // further. Records of 16 words or fewer were refused above, which keeps the distance positive.
  DGN_TRY(in.Move(2ll * elementHeader.words - 32));
  return kNotSupported;
}

DgnError DGNElemCore::ParseV7(DgnFileStorage& storage) {
  // Both bytes carry a flag in their top bit: a level byte of 0x85 is level 5 with the complex
  // flag, and a type byte of 0x8F is type 15 with the deleted flag.
  const std::uint8_t levelByte = storage.GetUInt8(0);
  const std::uint8_t typeByte = storage.GetUInt8(1);
  elementHeader.level = levelByte & 0x3F;
  elementHeader.type = typeByte & 0x7F;
  elementHeader.flags = static_cast<std::uint16_t>(((levelByte & 0x80) ? DGNElementHeader::kComplexFlag : 0) |
                                                   ((typeByte & 0x80) ? DGNElementHeader::kDeletedFlag : 0));
  const std::uint32_t size = storage.Info().currentElementSize;
  // A record too short for the display header, or a type without one, skips these fields.
  // v7Properties then keeps its earlier value, which the attribute test below relies on.
  if (size >= kV7CoreSize && hasDisplayHeader) {
    displayHeader.graphicGroup = storage.GetUInt16(28);
    SetV7Properties(storage.GetUInt16(32));
    // Style takes the low three bits and weight the upper five: 0x2B is style 3, weight 5.
    const std::uint8_t symbology = storage.GetUInt8(34);
    displayHeader.symbology.style = symbology & 0x07;
    displayHeader.symbology.weight = symbology >> 3;
    displayHeader.symbology.colour = storage.GetUInt8(35);
  }
  auto& properties = displayHeader.properties.properties;
  properties = static_cast<std::uint16_t>((properties & ~DGNDisplayHeaderProperties::kClassMask) |
                                          (storage.GetUInt8(32) & DGNDisplayHeaderProperties::kClassMask));
  // Cleared first, so that parsing again into the same object cannot keep the linkages of an
  // earlier record.
  linkageSize = 0;
  linkageData.reset();
  if (v7Properties & kV7AttributesPresent) {
    // The stored count is in 16-bit words from byte 32: a value of 10 puts the linkages at byte
    // 52, and a record of 100 bytes then has 48 bytes of them. A start at or past the end leaves
    // none.
    const std::uint64_t start = 2ull * storage.GetUInt16(30) + 32;
    if (start < size) {
      linkageSize = static_cast<std::int32_t>(size - start);
      linkageData = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(linkageSize));
      // The element owns this copy, so the linkage getters work without the storage.
      std::memcpy(linkageData.get(), storage.RecordBytes(start, static_cast<std::uint64_t>(linkageSize)),
                  static_cast<std::size_t>(linkageSize));
    }
  }
  uorScale = storage.Info().scale;
  return kSuccess;
}

void DGNElemCore::SetV7Properties(std::uint16_t p) {
  v7Properties = p;
  auto& properties = displayHeader.properties.properties;
  // The three masks together cover all 16 bits: 0x19F0 stays as it was, 0xA60F comes from p, and
  // 0x4000 is stored inverted. With the kept bits zero, p = 0x0003 gives 0x4003 and p = 0x4003
  // gives 0x0003.
  properties = static_cast<std::uint16_t>((properties & 0x19F0) | (p & 0xA60F) | ((p & 0x4000) ? 0 : 0x4000));
}

std::uint32_t DGNElemCore::GetV8LinkageSize(std::uint8_t flags, std::uint8_t w) {
  // The result leaves out the two bytes of w and flags, so the caller adds 2 to find the end.
  // Flags 0x10 with w = 6 give 12; flags 0x51 with w = 6 give 12 * 2 - 2 = 22, the low four bits
  // being a power of two.
  const std::uint32_t kind = flags & 0x70;
  if (kind == 0x50 || kind == 0x70) return (2u * w) * (1u << (flags & 0x0F)) - 2;
  return 2u * w;
}

DgnError DGNElemCore::ParseAttributes(DgnFileStorage& storage, std::int64_t start) {
  if (storage.GetVersion() != kDgnV8) return kSuccess;
  DgnReader in(storage, "DGNElemCore::ParseAttributes");
  DGN_TRY(in.Open());
  // start is the position of the record's first byte; both header fields count 16-bit words, hence
  // the doubling.
  const std::int64_t attributes = start + 2ll * elementHeader.attributeOffset;
  const std::int64_t end = start + 2ll * elementHeader.words;
  // The body reader need not have stopped exactly at the linkages, so the walk starts from the
  // stored offset.
  if (static_cast<std::int64_t>(in.Position()) != attributes) {
    DGN_TRY(in.Seek(attributes));
  }
  while (static_cast<std::int64_t>(in.Position()) < end) {
    const std::int64_t linkage = static_cast<std::int64_t>(in.Position());
    std::uint8_t w = 0;
    std::uint8_t flags = 0;
    std::uint16_t id = 0;
    DGN_TRY(in.U8(w));
    // A zero size byte ends the walk. FinishParse accepts kBadSize, so the element itself is not
    // lost.
    if (w == 0) return kBadSize;
    DGN_TRY(in.U8(flags));
    DGN_TRY(in.U16(id));
    const std::int64_t linkageEnd = linkage + 2 + GetV8LinkageSize(flags, w);
    switch (id) {
      case kLinkageString: {
        const DgnError text = ParseStringAttribute(storage, flags, w, end);
        // After a string that was read, the walk goes on from where its reader stopped, so
        // `continue` bypasses the seek at the bottom of the loop.
        if (text.GetCode() != kNotSupported) {
          DGN_TRY(in.Check(text));
          continue;
        }
        // A string linkage of another form: passed over like an unknown one.
        if (linkageEnd > end) return kBadSize;
        break;
      }
      case kLinkageDependency:
        DGN_TRY(in.Check(ParseDependencyAttribute(storage, w)));
        break;
      case kLinkageEmbeddedBRep:
        DGN_TRY(in.Check(ParseEmbeddedBRepAttribute(storage)));
        break;
      case kLinkageCellTransform:
        DGN_TRY(in.Check(ParseCellTransformRatioAttribute(storage, w)));
        break;
      case kLinkageShapeFill:
        DGN_TRY(in.Check(ParseShapeFillAttribute(storage, w)));
        break;
      default:
        // An unknown linkage is passed over by its size alone, so that size must stay inside the
        // record.
        if (linkageEnd > end) return kBadSize;
        break;
    }
    // Every linkage but the string one is left at its stored size, whatever its reader took.
    DGN_TRY(in.Seek(linkageEnd));
  }
  return kSuccess;
}

DgnError DGNElemCore::ParseStringAttribute(DgnFileStorage& storage, std::uint8_t flags, std::uint8_t w,
                                           std::int64_t end) {
  DgnReader in(storage, "DGNElemCore::ParseStringAttribute");
  DGN_TRY(in.Open());
  std::uint32_t key = 0;
  std::uint32_t length = 0;
  DGN_TRY(in.U32(key));
  // The alignment further down is measured from here, behind the key, and not from the start of
  // the linkage.
  const std::uint64_t base = in.Position();
  DGN_TRY(in.U32(length));
  const std::uint32_t size = GetV8LinkageSize(flags, w);
  // The 10 bytes are id, key and length (2 + 4 + 4). With a size of 22 a keyed text can have 12
  // bytes; a longer one means the linkage has another form.
  if (10ull + length > size) {
    TString name;
    DGN_TRY(ReadUnkeyedName(in, size, end, name));
    Linkages().stringAttributes[kDgnKeyName] = std::move(name);
    return kSuccess;
  }
  // The text must also end within the record, which is checked before it is read.
  if (static_cast<std::uint64_t>(end) < in.Position() + length) return in.Fail(kDgnInvalidValue);
  TString text;
  DGN_TRY(in.StringAttribute(text, length));
  std::uint64_t padding = 0;
  DGN_TRY(in.Align(base, 8, padding));
  Linkages().stringAttributes[key] = std::move(text);
  const std::uint64_t used = padding + 10 + length;
  // The caller does not seek after a string, so whatever remains of the linkage has to be skipped
  // here.
  if (used < size) DGN_TRY(in.Skip(size - used));
  return kSuccess;
}

DgnError DGNElemCore::ParseDependencyAttribute(DgnFileStorage& storage, std::uint8_t w) {
  DgnReader in(storage, "DGNElemCore::ParseDependencyAttribute");
  DGN_TRY(in.Open());
  DGN_TRY(in.Drop(1, 4));
  DGN_TRY(in.Drop(2, 2));
  if (w < 6) return kBadSize;
  // Each entry takes four units of w behind a fixed part of six: w = 14 gives two entries. The
  // check above keeps the unsigned subtraction from wrapping.
  const std::uint32_t count = (w - 6u) / 4u;
  if (!in.Holds(8ull * count)) return in.Fail(kBadSize);
  // Entries are appended, so several dependency linkages on one element add up.
  auto& entries = Linkages().dependencyEntries;
  entries.reserve(entries.size() + count);
  for (std::uint32_t i = 0; i < count; ++i) {
    DGNDependencyAttribute entry;
    DGN_TRY(in.Check(entry.Parse(storage)));
    entries.push_back(entry);
  }
  return in.Drop(1, 4);
}

DgnError DGNElemCore::ParseEmbeddedBRepAttribute(DgnFileStorage& storage) {
  DgnReader in(storage, "DGNElemCore::ParseEmbeddedBRepAttribute");
  DGN_TRY(in.Open());
  DGN_TRY(in.Drop(1, 4));
  double factor = 0.0;
  DGN_TRY(in.F64(factor));
  // GetCellScaleFactor multiplies by this factor for versions other than 7.
  Linkages().embeddedBRepFactor = factor;
  return kSuccess;
}

DgnError DGNElemCore::ParseCellTransformRatioAttribute(DgnFileStorage& storage, std::uint8_t w) {
  constexpr std::uint32_t kNoRatioTag = 0x1800;
  DgnReader in(storage, "DGNElemCore::ParseCellTransformRatioAttribute");
  DGN_TRY(in.Open());
  std::uint32_t tag = 0;
  DGN_TRY(in.U32(tag));
  // A linkage this small ends after its tag and leaves the ratio unset.
  if (w <= 6) return kSuccess;
  if (tag == kNoRatioTag) {
    // Two 4-byte values take the place of the 8-byte ratio, so both branches stop at the same
    // position.
    DGN_TRY(in.Drop(2, 4));
  } else {
    double ratio = 0.0;
    DGN_TRY(in.F64(ratio));
    Linkages().cellTransformRatio = ratio;
  }
  // What follows is dropped in 8-byte items: w = 15 gives (15 - 7) / 4 = 2.
  if (w > 10) DGN_TRY(in.Drop((w - 7u) / 4u, 8));
  return kSuccess;
}

DgnError DGNElemCore::ParseShapeFillAttribute(DgnFileStorage& storage, std::uint8_t w) {
  constexpr std::uint16_t kTransparencyFill = 9;
  DgnReader in(storage, "DGNElemCore::ParseShapeFillAttribute");
  DGN_TRY(in.Open());
  std::uint16_t kind = 0;
  DGN_TRY(in.U16(kind));
  // Only this form can yield a value, and only for kind 9; the longer form is read through without
  // keeping anything.
  if (w == 7) {
    DGN_TRY(in.Drop(1, 2));
    double value = 0.0;
    DGN_TRY(in.F64(value));
    if (kind == kTransparencyFill) Linkages().transparency = value;
    return kSuccess;
  }
  DGN_TRY(in.Drop(1, 2));
  DGN_TRY(in.Drop(1, 8));
  // 7 has returned above, so this ends the linkages with w of 6 or less.
  if (w < 8) return kSuccess;
  DGN_TRY(in.Drop(2, 8));
  std::uint16_t count = 0;
  DGN_TRY(in.U16(count));
  DGN_TRY(in.Drop(3, 2));
  return in.Drop(count, 16);
}

DgnError DGNElemCore::FinishParse(DgnFileStorage& storage, std::int64_t start) {
  if (storage.GetVersion() != kDgnV8) return kSuccess;
  const DgnError linkages = ParseAttributes(storage, start);
  // A malformed or unsupported linkage costs only the linkages not yet read: the element still
  // succeeds and the storage moves to its end. Other errors go to the caller.
  if (!linkages.IsOk() && linkages.GetCode() != kBadSize && linkages.GetCode() != kNotSupported)
    return linkages;
  return SeekToEndOfElement(storage, start);
}

DgnError DGNElemCore::SeekToEndOfElement(DgnFileStorage& storage, std::int64_t start) {
  if (storage.GetVersion() != kDgnV8) return kSuccess;
  if (start < 0) return kInvalidValue;
  DgnReader in(storage, "DGNElemCore::SeekToEndOfElement");
  DGN_TRY(in.Open());
  // Works from the distance already covered since start, so it can move forwards or back, and does
  // nothing when the position is already right.
  const std::int64_t moved = static_cast<std::int64_t>(in.Position()) - start;
  const std::int64_t wanted = 2ll * elementHeader.words;
  if (moved != wanted) in.MoveQuietly(wanted - moved);
  return kSuccess;
}

DgnError DGNElemCore::SkipAttributeLinkage(DgnFileStorage& storage, std::int64_t start) {
  DgnReader in(storage, "DGNElemCore::SkipAttributeLinkage");
  DGN_TRY(in.Check(elementHeader.SkipAttributeLinkage(storage)));
  return in.Check(SeekToEndOfElement(storage, start));
}

TString DGNElemCore::GetTypeName() const {
  // A linear search by type; one without an entry, such as 13, is named "13".
  for (const auto& [type, name] : kTypeNames) {
    if (type == elementHeader.type) return TString(name);
  }
  TString number;
  (void)number.Format("%d", static_cast<int>(elementHeader.type & 0xFFFF));
  return number;
}

std::uint32_t DGNElemCore::GetLinkageSize(std::uint64_t offset) const {
  const auto size = static_cast<std::uint64_t>(linkageSize);
  // Returns 0 when fewer than the four head bytes remain, which lets callers read the id at bytes
  // 2 and 3 of a linkage with a nonzero size. It also covers an element without linkage data,
  // whose pointer is then never used.
  if (offset > size || size - offset < 4) return 0;
  const std::uint8_t* at = linkageData.get() + offset;
  std::uint32_t bytes = 0;
  if (at[0] == 0 && (at[1] & 0x7F) == 0) {
    bytes = 8;  // a database linkage of four words
  } else if (at[1] & 0x10) {
    // The first byte counts words after the first one: 7 gives 16 bytes. A linkage without the
    // 0x10 bit has no known size and ends the walk.
    bytes = at[0] * 2u + 2u;  // user data
  }
  return bytes <= size - offset ? bytes : 0;  // a linkage that passes the end ends the walk
}

const std::uint8_t* DGNElemCore::GetLinkage(std::uint32_t index, std::uint32_t& id, std::uint32_t& first,
                                            std::uint32_t& second, std::uint32_t& size) const {
  id = first = second = size = 0;
  std::uint64_t offset = 0;
  // Linkages have no index, so each call walks from the first one. Past the last the result is
  // null with all outputs zero.
  for (std::uint32_t i = 0;; ++i) {
    size = GetLinkageSize(offset);
    if (size == 0) return nullptr;
    if (i == index) break;
    offset += size;
  }
  const std::uint8_t* at = linkageData.get() + offset;
  if (at[0] == 0 && (at[1] & 0x7F) == 0) {
    first = Le16(at + 2);
    // Three bytes, lowest first: 01 02 00 gives 513.
    second = at[4] | (at[5] << 8) | (at[6] << 16);
  } else {
    id = Le16(at + 2);
    // Only user linkages of exactly 16 bytes have first and second filled in; for others they stay
    // 0.
    if (size == 16 && id != kLinkageShapeFill) {
      first = Le16(at + 6);
      second = Le32(at + 8);
    }
  }
  // Points into the element's own buffer, so it is valid only until linkageData is replaced or the
  // element destroyed.
  return at;
}

std::int32_t DGNElemCore::GetAssociationId() const {
  for (std::uint64_t offset = 0;;) {
    const std::uint32_t size = GetLinkageSize(offset);
    if (size == 0) return -1;
    const std::uint8_t* at = linkageData.get() + offset;
    const bool database = at[0] == 0 && (at[1] & 0x7F) == 0;
    // The number occupies bytes 4 to 7, hence the minimum size of 8. The first match wins, and -1
    // means none was found.
    if (!database && Le16(at + 2) == kLinkageAssociation && size >= 8) {
      return static_cast<std::int32_t>(Le32(at + 4));
    }
    offset += size;
  }
}

double DGNElemCore::GetCellScaleFactor(const DGNElemCore& element, std::uint32_t version, double value) {
  constexpr double kUnset = 4294967296.0;  // a stored 0.0 stands for 2^32
  // A value of 1e10 is a factor of 1, while a stored 0.0 becomes about 0.4295.
  const double f = (value == 0.0 ? kUnset : value) / 1e10;
  // Version 7 scales by the element's uorScale relative to 1e-8, so a uorScale of 1e-8 leaves f as
  // it is.
  if (version == 7) return f * element.uorScale / 1e-8;
  const auto factor = element.EmbeddedBRepFactor();
  return factor && *factor > 0.0 ? *factor * f : f;
}

TString DGNElemCore::MakeName(const char* text) {
  if (!text) return TString();
  bool blank = true;
  for (const char* at = text; *at; ++at)
    blank = blank && *at == ' ';
  // Null, empty and all-space texts give an empty name; any other text keeps its spaces.
  return blank ? TString() : TString(text);
}
