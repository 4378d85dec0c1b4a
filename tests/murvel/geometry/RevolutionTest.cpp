// Surfaces and solids of revolution written to design files and read through the reader's
// entry: faces, closure, volumes and end faces against closed forms, under turned, mirrored and
// far-off placements; spheres and the revolutions that only look like them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Capture.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "kernel/QxWalk.h"
#include "kernel/geometry/QxgSurface.h"
#include "kernel/topology/QxBrep.h"
#include "measure/BrepMeasure.h"
#include "murvel/model/geometry/body/DgnRevolutionCreator.h"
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
using geometrytest::MultiPoint;
using geometrytest::P;
using geometrytest::Read;
using geometrytest::Stored;
using testsupport::dgn::V8Record;

constexpr std::uint16_t kRuleClass = 4;
constexpr std::uint16_t kSolid = 19;
constexpr std::uint16_t kRevolution = 8;

using Quaternion = std::array<double, 4>;  // w, x, y, z as stored

// Where the drawing is put: a map of points, the stored rotation of arcs that lie in the XY
// plane before it, and how an arc's angles change under it.
struct Placement {
  const char* name;
  std::function<P(const P&)> map;
  Quaternion flat;     // arcs in the XY plane
  Quaternion upright;  // arcs in the XZ plane
  bool mirrored;
};

// The stored quaternion is the inverse of the frame's rotation. Upright arcs have X along the
// placed X axis and Y along the placed Z axis.
const Placement kPlacements[] = {
    {"identity", [](const P& p) { return p; }, {1, 0, 0, 0}, {std::sqrt(0.5), -std::sqrt(0.5), 0, 0}, false},
    {"turned",
     [](const P& p) {
       return P{p.z, p.x, p.y};
     },
     {0.5, -0.5, -0.5, -0.5},
     {0, std::sqrt(0.5), std::sqrt(0.5), 0},
     false},
    {"mirrored",
     [](const P& p) {
       return P{-p.x, p.y, p.z};
     },
     {1, 0, 0, 0},
     {0, 0, std::sqrt(0.5), std::sqrt(0.5)},
     true},
    // Far from the origin, as real drawings are.
    {"far",
     [](const P& p) {
       return P{p.x + 562687.79, p.y - 234310.66, p.z + 1000};
     },
     {1, 0, 0, 0},
     {std::sqrt(0.5), -std::sqrt(0.5), 0, 0},
     false},
};

V8Record Arc(std::uint64_t id, P centre, double radius, const Quaternion& q, double start, double sweep,
             std::uint16_t elementClass = 0) {
  V8Record record(16);
  record.Id(id).Properties(V8Record::kThreeD | elementClass);
  record.F64(start * kDegree).F64(sweep * kDegree).F64(radius * kStored).F64(radius * kStored);
  record.Doubles({q[0], q[1], q[2], q[3]}).Doubles(Stored({centre}));
  return record;
}

// A header of surface type 8 over its children.
std::vector<V8Record> Revolution(std::uint64_t id, std::uint32_t perBoundary, std::vector<V8Record> children,
                                 std::uint16_t type = kSolid) {
  std::vector<V8Record> records{
      GeometryHeader(type, id, static_cast<std::uint32_t>(children.size()), kRevolution, perBoundary)};
  for (V8Record& child : children)
    records.push_back(std::move(child));
  return records;
}

// A rule arc about the placed Z axis, from `start` by `sweep` degrees in the XY plane at height z.
V8Record RuleArc(const Placement& place, std::uint64_t id, double radius, double z, double start,
                 double sweep) {
  // A mirror in x turns the arc the other way from the mirrored start.
  if (place.mirrored) {
    start = 180.0 - start;
    sweep = -sweep;
  }
  return Arc(id, place.map({0, 0, z}), radius, place.flat, start, sweep, kRuleClass);
}

const QxBrepModel* BrepOf(const Read& read, std::uint64_t id, QxMatrix& world) {
  return QxDynamicCast<const QxBrepModel>(read.Item(id, &world));
}

struct Measured {
  int kind = 0;
  int faces = 0;
  measure::BrepMeasure measure;
  // The corners of each planar face, in master units.
  std::vector<std::vector<QxgVector3d>> planes;
};

