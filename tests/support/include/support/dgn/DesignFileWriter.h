// A small fluent writer of DGN V7 and V8 design files for tests, benchmarks and examples. It
// shares no layout code with the parser: records are laid out here from the file formats
// themselves (V7 words and VAX doubles, V8 records, linkages, association records, compressed
// streams in compound documents).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport::dgn {

using Bytes = std::vector<std::uint8_t>;

// ---- Encoders ----------------------------------------------------------------------------

// VAX D_floating, as the 8 bytes are stored.
std::array<std::uint8_t, 8> VaxDouble(double value);
// A 32-bit integer in DGN word order: the high 16-bit word first, each word little-endian.
std::array<std::uint8_t, 4> DgnInt32(std::int32_t value);
// Three characters (space, A-Z, $, ., 0-9) as one RAD50 word.
std::uint16_t Rad50(const char* three);
// zlib at a level that gives the header 78 5E.
Bytes Deflate(const Bytes& data, int level = 4);

// ---- V7 ---------------------------------------------------------------------------------

// One V7 element record; fields are written at their byte offsets.
class V7Record {
 public:
  explicit V7Record(int type, int level = 1);

  V7Record& Deleted();
  V7Record& Complex();
  // The properties word at 32 (its low 4 bits are the element class).
  V7Record& Properties(std::uint16_t properties);
  V7Record& Symbology(std::uint8_t style, std::uint8_t weight, std::uint8_t colour);
  V7Record& U8(std::size_t offset, std::uint8_t value);
  V7Record& U16(std::size_t offset, std::uint16_t value);
  V7Record& U32(std::size_t offset, std::uint32_t value);
  V7Record& Int(std::size_t offset, std::int32_t value);  // DGN word order
  V7Record& Vax(std::size_t offset, double value);
  V7Record& Raw(std::size_t offset, const Bytes& bytes);
  V7Record& Text(std::size_t offset, const std::string& text);
  // Three DGN integers.
  V7Record& Point(std::size_t offset, std::int32_t x, std::int32_t y, std::int32_t z);
  // Makes the record `bytes` long (even; at least its fields).
  V7Record& Size(std::size_t bytes);
  // Raw linkage bytes after the record's fields; sets the attribute index and bit 0x800.
  V7Record& Linkage(const Bytes& linkage);
  // The association linkage that gives the element its id.
  V7Record& AssociationId(std::int32_t id);

  Bytes Build() const;

 private:
  Bytes bytes_;
  Bytes linkages_;
};

class V7FileWriter {
 public:
  // The design-file control block (1536 bytes): units, label, global origin in UORs; `threeD`
  // is the flag of the block (the file's signature is always that of a 3-D file).
  V7FileWriter& ControlBlock(std::int32_t subunitsPerMaster, std::int32_t uorsPerSubunit,
                             const char* masterLabel = "MM", std::array<double, 3> origin = {0, 0, 0},
                             bool threeD = true);
  V7FileWriter& Add(const V7Record& record);
  V7FileWriter& Add(const std::vector<V7Record>& records);
  V7FileWriter& Add(const Bytes& records);
  // A line in UORs.
  V7FileWriter& Line(std::array<std::int32_t, 3> start, std::array<std::int32_t, 3> end,
                     bool deleted = false);
  // The file, with the end marker FF FF unless told otherwise.
  Bytes Build(bool endMarker = true) const;

 private:
  Bytes bytes_;
};

// The header of a V7 element with children: `header` with its length field set so that it
// spans `inside`, the records that follow it (nested ones included). Types 24 and 27 count
// 20 header words and store the length as a 32-bit value.
V7Record V7Complex(V7Record header, const Bytes& inside, std::uint16_t children = 0);
// The records one after the other.
Bytes V7Records(const std::vector<V7Record>& records);

// ---- V8 ---------------------------------------------------------------------------------

// One V8 element record: the element header, the display header when asked, the body and
// the attribute linkages.
class V8Record {
 public:
  static constexpr std::uint16_t kThreeD = 0x800;

