/*
 * Builds the kernel's tessellation from flat coordinates and 1-based face indices. The CreateFrom
 * methods first call Start, which checks the coordinates and stores them as floats, then hand
 * their face lists to CreateFaces with a style; the quad grid and plain quad methods generate
 * those lists from the point order. CreateFaces puts one record per accepted face into the
 * tessellation, as a polygon, a strip or a group of triangles. Offsets kept in the records count
 * floats, not points. Faulty faces are counted and left out while the others go on.
 */
#include "murvel/model/geometry/body/DgnMeshCreator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace murvel::model::geometry::body {
namespace {

// AddStrip depends on this limit too, since it subtracts 2 from the index count.
constexpr std::size_t kLeastFacePoints = 3;

// One polygon of one loop, closed over the pool's points.
void AddPolygon(QxPolyBrepData& record, QxPoolOfPoints& pool, const std::vector<std::uint32_t>& offsets) {
  QxPolyFaceNoNormal polygon;
  QxTArray<std::uint32_t> loop;
  loop.Reserve(static_cast<std::uint32_t>(offsets.size()));
  for (std::uint32_t offset : offsets)
    loop.Add(offset);
  polygon.loops.Add(std::move(loop));
  (void)polygon.CloseFace(pool);
  record.polygons.Add(std::move(polygon));
}

// One triangle strip: a normal per vertex, the last two taking the first one's.
void AddStrip(QxPolyBrepData& record, QxPoolOfPoints& pool, const std::vector<std::uint32_t>& offsets) {
  QxTriangleStripeNoNormal strip;
  strip.indices.Reserve(static_cast<std::uint32_t>(offsets.size()));
  for (std::uint32_t offset : offsets)
    strip.indices.Add(offset);
  // Filled with zeros first so that each vertex has its three slots before any is written by
  // index.
  strip.normals.Reserve(static_cast<std::uint32_t>(3 * offsets.size()));
  for (std::size_t i = 0; i < 3 * offsets.size(); ++i)
    strip.normals.Add(0.0f);
  const auto m = static_cast<std::uint32_t>(offsets.size());
  // Stops two short of the end: with six indices this runs for vertices 0 to 3, and the loop below
  // fills 4 and 5 from vertex 0.
  for (std::uint32_t vertex = 0; vertex + 2 < m; ++vertex)
    (void)strip.AddIndex(pool, vertex);
  for (std::uint32_t last : {m - 2, m - 1}) {
    for (std::uint32_t k = 0; k < 3; ++k)
      strip.normals[3 * last + k] = strip.normals[k];
  }
  record.strips.Add(std::move(strip));
}

}  // namespace

DgnError DgnMeshCreator::CheckCoordinates(const std::vector<double>& coordinates) const {
  if (coordinates.empty()) {
    Count(Problem::MeshesWithoutCoordinates);
    return kDgnMalformedData;
  }
  if (coordinates.size() % 3 != 0) {
    Count(Problem::MeshWithCoordinatesSizeNotBeingMultipleOf3);
    return kDgnMalformedData;
  }
  // A NaN or infinite value (unreadable or foreign data in the coordinate matrix) would reach the
  // kernel as a point; the element is refused instead.
  if (!std::all_of(coordinates.begin(), coordinates.end(),
                   [](double value) { return std::isfinite(value); })) {
    Count(Problem::MeshWithNonFiniteCoordinate);
    return kDgnMalformedData;
  }
  return kSuccess;
}

void DgnMeshCreator::FillCoordinates(const std::vector<double>& coordinates, QxTArray<float>& floats) {
  floats.Reserve(static_cast<std::uint32_t>(coordinates.size()));
  for (double value : coordinates)
    floats.Add(static_cast<float>(value));
}

// Checks before it allocates, so refused coordinates leave the caller's tessellation as it was.
// Later failures in the CreateFrom methods can leave an unfinished tessellation behind, so the
// error has to be tested before the pointer.
DgnError DgnMeshCreator::Start(const std::vector<double>& coordinates, Tessellation& tessellation) const {
  DGN_TRY(CheckCoordinates(coordinates));
  tessellation = new QxStoredArrayOfSolidFaceTessDataPolyFace();
  if (!tessellation) return kAllocationError;
  FillCoordinates(coordinates, tessellation->GetCoordinates());
  return kSuccess;
}

DgnError DgnMeshCreator::CreateFromFaceLoops(const std::vector<double>& coordinates,
                                             const point::MeshFaces& faces,
                                             Tessellation& tessellation) const {
  DGN_TRY(Start(coordinates, tessellation));
  return CreateFaces(faces, *tessellation, static_cast<std::uint32_t>(MeshFaceStyle::kPolygon));
}

