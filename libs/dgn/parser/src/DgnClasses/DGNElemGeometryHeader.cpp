/*
 * Reads the header shared by surfaces and solids and names the element by its kind. Parse sets
 * kind, and GetTypeName looks it up in the table that fits the element type. Other types get their
 * name from DGNElemCore.
 */
#include <array>
#include <utility>

#include "DgnReader.h"
#include "dgn/DgnElementTypes.h"
#include "dgn/DgnElements.h"

namespace {

constexpr std::array<const char*, 10> kSurfaceNames = {
    "Extrusion Surface",  "Bounded Plane",  "Bounded Plane", "Right Circular Cylinder", "Right Circular Cone",
    "Tabulated Cylinder", "Tabulated Cone", "Convolute",     "Revolution Surface",      "Warped Surface"};
constexpr std::array<std::pair<std::uint32_t, const char*>, 4> kSolidNames = {
    {{0, "Extrusion Solid"}, {1, "Revolution Solid"}, {2, "Bounded Volume"}, {8, "Sphere or Torus"}}};

}  // namespace

TString DGNElemGeometryHeader::GetTypeName() const {
  // Surface kinds index the array directly, so they are checked against its size: 10 and above
  // give "Surface".
  if (Type() == kDgnSurface) return TString(kind < kSurfaceNames.size() ? kSurfaceNames[kind] : "Surface");
  if (Type() == kDgnSolid) {
    // Solid kinds are not contiguous, so they are searched as pairs; kind 3 finds none and gives
    // "Solid".
    for (const auto& [solid, name] : kSolidNames) {
      if (solid == kind) return TString(name);
    }
    return TString("Solid");
  }
  return DGNElemCore::GetTypeName();
}

DgnError DGNElemGeometryHeader::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemGeometryHeader::Parse";
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    totalLength = storage.GetUInt16(36);
    subElementCount = storage.GetUInt16(38);
    kind = storage.GetUInt8(40);
    // Both versions store one less than the number of boundaries: a stored 0 means 1.
    boundaryCount = storage.GetUInt8(41) + 1u;
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U32(subElementCount));
  DGN_TRY(in.U32(boundaryCount));
  boundaryCount += 1;
  std::uint16_t storedKind = 0;
  DGN_TRY(in.U16(storedKind));
  kind = storedKind;
  DGN_TRY(in.BytesOr11(reservedWords.data(), sizeof reservedWords));
  return in.Finish(*this);
}