Measured MeasureWithPlanes(const Read& read, std::uint64_t id) {
  Measured out;
  QxMatrix world;
  const QxBrepModel* model = BrepOf(read, id, world);
  if (!model || !model->GetBrepData()) return out;
  out.kind = model->GetKind();
  out.faces = model->GetBrepData()->GetFaceCount();
  out.measure = measure::MeasureBrepModel(*model, world);
  QxTArray<QxFace*> faces;
  model->GetBrepData()->GetFaces(faces);
  for (const QxFace* face : faces) {
    if (!QxDynamicCast<const QxgPlane>(face->GetSurface())) continue;
    QxTArray<QxCoEdge*> coedges;
    face->GetCoEdges(coedges);
    std::vector<QxgVector3d>& corners = out.planes.emplace_back();
    for (const QxCoEdge* coedge : coedges) {
      for (const QxVertex* vertex : {coedge->GetEdge()->GetStartVertex(), coedge->GetEdge()->GetEndVertex()})
        if (vertex) corners.push_back(vertex->GetPoint());
    }
  }
  return out;
}

// Whether one planar face has every corner in the placed plane through the origin with the
// normal n before placement.
bool HasFaceIn(const Measured& m, const Placement& place, const P& n) {
  const P o = place.map({0, 0, 0}), end = place.map(n);
  const QxgVector3d origin(o.x, o.y, o.z), normal = QxgVector3d(end.x, end.y, end.z) - origin;
  return std::any_of(m.planes.begin(), m.planes.end(), [&](const std::vector<QxgVector3d>& corners) {
    return !corners.empty() && std::all_of(corners.begin(), corners.end(), [&](const QxgVector3d& p) {
      return std::fabs((p - origin).Dot(normal)) < 1e-8;
    });
  });
}

// The 1 x 1 square between radii 2 and 3 in the plane y = 0, as a closed shape, optionally
// with a repeated corner.
V8Record Ring(const Placement& place, std::uint64_t id, bool repeated = false) {
  std::vector<P> corners{{2, 0, 0}, {3, 0, 0}, {3, 0, 1}, {2, 0, 1}, {2, 0, 0}};
  if (repeated) corners.insert(corners.begin() + 1, corners[1]);
  for (P& p : corners)
    p = place.map(p);
  return MultiPoint(6, id, corners);
}

TEST(RevolutionRead, ClosedProfileTurnedPartlyGetsEndFaces) {
  struct Case {
    double sweep;
    bool repeated;
    int faces;
    double volume;  // NaN: the shell stays open
  };
  const Case cases[] = {
      {90, false, 6, 1.25 * kPi}, {-90, false, 6, 1.25 * kPi}, {90, true, 6, 1.25 * kPi},
      {-360, false, 4, 5 * kPi},  {360, false, 4, 5 * kPi},    {359.95, false, 4, NAN},
  };
  for (const Placement& place : kPlacements) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << place.name << " sweep " << c.sweep << " repeated " << c.repeated);
      // One rule arc per corner of the profile; only the first one's axis and sweep count.
      const Read read(Revolution(1, 1,
                                 {Ring(place, 2, c.repeated), RuleArc(place, 3, 2, 0, 0, c.sweep),
                                  RuleArc(place, 4, 3, 0, 0, c.sweep), RuleArc(place, 5, 3, 1, 0, c.sweep),
                                  RuleArc(place, 6, 2, 1, 0, c.sweep)}));
      ASSERT_EQ(read.Result(), 0);
      const Measured m = MeasureWithPlanes(read, 1);
      EXPECT_EQ(m.faces, c.faces);
      if (std::isnan(c.volume)) {
        EXPECT_TRUE(m.planes.empty());
        continue;
      }
      EXPECT_EQ(m.kind, 1000026);
      EXPECT_TRUE(m.measure.closed);
      EXPECT_NEAR(m.measure.volume, c.volume, 1e-6);
      if (c.faces == 6) {
        // The profile's own plane y = 0 and the plane it is turned into, x = 0.
        EXPECT_TRUE(HasFaceIn(m, place, {0, 1, 0}));
        EXPECT_TRUE(HasFaceIn(m, place, {1, 0, 0}));
      }
    }
  }
}

