/*
 * Encodes DGN V7 and V8 records byte by byte and assembles them into whole design files in memory.
 * V7 records are patched at fixed offsets, and their lengths are worked out in Build, after which
 * the file writer simply appends them. V8 records grow by appending to a body; their bytes are
 * joined into blocks, compressed by DgnStream and kept under a stream path until
 * V8FileWriter::Build puts them in a compound document. The order of calls therefore matters for
 * V7 files and V8 bodies, while V8 streams are held in a map sorted by path.
 */
#include "support/dgn/DesignFileWriter.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "support/CompoundBuilder.h"

namespace testsupport::dgn {
namespace {

// Grows the buffer with zeros when the field lies past its end, so fields can be written in any
// order and gaps read as zero. It never shortens the buffer.
void Put16(Bytes& out, std::size_t at, std::uint16_t value) {
  if (out.size() < at + 2) out.resize(at + 2);
  out[at] = value & 0xFF;
  out[at + 1] = value >> 8;
}

// Stores the low 16-bit word first, the opposite of DgnInt32, so the two can't be swapped for one
// another.
void Put32(Bytes& out, std::size_t at, std::uint32_t value) {
  Put16(out, at, value & 0xFFFF);
  Put16(out, at + 2, value >> 16);
}

template <class T>
void Append(Bytes& out, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));  // the test machines are little-endian
  for (std::uint8_t byte : raw)
    out.push_back(byte);
}

void AppendBytes(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

std::uint32_t Rad50Value(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A' + 1);
  if (c == '$') return 27;
  if (c == '.') return 28;
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 30);
  // A space and every character outside the set, lower-case letters included, become 0. Code 29 is
  // never produced.
  return 0;
}

}  // namespace

// Rebuilds the IEEE bits as a VAX value: sign, 8-bit exponent, 55-bit fraction. The 52 fraction
// bits move up by 3, so nothing is rounded. For 1.0 the exponent is 1023 - 894 = 129, the first
// word is 0x4080, and the bytes are 80 40 followed by six zeros.
std::array<std::uint8_t, 8> VaxDouble(double value) {
  std::array<std::uint8_t, 8> out{};
  // Zero has no leading 1 bit to hide, so it is stored as all zero bytes; this also drops the sign
  // of -0.0.
  if (value == 0.0) return out;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint64_t sign = bits >> 63;
  const std::int64_t exponent = static_cast<std::int64_t>((bits >> 52) & 0x7FF) - 894;  // excess 128, 0.1f
  // Values too small or too large for the 8-bit exponent, infinities and NaN among them, come out
  // as zero instead of wrapping into a wrong number.
  if (exponent <= 0 || exponent > 255) return out;
  const std::uint64_t vax =
      (sign << 63) | (static_cast<std::uint64_t>(exponent) << 55) | ((bits & 0xFFFFFFFFFFFFFull) << 3);
  // The most significant word goes first, but each word is stored low byte first.
  for (int word = 0; word < 4; ++word) {
    const auto w = static_cast<std::uint16_t>(vax >> (48 - 16 * word));
    out[2 * word] = w & 0xFF;
    out[2 * word + 1] = w >> 8;
  }
  return out;
}

// For example, 0x00010002 is stored as 01 00 02 00.
std::array<std::uint8_t, 4> DgnInt32(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24),
          static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)};
}

// Each character is a base-40 digit, the first one the most significant: "ABC" gives (1 * 40 + 2)
// * 40 + 3 = 1683. The largest result, 63999, still fits 16 bits.
std::uint16_t Rad50(const char* three) {
  std::uint32_t word = 0;
  for (int i = 0; i < 3; ++i)
    word = word * 40 + (three[i] ? Rad50Value(three[i]) : 0);
  return static_cast<std::uint16_t>(word);
}

Bytes Deflate(const Bytes& data, int level) {
  // compressBound gives the worst-case size, so the buffer is large enough before the real length
  // is known; compress2 then puts that length into size and the buffer is cut to it.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
  out.resize(size);
  return out;
}

// ---- V7 ---------------------------------------------------------------------------------

V7Record::V7Record(int type, int level) : bytes_(36, 0) {
  bytes_[0] = static_cast<std::uint8_t>(level & 0x3F);
  bytes_[1] = static_cast<std::uint8_t>(type & 0x7F);
}

V7Record& V7Record::Deleted() {
  bytes_[1] |= 0x80;
  return *this;
}

V7Record& V7Record::Complex() {
  bytes_[0] |= 0x80;
  return *this;
}

