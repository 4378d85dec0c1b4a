// Geometry properties of V8 files: solids and meshes placed by their own matrix and then by the
// matrix sub-property before them, one item alone or several in a set, and the sub-properties
// that give nothing counted without failing the others.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dgn/DgnGlobalProperty.h"
#include "dgn/DgnProperty.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "kernel/QxModel.h"
#include "kernel/topology/QxTessellation.h"
#include "measure/Mesh.h"
#include "murvel/model/geometry/DgnGlobalPropertyGeometryReader.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace {

using murvel::model::geometry::DgnGlobalPropertyGeometryReader;
using murvel::model::geometry::body::DgnElemSmartGeometryReader;
using murvel::model::geometry::body::kSmartRouteHostLoader;
using murvel::model::geometry::body::kSmartRouteOwn;
using murvel::utils::DgnPerFileLogger;

constexpr double kUnitScale = 0.0001;  // V8: 10000 stored units per master unit

// Stands for both smart-geometry routes: every buffer becomes a fresh occurrence item, as the
// own route's conversion (in millimetres) or the host's loader would hand it back.
class SolidRoutes : public DgnElemSmartGeometryReader {
 public:
  SolidRoutes(DgnPerFileLogger* logger, std::uint32_t route)
      : DgnElemSmartGeometryReader(logger), route_(route) {}
  DgnError Read(const DGNSmartGeometryInterface&, QxSmartPtr<QxRepresentationItem>& item,
                std::uint32_t& route) override {
    item = new QxOccurrenceItem(new QxProductOccurrence(nullptr));
    route = route_;
    return kSuccess;
  }

 private:
  std::uint32_t route_;
};

std::shared_ptr<DGNPropertyGeometry> Solid(std::array<double, 12> rows) {
  auto solid = std::make_shared<DGNPropertyGeometry>();
  solid->subType = 24;
  solid->transform = rows;
  static const std::uint8_t kBytes[] = {'P', 'S'};
  std::copy(std::begin(kBytes), std::end(kBytes), solid->Grow(sizeof kBytes));
  return solid;
}

std::shared_ptr<DGNPropertyMatrix> Matrix(std::array<double, 12> rows) {
  auto matrix = std::make_shared<DGNPropertyMatrix>();
  matrix->subType = 13;
  matrix->matrix = rows;
  return matrix;
}

// The unit square (0, 0)-(1, 1) at z = 0 in points of master units.
std::shared_ptr<DGNPropertyMesh> Square(std::uint32_t style, std::vector<std::uint32_t> indices) {
  auto mesh = std::make_shared<DGNPropertyMesh>();
  mesh->subType = 25;
  mesh->meshStyle = style;
  mesh->indices = std::move(indices);
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
    DGNPoint p;
    p.x = x;
    p.y = y;
    p.z = 0.0;
    mesh->points.push_back(p);
  }
  return mesh;
}

std::shared_ptr<DGNProperty> Plain(std::uint32_t type) {
  auto property = std::make_shared<DGNProperty>();
  property->subType = type;
  return property;
}

const std::array<double, 12> kAlongX{1, 0, 0, 20000, 0, 1, 0, 0, 0, 0, 1, 0};
// A quarter turn about Z and 10000 stored units along X.
const std::array<double, 12> kQuarterTurn{0, -1, 0, 10000, 1, 0, 0, 0, 0, 0, 1, 0};

class PropertyGeometry : public ::testing::Test {
 protected:
  DgnError Read(const std::vector<std::shared_ptr<DGNProperty>>& subs, std::uint32_t route = kSmartRouteOwn) {
    DGNGlobalPropertyGeometry property;
    property.properties = subs;
    SolidRoutes solids(&logger_, route);
    item_.Reset();
    return DgnGlobalPropertyGeometryReader(&logger_, solids).Read(property, item_, kUnitScale);
  }
  std::uint32_t Count(std::uint32_t code) const {
    std::uint32_t n = 0;
    for (const auto& [key, count] : logger_.Entries())
      if (static_cast<std::uint32_t>(key.code) == code) n += count;
    return n;
  }
  static QxgVector3d Placed(const QxRepresentationItem& item, const QxgVector3d& p) {
    QxMatrix placement;
    item.GetPlacement(placement);
    return placement.Apply(p);
  }
  static void ExpectNear(const QxgVector3d& p, const QxgVector3d& expected) {
    EXPECT_NEAR(p.x, expected.x, 1e-12);
    EXPECT_NEAR(p.y, expected.y, 1e-12);
    EXPECT_NEAR(p.z, expected.z, 1e-12);
  }
  static double Area(const QxRepresentationItem& item, std::size_t& triangles) {
    const auto* model = QxDynamicCast<const QxPolyBrepModel>(&item);
    triangles = 0;
    if (!model) return 0.0;
    QxMatrix placement;
    item.GetPlacement(placement);
    measure::Mesh mesh;
    EXPECT_TRUE(measure::MeshOf(*model, placement, mesh));
    double area = 0.0;
    for (const auto& t : mesh.triangles)
      area +=
          0.5 * (mesh.points[t[1]] - mesh.points[t[0]]).Cross(mesh.points[t[2]] - mesh.points[t[0]]).Length();
    triangles = mesh.triangles.size();
    return area;
  }