TEST(RevolutionRead, SweepsOfSeveralDistrictsAddUp) {
  // The profile, its rule arcs by 45 degrees, the profile turned by 45 degrees (which ends the
  // first district), and rule arcs by 45 degrees more: a quarter turn about the first arc's axis.
  for (const Placement& place : kPlacements) {
    SCOPED_TRACE(place.name);
    std::vector<P> turned{{2, 0, 0}, {3, 0, 0}, {3, 0, 1}, {2, 0, 1}, {2, 0, 0}};
    for (P& p : turned)
      p = place.map({p.x * std::sqrt(0.5), p.x * std::sqrt(0.5), p.z});
    const Read read(
        Revolution(1, 1,
                   {Ring(place, 2), RuleArc(place, 3, 2, 0, 0, 45), RuleArc(place, 4, 3, 0, 0, 45),
                    MultiPoint(6, 5, turned), RuleArc(place, 6, 2, 0, 45, 45)}));
    ASSERT_EQ(read.Result(), 0);
    const Measured m = MeasureWithPlanes(read, 1);
    EXPECT_EQ(m.faces, 6);
    EXPECT_NEAR(m.measure.volume, 1.25 * kPi, 1e-6);
    EXPECT_TRUE(HasFaceIn(m, place, {1, 0, 0}));
  }
}

// A B-spline curve of order 2 through two poles: its header and its pole row.
std::vector<V8Record> StraightBSpline(std::uint64_t id, const P& start, const P& end) {
  V8Record header(27), poles(21);
  header.Id(id).U32(1).U32(0).U32(2).U32(0);  // one pole row; order 2 stored as 0; no knots
  poles.Id(id + 1).U32(2).U32(0).Doubles(Stored({start, end}));
  return {header, poles};
}

TEST(RevolutionRead, OpenProfileGetsOnlyRevolvedFaces) {
  // The straight line from (2, 0, 0) to (3, 0, 1) turned by 90 degrees: a quarter of a cone's
  // lateral face, of slant sqrt 2 between radii 2 and 3. As a line string, as a B-spline curve,
  // and as a curve element through points on it (the first two and last two only steer its ends;
  // it has one piece between each two of its inner points).
  enum class Kind { kLineString, kBSpline, kCurveElement };
  struct Case {
    Kind kind;
    int faces;
  };
  const Case cases[] = {{Kind::kLineString, 1}, {Kind::kBSpline, 1}, {Kind::kCurveElement, 2}};
  for (const Placement& place : kPlacements) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << place.name << " kind " << static_cast<int>(c.kind));
      const P start = place.map({2, 0, 0}), end = place.map({3, 0, 1});
      std::vector<V8Record> children;
      if (c.kind == Kind::kLineString) {
        children.push_back(MultiPoint(4, 2, {start, end}));
      } else if (c.kind == Kind::kBSpline) {
        children = StraightBSpline(2, start, end);
      } else {
        std::vector<P> steered;
        for (int i = 0; i < 7; ++i) {
          const double t = (i - 2) / 2.0;
          steered.push_back(place.map({2 + t, 0, t}));
        }
        children.push_back(MultiPoint(11, 2, steered));
      }
      children.push_back(RuleArc(place, 4, 2, 0, 0, 90));
      const Read read(Revolution(1, 1, std::move(children)));
      ASSERT_EQ(read.Result(), 0);
      const Measured m = MeasureWithPlanes(read, 1);
      EXPECT_EQ(m.faces, c.faces);
      EXPECT_EQ(m.kind, 1000028);
      EXPECT_NEAR(m.measure.area, 0.25 * kPi * (2 + 3) * std::sqrt(2.0), 1e-6);
    }
  }
}

TEST(RevolutionRead, TriangleWithARuleCircleIsAConeNotASphere) {
  // A triangle on the axis and one whole rule circle of radius 3: the disc and the lateral face
  // of the cone of height 4; the side on the axis makes no face.
  for (const Placement& place : kPlacements) {
    SCOPED_TRACE(place.name);
    const std::vector<P> triangle{{0, 0, 0}, {3, 0, 0}, {0, 0, 4}, {0, 0, 0}};
    std::vector<P> placed;
    for (const P& p : triangle)
      placed.push_back(place.map(p));
    const Read read(Revolution(1, 1, {MultiPoint(6, 2, placed), RuleArc(place, 3, 3, 0, 0, 360)}));
    ASSERT_EQ(read.Result(), 0);
    const Measured m = MeasureWithPlanes(read, 1);
    EXPECT_EQ(m.faces, 2);
    EXPECT_EQ(m.kind, 1000026);
    EXPECT_NEAR(m.measure.volume, 12 * kPi, 1e-6);
    EXPECT_NEAR(m.measure.area, 9 * kPi + 15 * kPi, 1e-6);
  }
}