DgnError DgnMeshCreator::CreateFromPropertyFacets(const std::vector<double>& coordinates,
                                                  const point::MeshFaces& faces,
                                                  Tessellation& tessellation) const {
  DGN_TRY(Start(coordinates, tessellation));
  return CreateFaces(faces, *tessellation, static_cast<std::uint32_t>(MeshFaceStyle::kTriangles));
}

DgnError DgnMeshCreator::CreateFromPropertyQuads(const std::vector<double>& coordinates,
                                                 const point::MeshFaces& faces,
                                                 Tessellation& tessellation) const {
  DGN_TRY(Start(coordinates, tessellation));
  return CreateFaces(faces, *tessellation, static_cast<std::uint32_t>(MeshFaceStyle::kQuads));
}

DgnError DgnMeshCreator::CreateFromQuadGrid(const std::vector<double>& coordinates,
                                            std::uint32_t sectionCount, Tessellation& tessellation) const {
  DGN_TRY(Start(coordinates, tessellation));
  const std::uint64_t points = coordinates.size() / 3;
  // Has to come before the modulo and the division below, which would otherwise divide by zero.
  if (sectionCount == 0) {
    Count(Problem::QuadGridWithNullSectionElementCount);
    return kDgnMalformedData;
  }
  if (points % sectionCount != 0) {
    Count(Problem::QuadGridWithCoordinatesSizeInconsistentWithSectionElementCount);
    return kDgnMalformedData;
  }
  // A single row has no neighbour to form a strip with.
  if (points == sectionCount) {
    Count(Problem::QuadGridWithCoordinatesSizeEqualToSectionElementCount);
    return kDgnMalformedData;
  }
  const std::uint64_t rows = points / sectionCount;
  // One strip per pair of neighbouring rows, zigzagging between them. Six points in sections of
  // three give two rows and the strip 1, 4, 2, 5, 3, 6. The + 1 makes the indices 1-based, as
  // ToCoordinateOffsets expects.
  point::MeshFaces strips(rows - 1);
  for (std::uint64_t r = 0; r + 1 < rows; ++r) {
    point::MeshFace& strip = strips[r];
    strip.reserve(2ull * sectionCount);
    for (std::uint64_t k = 0; k < sectionCount; ++k) {
      strip.push_back(static_cast<std::uint32_t>(r * sectionCount + k + 1));
      strip.push_back(static_cast<std::uint32_t>((r + 1) * sectionCount + k + 1));
    }
  }
  return CreateFaces(strips, *tessellation, static_cast<std::uint32_t>(MeshFaceStyle::kStrip));
}

DgnError DgnMeshCreator::CreateFromQuads(const std::vector<double>& coordinates,
                                         Tessellation& tessellation) const {
  DGN_TRY(Start(coordinates, tessellation));
  const std::uint64_t points = coordinates.size() / 3;
  if (points % 4 != 0) {
    Count(Problem::QuadWithCoordinatesSizeInconsistentWithSectionElementCount);
    return kDgnMalformedData;
  }
  point::MeshFaces quads(points / 4);
  for (std::uint64_t q = 0; q < quads.size(); ++q) {
    // Eight points give the quads 1 to 4 and 5 to 8.
    const auto first = static_cast<std::uint32_t>(4 * q + 1);
    quads[q] = {first, first + 1, first + 2, first + 3};
  }
  return CreateFaces(quads, *tessellation, static_cast<std::uint32_t>(MeshFaceStyle::kQuads));
}

// Turns 1-based, possibly negative indices into offsets of x values in the flat coordinates. With
// ten points, a stored -5 becomes index 5 and offset 12, while 0 and 11 are refused. On false the
// output holds only the offsets before the bad index, so it must not be used.
bool DgnMeshCreator::ToCoordinateOffsets(std::span<const std::uint32_t> face, std::uint32_t points,
                                         std::vector<std::uint32_t>& out) const {
  out.clear();
  out.reserve(face.size());
  for (std::uint32_t stored : face) {
    // The sign only flags the edge's visibility; range first, so the offset cannot wrap.
    const std::uint32_t index =
        static_cast<std::uint32_t>(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(stored))));
    if (index < 1 || index > points) {
      Count(Problem::FaceWithIncorrectIndexInMesh);
      return false;
    }
    out.push_back((index - 1) * 3);
  }
  return true;
}