V7Record& V7Record::Properties(std::uint16_t properties) {
  return U16(32, properties);
}

V7Record& V7Record::Symbology(std::uint8_t style, std::uint8_t weight, std::uint8_t colour) {
  // Style takes the low 3 bits and weight the bits above: style 2 with weight 5 gives 2 + 40 = 42.
  U8(34, static_cast<std::uint8_t>((style & 7) | (weight << 3)));
  return U8(35, colour);
}

V7Record& V7Record::U8(std::size_t offset, std::uint8_t value) {
  if (bytes_.size() < offset + 1) bytes_.resize(offset + 1);
  bytes_[offset] = value;
  return *this;
}

V7Record& V7Record::U16(std::size_t offset, std::uint16_t value) {
  Put16(bytes_, offset, value);
  return *this;
}

V7Record& V7Record::U32(std::size_t offset, std::uint32_t value) {
  Put32(bytes_, offset, value);
  return *this;
}

V7Record& V7Record::Int(std::size_t offset, std::int32_t value) {
  const auto raw = DgnInt32(value);
  for (std::size_t i = 0; i < raw.size(); ++i)
    U8(offset + i, raw[i]);
  return *this;
}

V7Record& V7Record::Vax(std::size_t offset, double value) {
  const auto raw = VaxDouble(value);
  for (std::size_t i = 0; i < raw.size(); ++i)
    U8(offset + i, raw[i]);
  return *this;
}

V7Record& V7Record::Raw(std::size_t offset, const Bytes& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    U8(offset + i, bytes[i]);
  return *this;
}

V7Record& V7Record::Text(std::size_t offset, const std::string& text) {
  // The terminating zero is written too, so the text takes one byte more than its length.
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return Raw(offset, bytes);
}

V7Record& V7Record::Point(std::size_t offset, std::int32_t x, std::int32_t y, std::int32_t z) {
  return Int(offset, x).Int(offset + 4, y).Int(offset + 8, z);
}

V7Record& V7Record::Size(std::size_t bytes) {
  // Only lengthens: a record that is already longer keeps its bytes.
  if (bytes_.size() < bytes) bytes_.resize(bytes);
  return *this;
}

V7Record& V7Record::Linkage(const Bytes& linkage) {
  AppendBytes(linkages_, linkage);
  return *this;
}

V7Record& V7Record::AssociationId(std::int32_t id) {
  // The first four bytes are the linkage head; with the id, which is stored low word first here,
  // the linkage is 8 bytes long.
  Bytes linkage = {0x03, 0x10, 0x2F, 0x7D};
  Append(linkage, id);
  return Linkage(linkage);
}

// Works on a copy, so a record can be built, extended and built again. Both lengths count 16-bit
// words, which is why odd sizes are padded first. A 60-byte line stores (60 - 4) / 2 = 28 at
// offset 2; an 8-byte linkage raises that to 32.
Bytes V7Record::Build() const {
  Bytes out = bytes_;
  if (out.size() % 2) out.push_back(0);
  if (!linkages_.empty()) {
    // The index counts words from offset 32 to the first linkage, so it must be taken before the
    // linkages are appended. For a 60-byte record it is 14.
    Put16(out, 30, static_cast<std::uint16_t>((out.size() - 32) / 2));
    // The flag is merged into the word so that the properties set earlier survive.
    Put16(out, 32, static_cast<std::uint16_t>(out[32] | (out[33] << 8) | 0x0800));
    AppendBytes(out, linkages_);
    if (out.size() % 2) out.push_back(0);
  }
  Put16(out, 2, static_cast<std::uint16_t>((out.size() - 4) / 2));
  return out;
}

// The length counts the words after the length field, through to the end of inside. A 40-byte
// header with one 60-byte line gives 100 / 2 - 19 = 31. Linkages must be on the header before this
// call, as any added later would not be counted. The complex bit is not set on the inner records
// here.
V7Record V7Complex(V7Record header, const Bytes& inside, std::uint16_t children) {
  const int type = header.Build()[1] & 0x7F;
  const bool bspline = type == 24 || type == 27;
  header.Size(bspline ? 58 : 40);
  const std::size_t total = header.Build().size() + inside.size();
  const auto length = static_cast<std::int32_t>(total / 2) - (bspline ? 20 : 19);
  if (bspline) return header.Int(36, length);
  header.U16(36, static_cast<std::uint16_t>(length));
  // Type 2 keeps whatever the caller wrote at offset 38, so children has no effect on it.
  if (type != 2) header.U16(38, children);
  return header;
}

