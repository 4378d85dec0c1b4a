// Elements whose parts disagree or degenerate, read through the reader's entry: weights against
// poles, a curve element inside a boundary, a straight profile, a quad with a flat half, and
// missing children.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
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
#include "murvel/model/geometry/body/DgnProjectionCreator.h"
#include "murvel/model/geometry/topology/DgnToleranceChecker.h"
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"
#include "murvel/plugin/ReaderEntry.h"
#include "support/TestSupport.h"
#include "support/dgn/DesignFileWriter.h"

#include "DesignRead.h"

namespace {

using geometrytest::GeometryHeader;
using geometrytest::Measured;
using geometrytest::MeasureOf;
using geometrytest::MultiPoint;
using geometrytest::P;
using geometrytest::Read;
using geometrytest::Stored;
using testsupport::dgn::V8Record;

// A quadratic B-spline curve (order 3) over three poles with the given weight row, if any.
std::vector<V8Record> RationalCurve(std::uint64_t id, const std::vector<double>& weights) {
  V8Record header(27), poles(21);
  const std::uint32_t children = weights.empty() ? 1 : 2;
  header.Id(id).U32(children).U32(3 - 2).U32(3).U32(0);
  poles.Id(id + 1).U32(3).U32(0).Doubles(Stored({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  std::vector<V8Record> records{header, poles};
  if (!weights.empty()) {
    V8Record row(28, 1, false);
    row.Doubles(weights);
    records.push_back(row);
  }
  return records;
}

TEST(BoundaryAndWeight, WeightsBelongToTheirPolesAndNoneMayBeMissing) {
  // Weights 1, sqrt 1/2, 1 make the quarter of the unit circle: its middle is (sqrt 1/2, sqrt 1/2).
  // A fourth weight belongs to no pole and is left out; with two, a pole would have none.
  const double w = std::sqrt(0.5);
  const Read read([&] {
    std::vector<V8Record> records;
    for (auto [id, weights] :
         {std::pair<std::uint64_t, std::vector<double>>{10, {1, w, 1}}, {20, {1, w, 1, 5}}, {30, {1, w}}}) {
      for (V8Record& record : RationalCurve(id, weights))
        records.push_back(std::move(record));
    }
    return records;
  }());
  ASSERT_EQ(read.Result(), 0);
  for (std::uint64_t id : {10, 20}) {
    SCOPED_TRACE(id);
    const auto* item = QxDynamicCast<const QxCurveItem>(read.Item(id));
    ASSERT_NE(item, nullptr);
    const QxgCurve* curve = item->GetCurve();
    ASSERT_NE(curve, nullptr);
    const QxgInterval interval = curve->GetInterval();
    QxgVector3d middle;
    ASSERT_EQ(curve->EvaluatePoint(0.5 * (interval.start + interval.end), 0.0, middle), 0);
    EXPECT_NEAR(middle.x, w, 1e-9);
    EXPECT_NEAR(middle.y, w, 1e-9);
    EXPECT_NEAR(middle.z, 0.0, 1e-9);
  }
  EXPECT_EQ(read.Item(30), nullptr);
  EXPECT_TRUE(read.Counted(u"B-spline curve creation failure(s)"));
}

TEST(BoundaryAndWeight, CurveElementBoundsAFaceThroughItsInnerPointsOnly) {
  // The curve's first two and last two points only steer its ends: the boundary runs (0, 0),
  // (1, 0), (1, 1) along it and back through (0, 1), a unit square. Through the steering points
  // as well it would take in the area around them.
  V8Record shape(14);
  shape.Id(50).U32(2).U32(0);
  const Read read(
      {shape,
       MultiPoint(11, 51,
                  {{-1, -1, 0}, {-0.5, -0.2, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1.5, 1.5, 0}, {2, 1, 0}}),
       MultiPoint(4, 52, {{1, 1, 0}, {0, 1, 0}, {0, 0, 0}})});
  ASSERT_EQ(read.Result(), 0);
  const Measured m = MeasureOf(read, 50);
  EXPECT_EQ(m.faces, 1);
  EXPECT_NEAR(m.measure.area, 1.0, 1e-9);
}

// A mesh of quads (style 4): a header over one coordinate matrix of four points per section.
std::vector<V8Record> QuadMesh(std::uint64_t id, const std::vector<P>& points) {
  V8Record mesh(105), matrix(101, 0, false), values(103, 0, false);
  mesh.Id(id).U32(2).U32(4);
  matrix.U32(1);
  for (int word = 0; word < 18; ++word)
    matrix.U32(0), values.U32(0);
  matrix.U32(0).U32(4).U32(2).U32(0).U32(0);  // four points per section, tag 2: coordinates
  const std::vector<double> stored = Stored(points);
  values.U32(static_cast<std::uint32_t>(stored.size())).U32(0).U32(0).U32(0).Doubles(stored).U32(0);
  return {mesh, matrix, values};
}

TEST(BoundaryAndWeight, QuadWithAFlatFirstHalfKeepsItsSecondHalf) {
  // The first quad's triangle (q0, q1, q2) has three points on one line; (q2, q3, q0) still
  // covers half of it, area 1. The second quad is a whole unit square.
  const Read read(
      QuadMesh(70, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}, {1, 3, 0}, {0, 3, 0}}));
  ASSERT_EQ(read.Result(), 0);
  QxMatrix world;
  const auto* model = QxDynamicCast<const QxPolyBrepModel>(read.Item(70, &world));
  ASSERT_NE(model, nullptr);
  measure::Mesh mesh;
  ASSERT_TRUE(measure::MeshOf(*model, world, mesh));
  EXPECT_EQ(mesh.triangles.size(), 3u);
  double area = 0.0;
  for (const auto& t : mesh.triangles)
    area +=
        0.5 * (mesh.points[t[1]] - mesh.points[t[0]]).Cross(mesh.points[t[2]] - mesh.points[t[0]]).Length();
  EXPECT_NEAR(area, 2.0, 1e-6);
  EXPECT_TRUE(read.Counted(u"failed to calculate normal for triangle in mesh"));
}

TEST(BoundaryAndWeight, MissingBoundaryElementsAreNullPointers) {
  using namespace murvel::model::geometry;
  const DgnElementList missing{nullptr, nullptr};
  QxSmartPtr<QxRepresentationItem> item;
  EXPECT_EQ(body::DgnProjectionCreator(nullptr, true).Create(missing, 1, item).GetCode(), kNullPointer);
  EXPECT_FALSE(item);
  const topology::DgnToleranceChecker checker(nullptr, 1e-12, 0.0001);
  const wireframe::DgnWireframeCreator wireframe(nullptr, &checker, true,
                                                 std::make_shared<wireframe::DgnEdgesFromCurvesCreator>());
  wireframe::EdgeList edges;
  EXPECT_EQ(wireframe.CreateFaceEdges(missing, edges).GetCode(), kNullPointer);
  EXPECT_TRUE(edges.empty());
}

TEST(BoundaryAndWeight, CurveWithoutEndsGivesNoEdge) {
  // A line over a range too long to have end points: no edge, rather than a null one later used.
  using namespace murvel::model::geometry;
  QxgCurve* made = nullptr;
  ASSERT_EQ(QxgCurve::CreateLineThroughPoints({0, 0, 0}, {1, 0, 0}, 3, made), 0);
  QxSmartPtr<QxgCurve> line(made);
  ASSERT_EQ(line->SetInterval(QxgInterval(0.0, 1e100)), 0);
  wireframe::DgnEdgesFromCurvesCreator creator;
  QxSmartPtr<QxEdge> edge;
  EXPECT_EQ(creator.CreateEdge(line, edge).GetCode(), kDgnFailedToBuildGeometry);
  EXPECT_FALSE(edge);
  wireframe::EdgeList edges;
  EXPECT_EQ(creator.CreateEdges({line}, edges).GetCode(), kDgnFailedToBuildGeometry);
  EXPECT_TRUE(edges.empty());
}

}  // namespace
