// One parsed DGN element and the base of every element, header and property class: the
// element header and display header, the element's place in the file, its attribute linkages
// (V7: the raw bytes; V8: what the understood linkages yield) and the unit scale. Kept lean:
// an element without linkages allocates nothing for them. DGNElemHeader adds the children.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/TString.h"
#include "dgn/DgnError.h"
#include "dgn/DgnObject.h"
#include "dgn/DgnRecords.h"

class DgnFileStorage;

// What the understood V8 linkages yield; made when the first of them is read.
struct DGNLinkageResults {
  std::map<std::uint32_t, TString> stringAttributes;  // key 1 name, 2 description
  std::vector<DGNDependencyAttribute> dependencyEntries;
  std::optional<double> transparency;        // shape fill of kind 9
  std::optional<double> embeddedBRepFactor;  // linkage 0x522E
  std::optional<double> cellTransformRatio;  // linkage 0x79F9
};

// String-attribute keys used by the readers.
enum DgnStringKey : std::uint32_t {
  kDgnKeyName = 1,
  kDgnKeyDescription = 2,
  kDgnKeyFileName = 3,
  kDgnKeyLogicalName = 4,
  kDgnKeyModelName = 21,
  kDgnKeyFullFileName = 31,
};

class DGNElemCore : public DgnObject {
  DGN_CLASS(DGNElemCore)
 public:
  // V8 linkage ids that are read.
  static constexpr std::uint16_t kLinkageString = 0x56D2;
  static constexpr std::uint16_t kLinkageDependency = 0x56D0;
  static constexpr std::uint16_t kLinkageEmbeddedBRep = 0x522E;
  static constexpr std::uint16_t kLinkageCellTransform = 0x79F9;
  static constexpr std::uint16_t kLinkageShapeFill = 0x41;
  // V7 association linkage: its bytes 4-7 are the element id.
  static constexpr std::uint16_t kLinkageAssociation = 0x7D2F;
  // V7 properties bit: attribute linkages follow the element's own fields.
  static constexpr std::uint16_t kV7AttributesPresent = 0x0800;

  DGNElemCore(bool parseBody, bool hasDisplayHeader)
      : parseBody(parseBody), hasDisplayHeader(hasDisplayHeader) {}
  ~DGNElemCore() override;

  // The common part of the record: V8 element and display header (a clear parseBody skips
  // the body and answers 14); V7 the fields at fixed offsets and the raw linkages.
  virtual DgnError Parse(DgnFileStorage& storage);
  virtual TString GetTypeName() const;
  virtual bool HasSmartGeometry() const { return false; }

  // V8: the attribute linkages from start + attributeOffset x 2 to the element's end.
  DgnError ParseAttributes(DgnFileStorage& storage, std::int64_t start);
  // V8: ParseAttributes (9 and 14 count as success), then the move to the element's end.
  DgnError FinishParse(DgnFileStorage& storage, std::int64_t start);
  DgnError SeekToEndOfElement(DgnFileStorage& storage, std::int64_t start);
  DgnError SkipAttributeLinkage(DgnFileStorage& storage, std::int64_t start);

  // String attributes (a copy; empty when absent).
  TString GetStringAttribute(std::uint32_t key) const;
  TString GetName() const { return GetStringAttribute(kDgnKeyName); }
  TString GetDescription() const { return GetStringAttribute(kDgnKeyDescription); }
  void SetStringAttribute(std::uint32_t key, TString text);
  bool HasStringAttribute(std::uint32_t key) const;
  const std::vector<DGNDependencyAttribute>& DependencyEntries() const;
  std::optional<double> Transparency() const { return linkages_ ? linkages_->transparency : std::nullopt; }
  std::optional<double> EmbeddedBRepFactor() const {
    return linkages_ ? linkages_->embeddedBRepFactor : std::nullopt;
  }
  std::optional<double> CellTransformRatio() const {
    return linkages_ ? linkages_->cellTransformRatio : std::nullopt;
  }
  DGNLinkageResults& Linkages();

