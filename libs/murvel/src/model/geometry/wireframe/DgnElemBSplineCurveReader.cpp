/*
 * Builds a kernel B-spline curve from a header element whose poles, knots and weights sit in
 * separate child elements. Parse gathers the children, CheckAndCreateCurve compares the pole and
 * knot counts with the header, and CreateCurve fills in weights, completes the knot vector through
 * knots_ and calls the kernel. Read goes further and wraps the result in edges and one
 * representation item.
 */
#include "murvel/model/geometry/wireframe/DgnElemBSplineCurveReader.h"

#include "dgn/DgnElementTypes.h"
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"
#include "murvel/utils/MurvelTools.h"

namespace murvel::model::geometry::wireframe {

DgnError DgnElemBSplineCurveReader::Parse(const DGNElemBSplineCurveHeader& header, CurveList& curves) const {
  std::vector<DGNPoint> poles;
  std::vector<double> knots, weights;
  // The order of the children does not matter, since they are told apart by class and type. If a
  // type occurs twice, the later list replaces the earlier one instead of extending it.
  for (const DgnElementPtr& child : header.children) {
    if (!child) continue;
    if (child->IsKindOf(DgnClass::DGNElemKnotWeight)) {
      const auto* values = DgnCast<DGNElemKnotWeight>(child.get());
      if (!values) return kNullPointer;
      if (values->Type() == kDgnBSplineKnot) knots = values->values;
      if (values->Type() == kDgnBSplineWeight) weights = values->values;
    } else if (child->IsKindOf(DgnClass::DGNElemMultiPoint)) {
      const auto* row = DgnCast<DGNElemMultiPoint>(child.get());
      if (!row) return kNullPointer;
      if (row->Type() == kDgnBSplinePole) poles = row->points;
    }
  }
  QxSmartPtr<QxgCurve> curve;
  DGN_TRY(
      CheckAndCreateCurve(header.Order(), header.numPoles, header.numKnots, poles, knots, weights, curve));
  if (curve) curves.push_back(std::move(curve));
  return kSuccess;
}

DgnError DgnElemBSplineCurveReader::CheckAndCreateCurve(
    std::uint32_t order, std::uint32_t poleCount, std::uint32_t knotCount, const std::vector<DGNPoint>& poles,
    const std::vector<double>& knots, const std::vector<double>& weights, QxSmartPtr<QxgCurve>& curve) const {
  // The header counts are held against the lists as stored, before CreateCurve completes them: the
  // final knot vector may be longer than knotCount.
  if (poles.size() != poleCount) {
    Count(Problem::BSplineWithUnconsistentNumberOfPoles);
    return kInvalidValue;
  }
  if (knots.size() != knotCount) {
    Count(Problem::BSplineWithUnconsistentNumberOfKnots);
    return kInvalidValue;
  }
  std::vector<QxgVector3d> points;
  points.reserve(poles.size());
  for (const DGNPoint& pole : poles)
    points.emplace_back(pole.x, pole.y, pole.z);
  return CreateCurve(order, points, knots, weights, curve);
}

DgnError DgnElemBSplineCurveReader::CreateCurve(std::uint32_t order, const std::vector<QxgVector3d>& poles,
                                                const std::vector<double>& knots,
                                                const std::vector<double>& weights,
                                                QxSmartPtr<QxgCurve>& curve) const {
  if (order == 0) return kInvalidValue;
  // Without stored weights each pole weighs 1.0, which gives a non-rational curve.
  std::vector<double> weightArray(poles.size(), 1.0);
  if (!weights.empty()) {
    // A short weight list would leave poles without weight; extra weights belong to no pole.
    if (weights.size() < poles.size()) {
      Count(Problem::BSplineCurveCreationFailure);
      return kDgnFailedToBuildGeometry;
    }
    weightArray.assign(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(poles.size()));
  }
  std::vector<double> knotVector;
  // On success knotVector has poles + order entries, however many were stored: 6 poles of order 4
  // give 10.
  DGN_TRY(knots_.CreateKnotVector(order, poles.size(), knots, knotVector));
  QxgCurve* made = nullptr;
  // The kernel takes the degree, one less than the order, so order 4 gives degree 3. The test for
  // order 0 above keeps this from becoming -1.
  if (QxgCurve::CreateBSplineCurve(poles, weightArray, knotVector, static_cast<int>(order) - 1, 3, false,
                                   made) != 0 ||
      !made) {
    Count(Problem::BSplineCurveCreationFailure);
    return kDgnFailedToBuildGeometry;
  }
  curve = made;
  return kSuccess;
}

DgnError DgnElemBSplineCurveReader::Read(const DGNElemBSplineCurveHeader& header,
                                         QxSmartPtr<QxRepresentationItem>& item) const {
  CurveList curves;
  DGN_TRY(Parse(header, curves));
  // The creator is local, so vertices are shared within this one item and not with edges built
  // elsewhere.
  DgnEdgesFromCurvesCreator edges;
  EdgeList made;
  DGN_TRY(edges.CreateEdges(curves, made));
  QxSmartPtr<QxRepresentationItem> result;
  if (utils::MurvelTools::CreateCurveItemFromEdges(made, result) != 0) return kDgnFailedToBuildGeometry;
  item = result;
  return kSuccess;
}

}  // namespace murvel::model::geometry::wireframe