Bytes V7Records(const std::vector<V7Record>& records) {
  Bytes out;
  for (const auto& record : records)
    AppendBytes(out, record.Build());
  return out;
}

// Appends at the current end, so it has to be called before Add or Line for the block to open the
// file.
V7FileWriter& V7FileWriter::ControlBlock(std::int32_t subunitsPerMaster, std::int32_t uorsPerSubunit,
                                         const char* masterLabel, std::array<double, 3> origin, bool threeD) {
  V7Record tcb(9, 8);
  tcb.Complex().Size(1536);
  tcb.Int(1112, subunitsPerMaster).Int(1116, uorsPerSubunit);
  tcb.U8(1120, static_cast<std::uint8_t>(masterLabel[0]));
  // The second character is read only when the first isn't the terminator, so an empty label stays
  // within its string.
  tcb.U8(1121, static_cast<std::uint8_t>(masterLabel[0] ? masterLabel[1] : 0));
  tcb.U8(1214, threeD ? 0x40 : 0x00);
  for (int i = 0; i < 3; ++i)
    tcb.Vax(1240 + 8 * static_cast<std::size_t>(i), origin[static_cast<std::size_t>(i)]);
  Bytes record = tcb.Build();
  // Patched after Build because the V7Record constructor masks the level to 6 bits, which can't
  // produce the 0x40 bit in 0xC8.
  record[0] = 0xC8;  // the signature byte of a 3-D design file
  AppendBytes(bytes_, record);
  return *this;
}

V7FileWriter& V7FileWriter::Add(const V7Record& record) {
  AppendBytes(bytes_, record.Build());
  return *this;
}

V7FileWriter& V7FileWriter::Add(const std::vector<V7Record>& records) {
  for (const auto& record : records)
    Add(record);
  return *this;
}

V7FileWriter& V7FileWriter::Add(const Bytes& records) {
  AppendBytes(bytes_, records);
  return *this;
}

V7FileWriter& V7FileWriter::Line(std::array<std::int32_t, 3> start, std::array<std::int32_t, 3> end,
                                 bool deleted) {
  V7Record line(3);
  line.Point(36, start[0], start[1], start[2]).Point(48, end[0], end[1], end[2]);
  if (deleted) line.Deleted();
  return Add(line);
}

Bytes V7FileWriter::Build(bool endMarker) const {
  // The marker goes on a copy, so records can still be added after a Build.
  Bytes out = bytes_;
  if (endMarker) out.insert(out.end(), {0xFF, 0xFF});
  return out;
}

// ---- V8 ---------------------------------------------------------------------------------

V8Record::V8Record(std::uint16_t type, std::uint32_t level, bool displayHeader)
    : type_(type), level_(level), display_(displayHeader) {}

V8Record& V8Record::Id(std::uint64_t id) {
  id_ = id;
  return *this;
}

V8Record& V8Record::Properties(std::uint16_t properties) {
  properties_ = properties;
  return *this;
}

V8Record& V8Record::Range(std::array<std::int64_t, 3> low, std::array<std::int64_t, 3> extent) {
  range_ = {low[0], low[1], low[2], extent[0], extent[1], extent[2]};
  return *this;
}

V8Record& V8Record::U8(std::uint8_t value) {
  Append(body_, value);
  return *this;
}
V8Record& V8Record::U16(std::uint16_t value) {
  Append(body_, value);
  return *this;
}
V8Record& V8Record::U32(std::uint32_t value) {
  Append(body_, value);
  return *this;
}
V8Record& V8Record::U64(std::uint64_t value) {
  Append(body_, value);
  return *this;
}
V8Record& V8Record::F64(double value) {
  Append(body_, value);
  return *this;
}
V8Record& V8Record::Doubles(const std::vector<double>& values) {
  for (double value : values)
    F64(value);
  return *this;
}
V8Record& V8Record::Raw(const Bytes& bytes) {
  AppendBytes(body_, bytes);
  return *this;
}
V8Record& V8Record::Linkage(const Bytes& linkage) {
  AppendBytes(linkages_, linkage);
  return *this;
}

