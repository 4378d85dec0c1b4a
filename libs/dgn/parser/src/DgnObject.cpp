/*
 * Answers, from class ids alone, what a class is called and whether it is a kind of another. One
 * table gives each id its name and base. From it a square table of all pairs is worked out when
 * compiling, so a kind test at run time is a range check and one look-up. The position of a row is
 * its class id, so rows cannot be moved or removed without changing the ids and the numeric bases
 * that refer to them.
 */
#include "dgn/DgnObject.h"

#include <array>

namespace {

struct ClassRow {
  const char* name;
  // Index of the base's row in the same table; kNone ends the chain.
  std::int32_t base;
  std::int32_t secondBase;  // DGNSmartGeometryInterface or none
};

constexpr std::int32_t kNone = DgnClass::kNone;
constexpr std::int32_t kSmart = DgnClass::DGNSmartGeometryInterface;

// Indexed by class id.
constexpr std::array<ClassRow, DgnClass::kCount> kClasses = {{
    {"DgnObject", kNone, kNone},
    {"DGNDependencyAttribute", 0, kNone},
    {"DGNDisplayHeader", 0, kNone},
    {"DGNDisplayHeaderProperties", 0, kNone},
    {"DGNElemApplication", 14, kNone},
    {"DGNElemArc", 14, kNone},
    {"DGNElemBSplineCurveHeader", 18, kNone},
    {"DGNElemBSplineSurfaceBoundary", 14, kNone},
    {"DGNElemBSplineSurfaceHeader", 18, kNone},
    {"DGNElemCellHeader", 18, kNone},
    {"DGNElemCellLibrary", 14, kNone},
    {"DGNElemColorTable", 14, kNone},
    {"DGNElemComplexHeader", 18, kNone},
    {"DGNElemCone", 14, kNone},
    {"DGNElemCore", 0, kNone},
    {"DGNElemEllipse", 5, kNone},
    {"DGNElementHeader", 0, kNone},
    {"DGNElemGeometryHeader", 18, kNone},
    {"DGNElemHeader", 14, kNone},
    {"DGNElemKnotWeight", 14, kNone},
    {"DGNElemLine", 25, kNone},
    {"DGNElemMatrixDoubleData", 14, kNone},
    {"DGNElemMatrixHeader", 18, kNone},
    {"DGNElemMatrixIntData", 14, kNone},
    {"DGNElemMeshHeader", 18, kNone},
    {"DGNElemMultiPoint", 14, kNone},
    {"DGNElemParametricGeometry", 14, kNone},
    {"DGNElemRasterComponent", 14, kNone},
    {"DGNElemRasterHeader", 18, kNone},
    {"DGNElemReferenceFile", 14, kNone},
    {"DGNElemSharedCellDefn", 18, kNone},
    {"DGNElemSharedCellElem", 14, kNone},
    {"DGNElemSmartGeometry", 14, kSmart},
    {"DGNElemTCB", 14, kNone},
    {"DGNElemTableEntry", 14, kNone},
    {"DGNElemTableHeader", 18, kNone},
    {"DGNElemTagSet", 14, kNone},
    {"DGNElemTagValue", 14, kNone},
    {"DGNElemText", 14, kNone},
    {"DGNElemTextNode", 18, kNone},
    {"DGNHeader", 0, kNone},
    {"DGNLineStyleInfo", 0, kNone},
    {"DGNModel", 0, kNone},
    {"DGNModelHeader", 14, kNone},
    {nullptr, kNone, kNone},
    {"DGNPoint", 0, kNone},
    {"DGNScanRange", 0, kNone},
    {"DGNSmartGeometryInterface", kNone, kNone},
    {"DGNSymbology", 0, kNone},
    {nullptr, kNone, kNone},
    {"DGNViewFlags", 0, kNone},
    {"DGNViewInfo", 0, kNone},
    {"DGNExtendedColors", 59, kNone},
    {"DGNGlobalProperty", 14, kNone},
    {"DGNGlobalPropertyBuffer", 53, kNone},
    {"DGNGlobalPropertyCompressedParasolid", 54, kNone},
    {"DGNGlobalPropertyGeometry", 53, kNone},
    {"DGNGlobalPropertyHeader", 14, kNone},
    {"DGNGlobalPropertyMatrix", 53, kNone},
    {"DGNGlobalPropertyXML", 54, kNone},
    {"DGNProperty", 14, kNone},
    {"DGNPropertyGeometry", 60, kSmart},
    {"DGNPropertyMatrix", 60, kNone},
    {"DGNPropertyMesh", 60, kNone},
    {"DGNPropertyPoints", 60, kNone},
    {"DGNPropertyTransformation", 60, kNone},
}};

// The table has rows without a name to keep later ids in place, and such an id counts as no class.
constexpr bool Valid(std::int32_t id) {
  return id >= 0 && id < DgnClass::kCount && kClasses[id].name;
}

// Follows the bases from classId until id turns up. DGNElemLine goes 20, 25, 14, 0, so it is a
// kind of DGNElemMultiPoint, DGNElemCore and DgnObject. A class is a kind of itself, but an id
// without a name is a kind of nothing.
constexpr bool WalkIsKindOf(std::int32_t classId, std::int32_t id) {
  if (!Valid(id) || !Valid(classId)) return false;
  // Only the class's own row is looked at, not those of its bases, so a class derived from a
  // smart-geometry class needs the second base in its own row.
  if (id == kClasses[classId].secondBase) return true;
  // The smart-geometry interface is a root of its own: not a DgnObject.
  if (classId == kSmart) return id == kSmart;
  for (std::int32_t at = classId; at != kNone; at = kClasses[at].base) {
    if (at == id) return true;
  }
  return false;
}

// Every class against every class, walked once when compiling: the kind test runs many times
// for each element of a read.
constexpr auto kKindOf = [] {
  // A base outside the table, or bases that form a circle, would stop the compilation here instead
  // of failing at run time.
  std::array<std::array<bool, DgnClass::kCount>, DgnClass::kCount> table{};
  for (std::int32_t c = 0; c < DgnClass::kCount; ++c) {
    for (std::int32_t id = 0; id < DgnClass::kCount; ++id)
      table[c][id] = WalkIsKindOf(c, id);
  }
  return table;
}();

}  // namespace

// Gives nullptr for ids out of range and for rows without a name, so callers must test the result
// before using it as text.
const char* DgnClassName(std::int32_t id) {
  return Valid(id) ? kClasses[id].name : nullptr;
}

bool DgnClassIsKindOf(std::int32_t classId, std::int32_t id) {
  // The range check is enough here, because rows without a name hold only false in the table.
  if (classId < 0 || classId >= DgnClass::kCount || id < 0 || id >= DgnClass::kCount) return false;
  return kKindOf[classId][id];
}
