/*
 * Builds a cone or cylinder element as a boundary representation model. Read converts the two
 * centres, turns the x axis by the element's quaternion to get a reference direction, and fills a
 * record from which the builder makes faces over a full turn. DgnBRepModelCreator then joins the
 * faces into the item.
 */
#include "murvel/model/geometry/body/DgnElemConeReader.h"

#include <memory>
#include <numbers>
#include <vector>

#include "kernel/topology/QxFaceBuilders.h"
#include "murvel/model/geometry/body/DgnBRepModelCreator.h"
#include "murvel/utils/MurvelTools.h"

namespace murvel::model::geometry::body {
namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;
// Bit 15 of the cone word: the faces point towards the axis.
constexpr std::uint16_t kInwardBit = 0x8000;

}  // namespace

DgnError DgnElemConeReader::Read(const DGNElemCone& cone, QxSmartPtr<QxRepresentationItem>& item) const {
  const DGNPoint& a = cone.centre1;
  const DGNPoint& b = cone.centre2;
  // Coincident centres leave the axis without a direction. The comparison is exact, so centres
  // that differ by any amount pass.
  if (a.x == b.x && a.y == b.y && a.z == b.z) return kDgnMalformedData;
  double first[3], second[3];
  utils::MurvelTools::ToKernelPoint(first, a);
  utils::MurvelTools::ToKernelPoint(second, b);
  QxMatrix rotation;
  const double origin[3] = {0.0, 0.0, 0.0};
  utils::MurvelTools::MatrixFromQuaternion(rotation, cone.quaternion.data(), origin);
  double reference[3];
  const double xAxis[3] = {1.0, 0.0, 0.0};
  utils::MurvelTools::RotatePoint(reference, rotation, xAxis);

  std::unique_ptr<QxConeFaceBuilder> builder =
      cone.IsCylinder() ? std::make_unique<QxCylinderFaceBuilder>() : std::make_unique<QxConeFaceBuilder>();
  // The radii stand second, then first, in the record.
  const QxConeRecord record{{reference[0], reference[1], reference[2]},
                            {first[0], first[1], first[2]},
                            {second[0], second[1], second[2]},
                            cone.radius2,
                            cone.radius1,
                            0.0,
                            kFullTurn};
  // A cone word of 0x8001 has the bit set and gives 0, while 0x0001 gives 1.
  builder->orientation = (cone.coneType & kInwardBit) == 0 ? 1 : 0;
  std::vector<QxSmartPtr<QxFace>> faces;
  if (builder->BuildFaces(faces, record) != 0) {
    Count(Problem::FailureToCreateConeFaces);
    return kDgnFailedToBuildGeometry;
  }
  // No faces is a success with an emptied item, so the caller has to test the item as well as the
  // error.
  if (faces.empty()) {
    item.Reset();
    return kSuccess;
  }
  QxSmartPtr<QxRepresentationItem> model;
  if (DgnBRepModelCreator(logger_).CreateFromFaces(faces, model) != 0) {
    Count(Problem::FailureToCreateBRepModelFromConeFaces);
    return kDgnFailedToBuildGeometry;
  }
  item = model;
  return kSuccess;
}

}  // namespace murvel::model::geometry::body