// Layout: 2-byte head, 2-byte id, key, data length, data, zero padding. "Model" has 5 bytes, so 7
// bytes of padding make the total 24 and the head's word count (24 - 2) / 2 = 11. That count is a
// single byte, so the data can be at most 500 bytes long.
V8Record& V8Record::StringLinkage(std::uint32_t key, const std::string& text, bool utf16) {
  Bytes data;
  if (utf16) {
    data = {0xFF, 0xFE};
    // Each byte becomes one UTF-16 unit, so text must be ASCII or Latin-1; UTF-8 sequences are not
    // decoded.
    for (unsigned char c : text)
      Append(data, static_cast<std::uint16_t>(c));
  } else {
    data.assign(text.begin(), text.end());
  }
  std::size_t padding = 0;
  // The 8 bytes before the length field are already a multiple of 8, so aligning length, data and
  // padding aligns the whole linkage.
  while ((4 + data.size() + padding) % 8)
    ++padding;
  const std::size_t total = 12 + data.size() + padding;
  Bytes linkage = {static_cast<std::uint8_t>((total - 2) / 2), 0x10};
  Append(linkage, static_cast<std::uint16_t>(0x56D2));
  Append(linkage, key);
  // The stored length leaves out the padding but includes the FF FE mark of UTF-16 text.
  Append(linkage, static_cast<std::uint32_t>(data.size()));
  AppendBytes(linkage, data);
  linkage.resize(total, 0);
  return Linkage(linkage);
}

V8Record& V8Record::Words(std::uint32_t words) {
  words_ = words;
  return *this;
}

V8Record& V8Record::AttributeOffset(std::uint32_t words) {
  attributeOffset_ = words;
  return *this;
}

// Lays out a 36-byte header, an optional 72-byte display header, the body and the linkages. The
// counts are in words and leave out the first 4 bytes: a line with 48 body bytes is 156 bytes long
// and stores 76 for both. A 24-byte linkage raises the total to 88 while the attribute offset
// stays 76.
Bytes V8Record::Build() const {
  Bytes out(36, 0);
  Put16(out, 4, type_);
  Put32(out, 16, level_);
  std::memcpy(out.data() + 20, &id_, 8);
  if (display_) {
    Bytes display(72, 0);
    Put16(display, 8, properties_);
    Put32(display, 20, 3);  // colour
    std::memcpy(display.data() + 24, range_.data(), 48);
    AppendBytes(out, display);
  }
  AppendBytes(out, body_);
  if (out.size() % 2) out.push_back(0);
  const std::size_t attributes = out.size();
  AppendBytes(out, linkages_);
  if (out.size() % 2) out.push_back(0);
  Put32(out, 8,
        words_ >= 0 ? static_cast<std::uint32_t>(words_) : static_cast<std::uint32_t>((out.size() - 4) / 2));
  Put32(out, 12,
        attributeOffset_ >= 0 ? static_cast<std::uint32_t>(attributeOffset_)
                              : static_cast<std::uint32_t>((attributes - 4) / 2));
  return out;
}

Bytes Join(const std::vector<Bytes>& records) {
  Bytes out;
  for (const auto& record : records)
    AppendBytes(out, record);
  return out;
}

Bytes Join(const std::vector<V8Record>& records) {
  Bytes out;
  for (const auto& record : records)
    AppendBytes(out, record.Build());
  return out;
}

Bytes PropertyRecord(std::uint16_t flags, std::uint16_t type, std::uint32_t headerWord,
                     const Bytes& payload) {
  Bytes out;
  Append(out, flags);
  Append(out, type);
  Append(out, headerWord);
  // The size covers the payload alone, not the 16 bytes of this header.
  Append(out, static_cast<std::uint32_t>(payload.size()));
  Append(out, std::uint32_t{0});
  AppendBytes(out, payload);
  return out;
}

Bytes AssociationRecord(std::uint64_t elementId, const std::vector<Bytes>& properties) {
  Bytes body;
  for (const auto& property : properties)
    AppendBytes(body, property);
  Append(body, std::uint32_t{0});  // the closing word
  Bytes out;
  Append(out, std::uint32_t{0});
  // Unlike a property's size, this one includes the closing word, so a record without properties
  // stores 4.
  Append(out, static_cast<std::uint32_t>(body.size()));
  Append(out, std::uint64_t{0});
  Append(out, elementId);
  Append(out, static_cast<std::uint32_t>(properties.size()));
  AppendBytes(out, body);
  return out;
}

