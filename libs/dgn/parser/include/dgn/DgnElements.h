// The element classes of the model: cells, references, lines, arcs, B-splines, cones,
// geometry, matrix and mesh headers, shared cells, tables and tags, colour tables, raster and
// application records, and text. Each Parse reads one record of either file version: V8
// sequentially from the storage's archive, V7 at fixed offsets of the current record. Fields
// are public; the read driver and the geometry conversion read them directly.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/TString.h"
#include "dgn/DGNElemCore.h"
#include "dgn/DgnRecords.h"

class DgnReader;

using DgnMatrix3 = std::array<double, 9>;  // row by row
inline constexpr DgnMatrix3 kDgnIdentity3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};
using DgnQuaternion = std::array<double, 4>;  // w, x, y, z

// Type 2: a placed cell and its components.
class DGNElemCellHeader : public DGNElemHeader {
  DGN_CLASS(DGNElemCellHeader)
 public:
  DGNElemCellHeader(std::uint32_t headerWords, bool parseBody, bool hasDisplayHeader)
      : DGNElemHeader(headerWords, parseBody, hasDisplayHeader) {}
  DgnError Parse(DgnFileStorage& storage) override;
  TString GetTypeName() const override;

  std::uint16_t cellClass = 0;
  DGNPoint rangeLow;
  DGNPoint rangeHigh;
  DgnMatrix3 transformation = kDgnIdentity3;
  DGNPoint origin;
  std::array<std::uint16_t, 4> levelWords{};
  std::uint16_t v8Word = 0;
};

// Type 1: the header of a cell in a cell library.
class DGNElemCellLibrary : public DGNElemCore {
  DGN_CLASS(DGNElemCellLibrary)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
  std::array<std::uint16_t, 7> words{};
};

// Type 5 on level 9 and type 100: another file or model placed in this one.
class DGNElemReferenceFile : public DGNElemCore {
  DGN_CLASS(DGNElemReferenceFile)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
  TString GetTypeName() const override;
  TString GetLogicalName() const { return GetStringAttribute(kDgnKeyLogicalName); }
  TString GetModelName() const { return GetStringAttribute(kDgnKeyModelName); }

  std::uint32_t number = 0;
  DGNPoint referenceOrigin;
  DGNPoint masterOrigin;
  DgnMatrix3 rotation = kDgnIdentity3;
  double scale = 0.0;
  std::vector<DGNPoint> clipPoints;        // 2-D, unscaled
  std::array<std::uint16_t, 2> v7Words{};  // bit 1 of the second is tested
  std::array<std::uint8_t, 16> v7Bytes{};
  std::array<std::uint16_t, 32> v7WordBlock{};
  std::uint16_t v7Word = 0;
  std::array<std::uint16_t, 63> v7WordTable{};
  double v7Value = 0.0;
  std::uint32_t v8Word6 = 0;
  std::uint32_t v8Word7 = 0;  // bit 1 is tested
  std::uint32_t v8Word1 = 0;
  std::uint32_t v8Word2 = 0;
  std::uint32_t v8Word3 = 0;
  std::uint64_t v8LongWord = 0;
  std::uint32_t v8Word8 = 0;
  std::array<DGNViewFlags, 8> viewFlags;
  std::array<std::uint16_t, 2> v8ShortWords{};
  std::array<double, 2> v8Pair{};
  std::array<double, 2> v8Values{};
  DGNPoint v8Point;
  double v8Value = 0.0;
  std::uint16_t nestingDepth = 0;
  std::array<std::uint16_t, 2> v8ClosingWords{};
  bool noFileName = false;

 private:
  DgnError ParseV7(DgnFileStorage& storage);
};

// Types 4, 6, 11, 21, 22: an ordered list of vertices.
class DGNElemMultiPoint : public DGNElemCore {
  DGN_CLASS(DGNElemMultiPoint)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;

  std::vector<DGNPoint> points;
  std::uint32_t extraWord = 0;
};