  QxScopedContext context_;
  DgnPerFileLogger logger_{TString("property.dgn")};
  QxSmartPtr<QxRepresentationItem> item_;
};

TEST_F(PropertyGeometry, SolidOfTheOwnRouteIsPlacedInMasterUnits) {
  // A cube [0, 100]^3 in the file's solid units comes back in millimetres, [0, 100000]^3; placed
  // 20000 stored units along X it spans (2, 0, 0) to (2.01, 0.01, 0.01). The host's loader keeps the
  // solid's units, so the same cube spans a thousand times more.
  for (const auto& [route, far] :
       {std::pair{kSmartRouteOwn, 100000.0}, std::pair{kSmartRouteHostLoader, 100.0}}) {
    SCOPED_TRACE(route);
    ASSERT_TRUE(Read({Solid(kAlongX)}, route).IsOk());
    ASSERT_TRUE(item_);
    // One item stands alone, not in a set.
    EXPECT_NE(QxDynamicCast<QxOccurrenceItem>(item_.Get()), nullptr);
    ExpectNear(Placed(*item_, {0, 0, 0}), {2, 0, 0});
    ExpectNear(Placed(*item_, {far, far, far}), {2.01, 0.01, 0.01});
  }
  // Stored axes of length 10000 (stored units per solid unit) keep that factor: 4 solid units
  // (4000 mm) are 4 master units.
  ASSERT_TRUE(Read({Solid({10000, 0, 0, 0, 0, 10000, 0, 0, 0, 0, 10000, 0})}).IsOk());
  ExpectNear(Placed(*item_, {4000, 0, 4000}), {4, 0, 4});
}

TEST_F(PropertyGeometry, SolidPlacementComesFirstThenTheMatrixBeforeIt) {
  // The solid's own placement takes the origin to (2, 0, 0), the matrix turns that to (0, 2, 0)
  // and moves it to (1, 2, 0). The other order would give (2.001, 0, 0).
  ASSERT_TRUE(Read({Matrix(kQuarterTurn), Solid(kAlongX)}).IsOk());
  ExpectNear(Placed(*item_, {0, 0, 0}), {1, 2, 0});
  ExpectNear(Placed(*item_, {10000, 0, 0}), {1, 2.001, 0});
  // A matrix after the solid places nothing.
  ASSERT_TRUE(Read({Solid(kAlongX), Matrix(kQuarterTurn)}).IsOk());
  ExpectNear(Placed(*item_, {0, 0, 0}), {2, 0, 0});
}

TEST_F(PropertyGeometry, MeshesOfFacetsAndQuadsAreOneFaceEach) {
  struct Case {
    std::uint32_t style;
    std::vector<std::uint32_t> indices;
    std::size_t triangles;
  };
  // Negative indices address the same points.
  const Case cases[] = {{3, {1, 2, 4, 4, 3, static_cast<std::uint32_t>(-1)}, 2}, {4, {1, 2, 4, 3}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    ASSERT_TRUE(Read({Square(c.style, c.indices)}).IsOk());
    const auto* model = QxDynamicCast<const QxPolyBrepModel>(item_.Get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetKind(), 1000029);
    EXPECT_EQ(model->GetStoredTessellation()->GetFaces().GetCount(), 1u);
    std::size_t triangles = 0;
    EXPECT_NEAR(Area(*item_, triangles), 1.0, 1e-12);
    EXPECT_EQ(triangles, c.triangles);
  }
  // A matrix before the mesh moves it by its stored translation times the unit scale.
  ASSERT_TRUE(Read({Matrix(kQuarterTurn), Square(4, {1, 2, 4, 3})}).IsOk());
  ExpectNear(Placed(*item_, {1, 0, 0}), {1, 1, 0});
}

TEST_F(PropertyGeometry, SubPropertiesThatGiveNothingAreCountedAndPassedOver) {
  // Undefined and unsupported mesh styles, drawing elements, unknown types and facets cut short
  // cost only themselves: the solid and the good mesh make a set of two.
  ASSERT_TRUE(Read({Square(0, {1, 2, 3}), Square(5, {1, 2, 3}), Plain(5), Plain(2), Solid(kAlongX),
                    Square(3, {1, 2, 3, 4, 3}), Square(3, {1, 2, 3, 9, 4, 3})})
                  .IsOk());
  const auto* set = QxDynamicCast<const QxRepresentationItemSet>(item_.Get());
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->GetItems().GetCount(), 3u);
  std::size_t triangles = 0;
  // Facets cut short leave an empty mesh.
  const auto* empty = QxDynamicCast<const QxPolyBrepModel>(set->GetItems()[1].Get());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetStoredTessellation()->GetFaces().GetCount(), 0u);
  EXPECT_NEAR(Area(*set->GetItems()[2], triangles), 0.5, 1e-12);  // the group with index 9 is left out
  EXPECT_EQ(triangles, 1u);
  for (std::uint32_t code : {230u, 231u, 215u, 216u, 234u, 225u}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Count(code), 1u);
  }
  // Nothing at all is "not implemented".
  EXPECT_EQ(Read({Plain(7), Square(0, {1, 2, 3})}).GetCode(), static_cast<std::uint32_t>(kNotSupported));
  EXPECT_FALSE(item_);
  EXPECT_EQ(Read({}).GetCode(), static_cast<std::uint32_t>(kNotSupported));
}

}  // namespace
