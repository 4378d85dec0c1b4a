/*
 * Decodes the parts of B-spline curves and surfaces: the headers with orders and counts, the
 * surface boundaries, and the knot or weight values. Both versions end with the same order layout,
 * the true order in the low bits and flags above it. V7 integers are scaled to fractions, whereas
 * V8 supplies doubles. Counts that size an array are first held against the room in the record.
 */
#include "DgnReader.h"
#include "dgn/DgnElements.h"

namespace {

constexpr double kV7UnitValue = 2147483647.0;  // V7 knots, weights and boundaries: 1 / (2^31 - 1)
constexpr std::uint32_t kOrderMask = DGNElemBSplineCurveHeader::kOrderMask;
constexpr std::uint32_t kV8HeaderWords = 16;  // the element header before the values

// The file holds the order minus 2.
std::uint32_t WithOrder(std::uint32_t stored) {
  // The sum is masked again so that a carry cannot spill into the flag bits. A stored 2 becomes
  // order 4.
  return (stored & ~kOrderMask) | (((stored & kOrderMask) + 2) & kOrderMask);
}

// V7 order byte: low 4 bits order - 2, high 4 bits flags; then the type byte.
std::uint32_t V7OrderInfo(std::uint8_t order, std::uint8_t type) {
  // The order can reach 15 + 2 = 17, which needs five bits, so the flags start at bit 5 and the
  // type at bit 9. Order byte 0x12 with type 3 gives 4 + 32 + 1536 = 1572.
  return ((order & 15u) + 2) | ((order >> 4) << 5) | (static_cast<std::uint32_t>(type) << 9);
}

}  // namespace

DgnError DGNElemBSplineCurveHeader::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemBSplineCurveHeader::Parse";
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    totalLength = static_cast<std::uint32_t>(storage.GetDgnInt32(36));
    orderInfo = V7OrderInfo(storage.GetUInt8(40), storage.GetUInt8(41));
    numPoles = storage.GetUInt16(42);
    // Too many poles reject a curve outright, while the surface header only logs the same excess
    // in U and reads on.
    if (numPoles > kV7MaxPoles)
      return DgnLogged(storage.GetLogger(), kMethod, kInvalidValue, kTextInvalidValue);
    numKnots = storage.GetUInt16(44);
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U32(subElementCount));
  DGN_TRY(in.U32(orderInfo));
  orderInfo = WithOrder(orderInfo);
  DGN_TRY(in.U32(numPoles));
  DGN_TRY(in.U32(numKnots));
  return in.Finish(*this);
}

DgnError DGNElemBSplineSurfaceHeader::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemBSplineSurfaceHeader::Parse";
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    TLogger* logger = storage.GetLogger();
    totalLength = static_cast<std::uint32_t>(storage.GetDgnInt32(36));
    uOrderInfo = V7OrderInfo(storage.GetUInt8(40), storage.GetUInt8(41));
    numPolesU = storage.GetUInt16(42);
    if (numPolesU > kV7MaxPoles)
      DgnLogText(logger, 1, "Bad definition of B-Spline surface. Try to load it anyway.\n");
    numKnotsU = storage.GetUInt16(44);
    numRulesU = storage.GetUInt16(46);
    if (numRulesU > kV7MaxRules) return DgnLogged(logger, kMethod, kInvalidValue, kTextInvalidValue);
    const std::uint8_t v = storage.GetUInt8(48);
    // V has no type byte, and only the top two bits of its order byte are kept as flags: 0x42
    // gives order 4 plus 32, that is 36.
    vOrderInfo = ((v & 15u) + 2) | ((v >> 6) << 5);
    numPolesV = storage.GetUInt16(50);
    numKnotsV = storage.GetUInt16(52);
    numRulesV = storage.GetUInt16(54);
    if (numRulesV > kV7MaxRules) return DgnLogged(logger, kMethod, kInvalidValue, kTextInvalidValue);
    numBoundaries = storage.GetUInt16(56);
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U32(subElementCount));
  DGN_TRY(in.U32(uOrderInfo));
  uOrderInfo = WithOrder(uOrderInfo);
  DGN_TRY(in.U32(numPolesU));
  DGN_TRY(in.U32(numKnotsU));
  DGN_TRY(in.U32(numRulesU));
  DGN_TRY(in.U32(vOrderInfo));
  vOrderInfo = WithOrder(vOrderInfo);
  DGN_TRY(in.U32(numPolesV));
  DGN_TRY(in.U32(numKnotsV));
  DGN_TRY(in.U32(numRulesV));
  DGN_TRY(in.U32(numBoundaries));
  return in.Finish(*this);
}