// Type 3: two points, start first.
class DGNElemLine : public DGNElemMultiPoint {
  DGN_CLASS(DGNElemLine)
 public:
  using DGNElemMultiPoint::DGNElemMultiPoint;
  DgnError Parse(DgnFileStorage& storage) override;
};

// Type 16 (and 15 through DGNElemEllipse).
class DGNElemArc : public DGNElemCore {
  DGN_CLASS(DGNElemArc)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;

  double startAngle = 0.0;  // degrees
  double sweepAngle = 0.0;  // degrees, negative clockwise
  double primaryAxis = 0.0;
  double secondaryAxis = 0.0;
  DgnQuaternion quaternion{};
  DGNPoint origin;

 protected:
  // The orientation and the centre, in the layout both classes share.
  DgnError ParseOrientationV8(DgnReader& in, bool threeD);
  void ParseOrientationV7(DgnFileStorage& storage, std::uint64_t offset);
};

// Type 15: a closed arc.
class DGNElemEllipse : public DGNElemArc {
  DGN_CLASS(DGNElemEllipse)
 public:
  using DGNElemArc::DGNElemArc;
  DgnError Parse(DgnFileStorage& storage) override;
};

// Types 12 and 14.
class DGNElemComplexHeader : public DGNElemHeader {
  DGN_CLASS(DGNElemComplexHeader)
 public:
  using DGNElemHeader::DGNElemHeader;
  DgnError Parse(DgnFileStorage& storage) override;
  std::uint32_t reserved = 0;
};

// Type 27.
class DGNElemBSplineCurveHeader : public DGNElemHeader {
  DGN_CLASS(DGNElemBSplineCurveHeader)
 public:
  static constexpr std::uint32_t kOrderMask = 0x1F;
  static constexpr std::uint32_t kV7MaxPoles = 101;

  using DGNElemHeader::DGNElemHeader;
  DgnError Parse(DgnFileStorage& storage) override;
  std::uint32_t Order() const { return orderInfo & kOrderMask; }

  std::uint32_t numPoles = 0;
  std::uint32_t numKnots = 0;
  std::uint32_t orderInfo = 0;  // bits 0-4 the order, 5-8 flags, 9-16 the curve type
};

// Type 24.
class DGNElemBSplineSurfaceHeader : public DGNElemHeader {
  DGN_CLASS(DGNElemBSplineSurfaceHeader)
 public:
  static constexpr std::uint32_t kV7MaxPoles = DGNElemBSplineCurveHeader::kV7MaxPoles;  // in each direction
  static constexpr std::uint32_t kV7MaxRules = 256;

  using DGNElemHeader::DGNElemHeader;
  DgnError Parse(DgnFileStorage& storage) override;

  std::uint32_t numPolesU = 0;
  std::uint32_t numPolesV = 0;
  std::uint32_t numKnotsU = 0;
  std::uint32_t numKnotsV = 0;
  std::uint32_t numRulesU = 0;
  std::uint32_t numRulesV = 0;
  std::uint32_t numBoundaries = 0;
  std::uint32_t uOrderInfo = 0;
  std::uint32_t vOrderInfo = 0;
};

// Type 25: a boundary in the surface's parameter space.
class DGNElemBSplineSurfaceBoundary : public DGNElemCore {
  DGN_CLASS(DGNElemBSplineSurfaceBoundary)
 public:
  static constexpr std::uint32_t kV7MaxPoints = 151;

  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;

  std::uint32_t boundaryNumber = 0;
  std::vector<DGNPoint> points;  // (u, v, 0), not scaled
};

// Types 26 (knots) and 28 (weights).
class DGNElemKnotWeight : public DGNElemCore {
  DGN_CLASS(DGNElemKnotWeight)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
  std::vector<double> values;
};

// Type 23.
class DGNElemCone : public DGNElemCore {
  DGN_CLASS(DGNElemCone)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
  TString GetTypeName() const override;
  bool IsCylinder() const;

