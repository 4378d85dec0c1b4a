/*
 * Decodes arcs and ellipses into one form: scaled axes, angles in degrees, a quaternion and an
 * origin. V7 fields are picked by offset from the current record, while V8 fields must be read in
 * file order between Begin and Finish. Both element kinds share the two orientation helpers, and
 * an ellipse is simply given a full sweep.
 */
#include <cmath>
#include <numbers>

#include "DgnReader.h"
#include "DgnV7Fields.h"
#include "dgn/DgnElements.h"

namespace {

constexpr double kV7AngleUnit = 360000.0;  // V7 angles: 1/360000 degree
constexpr double kDegrees = 180.0 / std::numbers::pi;

// A plane rotation by t radians about z as the quaternion whose X axis is (cos t, sin t, 0).
DgnQuaternion PlaneRotation(double radians) {
  // The scalar part comes first; a quarter turn gives about (0.7071, 0, 0, -0.7071).
  return {std::cos(radians / 2), 0.0, 0.0, -std::sin(radians / 2)};
}

}  // namespace

DgnError DGNElemArc::ParseOrientationV8(DgnReader& in, bool threeD) {
  if (threeD) {
    DGN_TRY(in.DoublesOr11(quaternion.data(), quaternion.size()));
  } else {
    double rotation = 0.0;
    DGN_TRY(in.F64(rotation));
    quaternion = PlaneRotation(rotation);
  }
  return in.Position(origin, threeD ? 3 : 2);
}

// In 3-D a 16-byte quaternion precedes the origin, in 2-D a single 4-byte angle, hence the offsets
// +16 and +4.
void DGNElemArc::ParseOrientationV7(DgnFileStorage& storage, std::uint64_t offset) {
  if (storage.Info().dimension == 3) {
    DgnV7Quaternion(storage, offset, quaternion);
    (void)origin.Parse(storage, 3, offset + 16, 8);
  } else {
    // File units become degrees, then radians: 16200000 is 45 degrees, about 0.785.
    quaternion = PlaneRotation(storage.GetDgnInt32AsDouble(offset) / kV7AngleUnit / kDegrees);
    (void)origin.Parse(storage, 2, offset + 4, 8);
  }
  storage.Info().TransformPoint(origin);
}

DgnError DGNElemArc::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemArc::Parse";
  const double scale = storage.Info().scale;
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    startAngle = storage.GetDgnInt32AsDouble(36) / kV7AngleUnit;
    // Sign and magnitude: bit 31 of the word is the sign.
    const auto sweep = static_cast<std::uint32_t>(storage.GetDgnInt32(40));
    const std::uint32_t magnitude = sweep & 0x7FFFFFFF;
    // A zero magnitude stands for the full turn, whatever the sign bit says. With the sign bit set
    // and a magnitude of 32400000 the sweep is -90 degrees.
    sweepAngle = magnitude == 0 ? 360.0 : ((sweep & 0x80000000u) ? -1.0 : 1.0) * magnitude / kV7AngleUnit;
    primaryAxis = storage.GetVaxDouble(44) * scale;
    secondaryAxis = storage.GetVaxDouble(52) * scale;
    ParseOrientationV7(storage, 60);
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.F64(startAngle));
  DGN_TRY(in.F64(sweepAngle));
  // V8 stores radians; the fields hold degrees for both versions.
  startAngle *= kDegrees;
  sweepAngle *= kDegrees;
  DGN_TRY(in.F64(primaryAxis));
  DGN_TRY(in.F64(secondaryAxis));
  primaryAxis *= scale;
  secondaryAxis *= scale;
  DGN_TRY(ParseOrientationV8(in, IsThreeD()));
  return in.Finish(*this);
}

DgnError DGNElemEllipse::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemEllipse::Parse";
  const double scale = storage.Info().scale;
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    primaryAxis = storage.GetVaxDouble(36) * scale;
    secondaryAxis = storage.GetVaxDouble(44) * scale;
    ParseOrientationV7(storage, 52);
  } else {
    DgnReader in(storage, kMethod);
    DGN_TRY(in.Begin(*this));
    DGN_TRY(in.F64(primaryAxis));
    DGN_TRY(in.F64(secondaryAxis));
    primaryAxis *= scale;
    secondaryAxis *= scale;
    DGN_TRY(ParseOrientationV8(in, IsThreeD()));
    // The record has no angles, so the full turn is set here.
    startAngle = 0.0;
    sweepAngle = 360.0;
    return in.Finish(*this);
  }
  startAngle = 0.0;
  sweepAngle = 360.0;
  return kSuccess;
}
