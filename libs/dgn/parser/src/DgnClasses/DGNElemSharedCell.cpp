/*
 * Reads shared cell definitions and the elements that place them, and names both by the cell name.
 * The V8 records have the same placement block, read by ReadPlacement. In V7 the name lies at a
 * fixed offset and is stored under kDgnKeyName.
 */
#include "DgnReader.h"
#include "DgnV7Fields.h"
#include "dgn/DgnElements.h"

namespace {

constexpr std::uint64_t kV7Name = 164;
// The matrix ends where the origin begins: (148 - 76) / 8 leaves room for nine doubles.
constexpr std::uint64_t kV7Matrix = 76;
constexpr std::uint64_t kV7Origin = 148;

// Range, matrix and origin of both V8 records, always with three doubles per point.
DgnError ReadPlacement(DgnReader& in, DGNPoint& low, DGNPoint& high, DgnMatrix3& matrix, DGNPoint& origin) {
  DGN_TRY(in.Point(low, 3));
  DGN_TRY(in.Point(high, 3));
  DGN_TRY(in.Doubles(matrix.data(), matrix.size()));
  DGN_TRY(in.Point(origin, 3));
  // Transformed only after all reads succeeded, so a failure leaves the points untransformed.
  const DGNInfo& info = in.storage.Info();
  info.TransformPoint(low);
  info.TransformPoint(high);
  info.TransformPoint(origin);
  return kSuccess;
}

}  // namespace

TString DGNElemSharedCellDefn::GetTypeName() const {
  const TString name = GetName();
  // The definition uses its bare name, while a placed cell puts "Shared Cell: " before it.
  return name.IsEmpty() ? TString("Shared Cell") : name;
}

TString DGNElemSharedCellElem::GetTypeName() const {
  const TString name = GetName();
  return name.IsEmpty() ? TString("Shared Cell") : TString("Shared Cell: ") + name;
}

DgnError DGNElemSharedCellDefn::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemSharedCellDefn::Parse";
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    // A V7 definition yields only its length and name; range, matrix and origin are not set here.
    totalLength = storage.GetUInt16(36);
    // UINT64_MAX sets no limit of its own on the length of the name.
    SetStringAttribute(kDgnKeyName, TString(DgnRecordText(storage, kV7Name, UINT64_MAX).c_str()));
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U32(subElementCount));
  DGN_TRY(in.Drop(2, 2));
  DGN_TRY(ReadPlacement(in, rangeLow, rangeHigh, transformation, origin));
  return in.Finish(*this);
}

DgnError DGNElemSharedCellElem::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemSharedCellElem::Parse";
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    // A V7 placement has matrix, origin and name, but its range is not set here.
    for (std::size_t i = 0; i < transformation.size(); ++i) {
      transformation[i] = storage.GetVaxDouble(kV7Matrix + 8 * i);
    }
    // Plain little-endian integers here, not DGN word order.
    origin = DGNPoint(storage.GetInt32(kV7Origin), storage.GetInt32(kV7Origin + 4),
                      storage.GetInt32(kV7Origin + 8));
    storage.Info().TransformPoint(origin);
    SetStringAttribute(kDgnKeyName, TString(DgnRecordText(storage, kV7Name, UINT64_MAX).c_str()));
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.Drop(1));
  DGN_TRY(in.U16(v8Word));
  DGN_TRY(in.Drop(1, 2));
  DGN_TRY(ReadPlacement(in, rangeLow, rangeHigh, transformation, origin));
  return in.Finish(*this);
}