// Only checks the division and cuts nothing; AddTriangles does the cutting. Seven indices fail for
// a size of 3, and CreateFaces then skips the whole face.
DgnError DgnMeshCreator::SplitIntoFacets(std::size_t count, std::size_t size) const {
  if (size == 0) {
    Count(Problem::IncorrectFacetSizeInMesh);
    return kInvalidValue;
  }
  if (count % size != 0) {
    Count(Problem::VertexCountNotBeingMultipleOfFacetSize);
    return kDgnMalformedData;
  }
  return kSuccess;
}

void DgnMeshCreator::AddTriangles(QxPolyBrepData& record, const QxPoolOfPoints& pool,
                                  const point::MeshFace& face, std::uint32_t points,
                                  MeshFaceStyle style) const {
  // Adds a triangle only if its normal can be computed, otherwise counts the problem given by the
  // caller.
  const auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, Problem problem) {
    QxTriangleFace triangle;
    triangle.offsets[0] = a;
    triangle.offsets[1] = b;
    triangle.offsets[2] = c;
    if (QxComputeTriangleNormal(triangle, pool) != 0) {
      Count(problem);
      return;
    }
    record.triangles.Add(triangle);
  };
  const std::size_t size = style == MeshFaceStyle::kTriangles ? 3 : 4;
  std::vector<std::uint32_t> q;
  // CreateFaces has already checked that the size divides the list, so no indices remain after the
  // last group.
  for (std::size_t i = 0; i + size <= face.size(); i += size) {
    // A group with an index out of range is left out alone.
    if (!ToCoordinateOffsets(std::span(face).subspan(i, size), points, q)) continue;
    if (style == MeshFaceStyle::kTriangles) {
      add(q[0], q[1], q[2], Problem::TriangleNormalFailed);
    } else {
      // A degenerate first half still leaves the second half of the quad to fill.
      add(q[0], q[1], q[2], Problem::QuadFirstHalfNormalFailed);
      // Starting at q[2] keeps the winding of the first half, with the diagonal between q[0] and
      // q[2] as the shared edge.
      add(q[2], q[3], q[0], Problem::QuadSecondHalfNormalFailed);
    }
  }
}

// Skipped faces do not change the result: kSuccess can come with fewer records than faces, and
// only an unknown style returns an error. Order is kept, but after a skip a record's position no
// longer equals its face's.
DgnError DgnMeshCreator::CreateFaces(const point::MeshFaces& faces,
                                     QxStoredArrayOfSolidFaceTessDataPolyFace& tessellation,
                                     std::uint32_t style) const {
  QxSmartPtr<QxPoolOfPoints> pool(new QxPoolOfPoints());
  // The pool holds its own copy of the floats, and the records are all given this one pool.
  pool->GetCoordinates() = tessellation.GetCoordinates();
  const auto points = static_cast<std::uint32_t>(tessellation.GetCoordinates().GetCount() / 3);
  QxTArray<QxPolyBrepData>& records = tessellation.GetFaces();
  records.Reserve(static_cast<std::uint32_t>(faces.size()));
  DgnError result = kSuccess;
  std::vector<std::uint32_t> offsets;
  for (const point::MeshFace& face : faces) {
    if (face.size() < kLeastFacePoints) {
      Count(Problem::FaceWithLessThan3VerticesInMesh);
      continue;
    }
    const auto kind = static_cast<MeshFaceStyle>(style);
    const bool facets = kind == MeshFaceStyle::kTriangles || kind == MeshFaceStyle::kQuads;
    // Facet lists are tested here for length only; their indices are checked group by group in
    // AddTriangles, so one bad index costs one facet and not the face.
    if (facets && !SplitIntoFacets(face.size(), kind == MeshFaceStyle::kTriangles ? 3 : 4).IsOk()) continue;
    // An index out of range drops a polygon or strip whole.
    if ((kind == MeshFaceStyle::kPolygon || kind == MeshFaceStyle::kStrip) &&
        !ToCoordinateOffsets(face, points, offsets)) {
      continue;
    }
    QxPolyBrepData record;
    record.tolerance = 0.001;
    record.SetPointPool(pool.Get());
    switch (kind) {
      case MeshFaceStyle::kPolygon:
        AddPolygon(record, *pool, offsets);
        break;
      case MeshFaceStyle::kStrip:
        AddStrip(record, *pool, offsets);
        break;
      case MeshFaceStyle::kTriangles:
      case MeshFaceStyle::kQuads:
        AddTriangles(record, *pool, face, points, kind);
        break;
      default:
        Count(Problem::UnsupportedMeshStyleWhileCreatingFaces);
        result = kDgnNotImplementedGeometry;
        break;
    }
    record.FinishFaces();
    records.Add(std::move(record));
  }
  return result;
}

}  // namespace murvel::model::geometry::body
