// Stored tessellation: unit normals, refusal of zero area, strips keeping one side, concave
// polygons, and the triangles the host reads back.
#include "measure/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Coordinates lie flat as x, y, z runs, and the indices in these tests are offsets into that
// array, so point k is addressed as 3 * k.
QxSmartPtr<QxPoolOfPoints> Pool(std::initializer_list<float> xyz) {
  QxSmartPtr<QxPoolOfPoints> pool(new QxPoolOfPoints());
  for (float f : xyz)
    pool->GetCoordinates().Add(f);
  return pool;
}

// An L in the plane z = 1, counter-clockwise seen from +z: six points.
constexpr std::initializer_list<float> kEll = {0, 0, 1, 2, 0, 1, 2, 1, 1, 1, 1, 1, 1, 2, 1, 0, 2, 1};

// A polygon of one loop through the first `count` points of a pool, in order.
QxPolyFaceNoNormal OneLoop(std::uint32_t count) {
  QxPolyFaceNoNormal poly;
  QxTArray<std::uint32_t> loop;
  for (std::uint32_t k = 0; k < count; ++k)
    loop.Add(3 * k);
  poly.loops.Add(loop);
  return poly;
}

TEST(Tessellation, TriangleNormalsAreUnitAndZeroAreaIsRefused) {
  const auto pool = Pool({0, 0, 0, 2, 0, 0, 0, 3, 0, 4, 0, 0});
  QxTriangleFace t{{0, 3, 6}, {}};
  ASSERT_EQ(QxComputeTriangleNormal(t, *pool), 0);
  EXPECT_FLOAT_EQ(t.normal[2], 1.0f);
  // Points 0, 1 and 3 all lie on the x axis, so the cross product is zero and gives no direction
  // to normalise.
  QxTriangleFace flat{{0, 3, 9}, {}};
  EXPECT_NE(QxComputeTriangleNormal(flat, *pool), 0);
  // The pool holds 12 floats, so offset 12 is the first one past its end.
  QxTriangleFace outside{{0, 3, 12}, {}};
  EXPECT_NE(QxComputeTriangleNormal(outside, *pool), 0);
  // Offset 4 is inside the pool but not a multiple of 3, so it would start reading at a y
  // coordinate.
  QxTriangleFace misaligned{{0, 3, 4}, {}};
  EXPECT_NE(QxComputeTriangleNormal(misaligned, *pool), 0);
}

TEST(Tessellation, ConcavePolygonAndStripNormals) {
  const auto pool = Pool(kEll);
  // At the inner corner (1, 1) the edges (-1, 0) and (0, 1) turn clockwise, so that corner alone
  // would give -z; the normal has to follow the whole loop.
  QxPolyFaceNoNormal poly = OneLoop(6);
  ASSERT_EQ(poly.CloseFace(*pool), 0);
  EXPECT_FLOAT_EQ(poly.normal[2], 1.0f);

  // A strip over two rows: every triangle's normal points the same way.
  const auto grid = Pool({0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0});
  QxTriangleStripeNoNormal strip;
  for (std::uint32_t k = 0; k < 6; ++k)
    strip.indices.Add(3 * k);
  for (std::uint32_t v = 0; v + 2 < 6; ++v)
    ASSERT_EQ(strip.AddIndex(*grid, v), 0);
  // Taken in index order, points 0, 1, 2 give -z but points 1, 2, 3 give +z, so every odd triangle
  // must be turned for the strip to keep the side of its first one.
  for (std::uint32_t v = 0; v + 2 < 6; ++v)
    EXPECT_FLOAT_EQ(strip.normals[3 * v + 2], -1.0f) << v;
  // Six indices make four triangles, 0 to 3; triangle 4 would need a seventh index.
  EXPECT_NE(strip.AddIndex(*grid, 4), 0);
}

