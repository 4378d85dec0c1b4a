// The sub-properties of a geometry global property: point lists, matrices, meshes,
// transformations and embedded smart geometry. Their Parse reads one record's content, the
// core's elementSize holding the record's size counted from its size field.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dgn/DGNElemCore.h"
#include "dgn/DgnSmartGeometry.h"

class DGNProperty : public DGNElemCore {
  DGN_CLASS(DGNProperty)
 public:
  DGNProperty() : DGNElemCore(true, true) {}
  DgnError Parse(DgnFileStorage& storage) override;
  std::uint32_t subType = 0;
};

class DGNPropertyPoints : public DGNProperty {
  DGN_CLASS(DGNPropertyPoints)
 public:
  DgnError Parse(DgnFileStorage& storage) override;
  std::vector<DGNPoint> points;
};

class DGNPropertyMatrix : public DGNProperty {
  DGN_CLASS(DGNPropertyMatrix)
 public:
  DgnError Parse(DgnFileStorage& storage) override;
  std::array<double, 12> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
};

class DGNPropertyMesh : public DGNProperty {
  DGN_CLASS(DGNPropertyMesh)
 public:
  DgnError Parse(DgnFileStorage& storage) override;
  std::uint32_t meshStyle = 0;
  std::vector<std::uint32_t> indices;  // 1-based, signed when cast
  std::vector<DGNPoint> points;
};

class DGNPropertyTransformation : public DGNProperty {
  DGN_CLASS(DGNPropertyTransformation)
 public:
  DgnError Parse(DgnFileStorage& storage) override;
  std::vector<double> values;
};

class DGNPropertyGeometry : public DGNProperty, public DGNSmartGeometryInterface {
  DGN_CLASS(DGNPropertyGeometry)
 public:
  DgnError Parse(DgnFileStorage& storage) override;
  bool HasSmartGeometry() const override { return HasBuffer(); }

  std::uint32_t tag = 0;
  std::array<double, 12> transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
};
