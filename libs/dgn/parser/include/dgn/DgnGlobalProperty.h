// V8 association records and their properties. An association stream is a sequence of
// records, each naming one element by id and carrying typed property records; extended
// colours (XML), compressed Parasolid bodies, geometry and matrices are read into objects,
// every other type is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/TString.h"
#include "dgn/DGNElemCore.h"

namespace pugi {
class xml_document;
}
class DGNProperty;

// Property type ids.
enum DgnPropertyType : std::uint16_t {
  kDgnPropertyParasolid = 0x4F77,
  kDgnPropertyExtendedColors = 0x5709,
  kDgnPropertyGeometry = 0x5718,  // flags 0 geometry, 1 matrix
  kDgnPropertyMatrix = 0x593B,
};

// The 28-byte header of one association record.
class DGNGlobalPropertyHeader : public DGNElemCore {
  DGN_CLASS(DGNGlobalPropertyHeader)
 public:
  static constexpr std::uint64_t kSize = 28;

  DGNGlobalPropertyHeader() : DGNElemCore(true, true) {}
  DgnError Parse(DgnFileStorage& storage) override;

  std::uint64_t ownerElementId = 0;
  std::uint32_t propertyCount = 0;
};

class DGNGlobalProperty : public DGNElemCore {
  DGN_CLASS(DGNGlobalProperty)
 public:
  static constexpr std::uint64_t kRecordHeaderSize = 16;
  static constexpr std::uint32_t kSizeMask = 0x00FFFFFF;

  DGNGlobalProperty() : DGNElemCore(true, true) {}
  DgnError Parse(DgnFileStorage& storage) override;
  virtual DgnError ParseContents(DgnFileStorage& storage);
  // The record's words at offsets 4 to 15 (the archive standing after the type id).
  virtual DgnError ParseHeader(DgnFileStorage& storage);
  DgnError SeekToEndOfGlobalProperty(DgnFileStorage& storage);

  std::uint32_t typeId = 0;
  TString name;  // the association block's path
  std::uint32_t index = 0;
  std::uint32_t headerWord = 0;
  std::int64_t startPosition = 0;  // of the payload
};

class DGNGlobalPropertyBuffer : public DGNGlobalProperty {
  DGN_CLASS(DGNGlobalPropertyBuffer)
 public:
  enum PayloadKind : std::uint32_t { kRaw = 2, kCompressed = 3 };

  DgnError Parse(DgnFileStorage& storage) override;

  std::vector<std::uint8_t> buffer;  // raw or inflated payload
  std::uint64_t bufferSize = 0;
};

class DGNGlobalPropertyMatrix : public DGNGlobalProperty {
  DGN_CLASS(DGNGlobalPropertyMatrix)
 public:
  DgnError Parse(DgnFileStorage& storage) override;
  std::array<double, 12> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};  // rows of four
};

class DGNGlobalPropertyXML : public DGNGlobalPropertyBuffer {
  DGN_CLASS(DGNGlobalPropertyXML)
 public:
  DGNGlobalPropertyXML();
  ~DGNGlobalPropertyXML() override;
  DgnError Parse(DgnFileStorage& storage) override;
  DgnError ParseContents(DgnFileStorage& storage) override;

  std::unique_ptr<pugi::xml_document> document;  // empty until parsed
};

class DGNExtendedColors : public DGNGlobalPropertyXML {
  DGN_CLASS(DGNExtendedColors)
 public:
  // The document walker that collects the colours (a pugixml tree walker, defined with the
  // reader so that this header needs no XML library).
  class XMLParser;

  DgnError ParseContents(DgnFileStorage& storage) override;
  DgnError GetColor(std::uint32_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const;
  // The colour bytes of one "Color" attribute value such as "(10,20,30)".
  static std::array<std::uint8_t, 3> ParseColorValue(const char* value);

  std::vector<std::uint8_t> colors;  // red, green, blue per entry
};

class DGNGlobalPropertyCompressedParasolid : public DGNGlobalPropertyBuffer {
  DGN_CLASS(DGNGlobalPropertyCompressedParasolid)
 public:
  static constexpr std::uint64_t kEntryFixedSize = 186;

  DgnError Parse(DgnFileStorage& storage) override;
  DgnError ParseContents(DgnFileStorage& storage) override;

  // Each body as (offset, length) inside `buffer`.
  std::vector<std::pair<std::uint64_t, std::int64_t>> bodies;
};

class DGNGlobalPropertyGeometry : public DGNGlobalProperty {
  DGN_CLASS(DGNGlobalPropertyGeometry)
 public:
  static constexpr std::uint32_t kElementType = 106;

  DGNGlobalPropertyGeometry() { elementHeader.type = kElementType; }
  DgnError Parse(DgnFileStorage& storage) override;
  DgnError ParseContents(DgnFileStorage& storage) override;
  bool HasSmartGeometry() const override { return true; }
  DgnError ParseProperty(DgnFileStorage& storage, std::shared_ptr<DGNProperty>& property);
  DgnError ValidateSubPropertySize(DgnFileStorage& storage, std::int64_t position, std::uint32_t size) const;
  DgnError SeekToEndOfSubProperty(DgnFileStorage& storage, std::int64_t position, std::uint32_t size);

  std::uint16_t payloadWord = 0;
  std::vector<std::shared_ptr<DGNProperty>> properties;
};
