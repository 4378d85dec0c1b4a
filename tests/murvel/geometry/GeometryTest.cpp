// Geometry of elements written to design files and read through the reader's entry, compared
// with closed forms: end points of curves, areas and signed volumes of faces and solids, under
// rotated and mirrored placements.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Capture.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "kernel/QxWalk.h"
#include "kernel/geometry/QxgCurve.h"
#include "kernel/topology/QxBrep.h"
#include "kernel/topology/QxTessellation.h"
#include "measure/BrepMeasure.h"
#include "measure/Mesh.h"
#include "murvel/plugin/ReaderEntry.h"
#include "support/TestSupport.h"
#include "support/dgn/DesignFileWriter.h"

#include "DesignRead.h"

namespace {

using geometrytest::GeometryHeader;
using geometrytest::kDegree;
using geometrytest::kPi;
using geometrytest::kStored;
using geometrytest::Line;
using geometrytest::Measured;
using geometrytest::MeasureOf;
using geometrytest::MultiPoint;
using geometrytest::P;
using geometrytest::Read;
using geometrytest::Stored;
using testsupport::dgn::V8Record;

// The record type that Arc writes without start and sweep, so the 0 and 360 degrees PlateWithHole
// passes with it never reach the file.
constexpr std::uint16_t kEllipse = 15;

// A rotation about (1, 1, 1) by 120 degrees: x -> y -> z -> x.
P Turn(const P& p) {
  // A cyclic swap of coordinates, so the turn is exact and adds no rounding: (2, 3, 0) becomes (0,
  // 2, 3).
  return {p.z, p.x, p.y};
}
P Mirror(const P& p) {
  return {-p.x, p.y, p.z};
}

// Writes an arc record in the order its fields are stored: angles, semi-axes, rotation, centre.
// Angles come in degrees and are stored in radians; the semi-axes and centre come in master units
// and are scaled to stored ones. The quaternion q has its scalar part first.
V8Record Arc(std::uint64_t id, P centre, double a, double b, std::array<double, 4> q, double start,
             double sweep, std::uint16_t type = 16) {
  V8Record record(type);
  record.Id(id);
  // An ellipse (15) stores no angles: it is always whole.
  if (type != kEllipse) record.F64(start * kDegree).F64(sweep * kDegree);
  record.F64(a * kStored).F64(b * kStored);
  record.Doubles({q[0], q[1], q[2], q[3]}).Doubles(Stored({centre}));
  return record;
}

// Header of a complex chain (12) or complex shape (14). Its components must follow it directly in
// the element list, and `children` has to count them, nested ones included.
V8Record Header(std::uint16_t type, std::uint64_t id, std::uint32_t children) {
  V8Record record(type);
  record.Id(id).U32(children).U32(0);
  return record;
}

void ExpectNear(const QxgVector3d& p, const P& expected) {
  EXPECT_NEAR(p.x, expected.x, 1e-9);
  EXPECT_NEAR(p.y, expected.y, 1e-9);
  EXPECT_NEAR(p.z, expected.z, 1e-9);
}

// Gives null for an item that is not a curve item, so each caller asserts the result before using
// it.
const QxgCurve* CurveOf(const QxRepresentationItem* item) {
  const auto* curve = QxDynamicCast<const QxCurveItem>(item);
  return curve ? curve->GetCurve() : nullptr;
}

// Cosine and sine of 45 degrees, half the turn angle: a quarter turn about Z.
const std::array<double, 4> kQuarterTurn{std::sqrt(0.5), 0, 0, std::sqrt(0.5)};
const std::array<double, 4> kIdentity{1, 0, 0, 0};
const std::array<double, 4> kUpsideDown{0, 1, 0, 0};  // half a turn about X: normal -Z

TEST(GeometryRead, ArcsRunFromTheirStartInTheStoredRotation) {
  struct Case {
    double sweep;
    P start, end;
    QxgInterval interval;
  };
  // The stored rotation is undone rather than applied, so this quarter turn takes local (x, y) to
  // (y, -x). The start (2, 0) becomes (0, -2), which about the centre (10, 0) is (10, -2). A sweep
  // of 90 ends at local (0, 1), hence (11, 0), and one of -90 at local (0, -1), hence (9, 0). The
  // interval runs from 0 up to pi / 2 for both signs, so the direction must lie in the curve
  // itself.
  const Case cases[] = {{90, {10, -2, 0}, {11, 0, 0}, {0, kPi / 2}},
                        {-90, {10, -2, 0}, {9, 0, 0}, {0, kPi / 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sweep);
    const Read read({Arc(7, {10, 0, 0}, 2, 1, kQuarterTurn, 0, c.sweep)});
    ASSERT_EQ(read.Result(), 0);
    const QxgCurve* curve = CurveOf(read.Item(7));
    ASSERT_NE(curve, nullptr);
    EXPECT_NEAR(curve->GetInterval().start, c.interval.start, 1e-12);
    EXPECT_NEAR(curve->GetInterval().end, c.interval.end, 1e-12);
    QxgVector3d start, end;
    ASSERT_EQ(curve->GetEndPoints(&start, &end), 0);
    ExpectNear(start, c.start);
    ExpectNear(end, c.end);
  }
}

TEST(GeometryRead, ShapesKeepTheirAreaTurnedAndMirrored) {
  // The first point is repeated at the end to close the 2 x 3 outline.
  const std::vector<P> square{{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}, {0, 0, 0}};
  std::vector<P> turned, mirrored;
  for (const P& p : square) {
    turned.push_back(Turn(p));
    mirrored.push_back(Mirror(Turn(p)));
  }
  const Read read({MultiPoint(6, 1, square), MultiPoint(6, 2, turned), MultiPoint(6, 3, mirrored)});
  ASSERT_EQ(read.Result(), 0);
  for (std::uint64_t id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    const Measured m = MeasureOf(read, id);
    EXPECT_EQ(m.kind, 1000028);
    EXPECT_EQ(m.faces, 1);
    EXPECT_NEAR(m.measure.area, 6.0, 1e-9);
  }
}

TEST(GeometryRead, ComplexShapeOfAnArcAndALineStringIsOneFace) {
  // Half a unit disc on top of a 2 x 2 square: the arc from (1, 0) to (-1, 0), then down.
  const Read read({Header(14, 5, 2), Arc(6, {0, 0, 0}, 1, 1, kIdentity, 0, 180),
                   MultiPoint(4, 7, {{-1, 0, 0}, {-1, -2, 0}, {1, -2, 0}, {1, 0, 0}})});
  ASSERT_EQ(read.Result(), 0);
  const Measured m = MeasureOf(read, 5);
  EXPECT_EQ(m.faces, 1);
  // The square gives 2 * 2 = 4 and the half disc of radius 1 gives pi / 2.
  EXPECT_NEAR(m.measure.area, 4.0 + kPi / 2, 1e-6);
}

TEST(GeometryRead, ComplexShapeContinuesThroughANestedComplexChain) {
  // A 2 x 2 square whose last two sides are a complex chain held inside the shape; the shape's
  // count includes the nested chain's own components.
  const Read read({Header(14, 5, 4), MultiPoint(4, 6, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}), Header(12, 7, 2),
                   Line(8, {2, 2, 0}, {0, 2, 0}), Line(9, {0, 2, 0}, {0, 0, 0})});
  ASSERT_EQ(read.Result(), 0);
  const Measured m = MeasureOf(read, 5);
  EXPECT_EQ(m.faces, 1);
  EXPECT_NEAR(m.measure.area, 4.0, 1e-9);
}

TEST(GeometryRead, ComplexChainIsASetOfItsComponentsInOrder) {
  // A unit line along X, then a quarter of the unit circle about (1, 1, 0) turning up to (2, 1, 0).
  const Read read(
      {Header(12, 5, 2), Line(6, {0, 0, 0}, {1, 0, 0}), Arc(7, {1, 1, 0}, 1, 1, kIdentity, -90, 90)});
  ASSERT_EQ(read.Result(), 0);
  const auto* set = QxDynamicCast<const QxRepresentationItemSet>(read.Item(5));
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetItems().GetCount(), 2u);
  struct Expected {
    P start, end;
    double length;
  };
  // The second component starts where the first ends, so swapped components or a reversed curve
  // would fail the end point checks.
  const Expected expected[] = {{{0, 0, 0}, {1, 0, 0}, 1.0}, {{1, 0, 0}, {2, 1, 0}, kPi / 2}};
  for (std::uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QxgCurve* curve = CurveOf(set->GetItems()[i].Get());
    ASSERT_NE(curve, nullptr);
    QxgVector3d start, end;
    ASSERT_EQ(curve->GetEndPoints(&start, &end), 0);
    ExpectNear(start, expected[i].start);
    ExpectNear(end, expected[i].end);
    // End points alone would not tell the arc from its chord: the chord is sqrt 2, about 1.414
    // long, the quarter circle pi / 2, about 1.571.
    double length = 0.0;
    ASSERT_EQ(curve->ComputeLength(curve->GetInterval(), 1e-9, length), 0);
    EXPECT_NEAR(length, expected[i].length, 1e-6);
  }
}

