#include <array>
#include <utility>

#include "DgnReader.h"
#include "dgn/DgnElements.h"

namespace {

constexpr std::uint32_t kSurface = 18;
constexpr std::uint32_t kSolid = 19;

constexpr std::array<const char*, 10> kSurfaceNames = {
    "Extrusion Surface",  "Bounded Plane",  "Bounded Plane", "Right Circular Cylinder", "Right Circular Cone",
    "Tabulated Cylinder", "Tabulated Cone", "Convolute",     "Revolution Surface",      "Warped Surface"};
constexpr std::array<std::pair<std::uint32_t, const char*>, 4> kSolidNames = {
    {{0, "Extrusion Solid"}, {1, "Revolution Solid"}, {2, "Bounded Volume"}, {8, "Sphere or Torus"}}};

// V7 matrix and mesh records are not read; their length word still frames their children.
DgnError NotReadInV7(DgnFileStorage& storage, DGNElemHeader* header, DGNElemCore& element,
                     const char* method) {
  DGN_TRY(DgnV7Core(storage, element, method));
  if (header) header->totalLength = storage.GetUInt16(36);
  return DgnLogged(storage.GetLogger(), method, kNotImplemented);
}

// The word after a matrix's values carries nothing. Some writers leave it out, and a record
// that ends with its values may be the last of its block, so it is read only when the record
// holds it.
DgnError DropClosingWord(DgnReader& in, const DGNElemCore& element) {
  constexpr std::uint64_t kWord = 4;
  return in.RecordLeft(element) >= kWord ? in.Drop(1) : DgnError(kSuccess);
}

}  // namespace

TString DGNElemGeometryHeader::GetTypeName() const {
  if (Type() == kSurface) return TString(kind < kSurfaceNames.size() ? kSurfaceNames[kind] : "Surface");
  if (Type() == kSolid) {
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

DgnError DGNElemMatrixHeader::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemMatrixHeader::Parse";
  if (storage.GetVersion() != kDgnV8) return NotReadInV7(storage, this, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U32(subElementCount));
  DGN_TRY(in.Drop(18));
  DGN_TRY(in.U32(firstWord));
  DGN_TRY(in.U32(valuesPerRow));
  DGN_TRY(in.U32(tag));
  DGN_TRY(in.U32(fourthWord));
  DGN_TRY(in.U32(fifthWord));
  return in.Finish(*this);
}

DgnError DGNElemMatrixIntData::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemMatrixIntData::Parse";
  if (storage.GetVersion() != kDgnV8) return NotReadInV7(storage, nullptr, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.Skip(72));
  std::uint32_t count = 0;
  DGN_TRY(in.U32(count));
  DGN_TRY(in.Drop(3));
  DGN_TRY(in.Room(4ull * count, *this));
  values.resize(count);
  DGN_TRY(in.U32s(reinterpret_cast<std::uint32_t*>(values.data()), count));
  DGN_TRY(DropClosingWord(in, *this));
  return in.Finish(*this);
}

DgnError DGNElemMatrixDoubleData::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemMatrixDoubleData::Parse";
  if (storage.GetVersion() != kDgnV8) return NotReadInV7(storage, nullptr, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.Drop(18));
  std::uint32_t count = 0;
  DGN_TRY(in.U32(count));
  DGN_TRY(in.Drop(3));
  DGN_TRY(in.Room(8ull * count, *this));
  values.resize(count);
  DGN_TRY(in.Doubles(values.data(), count));
  DGN_TRY(DropClosingWord(in, *this));
  return in.Finish(*this);
}

DgnError DGNElemMeshHeader::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemMeshHeader::Parse";
  if (storage.GetVersion() != kDgnV8) return NotReadInV7(storage, this, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U32(subElementCount));
  DGN_TRY(in.U32(meshStyle));
  return in.Finish(*this);
}

DgnError DGNElemParametricGeometry::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemParametricGeometry::Parse";
  if (storage.GetVersion() != kDgnV8) return DgnV7Core(storage, *this, kMethod);
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.Drop(2));
  return in.Finish(*this);
}
