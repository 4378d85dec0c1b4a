// The stored tessellation of a mesh: single-precision coordinates shared by every face record,
// and one record per face holding a polygon, a triangle strip or triangles.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kernel/topology/QxTessellation.h"
#include "murvel/model/geometry/point/DgnElemMatrixReader.h"

namespace murvel::model::geometry::body {

using Tessellation = QxSmartPtr<QxStoredArrayOfSolidFaceTessDataPolyFace>;

// What one face record holds.
enum class MeshFaceStyle : std::uint32_t { kPolygon = 0, kStrip = 1, kTriangles = 2, kQuads = 3 };

class DgnMeshCreator : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  DgnError CreateFromFaceLoops(const std::vector<double>& coordinates, const point::MeshFaces& faces,
                               Tessellation& tessellation) const;
  DgnError CreateFromPropertyFacets(const std::vector<double>& coordinates, const point::MeshFaces& faces,
                                    Tessellation& tessellation) const;
  DgnError CreateFromPropertyQuads(const std::vector<double>& coordinates, const point::MeshFaces& faces,
                                   Tessellation& tessellation) const;
  DgnError CreateFromQuadGrid(const std::vector<double>& coordinates, std::uint32_t sectionCount,
                              Tessellation& tessellation) const;
  DgnError CreateFromQuads(const std::vector<double>& coordinates, Tessellation& tessellation) const;
  DgnError CreateFaces(const point::MeshFaces& faces, QxStoredArrayOfSolidFaceTessDataPolyFace& tessellation,
                       std::uint32_t style) const;

 private:
  // No coordinates, a count that is not a multiple of 3, or a value that is not finite.
  DgnError CheckCoordinates(const std::vector<double>& coordinates) const;
  static void FillCoordinates(const std::vector<double>& coordinates, QxTArray<float>& floats);
  // The checks, then a new tessellation holding the coordinates in single precision.
  DgnError Start(const std::vector<double>& coordinates, Tessellation& tessellation) const;
  // The float offsets of the face's points, or false (counted) when an index is out of range.
  bool ToCoordinateOffsets(std::span<const std::uint32_t> face, std::uint32_t points,
                           std::vector<std::uint32_t>& out) const;
  DgnError SplitIntoFacets(std::size_t count, std::size_t size) const;
  void AddTriangles(QxPolyBrepData& record, const QxPoolOfPoints& pool, const point::MeshFace& face,
                    std::uint32_t points, MeshFaceStyle style) const;
};

}  // namespace murvel::model::geometry::body
