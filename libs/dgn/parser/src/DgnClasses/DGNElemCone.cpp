/*
 * Reads cones and tells cylinders from them, taking fixed offsets from V7 records and a sequential
 * reader for V8. Both paths end with scaled radii and transformed centres. The type name then
 * follows from the parsed type bits and radii.
 */
#include <cmath>

#include "DgnReader.h"
#include "DgnV7Fields.h"
#include "dgn/DgnElements.h"

namespace {
constexpr double kSameRadius = 1e-12;
}  // namespace

bool DGNElemCone::IsCylinder() const {
  // Only the low three bits choose the kind: coneType 9 gives 9 & 7 = 1, a cylinder whatever its
  // radii.
  const unsigned kind = coneType & 7u;
  return kind == 1 || kind == 2 || std::fabs(radius1 - radius2) < kSameRadius;
}

TString DGNElemCone::GetTypeName() const {
  return TString(IsCylinder() ? "Cylinder" : "Cone");
}

DgnError DGNElemCone::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemCone::Parse";
  DGNInfo& info = storage.Info();
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    // A V7 file that is not 3D succeeds here with just the common part read.
    if (info.dimension != 3) return kSuccess;
    coneType = storage.GetUInt16(36);
    DgnV7Quaternion(storage, 38, quaternion);
    (void)centre1.Parse(storage, 3, 54, 8);
    radius1 = storage.GetVaxDouble(78) * info.scale;
    (void)centre2.Parse(storage, 3, 86, 8);
    radius2 = storage.GetVaxDouble(110) * info.scale;
    info.TransformPoint(centre1);
    info.TransformPoint(centre2);
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U16(coneType));
  std::uint16_t dropped[3];
  DGN_TRY(in.BytesOr11(dropped, sizeof dropped));
  const bool threeD = IsThreeD();
  const std::uint32_t d = threeD ? 3 : 2;
  if (threeD) {
    DGN_TRY(in.DoublesOr11(quaternion.data(), quaternion.size()));
  } else {
    double rotation = 0.0;
    DGN_TRY(in.F64(rotation));
    // A 2D record stores one angle, turned into a quaternion by its half: pi/2 gives about (0.707,
    // 0, 0, -0.707).
    quaternion = {std::cos(rotation / 2), 0.0, 0.0, -std::sin(rotation / 2)};
  }
  DGN_TRY(in.Point(centre1, d));
  DGN_TRY(in.F64(radius1));
  DGN_TRY(in.Point(centre2, d));
  DGN_TRY(in.F64(radius2));
  radius1 *= info.scale;
  radius2 *= info.scale;
  info.TransformPoint(centre1);
  info.TransformPoint(centre2);
  return in.Finish(*this);
}