  V8Record(std::uint16_t type, std::uint32_t level = 1, bool displayHeader = true);

  V8Record& Id(std::uint64_t id);
  V8Record& Properties(std::uint16_t properties);  // default: 3-D
  V8Record& Range(std::array<std::int64_t, 3> low, std::array<std::int64_t, 3> extent);
  V8Record& U8(std::uint8_t value);
  V8Record& U16(std::uint16_t value);
  V8Record& U32(std::uint32_t value);
  V8Record& U64(std::uint64_t value);
  V8Record& F64(double value);
  V8Record& Doubles(const std::vector<double>& values);
  V8Record& Raw(const Bytes& bytes);
  // A raw linkage (its 4-byte head included).
  V8Record& Linkage(const Bytes& linkage);
  // A string linkage: 8-bit text as given, or UTF-16 after FF FE when `utf16` is set.
  V8Record& StringLinkage(std::uint32_t key, const std::string& text, bool utf16 = false);
  // Overrides the stored word count (for damaged records).
  V8Record& Words(std::uint32_t words);
  V8Record& AttributeOffset(std::uint32_t words);

  Bytes Build() const;

 private:
  std::uint16_t type_;
  std::uint32_t level_;
  bool display_;
  std::uint64_t id_ = 0;
  std::uint16_t properties_ = kThreeD;
  std::array<std::int64_t, 6> range_{};
  Bytes body_;
  Bytes linkages_;
  std::int64_t words_ = -1;
  std::int64_t attributeOffset_ = -1;
};

// Joins records into one block.
Bytes Join(const std::vector<Bytes>& records);
Bytes Join(const std::vector<V8Record>& records);

// One property record of an association record.
Bytes PropertyRecord(std::uint16_t flags, std::uint16_t type, std::uint32_t headerWord, const Bytes& payload);
// One association record: the element id and its property records.
Bytes AssociationRecord(std::uint64_t elementId, const std::vector<Bytes>& properties);

enum class StreamForm { kBare, kShortHeader, kLongHeader };
// The bytes of a DGN stream: the compressed payload, bare or behind a header.
Bytes DgnStream(const Bytes& payload, StreamForm form = StreamForm::kShortHeader, std::uint32_t tag = 1);

struct V8Units {
  double masterFirst = 1000.0;  // master-unit pair: master unit = second / first metres
  double masterSecond = 1.0;
  double subFirst = 1.0;
  double subSecond = 1.0;
  double uorsPerResolution = 10000.0;
  double resolutionFirst = 1.0;
  double resolutionSecond = 1.0;
  double cellScale = 0.0;
};

class V8FileWriter {
 public:
  // A model with its header (named by a string linkage).
  V8FileWriter& Model(std::uint32_t id, const std::string& name, const V8Units& units = {});
  // A block of element records of a model ("Dgn^G" unless `control`).
  V8FileWriter& Elements(std::uint32_t model, const Bytes& block, StreamForm form = StreamForm::kShortHeader,
                         bool control = false);
  V8FileWriter& Associations(std::uint32_t model, const Bytes& block);
  V8FileWriter& NonModelElements(const Bytes& block);
  V8FileWriter& NonModelAssociations(const Bytes& block);
  // The file header's default model.
  V8FileWriter& DefaultModel(std::uint32_t id);
  // A control block among the non-model elements that names the active model.
  V8FileWriter& ActiveModel(std::uint32_t id, std::uint32_t activeLevel = 0);
  // Any stream, as given.
  V8FileWriter& Stream(const std::string& path, const Bytes& bytes);

  Bytes Build() const;

 private:
  std::map<std::string, Bytes> streams_;
  std::map<std::uint32_t, int> blocks_;  // per model, for unique stream names
  int nonModelBlocks_ = 0;
  int nonModelAssociationBlocks_ = 0;
  std::uint32_t defaultModel_ = 0;
};

// The V8 control block (type 9) that names `activeModel`.
V8Record V8ControlBlock(std::uint32_t activeModel, std::uint32_t activeLevel = 0);

// Writes bytes to a file; false on failure.
bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace testsupport::dgn