DgnError DGNElemBSplineSurfaceBoundary::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemBSplineSurfaceBoundary::Parse";
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    boundaryNumber = storage.GetUInt16(36);
    std::uint64_t count = storage.GetUInt16(38);
    if (count > kV7MaxPoints)
      return DgnLogged(storage.GetLogger(), kMethod, kInvalidValue, kTextInvalidValue);
    const std::uint64_t size = storage.Info().currentElementSize;
    // The stored count is cut to the 8-byte points that fit after offset 40: an 80-byte record
    // holds 5, so a count of 6 becomes 5. The size test prevents the unsigned subtraction from
    // wrapping in a short record.
    count = std::min<std::uint64_t>(count, size > 40 ? (size - 40) / 8 : 0);
    points.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
      DGNPoint& point = points[i];
      (void)point.Parse(storage, 2, 40 + 8 * i, 4);
      // Brings the largest 32-bit integer to exactly 1.0. Boundary points stay in these units and
      // do not go through TransformPoint.
      point.x /= kV7UnitValue;
      point.y /= kV7UnitValue;
      point.z /= kV7UnitValue;
    }
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  DGN_TRY(in.U32(boundaryNumber));
  std::uint32_t count = 0;
  DGN_TRY(in.U32(count));
  // Each point takes two doubles, 16 bytes. The room is checked before reserve, and in 64 bits,
  // because 2^28 points would already wrap a 32-bit product to 0.
  DGN_TRY(in.Room(16ull * count, *this));
  points.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    DGNPoint point;
    DGN_TRY(in.Point(point, 2));
    points.push_back(point);
  }
  return in.Finish(*this);
}

DgnError DGNElemKnotWeight::Parse(DgnFileStorage& storage) {
  constexpr const char* kMethod = "DGNElemKnotWeight::Parse";
  if (storage.GetVersion() != kDgnV8) {
    DGN_TRY(DgnV7Core(storage, *this, kMethod));
    // The count comes from the word at offset 30: 18 gives (36 - 4) / 4 = 8 values. The arithmetic
    // is signed so that a word of 0 or 1 yields no values instead of a huge count.
    const std::int64_t stored = (2ll * storage.GetUInt16(30) - 4) / 4;
    const std::uint64_t size = storage.Info().currentElementSize;
    // Caps the count at the 4-byte values that really follow offset 36; a 60-byte record has room
    // for 6, even if 8 are announced.
    const std::uint64_t fit = size > 36 ? (size - 36) / 4 : 0;
    const std::uint64_t count =
        stored > 0 ? std::min<std::uint64_t>(static_cast<std::uint64_t>(stored), fit) : 0;
    values.resize(count);
    for (std::uint64_t i = 0; i < count; ++i)
      values[i] = storage.GetDgnInt32AsDouble(36 + 4 * i) / kV7UnitValue;
    return kSuccess;
  }
  DgnReader in(storage, kMethod);
  DGN_TRY(in.Begin(*this));
  const std::uint32_t offset = elementHeader.attributeOffset;
  // V8 stores no count: the values fill the space between the header and the attributes, at four
  // words per double. An attributeOffset of 48 gives (48 - 16) / 4 = 8 values, and one of 16 or
  // less gives none. Begin has to run first, since the offset comes from the element header.
  const std::uint64_t count = offset > kV8HeaderWords ? (offset - kV8HeaderWords) / 4 : 0;
  DGN_TRY(in.Room(8 * count, *this));
  values.resize(count);
  DGN_TRY(in.Doubles(values.data(), count));
  return in.Finish(*this);
}