  std::uint16_t coneType = 0;
  DgnQuaternion quaternion{};
  DGNPoint centre1;
  DGNPoint centre2;
  double radius1 = 0.0;
  double radius2 = 0.0;
};

// Types 18 (surface) and 19 (solid).
class DGNElemGeometryHeader : public DGNElemHeader {
  DGN_CLASS(DGNElemGeometryHeader)
 public:
  using DGNElemHeader::DGNElemHeader;
  DgnError Parse(DgnFileStorage& storage) override;
  TString GetTypeName() const override;

  std::uint32_t kind = 0;
  std::uint32_t boundaryCount = 0;  // the stored value plus 1
  std::array<std::uint16_t, 3> reservedWords{};
};

// Type 101.
class DGNElemMatrixHeader : public DGNElemHeader {
  DGN_CLASS(DGNElemMatrixHeader)
 public:
  using DGNElemHeader::DGNElemHeader;
  DgnError Parse(DgnFileStorage& storage) override;

  std::uint32_t tag = 0;  // 1 indices, 2 coordinates
  std::uint32_t firstWord = 0;
  std::uint32_t valuesPerRow = 0;
  std::uint32_t fourthWord = 0;
  std::uint32_t fifthWord = 0;
};

// Type 102.
class DGNElemMatrixIntData : public DGNElemCore {
  DGN_CLASS(DGNElemMatrixIntData)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
  std::vector<std::int32_t> values;
};

// Type 103: values neither scaled nor moved.
class DGNElemMatrixDoubleData : public DGNElemCore {
  DGN_CLASS(DGNElemMatrixDoubleData)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
  std::vector<double> values;
};

// Type 105.
class DGNElemMeshHeader : public DGNElemHeader {
  DGN_CLASS(DGNElemMeshHeader)
 public:
  using DGNElemHeader::DGNElemHeader;
  DgnError Parse(DgnFileStorage& storage) override;
  std::uint32_t meshStyle = 0;
};

// Type 106.
class DGNElemParametricGeometry : public DGNElemCore {
  DGN_CLASS(DGNElemParametricGeometry)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
};

// Type 34: a definition placed by shared cell instances.
class DGNElemSharedCellDefn : public DGNElemHeader {
  DGN_CLASS(DGNElemSharedCellDefn)
 public:
  using DGNElemHeader::DGNElemHeader;
  DgnError Parse(DgnFileStorage& storage) override;
  TString GetTypeName() const override;

  DgnMatrix3 transformation = kDgnIdentity3;
  DGNPoint origin;
  DGNPoint rangeLow;
  DGNPoint rangeHigh;
};

// Type 35: one placement of a shared cell, by name.
class DGNElemSharedCellElem : public DGNElemCore {
  DGN_CLASS(DGNElemSharedCellElem)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
  TString GetTypeName() const override;

  DgnMatrix3 transformation = kDgnIdentity3;
  DGNPoint origin;
  std::uint16_t v8Word = 0;
  DGNPoint rangeLow;
  DGNPoint rangeHigh;
};

// Type 95: one entry of a settings table (level 1: the level table).
class DGNElemTableEntry : public DGNElemCore {
  DGN_CLASS(DGNElemTableEntry)
 public:
  static constexpr std::uint32_t kLevelTable = 1;
  static constexpr std::uint16_t kFlagVisible = 0x20;
  static constexpr std::uint16_t kFlagHidden = 0x4000;

  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;

  std::uint32_t tableKind = kLevelTable;
  std::uint32_t entryId = 0;
  std::uint32_t word2 = 0;
  std::uint32_t word3 = 0;
  std::array<std::uint32_t, 11> words4To14{};
  std::uint32_t entryNumber = 0;
  std::array<std::uint32_t, 2> words16And17{};
  std::uint16_t entryVersion = 0;
  std::uint16_t entryFlags = 0;
};