TEST(RevolutionRead, HalfCircleTurnedWholeIsASphereAndOtherwiseNot) {
  // A half circle of radius 2 about Z, in the plane y = 0, from (0, 0, -2) through (2, 0, 0);
  // the rule arc is the circle that (2, 0, 0) describes. With the diameter on the axis the
  // profile is closed.
  struct Case {
    double profileSweep, ruleSweep;
    bool diameter;
    int faces;
    double area, volume;  // volume NaN: open
  };
  const Case cases[] = {
      {180, 360, false, 1, 16 * kPi, 32 * kPi / 3},  // a sphere
      {90, 360, false, 1, 8 * kPi, NAN},             // a dome: a quarter circle
      {180, 90, false, 1, 4 * kPi, NAN},             // a quarter of the sphere's skin
      {180, 90, true, 3, 8 * kPi, 8 * kPi / 3},      // a quarter of the ball, with its two half discs
  };
  for (const Placement& place : kPlacements) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << place.name << " " << c.profileSweep << " " << c.ruleSweep << " " << c.diameter);
      std::vector<V8Record> children{Arc(2, place.map({0, 0, 0}), 2, place.upright, -90, c.profileSweep)};
      if (c.diameter) children.push_back(Line(3, place.map({0, 0, 2}), place.map({0, 0, -2})));
      const auto profile = static_cast<std::uint32_t>(children.size());
      children.push_back(RuleArc(place, 4, 2, 0, 0, c.ruleSweep));
      const Read read(Revolution(1, profile, std::move(children)));
      ASSERT_EQ(read.Result(), 0);
      const Measured m = MeasureWithPlanes(read, 1);
      EXPECT_EQ(m.faces, c.faces);
      EXPECT_NEAR(m.measure.area, c.area, 1e-6);
      if (!std::isnan(c.volume)) {
        EXPECT_TRUE(m.measure.closed);
        EXPECT_NEAR(m.measure.volume, c.volume, 1e-6);
      }
    }
  }
}

TEST(RevolutionRead, SurfaceOfRevolutionIsBuiltLikeASolid) {
  const Placement& place = kPlacements[0];
  const Read read(Revolution(1, 1, {Ring(place, 2), RuleArc(place, 3, 2, 0, 0, 90)}, 18));
  ASSERT_EQ(read.Result(), 0);
  const Measured m = MeasureWithPlanes(read, 1);
  EXPECT_EQ(m.faces, 6);
  EXPECT_NEAR(m.measure.volume, 1.25 * kPi, 1e-6);
}

TEST(RevolutionRead, MissingOrUnusableRuleArcsCostOnlyTheElement) {
  const Placement& place = kPlacements[0];
  struct Case {
    std::uint32_t perBoundary;
    std::vector<V8Record> rules;
    std::u16string message;
  };
  Case cases[] = {
      {1, {}, u"failure(s) to find an origin point for a revolution entity"},
      {1,
       {Arc(3, {0, 0, 0}, 0, place.flat, 0, 90, kRuleClass)},
       u"revolution district(s) without any valid arc"},
      {3,
       {RuleArc(place, 3, 2, 0, 0, 90)},
       u"section element count(s) bigger than vector size when creating a revolution"},
      // A sweep that is not a number reaches no kernel face.
      {1, {RuleArc(place, 3, 2, 0, 0, NAN)}, u""},
      // A rotation that gives no axis fails as the arc itself would.
      {1, {Arc(3, {0, 0, 0}, 2, {0, 0, 0, 0}, 0, 90, kRuleClass)}, u"ellipse creation failure(s)"},
      {1, {Arc(3, {0, 0, 0}, 2, {NAN, 0, 0, 0}, 0, 90, kRuleClass)}, u"ellipse creation failure(s)"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(c.message.begin(), c.message.end()));
    std::vector<V8Record> children{Ring(place, 2)};
    for (V8Record& rule : c.rules)
      children.push_back(std::move(rule));
    std::vector<V8Record> records = Revolution(1, c.perBoundary, std::move(children));
    // A good revolution after the bad one is still read.
    for (V8Record& record : Revolution(10, 1, {Ring(place, 11), RuleArc(place, 12, 2, 0, 0, 90)}))
      records.push_back(std::move(record));
    const Read read(records);
    ASSERT_EQ(read.Result(), 0);
    QxMatrix world;
    EXPECT_EQ(BrepOf(read, 1, world), nullptr);
    EXPECT_TRUE(c.message.empty() || read.Counted(c.message));
    EXPECT_EQ(MeasureWithPlanes(read, 10).faces, 6);
  }
}

