// B-spline surfaces written to design files and read through the reader's entry: the surface
// of a pole grid is evaluated at its knots, and damaged counts cost only the element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Capture.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "kernel/QxWalk.h"
#include "kernel/geometry/QxgSurface.h"
#include "kernel/topology/QxBrep.h"
#include "kernel/topology/QxTopology.h"
#include "murvel/plugin/ReaderEntry.h"
#include "support/TestSupport.h"
#include "support/dgn/DesignFileWriter.h"

#include "DesignRead.h"

namespace {

using geometrytest::kStored;
using geometrytest::Read;
using testsupport::dgn::V8Record;

constexpr std::uint64_t kSurfaceId = 70;

struct Grid {
  std::uint32_t orderU = 2, orderV = 2;
  std::uint32_t polesU = 3, polesV = 3;  // announced in the header
  std::uint32_t rows = 3;                // pole rows present
  std::uint32_t rowLength = 3;           // poles in each
  std::vector<double> knots{0.25, 0.5};
  std::uint32_t knotsU = 1, knotsV = 1;
  std::vector<std::vector<double>> weightRows;
};

// Pole c of row r lies at (10c, r, c r).
std::vector<V8Record> Surface(const Grid& g) {
  std::vector<V8Record> records;
  const auto children = static_cast<std::uint32_t>(g.rows + 1 + g.weightRows.size());
  V8Record header(24);
  // The file holds each order minus 2.
  header.Id(kSurfaceId).U32(children).U32(g.orderU - 2).U32(g.polesU).U32(g.knotsU).U32(0);
  header.U32(g.orderV - 2).U32(g.polesV).U32(g.knotsV).U32(0).U32(0);
  records.push_back(header);
  for (std::uint32_t r = 0; r < g.rows; ++r) {
    std::vector<double> stored;
    for (std::uint32_t c = 0; c < g.rowLength; ++c)
      stored.insert(stored.end(), {10.0 * c * kStored, 1.0 * r * kStored, 1.0 * c * r * kStored});
    V8Record row(21);
    row.Id(kSurfaceId + 1 + r).U32(g.rowLength).U32(0).Doubles(stored);
    records.push_back(row);
  }
  V8Record knots(26, 1, false);
  knots.Doubles(g.knots);
  records.push_back(knots);
  for (const auto& weights : g.weightRows) {
    V8Record row(28, 1, false);
    row.Doubles(weights);
    records.push_back(row);
  }
  return records;
}

// The surface of element `id`'s one face, or null.
const QxgSurface* SurfaceOf(const Read& read, std::uint64_t id) {
  const QxgSurface* found = nullptr;
  if (!read.Model().GetRoot()) return nullptr;
  QxWalkModel(*read.Model().GetRoot(), [&](const QxWalkNode& node) {
    const auto* model = QxDynamicCast<const QxBrepModel>(node.item);
    if (model && !found && node.graphics.secondId == static_cast<std::int32_t>(id) && model->GetBrepData()) {
      QxTArray<QxFace*> faces;
      model->GetBrepData()->GetFaces(faces);
      if (faces.GetCount() == 1) found = faces[0]->GetSurface();
    }
    return true;
  });
  return found;
}

struct Sample {
  double u, v;
  QxgVector3d expected;
};

void ExpectSamples(const QxgSurface& surface, const std::vector<Sample>& samples) {
  for (const Sample& s : samples) {
    SCOPED_TRACE(::testing::Message() << "at " << s.u << ", " << s.v);
    QxgVector3d p;
    ASSERT_EQ(surface.EvaluatePoint(s.u, s.v, 1e-9, p), 0);
    EXPECT_NEAR(p.x, s.expected.x, 1e-9);
    EXPECT_NEAR(p.y, s.expected.y, 1e-9);
    EXPECT_NEAR(p.z, s.expected.z, 1e-9);
  }
}

TEST(BSplineSurfaceRead, PoleGridIsEvaluatedAtItsOwnKnots) {
  // One stored U knot 0.25 and one V knot 0.5: the header's counts split them, so the middle
  // pole of each row sits at u = 0.25 and the middle row at v = 0.5.
  const Read read(Surface({}));
  ASSERT_EQ(read.Result(), 0);
  const QxgSurface* surface = SurfaceOf(read, kSurfaceId);
  ASSERT_NE(surface, nullptr);
  ExpectSamples(*surface,
                {{0.25, 0.5, {10, 1, 1}}, {1, 0, {20, 0, 0}}, {0, 1, {0, 2, 0}}, {1, 1, {20, 2, 4}}});
  double box[4];
  surface->GetParameterBox(box);
  EXPECT_EQ(box[0], 0.0);
  EXPECT_EQ(box[2], 1.0);
}

TEST(BSplineSurfaceRead, WeightsFollowTheirPoles) {
  // Weight 3 on the middle pole of every row pulls the point halfway along the first span
  // from x = 5 to (0.5 * 0 + 1.5 * 10) / 2 = 7.5.
  Grid g;
  g.weightRows.assign(3, {1.0, 3.0, 1.0});
  const Read read(Surface(g));
  ASSERT_EQ(read.Result(), 0);
  const QxgSurface* surface = SurfaceOf(read, kSurfaceId);
  ASSERT_NE(surface, nullptr);
  ExpectSamples(*surface, {{0.125, 0.5, {7.5, 1, 0.75}}, {0.25, 0.5, {10, 1, 1}}});
}

TEST(BSplineSurfaceRead, FewerRowsThanAnnouncedMakeTheSurfaceOfTheRows) {
  // Five rows announced, three stored; a V count near 2^31 must not size anything either.
  for (std::uint32_t announced : {5u, 0x55555556u}) {
    SCOPED_TRACE(announced);
    Grid g;
    g.polesV = announced;
    g.knots = {0.25};
    g.knotsV = 0;
    const Read read(Surface(g));
    ASSERT_EQ(read.Result(), 0);
    EXPECT_TRUE(read.Counted(u"unexpected total number(s) of poles"));
    const QxgSurface* surface = SurfaceOf(read, kSurfaceId);
    ASSERT_NE(surface, nullptr);
    // The V knots are uniform over the three rows.
    ExpectSamples(*surface, {{0.25, 0.5, {10, 1, 1}}, {1, 1, {20, 2, 4}}});
  }
}

TEST(BSplineSurfaceRead, DamagedCountsCostOnlyTheElement) {
  struct Case {
    const char* name;
    Grid grid;
    std::u16string_view message;
  };
  Grid twoWeightRows, noPoles, shortKnots, longRow;
  twoWeightRows.weightRows.assign(2, {1.0, 1.0, 1.0});
  noPoles.polesU = 0;
  noPoles.polesV = 0;
  noPoles.rows = 0;
  noPoles.rowLength = 0;
  shortKnots.knots = {0.25};
  longRow.rowLength = 4;
  const std::vector<Case> cases{
      {"two weight rows for three pole rows", twoWeightRows, u"with inconsistent number of weights"},
      {"no poles at all", noPoles, u"with inconsistent total number of poles"},
      {"one knot for two", shortKnots, u"with inconsistent number of knots"},
      {"rows longer than the header's", longRow, u"with unexpected number of poles in U direction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read(Surface(c.grid));
    ASSERT_EQ(read.Result(), 0);
    EXPECT_EQ(SurfaceOf(read, kSurfaceId), nullptr);
    EXPECT_TRUE(read.Counted(c.message));
  }
}

}  // namespace