// Type 96: the header of a settings table.
class DGNElemTableHeader : public DGNElemHeader {
  DGN_CLASS(DGNElemTableHeader)
 public:
  using DGNElemHeader::DGNElemHeader;
  DgnError Parse(DgnFileStorage& storage) override;
  std::uint32_t tableKind = DGNElemTableEntry::kLevelTable;
  // Level table only: the element id of the reference attachment whose levels the table holds,
  // 0 for the file's own level table.
  std::uint64_t attachmentId = 0;
};

// One tag of a V7 tag set.
struct DGNTagDefinition {
  std::string name;
  std::uint32_t id = 0;
  std::string prompt;
  std::uint32_t valueType = 0;  // 1 text, 3 and 5 a word, 4 a double
  std::string text;
  std::uint32_t word = 0;
  double real = 0.0;
};

// Type 66 on level 24 (V7).
class DGNElemTagSet : public DGNElemCore {
  DGN_CLASS(DGNElemTagSet)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;

  std::uint16_t tagCount = 0;
  std::int32_t setNumber = -1;
  std::uint16_t secondWord = 0;
  TString setName;
  std::vector<DGNTagDefinition> definitions;
};

// Type 37 (V7).
class DGNElemTagValue : public DGNElemCore {
  DGN_CLASS(DGNElemTagValue)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;

  std::uint32_t valueType = 0;
  std::uint32_t setNumber = 0;
  std::uint16_t tagId = 0;
  std::uint16_t word150 = 0;
  std::string text;        // type 1
  std::uint32_t word = 0;  // type 3
  double real = 0.0;       // type 4
};

// Type 5 on level 1.
class DGNElemColorTable : public DGNElemCore {
  DGN_CLASS(DGNElemColorTable)
 public:
  static constexpr std::size_t kColours = 256;
  static constexpr std::uint64_t kNameArea = 64;

  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;

  std::uint16_t screenFlag = 0;
  std::array<std::array<std::uint8_t, 3>, kColours> colours{};  // by colour number
  TString name;
};

// V8 type 66 on level 20: recognised, not read.
class DGNElemApplication : public DGNElemCore {
  DGN_CLASS(DGNElemApplication)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
  std::array<std::uint16_t, 2> words{};
};

// Type 87: recognised, not read.
class DGNElemRasterHeader : public DGNElemHeader {
  DGN_CLASS(DGNElemRasterHeader)
 public:
  using DGNElemHeader::DGNElemHeader;
  DgnError Parse(DgnFileStorage& storage) override;
};

// Type 88: recognised, not read.
class DGNElemRasterComponent : public DGNElemCore {
  DGN_CLASS(DGNElemRasterComponent)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;
};

// Type 17: one line of text.
class DGNElemText : public DGNElemCore {
  DGN_CLASS(DGNElemText)
 public:
  using DGNElemCore::DGNElemCore;
  DgnError Parse(DgnFileStorage& storage) override;

  std::uint32_t font = 0;
  std::uint32_t justification = 0;
  double lengthMultiplier = 0.0;
  double heightMultiplier = 0.0;
  DgnQuaternion rotation{};  // 2-D: the angle in the first value
  DGNPoint origin;
  TString text;
  std::uint16_t textLength = 0;
  double v8Value1 = 0.0;
  double v8Value2 = 0.0;
  std::uint16_t v8Word = 0;
};

// Type 7: text elements under a common origin and style.
class DGNElemTextNode : public DGNElemHeader {
  DGN_CLASS(DGNElemTextNode)
 public:
  using DGNElemHeader::DGNElemHeader;
  DgnError Parse(DgnFileStorage& storage) override;

  std::uint32_t nodeNumber = 0;
  std::uint16_t maximumLength = 0;
  std::uint32_t font = 0;
  std::uint32_t justification = 0;
  double lineSpacing = 0.0;
  double lengthMultiplier = 0.0;
  double heightMultiplier = 0.0;
  DgnQuaternion rotation{};
  DGNPoint origin;
  std::uint16_t maximumUsed = 0;
};
