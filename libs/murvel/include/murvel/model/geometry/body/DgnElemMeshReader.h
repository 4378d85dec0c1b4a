// A design-file mesh as a faceted model: its matrices read, its faces made by the mesh
// creator by mesh style, the model scaled from stored to master units.
#pragma once

#include "kernel/QxItems.h"
#include "murvel/model/geometry/body/DgnMeshCreator.h"

namespace murvel::model::geometry::body {

class DgnElemMeshReader : public utils::DgnPerFileLoggerHolder {
 public:
  using DgnPerFileLoggerHolder::DgnPerFileLoggerHolder;

  DgnError Read(const DGNElemMeshHeader& mesh, QxSmartPtr<QxRepresentationItem>& item) const;
  DgnError ReadTessellation(const DGNElemMeshHeader& mesh, Tessellation& tessellation) const;
  DgnError ReadFaceLoopMesh(const DGNElemMeshHeader& mesh, Tessellation& tessellation) const;
  DgnError ReadQuadMesh(const DGNElemMeshHeader& mesh, Tessellation& tessellation) const;
  DgnError ReadQuadGridMesh(const DGNElemMeshHeader& mesh, Tessellation& tessellation) const;
  void FindMatrixHeaders(const DgnElementList& children, const DGNElemMatrixHeader*& coordinates,
                         const DGNElemMatrixHeader*& indices) const;
  DgnError ReadMeshCoordinates(const DGNElemMatrixHeader* header, std::vector<double>& coordinates,
                               std::uint32_t& sectionCount) const;
  DgnError ReadMeshIndices(const DGNElemMatrixHeader* header, point::MeshFaces& faces) const;

 private:
  // What every mesh style reads first: the coordinates with their section element count, and
  // the index header when there is one (only face loops read it).
  struct Matrices {
    const DGNElemMatrixHeader* indexHeader = nullptr;
    std::vector<double> coordinates;
    std::uint32_t sectionCount = 0;
  };
  DgnError ReadMatrices(const DGNElemMeshHeader& mesh, Matrices& matrices) const;
};

}  // namespace murvel::model::geometry::body
