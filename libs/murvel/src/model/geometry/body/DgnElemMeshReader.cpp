/*
 * Reads a mesh element into a poly B-rep model. ReadTessellation picks a reader by mesh style;
 * each of them first has ReadMatrices find the coordinate and index matrices among the children
 * and read the coordinates, then leaves the building of faces to DgnMeshCreator. Face loops also
 * need the index matrix, while quads and quad grids take their faces from the order of the points.
 * Read finally wraps the tessellation in a model and scales it.
 */
#include "murvel/model/geometry/body/DgnElemMeshReader.h"

#include "kernel/QxTransformation.h"

namespace murvel::model::geometry::body {
namespace {

constexpr int kPolyBrepModel = 1000029;
// Mesh coordinates are stored in resolution units, neither scaled nor moved.
constexpr double kMeshScale = 0.0001;
// The tags tell apart the two matrix children, which have the same class.
constexpr std::uint32_t kIndexTag = 1;
constexpr std::uint32_t kCoordinateTag = 2;
constexpr std::uint32_t kQuadSection = 4;

enum MeshStyle : std::uint32_t { kUndefined = 0, kFaceLoops = 1, kQuads = 4, kQuadGrid = 6 };

}  // namespace

DgnError DgnElemMeshReader::Read(const DGNElemMeshHeader& mesh,
                                 QxSmartPtr<QxRepresentationItem>& item) const {
  Tessellation tessellation;
  // Also leaves on success without a tessellation, in which case the item stays untouched.
  if (DgnError result = ReadTessellation(mesh, tessellation); !result.IsOk() || !tessellation) return result;
  QxSmartPtr<QxRepresentationItem> model;
  // The kernel takes the tessellation over.
  if (QxCreatePolyBrepModel(tessellation.HandOver(), kPolyBrepModel, model) != 0 || !model) {
    Count(Problem::MeshBodyNotCreated);
    return kDgnFailedToBuildGeometry;
  }
  // Scaling the finished model rather than the points means the tessellation is built from the
  // stored values: a coordinate of 25000 ends up as 2.5.
  QxAxisTransformation scale;
  scale.SetScale(kMeshScale);
  if (model->ApplyTransformation(scale) != 0) {
    Count(Problem::ScalingModelFailureWhenReadingMesh);
  }
  item = model;
  return kSuccess;
}

DgnError DgnElemMeshReader::ReadTessellation(const DGNElemMeshHeader& mesh,
                                             Tessellation& tessellation) const {
  switch (mesh.meshStyle) {
    case kUndefined:
      Count(Problem::UndefinedMeshStyle);
      return kDgnMalformedData;
    case kFaceLoops:
      return ReadFaceLoopMesh(mesh, tessellation);
    case kQuads:
      return ReadQuadMesh(mesh, tessellation);
    case kQuadGrid:
      return ReadQuadGridMesh(mesh, tessellation);
    default:
      Count(Problem::UnsupportedMeshStyle);
      return kDgnNotImplementedGeometry;
  }
}

// Accepts the matrices in any order and skips unusable children after counting them. If a tag
// occurs twice the last matrix wins; if it does not occur its pointer keeps the value it came
// with, so a caller has to start from null.
void DgnElemMeshReader::FindMatrixHeaders(const DgnElementList& children,
                                          const DGNElemMatrixHeader*& coordinates,
                                          const DGNElemMatrixHeader*& indices) const {
  for (const DgnElementPtr& child : children) {
    if (!child) {
      Count(Problem::NullMeshSubelement);
      continue;
    }
    if (!child->IsKindOf(DgnClass::DGNElemMatrixHeader)) {
      Count(Problem::UnsupportedMeshSubelementType);
      continue;
    }
    const auto* matrix = DgnCast<const DGNElemMatrixHeader>(child.get());
    if (!matrix) {
      Count(Problem::MatrixHeaderTypeMismatch);
    } else if (matrix->tag == kCoordinateTag) {
      coordinates = matrix;
    } else if (matrix->tag == kIndexTag) {
      indices = matrix;
    } else {
      Count(Problem::UnsupportedMeshSubelementTag);
    }
  }
}

DgnError DgnElemMeshReader::ReadMeshCoordinates(const DGNElemMatrixHeader* header,
                                                std::vector<double>& coordinates,
                                                std::uint32_t& sectionCount) const {
  if (!header) {
    Count(Problem::MeshWithoutCoordinates);
    return kDgnMalformedData;
  }
  return point::DgnElemMatrixReader(logger_).ReadCoordinates(*header, coordinates, sectionCount);
}

DgnError DgnElemMeshReader::ReadMeshIndices(const DGNElemMatrixHeader* header,
                                            point::MeshFaces& faces) const {
  if (!header) {
    Count(Problem::MeshWithoutCoordinatesForIndices);
    return kDgnMalformedData;
  }
  return point::DgnElemMatrixReader(logger_).ReadIndices(*header, faces);
}

// A missing index matrix is no error here, because only ReadFaceLoopMesh requires one.
DgnError DgnElemMeshReader::ReadMatrices(const DGNElemMeshHeader& mesh, Matrices& matrices) const {
  const DGNElemMatrixHeader* coordinateHeader = nullptr;
  FindMatrixHeaders(mesh.children, coordinateHeader, matrices.indexHeader);
  return ReadMeshCoordinates(coordinateHeader, matrices.coordinates, matrices.sectionCount);
}

DgnError DgnElemMeshReader::ReadFaceLoopMesh(const DGNElemMeshHeader& mesh,
                                             Tessellation& tessellation) const {
  Matrices matrices;
  DGN_TRY(ReadMatrices(mesh, matrices));
  point::MeshFaces faces;
  DGN_TRY(ReadMeshIndices(matrices.indexHeader, faces));
  return DgnMeshCreator(logger_).CreateFromFaceLoops(matrices.coordinates, faces, tessellation);
}

DgnError DgnElemMeshReader::ReadQuadGridMesh(const DGNElemMeshHeader& mesh,
                                             Tessellation& tessellation) const {
  Matrices matrices;
  DGN_TRY(ReadMatrices(mesh, matrices));
  if (matrices.indexHeader) {
    Count(Problem::UnhandledQuadGridFaceVertexIndice);
  }
  // The section count is the row length: 12 points with a count of 4 form three rows, joined by
  // two strips of eight indices each.
  return DgnMeshCreator(logger_).CreateFromQuadGrid(matrices.coordinates, matrices.sectionCount,
                                                    tessellation);
}

DgnError DgnElemMeshReader::ReadQuadMesh(const DGNElemMeshHeader& mesh, Tessellation& tessellation) const {
  Matrices matrices;
  DGN_TRY(ReadMatrices(mesh, matrices));
  // Stored indices are counted as unhandled but do not stop the read.
  if (matrices.indexHeader) Count(Problem::UnhandledQuadFaceVertexIndice);
  // Checked before the points are grouped by four; the creator gets only the flat coordinates and
  // cannot notice another section length.
  if (matrices.sectionCount != kQuadSection) {
    Count(Problem::QuadWithInconsistentSectionElementCount);
    return kDgnMalformedData;
  }
  return DgnMeshCreator(logger_).CreateFromQuads(matrices.coordinates, tessellation);
}

}  // namespace murvel::model::geometry::body
