/*
 * Turns an arc element into an ellipse trimmed to the arc's angles, handing the curve out once
 * trimming has succeeded.
 */
#include "murvel/model/geometry/wireframe/DgnElemArcReader.h"

#include "murvel/utils/MurvelTools.h"

namespace murvel::model::geometry::wireframe {

DgnError DgnElemArcReader::Read(const DGNElemArc& arc, QxSmartPtr<QxgCurve>& curve) const {
  const double start = utils::MurvelTools::ToRadians(arc.startAngle);
  const double end = utils::MurvelTools::ToRadians(arc.startAngle + arc.sweepAngle);
  const QxgAxis2Placement placement = utils::MurvelTools::ArcPlacement(arc);

  QxgCurve* made = nullptr;
  if (QxgCurve::CreateEllipse(placement, arc.primaryAxis, arc.secondaryAxis, made, 3) != 0 || !made) {
    Count(Problem::EllipseCreationFailure);
    return kDgnFailedToBuildGeometry;
  }
  QxSmartPtr<QxgCurve> ellipse(made);
  QxgInterval interval(start, end);
  // A negative sweep runs backwards, so the curve is reversed and the bounds are negated to make
  // them ascend: start 90 and sweep -90 degrees give the angles 90 to 0 and the interval -90 to 0,
  // in radians.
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