// Elements as the parser leaves them, a child possibly missing.
std::shared_ptr<DGNElemMultiPoint> RingElement() {
  auto ring = std::make_shared<DGNElemMultiPoint>(true, true);
  ring->elementHeader.type = 6;
  ring->points = {DGNPoint(2, 0, 0), DGNPoint(3, 0, 0), DGNPoint(3, 0, 1), DGNPoint(2, 0, 1),
                  DGNPoint(2, 0, 0)};
  return ring;
}

std::shared_ptr<DGNElemArc> RuleArcElement(double radius, double sweep) {
  auto arc = std::make_shared<DGNElemArc>(true, true);
  arc->elementHeader.type = 16;
  arc->displayHeader.properties.properties = V8Record::kThreeD | kRuleClass;
  arc->primaryAxis = arc->secondaryAxis = radius;
  arc->sweepAngle = sweep;
  arc->quaternion = {1, 0, 0, 0};
  return arc;
}

TEST(RevolutionCreator, MissingChildren) {
  QxScopedContext context;
  using murvel::model::geometry::body::DgnRevolutionCreator;
  // A missing profile element is a null pointer, and nothing is built.
  QxSmartPtr<QxRepresentationItem> item;
  EXPECT_EQ(DgnRevolutionCreator(nullptr, true).Create({nullptr, RuleArcElement(2, 90)}, 1, item),
            kNullPointer);
  EXPECT_FALSE(item);
  // A missing child among rule arcs neither belongs to their district nor ends it: the sweep is
  // that of the district's first arc alone.
  ASSERT_TRUE(DgnRevolutionCreator(nullptr, true)
                  .Create({RingElement(), RuleArcElement(2, 90), nullptr, RuleArcElement(3, 90)}, 1, item)
                  .IsOk());
  const auto* model = QxDynamicCast<const QxBrepModel>(item.Get());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetBrepData()->GetFaceCount(), 6);
  EXPECT_NEAR(measure::MeasureBrepModel(*model, QxMatrix()).volume, 1.25 * kPi, 1e-6);
}

TEST(RevolutionCreator, AShortQuaternionTurnsAboutTheSameAxis) {
  // The arc reader takes the rotation of any non-zero quaternion alike; so does the axis, where
  // an unscaled one would put every side within the collinearity bound of it.
  QxScopedContext context;
  using murvel::model::geometry::body::DgnRevolutionCreator;
  auto arc = RuleArcElement(2, 90);
  arc->quaternion = {1e-4, 0, 0, 0};
  QxSmartPtr<QxRepresentationItem> item;
  ASSERT_TRUE(DgnRevolutionCreator(nullptr, true).Create({RingElement(), arc}, 1, item).IsOk());
  const auto* model = QxDynamicCast<const QxBrepModel>(item.Get());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetBrepData()->GetFaceCount(), 6);
  EXPECT_NEAR(measure::MeasureBrepModel(*model, QxMatrix()).volume, 1.25 * kPi, 1e-6);
}

TEST(RevolutionCreator, SideOnATiltedAxisFarAwayMakesNoFace) {
  // A triangle with one side on the axis of a rule arc as a drawing stores them: tilted, far from
  // the origin, the points rounded. A quarter turn makes the cone's base and lateral face and
  // the two end triangles; the side on the axis makes no face.
  QxScopedContext context;
  using murvel::model::geometry::body::DgnRevolutionCreator;
  constexpr double kRadius = 37484.438445747925, kHeight = 1.3 * kRadius;
  auto triangle = std::make_shared<DGNElemMultiPoint>(true, true);
  triangle->elementHeader.type = 6;
  const DGNPoint apex(562687.7910436318, -234310.65780717277, 0.0);
  triangle->points = {apex, DGNPoint(600080.7955132943, -231694.10619782846, 0.022491138755051474),
                      DGNPoint(565928.2041088771, -280619.10687119636, -14819.505750989061), apex};
  auto arc = RuleArcElement(kRadius, 90);
  arc->quaternion = {-0.5895062340613879, 0.8070085341603733, 0.028200298219730517, 0.020600217848455626};
  arc->origin = apex;
  QxSmartPtr<QxRepresentationItem> item;
  ASSERT_TRUE(DgnRevolutionCreator(nullptr, true).Create({triangle, arc}, 1, item).IsOk());
  const auto* model = QxDynamicCast<const QxBrepModel>(item.Get());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetBrepData()->GetFaceCount(), 4);
  const measure::BrepMeasure m = measure::MeasureBrepModel(*model, QxMatrix());
  EXPECT_TRUE(m.closed);
  const double volume = kPi * kRadius * kRadius * kHeight / 12;
  EXPECT_NEAR(m.volume, volume, 1e-9 * volume);
}

}  // namespace