TEST(Tessellation, HostReadsTrianglesOfEveryFaceKind) {
  QxSmartPtr<QxStoredArrayOfSolidFaceTessDataPolyFace> stored(new QxStoredArrayOfSolidFaceTessDataPolyFace());
  const QxSmartPtr<QxPoolOfPoints> pool = Pool(kEll);
  stored->GetCoordinates() = pool->GetCoordinates();
  QxPolyBrepData face;
  face.SetPointPool(pool.Get());
  QxPolyFaceNoNormal poly = OneLoop(6);
  ASSERT_EQ(poly.CloseFace(*pool), 0);
  face.polygons.Add(poly);
  QxTriangleFace t{{0, 3, 6}, {}};
  ASSERT_EQ(QxComputeTriangleNormal(t, *pool), 0);
  face.triangles.Add(t);
  face.FinishFaces();
  stored->GetFaces().Add(face);
  QxSmartPtr<QxRepresentationItem> item;
  ASSERT_EQ(QxCreatePolyBrepModel(stored.HandOver(), 1000029, item), 0);
  ASSERT_TRUE(item);
  measure::Mesh mesh;
  QxMatrix shift;
  shift.SetTranslation({0, 0, 10});
  ASSERT_TRUE(measure::MeshOf(*static_cast<QxPolyBrepModel*>(item.Get()), shift, mesh));
  ASSERT_EQ(mesh.points.size(), 6u);
  // The points lie at z = 1 and the matrix lifts them by 10, so the mesh holds transformed
  // coordinates.
  EXPECT_DOUBLE_EQ(mesh.points[0].z, 11.0);
  // The L cuts into four triangles of total area 3, plus the single triangle.
  ASSERT_EQ(mesh.triangles.size(), 5u);
  double area = 0;
  // The single triangle comes out first although the polygon was added before it, so the polygon's
  // four triangles start at 1. Their areas must sum to 2 * 1 + 1 * 1 = 3.
  for (size_t i = 1; i < mesh.triangles.size(); ++i) {
    const auto& tri = mesh.triangles[i];
    const QxgVector3d n =
        (mesh.points[tri[1]] - mesh.points[tri[0]]).Cross(mesh.points[tri[2]] - mesh.points[tri[0]]);
    EXPECT_GT(n.z, 0);
    area += 0.5 * n.Length();
  }
  EXPECT_NEAR(area, 3.0, 1e-12);
}

TEST(Tessellation, ThreeDimensionalDataInBothLayouts) {
  QxSmartPtr<Qx3DTessData> tess(new Qx3DTessData());
  for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
    tess->GetCoordinates().Add(f);
  for (float f : {0.f, 0.f, 1.f})
    tess->GetNormals().Add(f);
  // In this layout one normal offset precedes the three point offsets: 0, then 0, 3, 6.
  QxFaceTessData perTriangle;
  perTriangle.triangleLayout = QxFaceTessData::kNormalPerTriangle;
  perTriangle.triangleCounts.Add(1);
  for (std::uint32_t i : {0u, 0u, 3u, 6u})
    tess->GetTriangleIndices().Add(i);
  // Here each corner is a pair, normal offset then point offset, so the points are 6, 3, 0. The
  // start is 4 because the first face used four entries of the shared index array.
  QxFaceTessData perVertex;
  perVertex.triangleLayout = QxFaceTessData::kNormalPerVertex;
  perVertex.triangleStart = 4;
  perVertex.triangleCounts.Add(1);
  for (std::uint32_t i : {0u, 6u, 0u, 3u, 0u, 0u})
    tess->GetTriangleIndices().Add(i);
  tess->GetFaces().Add(perTriangle);
  tess->GetFaces().Add(perVertex);
  QxSmartPtr<QxPolyBrepModel> model(new QxPolyBrepModel());
  model->SetTessData(tess.Get());
  measure::Mesh mesh;
  ASSERT_TRUE(measure::MeshOf(*model, QxMatrix(), mesh));
  ASSERT_EQ(mesh.triangles.size(), 2u);
  EXPECT_EQ(mesh.triangles[0], (std::array<std::uint32_t, 3>{0, 1, 2}));
  // The stored order is kept even though this winding faces -z and the stored normal is +z.
  EXPECT_EQ(mesh.triangles[1], (std::array<std::uint32_t, 3>{2, 1, 0}));
}

}  // namespace