Bytes DgnStream(const Bytes& payload, StreamForm form, std::uint32_t tag) {
  const std::size_t header = form == StreamForm::kShortHeader ? 16 : form == StreamForm::kLongHeader ? 20 : 0;
  const Bytes compressed = Deflate(payload);
  Bytes out(header + compressed.size(), 0);
  // Only the short header carries tag; the long one has a fixed first word and kBare has none. The
  // remaining header bytes stay zero.
  if (header) Put32(out, 0, form == StreamForm::kShortHeader ? tag : 0x00040001u);
  std::copy(compressed.begin(), compressed.end(), out.begin() + static_cast<std::ptrdiff_t>(header));
  return out;
}

// Offsets are relative to the body. As there is no display header, the body starts 36 bytes into
// the record.
V8Record V8ControlBlock(std::uint32_t activeModel, std::uint32_t activeLevel) {
  V8Record tcb(9, 0, false);
  Bytes body(564, 0);
  Put32(body, 192, activeLevel);
  Put32(body, 560, activeModel);
  tcb.Raw(body);
  return tcb;
}

namespace {
std::string ModelFolder(std::uint32_t id) {
  char key[32];
  // Id 26 gives "Dgn-Md/#00001a/".
  std::snprintf(key, sizeof key, "Dgn-Md/#%06x/", id);
  return key;
}
}  // namespace

V8FileWriter& V8FileWriter::Model(std::uint32_t id, const std::string& name, const V8Units& units) {
  V8Record header(66, 0, false);
  Bytes body(464, 0);
  auto put = [&](std::size_t at, double value) { std::memcpy(body.data() + at, &value, 8); };
  put(48, units.masterFirst);
  put(56, units.masterSecond);
  put(64, units.subFirst);
  put(72, units.subSecond);
  put(192, units.uorsPerResolution);
  put(200, units.resolutionFirst);
  put(208, units.resolutionSecond);
  put(216, units.cellScale);
  header.Raw(body).StringLinkage(1, name);
  // The header record starts 4096 bytes into the uncompressed payload, after a zero-filled area.
  Bytes payload(4096, 0);
  AppendBytes(payload, header.Build());
  // The path depends only on the id, so a second call with the same id replaces the first header.
  streams_[ModelFolder(id) + "Dgn~Mh"] = DgnStream(payload);
  return *this;
}

V8FileWriter& V8FileWriter::Elements(std::uint32_t model, const Bytes& block, StreamForm form, bool control) {
  // Elements, control blocks and associations of a model share one counter starting at 1: an
  // element block followed by an association block gets $1 and then $2.
  const int n = ++blocks_[model];
  streams_[ModelFolder(model) + (control ? "Dgn^C/$" : "Dgn^G/$") + std::to_string(n)] =
      DgnStream(block, form);
  return *this;
}

V8FileWriter& V8FileWriter::Associations(std::uint32_t model, const Bytes& block) {
  const int n = ++blocks_[model];
  streams_[ModelFolder(model) + "Dgn^GA/$" + std::to_string(n)] = DgnStream(block);
  return *this;
}

V8FileWriter& V8FileWriter::NonModelElements(const Bytes& block) {
  streams_["Dgn^Nm/$" + std::to_string(++nonModelBlocks_)] = DgnStream(block);
  return *this;
}

V8FileWriter& V8FileWriter::NonModelAssociations(const Bytes& block) {
  // Counted apart from the non-model elements, so both sequences start at 1.
  streams_["Dgn^NmA/$" + std::to_string(++nonModelAssociationBlocks_)] = DgnStream(block);
  return *this;
}

V8FileWriter& V8FileWriter::DefaultModel(std::uint32_t id) {
  defaultModel_ = id;
  return *this;
}

V8FileWriter& V8FileWriter::ActiveModel(std::uint32_t id, std::uint32_t activeLevel) {
  return NonModelElements(V8ControlBlock(id, activeLevel).Build());
}

V8FileWriter& V8FileWriter::Stream(const std::string& path, const Bytes& bytes) {
  // Stored without compression or header, and replaces a stream already held under the path.
  streams_[path] = bytes;
  return *this;
}

Bytes V8FileWriter::Build() const {
  CompoundBuilder builder;
  Bytes header(296, 0);
  // The default model is written only here, so DefaultModel may be called at any point before
  // Build.
  Put32(header, 292, defaultModel_);
  builder.AddStream("Dgn~H", DgnStream(header, StreamForm::kLongHeader));
  for (const auto& [path, bytes] : streams_)
    builder.AddStream(path, bytes);
  return builder.Build().bytes;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the fail bit set and makes write do nothing, so this check covers it as
  // well.
  return static_cast<bool>(out);
}

}  // namespace testsupport::dgn
