// Stored tessellation and faceted models. Coordinates are floats, three per point, shared by
// all faces; faces refer to a point by its float offset (3 x point number). Normals are unit
// vectors; a triangle or polygon of zero area has none and is refused.
#pragma once

#include "kernel/QxItems.h"
#include "kernel/QxTArray.h"

#include <cstdint>

// Tessellation attributes: what a face record or a tessellation was made for.
struct QxTessAttributes {
  QxTessAttributes() = default;
  std::uint16_t flags = 0;
  double chordTolerance = 0.0;
  double angleTolerance = 0.0;
};

// The float coordinates that face records index.
class QxPoolOfPoints : public QxMemoryManageableObject {
  QX_CLASS(QxPoolOfPoints, 1000020, QxMemoryManageableObject)

 public:
  QxTArray<float>& GetCoordinates() { return coordinates_; }
  const QxTArray<float>& GetCoordinates() const { return coordinates_; }
  // The point at a float offset, or false when the offset does not address a whole point.
  bool Point(std::uint32_t offset, double out[3]) const;

 private:
  QxTArray<float> coordinates_;
};

// A polygon of loops of coordinate offsets (the first loop outer), with its normal.
struct QxPolyFaceNoNormal {
  QxTArray<QxTArray<std::uint32_t>> loops;
  float normal[3] = {0, 0, 0};
  // Computes the normal of the closed polygon (Newell's method, so concave ones too). Answers
  // 0, or non-zero for an offset outside the pool or a polygon of zero area.
  int CloseFace(const QxPoolOfPoints& pool);
};

// A triangle strip: offsets in strip order and a normal (three floats) per vertex.
struct QxTriangleStripeNoNormal {
  QxTArray<std::uint32_t> indices;
  QxTArray<float> normals;
  // The normal of triangle `vertex` (vertices vertex .. vertex + 2, every other one turned so
  // that the strip keeps one side) into the normals of `vertex`. Answers 0 or non-zero.
  int AddIndex(const QxPoolOfPoints& pool, std::uint32_t vertex);
};

struct QxTriangleFace {
  std::uint32_t offsets[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
};
// The unit normal of the triangle into its record; non-zero for zero area or a bad offset.
int QxComputeTriangleNormal(QxTriangleFace& triangle, const QxPoolOfPoints& pool);

// One face of a stored tessellation: polygons, strips or triangles on a point pool.
class QxPolyBrepData {
 public:
  QxPolyBrepData() = default;
  void SetPointPool(QxPoolOfPoints* pool) { pool_ = pool; }
  QxPoolOfPoints* GetPointPool() const { return pool_.Get(); }
  // Ends the building of the face: the arrays are trimmed to what they hold.
  void FinishFaces();

  double tolerance = 0.001;
  QxTessAttributes attributes;
  QxTArray<QxPolyFaceNoNormal> polygons;
  QxTArray<QxTriangleStripeNoNormal> strips;
  QxTArray<QxTriangleFace> triangles;

 private:
  QxSmartPtr<QxPoolOfPoints> pool_;
};

// A stored tessellation: the shared coordinates and the face records.
class QxStoredArrayOfSolidFaceTessDataPolyFace : public QxMemoryManageableObject {
  QX_CLASS(QxStoredArrayOfSolidFaceTessDataPolyFace, 1000021, QxMemoryManageableObject)

 public:
  QxStoredArrayOfSolidFaceTessDataPolyFace() = default;
  QxTArray<float>& GetCoordinates() { return coordinates_; }
  const QxTArray<float>& GetCoordinates() const { return coordinates_; }
  QxTArray<QxPolyBrepData>& GetFaces() { return faces_; }
  const QxTArray<QxPolyBrepData>& GetFaces() const { return faces_; }

 private:
  QxTArray<float> coordinates_;
  QxTArray<QxPolyBrepData> faces_;
};

// One face of a 3-D tessellation: its styles, triangles and boundary wires as ranges of the
// tessellation's index arrays.
struct QxFaceTessData {
  QxFaceTessData() = default;
  // Triangle layouts: every vertex a normal index then a point index, or every triangle one
  // normal index then three point indices.
  static constexpr std::uint16_t kNormalPerVertex = 2;
  static constexpr std::uint16_t kNormalPerTriangle = 32;
  // In a wire point count: the run closes here.
  static constexpr std::uint16_t kClosedRun = 0x8000;

  QxTArray<std::uint16_t> styles;
  std::uint16_t triangleLayout = 0;
  std::uint32_t triangleStart = 0;
  QxTArray<std::uint32_t> triangleCounts;
  std::uint32_t wireStart = 0;
  QxTArray<std::uint16_t> wireCounts;
};

class Qx3DTessData : public QxMemoryManageableObject {
  QX_CLASS(Qx3DTessData, 1000022, QxMemoryManageableObject)

 public:
  Qx3DTessData() = default;
  QxTArray<float>& GetCoordinates() { return coordinates_; }
  const QxTArray<float>& GetCoordinates() const { return coordinates_; }
  QxTArray<float>& GetNormals() { return normals_; }
  const QxTArray<float>& GetNormals() const { return normals_; }
  QxTArray<QxFaceTessData>& GetFaces() { return faces_; }
  const QxTArray<QxFaceTessData>& GetFaces() const { return faces_; }
  QxTArray<std::uint32_t>& GetTriangleIndices() { return triangles_; }
  const QxTArray<std::uint32_t>& GetTriangleIndices() const { return triangles_; }
  QxTArray<std::uint32_t>& GetWireIndices() { return wires_; }
  const QxTArray<std::uint32_t>& GetWireIndices() const { return wires_; }

  QxTessAttributes attributes;

 private:
  QxTArray<float> coordinates_, normals_;
  QxTArray<QxFaceTessData> faces_;
  QxTArray<std::uint32_t> triangles_, wires_;
};

// A faceted model: a stored tessellation or a 3-D tessellation (kinds 1000029, 1000030).
class QxPolyBrepModel : public QxRepresentationItem {
  QX_CLASS(QxPolyBrepModel, 1000023, QxRepresentationItem)

 public:
  QxPolyBrepModel() = default;
  // Takes the tessellation over.
  void SetTessData(Qx3DTessData* data) { tess_ = data; }
  Qx3DTessData* GetTessData() const { return tess_.Get(); }
  void SetStoredTessellation(QxStoredArrayOfSolidFaceTessDataPolyFace* stored) { stored_ = stored; }
  QxStoredArrayOfSolidFaceTessDataPolyFace* GetStoredTessellation() const { return stored_.Get(); }

 private:
  QxSmartPtr<Qx3DTessData> tess_;
  QxSmartPtr<QxStoredArrayOfSolidFaceTessDataPolyFace> stored_;
};

// A faceted model of `kind` on a stored tessellation (taken over): 0 and the model (count 0),
// non-zero for a null tessellation or an allocation failure.
int QxCreatePolyBrepModel(QxStoredArrayOfSolidFaceTessDataPolyFace* tessellation, int kind,
                          QxPolyBrepModel*& out);
int QxCreatePolyBrepModel(QxStoredArrayOfSolidFaceTessDataPolyFace* tessellation, int kind,
                          QxSmartPtr<QxRepresentationItem>& out);