TEST(GeometryRead, CurveElementRunsThroughItsInnerPoints) {
  const Read read(
      {MultiPoint(11, 9, {{-2, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}})});
  ASSERT_EQ(read.Result(), 0);
  const QxgCurve* curve = CurveOf(read.Item(9));
  ASSERT_NE(curve, nullptr);
  QxgVector3d start, end, middle;
  ASSERT_EQ(curve->GetEndPoints(&start, &end), 0);
  ExpectNear(start, {0, 0, 0});
  ExpectNear(end, {1, 1, 0});
  ASSERT_EQ(curve->EvaluatePoint(curve->GetInterval().start + 0.5, 0.0, middle), 0);
  // Halfway through the first span, from (0, 0) to (1, 0). The tangent is (1, 0) at its start and
  // (0.5, 0.5), the mean of the steps on either side, at its end. A cubic with these ends passes
  // its middle at the chord's midpoint plus an eighth of the tangents' difference: (0.5, 0) +
  // (0.5, -0.5) / 8 = (0.5625, -0.0625).
  ExpectNear(middle, {0.5625, -0.0625, 0});
}

// A 4 x 2 rectangle with a hole of radius 0.5, extruded by d.
std::vector<V8Record> PlateWithHole(std::uint16_t type, bool clockwise, bool holeDown, P d) {
  std::vector<P> rectangle{{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  if (clockwise) rectangle = {{0, 0, 0}, {0, 2, 0}, {4, 2, 0}, {4, 0, 0}, {0, 0, 0}};
  std::vector<P> moved;
  for (const P& p : rectangle)
    moved.push_back({p.x + d.x, p.y + d.y, p.z + d.z});
  // Turning the circle over keeps its outline but reverses the way it runs, which varies the
  // hole's winding independently of the rectangle's.
  const auto& q = holeDown ? kUpsideDown : kIdentity;
  // Four children at two per boundary: rectangle and hole at the near end, then the same two in
  // the same order, moved by d, at the far end.
  return {GeometryHeader(type, 20, 4, 0, 2), MultiPoint(6, 21, rectangle),
          Arc(22, {2, 1, 0}, 0.5, 0.5, q, 0, 360, kEllipse), MultiPoint(6, 23, moved),
          Arc(24, {2 + d.x, 1 + d.y, d.z}, 0.5, 0.5, q, 0, 360, kEllipse)};
}

// Runs both extrusion directions with each pairing of windings. The volume is expected positive
// throughout, so the winding in the file must not turn the solid inside out.
TEST(GeometryRead, ExtrudedSolidWithAHoleInEveryWinding) {
  for (const P d : {P{0, 0, 3}, P{1, 0, 3}}) {
    for (bool clockwise : {false, true}) {
      for (bool holeDown : {false, true}) {
        SCOPED_TRACE(::testing::Message() << d.x << " " << clockwise << " " << holeDown);
        const Read read(PlateWithHole(19, clockwise, holeDown, d));
        ASSERT_EQ(read.Result(), 0);
        const Measured m = MeasureOf(read, 20);
        EXPECT_EQ(m.kind, 1000026);
        // Four sides, two caps and the wall of the hole.
        EXPECT_EQ(m.faces, 7);
        // Base area 8 - pi / 4 times height 3. The slanted extrusion by (1, 0, 3) has the same
        // base and height, so the same volume.
        EXPECT_NEAR(m.measure.volume, 24.0 - 0.75 * kPi, 1e-6);
        // The closed form holds for the upright plate only: caps 2 * (8 - pi / 4), sides 12 * 3 =
        // 36 and hole wall 3 pi add up to 52 + 2.5 pi. Slanting changes the areas of the walls.
        if (d.x == 0) {
          EXPECT_NEAR(m.measure.area, 52.0 + 2.5 * kPi, 1e-6);
        }
      }
    }
  }
}

// An open profile of two segments extruded by 3 is a surface of its two side faces, and no
// solid: a corner of 4 and 2, and two collinear segments that turn about no direction.
TEST(GeometryRead, ExtrudedOpenProfileIsAnOpenSurface) {
  // Each area is the profile's length times the height 3: (4 + 2) * 3 = 18 and (1 + 1) * 3 = 6.
  const struct {
    const char* name;
    std::vector<P> profile;
    double area;
  } cases[] = {
      {"corner", {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}}, 18.0},
      {"straight", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 6.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<P> top = c.profile;
    for (P& p : top)
      p.z = 3;
    const Read read({GeometryHeader(18, 30, 2, 0, 1), MultiPoint(4, 31, c.profile), MultiPoint(4, 32, top)});
    ASSERT_EQ(read.Result(), 0);
    const Measured m = MeasureOf(read, 30);
    EXPECT_EQ(m.kind, 1000028);
    EXPECT_EQ(m.faces, 2);
    EXPECT_NEAR(m.measure.area, c.area, 1e-9);
  }
}

TEST(GeometryRead, ConeOfTwoRadiiHasItsLateralArea) {
  // Radius 4 at the origin, radius 1 at (0, 0, 4): slant 5, lateral area 25 pi.
  for (const auto& q : {kIdentity, kQuarterTurn}) {
    // The quarter turn is about the cone's own axis, so both rotations must give the same area, pi
    // * (4 + 1) * 5.
    V8Record cone(23);
    cone.Id(50).U16(0).U16(0).U16(0).U16(0).Doubles({q[0], q[1], q[2], q[3]});
    cone.Doubles({0, 0, 0, 4 * kStored, 0, 0, 4 * kStored, 1 * kStored});
    const Read read({cone});
    ASSERT_EQ(read.Result(), 0);
    const Measured m = MeasureOf(read, 50);
    // The lateral face alone; the two end discs are not added.
    EXPECT_EQ(m.faces, 1);
    EXPECT_NEAR(m.measure.area, 25.0 * kPi, 1e-6);
  }
}

// A mesh header of `style` over a coordinate matrix and an index matrix (faces split by 0).
std::vector<V8Record> Mesh(std::uint64_t id, std::uint32_t style, const std::vector<double>& coordinates,
                           const std::vector<std::int32_t>& indices) {
  // Matrix records carry no display header.
  V8Record mesh(105), points(101, 0, false), values(103, 0, false), faces(101, 0, false),
      numbers(102, 0, false);
  // The four matrix records that follow count as children, and each matrix header is directly
  // followed by the record of its values.
  mesh.Id(id).U32(4).U32(style);
  points.U32(1);
  faces.U32(1);
  for (V8Record* header : {&points, &faces}) {
    for (int word = 0; word < 18; ++word)
      header->U32(0);
  }
  points.U32(0).U32(3).U32(2).U32(0).U32(0);
  faces.U32(0).U32(0).U32(1).U32(0).U32(0);
  for (int word = 0; word < 18; ++word)
    values.U32(0), numbers.U32(0);
  // The count is of single numbers, not points: 24 for the eight corners of a cube. Coordinates
  // are written as given, so callers pass stored units.
  values.U32(static_cast<std::uint32_t>(coordinates.size())).U32(0).U32(0).U32(0).Doubles(coordinates).U32(0);
  numbers.U32(static_cast<std::uint32_t>(indices.size())).U32(0).U32(0).U32(0);
  // The cast keeps the bits of a negative index, so -2 is stored as 0xFFFFFFFE.
  for (std::int32_t index : indices)
    numbers.U32(static_cast<std::uint32_t>(index));
  numbers.U32(0);
  return {mesh, points, values, faces, numbers};
}

double MeshArea(const Read& read, std::uint64_t id, std::size_t& triangles) {
  QxMatrix world;
  const auto* model = QxDynamicCast<const QxPolyBrepModel>(read.Item(id, &world));
  // Cleared before the early return, so a missing mesh reads as no triangles and zero area.
  triangles = 0;
  if (!model) return 0.0;
  measure::Mesh mesh;
  // A fatal ASSERT needs a function returning void, so this one can only be an EXPECT.
  EXPECT_TRUE(measure::MeshOf(*model, world, mesh));
  double area = 0.0;
  for (const auto& t : mesh.triangles) {
    // Half the length of the cross product has no sign, so opposite windings cannot cancel in the
    // sum.
    area +=
        0.5 * (mesh.points[t[1]] - mesh.points[t[0]]).Cross(mesh.points[t[2]] - mesh.points[t[0]]).Length();
  }
  triangles = mesh.triangles.size();
  return area;
}

TEST(GeometryRead, MeshCubeOfFaceLoopsSkipsIndicesOutOfRange) {
  std::vector<double> corners;
  // Bits 0, 1 and 2 of i choose x, y and z, so i = 5 is the corner (10000, 0, 10000). The loops
  // count from 1 and call it 6.
  for (int i = 0; i < 8; ++i)
    corners.insert(corners.end(), {(i & 1) * 10000.0, ((i >> 1) & 1) * 10000.0, ((i >> 2) & 1) * 10000.0});
  // Negative indices only flag hidden edges; 9 and 0x55555557 address no point.
  const std::vector<std::int32_t> loops{1, 3, 4, -2, 0, 5, 6, 8, 7, 0, 1, 2, 6, -5, 0, 3, 7, 8,          4,
                                        0, 1, 5, 7,  3, 0, 2, 4, 8, 6, 0, 1, 2, 9,  0, 1, 2, 0x55555557, 0};
  const Read read(Mesh(40, 1, corners, loops));
  ASSERT_EQ(read.Result(), 0);
  QxMatrix world;
  const auto* model = QxDynamicCast<const QxPolyBrepModel>(read.Item(40, &world));
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->GetStoredTessellation(), nullptr);
  // Eight loops are stored, and the two with an index out of range are dropped. The larger index
  // times three coordinates is 0x100000005, which wraps to 5 in 32 bits, so the range check has to
  // hold for the index itself and not for such a product.
  EXPECT_EQ(model->GetStoredTessellation()->GetFaces().GetCount(), 6u);
  std::size_t triangles = 0;
  EXPECT_NEAR(MeshArea(read, 40, triangles), 6.0, 1e-6);
  // Six quads of two triangles each.
  EXPECT_EQ(triangles, 12u);
  const auto messages = read.Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const murveltest::Sent& sent) {
    return sent.format.starts_with(u"2 face(s) with incorrect index in mesh");
  }));
}

