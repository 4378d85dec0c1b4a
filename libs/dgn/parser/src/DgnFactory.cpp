// The element factory: the class, the two core flags and the header words of every element
// type, for the version of the storage that asks.
#include <array>
#include <type_traits>

#include "dgn/DGNModel.h"
#include "dgn/DgnElements.h"
#include "dgn/DgnFileStorage.h"
#include "dgn/DgnSmartGeometry.h"

namespace {

using Maker = DgnElementPtr (*)(bool parseBody, bool hasDisplayHeader, std::uint32_t headerWords);

// Gives every class a function of the same signature, so the table can hold plain pointers.
// Classes derived from DGNElemHeader take the header words first; for the others the value is
// dropped.
template <class T>
DgnElementPtr Make(bool parseBody, bool hasDisplayHeader, std::uint32_t headerWords) {
  if constexpr (std::is_base_of_v<DGNElemHeader, T>) {
    return std::make_shared<T>(headerWords, parseBody, hasDisplayHeader);
  } else {
    (void)headerWords;
    return std::make_shared<T>(parseBody, hasDisplayHeader);
  }
}

// The defaults are what a type gets when BuildTable doesn't set it: a DGNElemCore with its body
// unparsed and a display header in both versions.
struct FactoryRow {
  Maker make = &Make<DGNElemCore>;
  bool bodyV7 = false;
  bool bodyV8 = false;
  bool displayV7 = true;
  bool displayV8 = true;
  std::uint32_t headerWords = 0;
};

constexpr std::uint32_t kTypes = 128;
constexpr std::uint32_t kH = DGNElemHeader::kHeaderWords;
constexpr std::uint32_t kB = DGNElemHeader::kBSplineHeaderWords;

// Uses the same two flags for V7 and V8. A type whose flags differ by version needs its row
// written out in braces.
template <class T>
constexpr FactoryRow Row(bool body, bool display, std::uint32_t headerWords = 0) {
  return {&Make<T>, body, body, display, display, headerWords};
}

constexpr std::array<FactoryRow, kTypes> BuildTable() {
  std::array<FactoryRow, kTypes> table{};
  // Differs from an unset row in its display flags, which are off here.
  const FactoryRow plain{&Make<DGNElemCore>, false, false, false, false, 0};
  for (std::uint32_t type : {0, 10, 32, 44, 48, 49, 50, 51, 57, 60, 61, 62, 63})
    table[type] = plain;
  // The body of type 1 is parsed in V7 but not in V8; type 37 below is split the same way.
  table[1] = {&Make<DGNElemCellLibrary>, true, false, false, false, 0};
  table[2] = Row<DGNElemCellHeader>(true, true, kH);
  table[3] = Row<DGNElemLine>(true, true);
  for (std::uint32_t type : {4, 6, 11, 21, 22})
    table[type] = Row<DGNElemMultiPoint>(true, true);
  table[7] = Row<DGNElemTextNode>(true, true, kH);
  table[9] = Row<DGNElemTCB>(true, false);
  table[12] = table[14] = Row<DGNElemComplexHeader>(true, true, kH);
  table[15] = Row<DGNElemEllipse>(true, true);
  table[16] = Row<DGNElemArc>(true, true);
  table[17] = Row<DGNElemText>(true, true);
  table[18] = table[19] = Row<DGNElemGeometryHeader>(true, true, kH);
  table[23] = Row<DGNElemCone>(true, true);
  table[24] = Row<DGNElemBSplineSurfaceHeader>(true, true, kB);
  table[25] = Row<DGNElemBSplineSurfaceBoundary>(true, false);
  table[26] = table[28] = Row<DGNElemKnotWeight>(true, false);
  table[27] = Row<DGNElemBSplineCurveHeader>(true, true, kB);
  table[34] = Row<DGNElemSharedCellDefn>(true, true, kH);
  table[35] = Row<DGNElemSharedCellElem>(true, true);
  table[37] = {&Make<DGNElemTagValue>, true, false, true, true, 0};
  table[38] = table[39] = Row<DGNElemSmartGeometry>(true, false);
  table[87] = Row<DGNElemRasterHeader>(false, true, kH);
  table[88] = Row<DGNElemRasterComponent>(false, true);
  table[95] = Row<DGNElemTableEntry>(true, false);
  table[96] = Row<DGNElemTableHeader>(true, false, kH);
  table[100] = Row<DGNElemReferenceFile>(true, false);
  table[101] = Row<DGNElemMatrixHeader>(true, false, kH);
  table[102] = Row<DGNElemMatrixIntData>(true, false);
  table[103] = Row<DGNElemMatrixDoubleData>(true, false);
  table[105] = Row<DGNElemMeshHeader>(true, true, kH);
  table[106] = Row<DGNElemParametricGeometry>(true, true);
  return table;
}

constexpr std::array<FactoryRow, kTypes> kFactory = BuildTable();

// Types whose class depends on the level (and version).
constexpr std::uint32_t kGroupData = 5;
constexpr std::uint32_t kApplication = 66;
// One past the last table index; CreateElement deals with it before any lookup.
constexpr std::uint32_t kNoElement = 128;

// Types 5 and 66 are settled here before the table is consulted, so a row set for them in
// BuildTable would have no effect. For example, type 66 at level 20 is a DGNElemApplication in V8
// but a DGNElemCore with a parsed body in V7.
FactoryRow Lookup(std::uint32_t type, std::uint32_t level, bool v8) {
  if (type == kGroupData) {
    if (level == 1) return Row<DGNElemColorTable>(true, false);
    if (level == 9) return {&Make<DGNElemReferenceFile>, true, true, true, false, 0};
    return {&Make<DGNElemCore>, false, false, true, true, 0};
  }
  if (type == kApplication) {
    if (v8) return level == 20 ? Row<DGNElemApplication>(false, false) : Row<DGNElemCore>(false, true);
    return level == 24 ? Row<DGNElemTagSet>(true, true) : Row<DGNElemCore>(true, true);
  }
  // The bound guards the index: a type of 128 or more gets the default row instead of an error.
  return type < kTypes ? kFactory[type] : FactoryRow{};
}

}  // namespace

DgnError DgnFileStorage::CreateElement(std::int32_t type, std::uint32_t level, DgnElementPtr& element) {
  // Nothing is made for this type: the call succeeds if the caller already holds an element and
  // fails if it doesn't.
  if (type == static_cast<std::int32_t>(kNoElement)) {
    return element ? DgnError(kSuccess) : DgnError(kDgnInvalidEntityType);
  }
  const bool v8 = GetVersion() == kDgnV8;
  // A negative type turns into a large unsigned number here and so ends up with the default row.
  const FactoryRow row = Lookup(static_cast<std::uint32_t>(type), level, v8);
  element = row.make(v8 ? row.bodyV8 : row.bodyV7, v8 ? row.displayV8 : row.displayV7, row.headerWords);
  return kSuccess;
}
