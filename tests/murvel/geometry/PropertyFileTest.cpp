// A geometry property written to a design file and read through the reader's entry: a mesh
// placed by the matrix sub-property before it, then by the parametric element's own global
// transformation of a translation and a quaternion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Capture.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "kernel/QxWalk.h"
#include "kernel/topology/QxTessellation.h"
#include "measure/Mesh.h"
#include "murvel/plugin/ReaderEntry.h"
#include "support/TestSupport.h"
#include "support/dgn/DesignFileWriter.h"

#include "DesignRead.h"

namespace {

using geometrytest::kStored;
using geometrytest::Read;
using testsupport::dgn::AssociationRecord;
using testsupport::dgn::Bytes;
using testsupport::dgn::PropertyRecord;
using testsupport::dgn::V8Record;

constexpr std::uint16_t kGeometryProperty = 0x5718;
constexpr std::uint16_t kParametric = 106;
constexpr std::uint16_t kDependencyLinkage = 0x56D0;
constexpr std::uint64_t kElementId = 50;
constexpr std::uint64_t kPropertyId = 60;

template <class T>
void Put(Bytes& out, T value) {
  const std::size_t at = out.size();
  out.resize(at + sizeof value);
  std::memcpy(out.data() + at, &value, sizeof value);
}

// One sub-property record: its type, its size counted from the size field, its content.
void SubRecord(Bytes& payload, std::uint16_t type, const Bytes& content) {
  Put<std::uint16_t>(payload, type);
  Put<std::uint32_t>(payload, static_cast<std::uint32_t>(content.size() + 4));
  payload.insert(payload.end(), content.begin(), content.end());
}

Bytes Doubles(const std::vector<double>& values) {
  Bytes out;
  for (double v : values)
    Put(out, v);
  return out;
}

// A quarter turn about Z, then 1 m along X, as three stored rows of four.
Bytes QuarterTurnMatrix() {
  return Doubles({0, -1, 0, kStored, 1, 0, 0, 0, 0, 0, 1, 0});
}

// The unit square (0, 0)-(1, 1) at z = 0 as one quad, in stored units.
Bytes SquareMesh() {
  Bytes mesh;
  for (std::uint32_t word : {4u, 4u, 0u, 1u, 2u, 4u, 3u, 0u, 0u, 4u})
    Put(mesh, word);  // style, index count, a word, the indices, two words, the point count
  const Bytes points = Doubles({0, 0, 0, kStored, 0, 0, 0, kStored, 0, kStored, kStored, 0});
  mesh.insert(mesh.end(), points.begin(), points.end());
  return mesh;
}

Bytes GeometryPayload(const std::vector<std::pair<std::uint16_t, Bytes>>& subs) {
  Bytes payload;
  Put<std::uint16_t>(payload, 0);
  for (const auto& [type, content] : subs)
    SubRecord(payload, type, content);
  return payload;
}

// The parametric element, which names the geometry property it shows in a dependency linkage.
V8Record ParametricElement() {
  V8Record element(kParametric);
  element.Id(kElementId).U32(0).U32(0);
  Bytes linkage = {11, 0};  // 22 bytes after this word: one dependency entry
  Put(linkage, kDependencyLinkage);
  Put<std::uint32_t>(linkage, 0);
  Put<std::uint16_t>(linkage, 0);
  Put<std::uint16_t>(linkage, 0);
  Put<std::uint32_t>(linkage, static_cast<std::uint32_t>(kPropertyId));
  Put<std::uint32_t>(linkage, 0);
  Put<std::uint32_t>(linkage, 0);
  return element.Linkage(linkage);
}

Bytes Drawing(const std::vector<double>& transformation) {
  Bytes values;
  Put<std::uint32_t>(values, 0);
  const Bytes doubles = Doubles(transformation);
  values.insert(values.end(), doubles.begin(), doubles.end());
  const Bytes geometry = GeometryPayload({{13, QuarterTurnMatrix()}, {25, SquareMesh()}});
  const Bytes placement = GeometryPayload({{34, values}});
  return testsupport::dgn::V8FileWriter()
      .Model(0, "Plan", geometrytest::Metres())
      .DefaultModel(0)
      .Elements(0, ParametricElement().Build())
      .Associations(
          0, testsupport::dgn::Join(
                 {AssociationRecord(kPropertyId, {PropertyRecord(0, kGeometryProperty, 0, geometry)}),
                  AssociationRecord(kElementId, {PropertyRecord(0, kGeometryProperty, 0, placement)})}))
      .Build();
}

// Reads the drawing and gives the corners of its one mesh in root coordinates.
std::vector<QxgVector3d> MeshPoints(const Bytes& drawing, double& area) {
  const Read read(drawing);
  EXPECT_EQ(read.Result(), 0);
  measure::Mesh mesh;
  std::size_t meshes = 0;
  if (read.Model().GetRoot()) {
    QxWalkModel(*read.Model().GetRoot(), [&](const QxWalkNode& node) {
      if (const auto* poly = QxDynamicCast<const QxPolyBrepModel>(node.item)) {
        ++meshes;
        EXPECT_TRUE(measure::MeshOf(*poly, node.world, mesh));
      }
      return true;
    });
  }
  EXPECT_EQ(meshes, 1u);
  area = 0.0;
  for (const auto& t : mesh.triangles)
    area +=
        0.5 * (mesh.points[t[1]] - mesh.points[t[0]]).Cross(mesh.points[t[2]] - mesh.points[t[0]]).Length();
  return mesh.points;
}

TEST(PropertyFile, MeshIsPlacedByItsMatrixThenByItsElementsTransformation) {
  // The matrix turns the square's corners (0, 0), (1, 0), (0, 1), (1, 1) to (1, 0), (1, 1),
  // (0, 0), (0, 1). The element's transformation turns a quarter about X, taking Y to Z, and
  // lifts by 3 m: the square stands in y = 0 from z = 3 to z = 4. Turned the other way it would
  // hang from z = 3 to z = 2.
  const double h = std::sqrt(0.5);
  double area = 0.0;
  const std::vector<QxgVector3d> points = MeshPoints(Drawing({0, 0, 3 * kStored, h, h, 0, 0}), area);
  ASSERT_EQ(points.size(), 4u);
  const QxgVector3d expected[] = {{1, 0, 3}, {1, 0, 4}, {0, 0, 3}, {0, 0, 4}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(points[i].x, expected[i].x, 1e-6);
    EXPECT_NEAR(points[i].y, expected[i].y, 1e-6);
    EXPECT_NEAR(points[i].z, expected[i].z, 1e-6);
  }
  EXPECT_NEAR(area, 1.0, 1e-6);
}

}  // namespace