TEST(GeometryRead, MeshWithNonFiniteCoordinateIsRefused) {
  // A unit square of face loops whose first coordinate is NaN (the bit pattern of the 64-bit integer -2), and
  // one whose last is infinite: neither reaches the kernel, and each costs only itself.
  std::vector<double> grid{0, 0, 0, 10000, 0, 0, 0, 10000, 0, 10000, 10000, 0};
  // The points lie row by row, so the loop visits 4 before 3; taken in order 1, 2, 3, 4 the
  // outline would cross itself.
  const std::vector<std::int32_t> loop{1, 2, 4, 3, 0};
  std::vector<double> nan = grid, infinite = grid;
  nan[0] = std::bit_cast<double>(std::uint64_t{0xfffffffffffffffe});
  infinite.back() = HUGE_VAL;
  std::vector<V8Record> records = Mesh(60, 1, nan, loop);
  for (V8Record& record : Mesh(61, 1, infinite, loop))
    records.push_back(std::move(record));
  for (V8Record& record : Mesh(62, 1, grid, loop))
    records.push_back(std::move(record));
  const Read read(records);
  ASSERT_EQ(read.Result(), 0);
  EXPECT_EQ(read.Item(60), nullptr);
  EXPECT_EQ(read.Item(61), nullptr);
  std::size_t triangles = 0;
  // The intact mesh comes last in the file, so reading must go on past both refused ones.
  EXPECT_NEAR(MeshArea(read, 62, triangles), 1.0, 1e-6);
  EXPECT_EQ(triangles, 2u);
  const auto messages = read.Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const murveltest::Sent& sent) {
    // Both refusals are counted in a single message, which begins with their number.
    return sent.format.starts_with(u"2 mesh(es) with non-finite coordinate(s)");
  }));
}

}  // namespace
