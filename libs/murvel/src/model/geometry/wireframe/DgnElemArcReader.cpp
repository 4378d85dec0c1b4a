#include "murvel/model/geometry/wireframe/DgnElemArcReader.h"

#include "murvel/utils/MurvelTools.h"

namespace murvel::model::geometry::wireframe {
namespace {

constexpr double kPi = 3.141592653589793;

// Degrees to radians, multiplying first as stored angles expect.
double ToRadians(double degrees) {
  return degrees * kPi / 180.0;
}

}  // namespace

DgnError DgnElemArcReader::Read(const DGNElemArc& arc, QxSmartPtr<QxgCurve>& curve) const {
  double origin[3];
  utils::MurvelTools::ToKernelPoint(origin, arc.origin);
  const double start = ToRadians(arc.startAngle);
  const double end = ToRadians(arc.startAngle + arc.sweepAngle);

  QxMatrix matrix;
  utils::MurvelTools::MatrixFromQuaternion(matrix, arc.quaternion.data(), origin);
  QxgAxis2Placement placement;
  QxMatrixToAxisPlacement(matrix, placement, nullptr, true);

  QxgCurve* made = nullptr;
  if (QxgCurve::CreateEllipse(placement, arc.primaryAxis, arc.secondaryAxis, made, 3) != 0 || !made) {
    Count(Problem::EllipseCreationFailure);
    return kDgnFailedToBuildGeometry;
  }
  QxSmartPtr<QxgCurve> ellipse(made);
  QxgInterval interval(start, end);
  if (start > end) {
    ellipse->Reverse();
    interval = QxgInterval(-start, -end);
  }
  if (ellipse->SetInterval(interval) != 0) {
    Count(Problem::FailureToSetIntervalOnEllipse);
    return kDgnFailedToBuildGeometry;
  }
  curve = ellipse;
  return kSuccess;
}

}  // namespace murvel::model::geometry::wireframe
