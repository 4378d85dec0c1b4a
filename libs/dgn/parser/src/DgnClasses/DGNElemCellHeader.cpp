/*
 * Decodes cell headers and cell library records. V7 names are RAD50 text at fixed offsets and are
 * stored as string attributes. For a cell header, both versions fill the range corners, matrix and
 * origin, then pass the three points through TransformPoint.
 */
#include "DgnReader.h"
#include "DgnV7Fields.h"
#include "dgn/DgnElements.h"

namespace {
constexpr double kV7MatrixUnit = 4.656612873077393e-10;  // 2^-31
}  // namespace

TString DGNElemCellHeader::GetTypeName() const {
  const TString name = GetName();
  // An empty name leaves plain "Cell"; a cell named DOOR shows as "Cell: DOOR".
  return name.IsEmpty() ? TString("Cell") : TString("Cell: ") + name;
}

DgnError DGNElemCellHeader::Parse(DgnFileStorage& storage) {
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, "DGNElemCellHeader::Parse"));
    totalLength = storage.GetUInt16(36);
    SetStringAttribute(kDgnKeyName, MakeName(DgnRad50Text(storage, 38, 2).c_str()));
    cellClass = storage.GetUInt16(42);
    for (std::size_t i = 0; i < levelWords.size(); ++i)
      levelWords[i] = storage.GetUInt16(44 + 2 * i);
    (void)rangeLow.Parse(storage, 3, 52, 4);
    (void)rangeHigh.Parse(storage, 3, 64, 4);
    for (std::size_t i = 0; i < transformation.size(); ++i) {
      // Matrix entries are signed fractions of 2^31, so 0x40000000 becomes 0.5. Nine of them fill
      // offsets 76 to 111, right up to the origin.
      transformation[i] = storage.GetDgnInt32AsDouble(76 + 4 * i) * kV7MatrixUnit;
    }
    (void)origin.Parse(storage, 3, 112, 4);
  } else {
    DgnReader in(storage, "DGNElemCellHeader::Parse");
    DGN_TRY(in.Begin(*this));
    const std::uint32_t d = IsThreeD() ? 3 : 2;
    DGN_TRY(in.U32(subElementCount));
    DGN_TRY(in.U16(cellClass));
    DGN_TRY(in.U16(v8Word));
    DGN_TRY(in.Point(rangeLow, d));
    DGN_TRY(in.Point(rangeHigh, d));
    if (d == 3) {
      DGN_TRY(in.Doubles(transformation.data(), 9));
    } else {
      double block[4] = {};
      DGN_TRY(in.Doubles(block, 4));
      // The four 2-D values form the upper left 2 x 2 block of the row-wise 3 x 3 matrix, hence
      // indexes 0, 1, 3 and 4; the other entries keep their earlier values.
      transformation[0] = block[0];
      transformation[1] = block[1];
      transformation[3] = block[2];
      transformation[4] = block[3];
    }
    DGN_TRY(in.Point(origin, d));
    storage.Info().TransformPoint(rangeLow);
    storage.Info().TransformPoint(rangeHigh);
    storage.Info().TransformPoint(origin);
    // Returning here keeps the V8 points from being transformed a second time by the V7 calls
    // below.
    return in.Finish(*this);
  }
  storage.Info().TransformPoint(rangeLow);
  storage.Info().TransformPoint(rangeHigh);
  storage.Info().TransformPoint(origin);
  return kSuccess;
}

DgnError DGNElemCellLibrary::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemCellLibrary::Parse";
  if (storage.GetVersion() == kDgnV8) {
    DgnReader in(storage, kMethod);
    DGN_TRY(in.Open());
    return in.Check(DGNElemCore::Parse(storage));
  }
  DGN_TRY(DgnV7Core(storage, *this, kMethod));
  SetStringAttribute(kDgnKeyName, MakeName(DgnRad50Text(storage, 32, 2).c_str()));
  // The properties word at 38 interrupts the array: words[0] is at 36, but words[1] is at 40 and
  // words[2] at 42.
  words[0] = storage.GetUInt16(36);
  SetV7Properties(storage.GetUInt16(38));
  for (std::size_t i = 1; i < words.size(); ++i)
    words[i] = storage.GetUInt16(40 + 2 * (i - 1));
  SetStringAttribute(kDgnKeyDescription, MakeName(DgnRad50Text(storage, 52, 9).c_str()));
  return kSuccess;
}