  // V7 linkages in linkageData.
  std::uint32_t GetLinkageSize(std::uint64_t offset) const;
  const std::uint8_t* GetLinkage(std::uint32_t index, std::uint32_t& id, std::uint32_t& first,
                                 std::uint32_t& second, std::uint32_t& size) const;
  std::int32_t GetAssociationId() const;
  std::span<const std::uint8_t> LinkageBytes() const {
    return {linkageData.get(), static_cast<std::size_t>(linkageSize)};
  }

  static double GetCellScaleFactor(const DGNElemCore& element, std::uint32_t version, double value);
  void SetV7Properties(std::uint16_t properties);
  static std::uint32_t GetV8LinkageSize(std::uint8_t flags, std::uint8_t w);
  // Empty for null text or blanks only; else the text with its encoding detected.
  static TString MakeName(const char* text);

  std::uint32_t Type() const { return elementHeader.type; }
  std::uint32_t Level() const { return elementHeader.level; }
  std::uint16_t Properties() const { return displayHeader.properties.properties; }
  // The element class: bits 0-3 of the properties word.
  std::uint32_t ElementClass() const { return Properties() & DGNDisplayHeaderProperties::kClassMask; }
  // V8: the points of the record carry z.
  bool IsThreeD() const { return (Properties() & DGNDisplayHeaderProperties::kThreeD) != 0; }
  bool IsDeleted() const { return (elementHeader.flags & DGNElementHeader::kDeletedFlag) != 0; }

  bool parseBody;
  bool hasDisplayHeader;
  std::uint16_t v7Properties = 0;
  std::int32_t elementOrdinal = 0;  // V7 running number; the id when elementId is -1
  std::uint32_t elementSize = 0;    // V7 record size in bytes (a header's grows by its children)
  std::int32_t linkageSize = 0;
  DGNElementHeader elementHeader;
  DGNDisplayHeader displayHeader;
  std::uint64_t fileOffset = 0;                 // V7 offset of the record
  double uorScale = 1.0;                        // V7: the storage's scale when parsed
  std::unique_ptr<std::uint8_t[]> linkageData;  // V7 raw linkage bytes

 private:
  DgnError ParseStringAttribute(DgnFileStorage& storage, std::uint8_t flags, std::uint8_t w,
                                std::int64_t end);
  DgnError ParseDependencyAttribute(DgnFileStorage& storage, std::uint8_t w);
  DgnError ParseEmbeddedBRepAttribute(DgnFileStorage& storage);
  DgnError ParseCellTransformRatioAttribute(DgnFileStorage& storage, std::uint8_t w);
  DgnError ParseShapeFillAttribute(DgnFileStorage& storage, std::uint8_t w);
  DgnError ParseV7(DgnFileStorage& storage);

  std::unique_ptr<DGNLinkageResults> linkages_;
};

using DgnElementPtr = std::shared_ptr<DGNElemCore>;
using DgnElementList = std::vector<DgnElementPtr>;

// Base of the elements with children.
class DGNElemHeader : public DGNElemCore {
  DGN_CLASS(DGNElemHeader)
 public:
  static constexpr std::uint32_t kHeaderWords = 19;
  static constexpr std::uint32_t kBSplineHeaderWords = 20;

  DGNElemHeader(std::uint32_t headerWords, bool parseBody, bool hasDisplayHeader)
      : DGNElemCore(parseBody, hasDisplayHeader), headerWords(headerWords) {}

  void AddChild(DgnElementPtr child) { children.push_back(std::move(child)); }

  DgnElementList children;
  std::uint32_t totalLength = 0;  // V7 length in words after the first headerWords words
  std::uint32_t headerWords;
  std::uint32_t subElementCount = 0;  // V8 records that follow, at every depth
};
