/*
 * Builds a B-rep item by turning a profile about an axis. The first children are the profile; the
 * rule elements after them are grouped into districts, whose arcs supply the axis and the total
 * sweep. Each usable profile curve that does not lie on the axis is swept into a face, and a solid
 * with a closed profile and less than a whole turn also gets a planar face at both ends. The axis
 * must be known before any face is made. A failed face does not stop the others, so a partial
 * model can be returned together with an error.
 */
#include "murvel/model/geometry/body/DgnRevolutionCreator.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "dgn/DgnElementTypes.h"
#include "kernel/geometry/QxgCurve.h"
#include "kernel/topology/QxFaceBuilders.h"
#include "murvel/model/geometry/body/DgnBRepModelCreator.h"
#include "murvel/model/geometry/topology/DgnToleranceChecker.h"
#include "murvel/model/geometry/wireframe/DgnElemArcReader.h"
#include "murvel/model/geometry/wireframe/DgnElemBSplineCurveReader.h"
#include "murvel/model/geometry/wireframe/DgnInterpolationCurveCreator.h"
#include "murvel/plugin/HostMessages.h"
#include "murvel/utils/MurvelTools.h"
#include "murvel/utils/Problems.h"

namespace murvel::model::geometry::body {
namespace {

using wireframe::CurveList;
using wireframe::EdgeList;

// The element class of rule elements, which show how the profile turns.
constexpr std::uint32_t kRuleClass = 4;
// The profile record's sense: the face runs with its curve.
constexpr unsigned char kWithCurve = 1;

// Arc origins and line points both go through this conversion, which keeps the axis and the
// straight profile segments in the same coordinates.
QxgVector3d ToVector(const DGNPoint& point) {
  double p[3];
  utils::MurvelTools::ToKernelPoint(p, point);
  return {p[0], p[1], p[2]};
}

QxgVector3d Rotated(const QxMatrix& rotation, const QxgVector3d& v) {
  const double in[3] = {v.x, v.y, v.z};
  double out[3];
  utils::MurvelTools::RotatePoint(out, rotation, in);
  return {out[0], out[1], out[2]};
}

// Infinite for an axis without direction.
double DistanceFromAxis(const QxgVector3d& p, const DgnRevolutionAxis& axis) {
  QxgVector3d direction = axis.direction;
  if (!direction.Normalize()) return HUGE_VAL;
  // The cross product with a unit direction has the length of the perpendicular distance. For an
  // offset (3, 4, 7) from a point on a z axis it is (4, -3, 0), so the distance is 5 and the
  // height 7 plays no part.
  return (p - axis.point).Cross(direction).Length();
}

// Compares exactly, without a tolerance: points that differ by a rounding error count as two
// points.
bool AreEqual(const DGNPoint& a, const DGNPoint& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

// An error and an item can come back together: when some faces fail, the model is built from the
// rest and the error is still returned. When no face was made, item is left untouched, and the
// return value may even be kSuccess. When the model itself cannot be built, item becomes null.
DgnError DgnRevolutionCreator::Create(const DgnElementList& children, std::uint32_t perBoundary,
                                      QxSmartPtr<QxRepresentationItem>& item) {
  DgnElementList profile;
  std::vector<DgnElementList> districts;
  DGN_TRY(SplitElements(children, perBoundary, profile, districts));
  DgnRevolutionAxis axis;
  DGN_TRY(FindAxisAndAngle(districts, axis));
  FaceList faces;
  DgnError result = CreateFaces(profile, axis, faces);
  if (faces.empty()) return result;
  QxSmartPtr<QxRepresentationItem> model;
  if (DgnBRepModelCreator(logger_).CreateFromFaces(faces, model) != 0) {
    result = kDgnFailedToBuildGeometry;
    model = nullptr;
  }
  item = model;
  return result;
}

// Runs just the first two steps of Create on a separate object, so no curves or faces are made.
// Sweep is written only when true is returned.
bool DgnRevolutionCreator::FindSweepQuietly(const DgnElementList& children, std::uint32_t perBoundary,
                                            double& sweep) {
  DgnRevolutionCreator probe(nullptr, true);
  probe.quiet_ = true;
  DgnElementList profile;
  std::vector<DgnElementList> districts;
  DgnRevolutionAxis axis;
  if (!probe.SplitElements(children, perBoundary, profile, districts).IsOk() ||
      !probe.FindAxisAndAngle(districts, axis).IsOk()) {
    return false;
  }
  sweep = axis.sweep;
  return true;
}

// Cuts off the first perBoundary children as the profile, then collects unbroken runs of rule
// elements. With perBoundary 2 and the children P P R R N R, where R is a rule element and N is
// not, the districts are {R, R} and {R}. A perBoundary equal to the number of children passes here
// but leaves no districts, which FindAxisAndAngle reports as an error.
DgnError DgnRevolutionCreator::SplitElements(const DgnElementList& children, std::uint32_t perBoundary,
                                             DgnElementList& profile,
                                             std::vector<DgnElementList>& districts) const {
  if (perBoundary > children.size()) {
    Count(Problem::SectionElementCountBiggerThanVectorSizeWhenCreatingRevolution);
    return kDgnInvalidValue;
  }
  const auto profileEnd = children.begin() + perBoundary;
  profile.assign(children.begin(), profileEnd);
  DgnElementList run;
  for (auto child = profileEnd; child != children.end(); ++child) {
    // A missing child neither belongs to a district nor ends one.
    if (!*child) continue;
    if ((*child)->ElementClass() == kRuleClass) {
      run.push_back(*child);
    } else if (!run.empty()) {
      districts.push_back(std::move(run));
      // A moved-from vector has no guaranteed content, so it is emptied before the next run is
      // collected.
      run.clear();
    }
  }
  if (!run.empty()) districts.push_back(std::move(run));
  return kSuccess;
}

// Takes from each district the first arc with a positive primary axis and ignores the later ones.
// The sweeps of these arcs add up, so two districts of 90 give 180, while the axis point and
// rotation come from the first district alone. One district without a usable arc fails the whole
// call, and axis may then be partly filled.
DgnError DgnRevolutionCreator::FindAxisAndAngle(const std::vector<DgnElementList>& districts,
                                                DgnRevolutionAxis& axis) const {
  axis.sweep = 0.0;
  std::optional<QxMatrix> rotation;
  for (const DgnElementList& district : districts) {
    const DGNElemArc* arc = nullptr;
    for (const DgnElementPtr& child : district) {
      if (!child || !child->IsKindOf(DgnClass::DGNElemArc)) continue;
      const auto* candidate = DgnCast<const DGNElemArc>(child.get());
      if (!candidate) {
        if (!quiet_) SendNotice(Notice::ArcClassMismatch);
        continue;
      }
      if (candidate->primaryAxis > 0.0) {
        arc = candidate;
        break;
      }
    }
    if (!arc) {
      Count(Problem::RevolutionDistrictWithoutAnyValidArc);
      return kDgnInvalidValue;
    }
    axis.sweep += arc->sweepAngle;
    if (!rotation) {
      axis.point = ToVector(arc->origin);
      // A zero origin keeps the matrix a pure rotation, since it is applied to directions; the
      // arc's position is already held in axis.point.
      const double origin[3] = {0.0, 0.0, 0.0};
      rotation.emplace();
      utils::MurvelTools::MatrixFromQuaternion(*rotation, arc->quaternion.data(), origin);
    }
  }
  if (districts.empty()) {
    Count(Problem::FailureToFindOriginPointForRevolutionEntity);
    return kDgnInvalidValue;
  }
  if (!rotation) {
    Count(Problem::FailureToFindRotationMatrixForRevolutionEntity);
    return kDgnInvalidValue;
  }
  // The arc's axes as the arc reader takes them: a quaternion of any length gives the same ones,
  // and one that gives none (all zeros, or not a number) makes no ellipse there either.
  QxgVector3d x = Rotated(*rotation, {1, 0, 0});
  // Both vectors are brought to unit length before the cross product, so the scale of the
  // quaternion does not carry over into the axis direction.
  QxgVector3d y = Rotated(*rotation, {0, 1, 0});
  if (!x.Normalize() || !y.Normalize()) {
    Count(Problem::EllipseCreationFailure);
    return kDgnFailedToBuildGeometry;
  }
  // The normal of the arc's plane: the arc turns counter-clockwise about it.
  axis.direction = x.Cross(y);
  return kSuccess;
}

// Appends the swept faces first, then the end faces. A profile element that cannot be converted
// ends the call before any face is made, but a curve that cannot be swept is passed over and its
// error kept for the end.
DgnError DgnRevolutionCreator::CreateFaces(const DgnElementList& profile, const DgnRevolutionAxis& axis,
                                           FaceList& faces) const {
  CurveList curves;
  DGN_TRY(CreateProfileCurves(profile, curves));
  DgnError result = kSuccess;
  for (const QxSmartPtr<QxgCurve>& curve : curves) {
    bool onAxis = false;
    // Curves on the axis are left out of the sweep but stay in curves, because the end faces may
    // need them to close their outline.
    if (!curve || !IsCurveOnAxis(*curve, axis, onAxis).IsOk() || onAxis) continue;
    QxSmartPtr<QxFace> face;
    if (QxCreateRevolvedFace({curve.Get(), kWithCurve}, axis.point, axis.direction, kRevolvedFaceTolerance,
                             axis.sweep, face) != 0 ||
        !face) {
      result = kDgnFailedToBuildGeometry;
      continue;
    }
    faces.push_back(std::move(face));
  }
  // An error from the end faces replaces an earlier one. The faces already collected stay in the
  // list, and Create still builds a model from them.
  if (DgnError ends = CreateExtremityFaces(profile, curves, axis, faces); !ends.IsOk()) result = ends;
  return result;
}

// Goes on after a failure, so problems in later elements are counted too, and returns the last
// error. Both callers give up on an error, even though curves then holds those of the good
// elements.
DgnError DgnRevolutionCreator::CreateProfileCurves(const DgnElementList& profile, CurveList& curves) const {
  DgnError result = kSuccess;
  for (const DgnElementPtr& element : profile) {
    DgnError made = element ? AddElementCurves(*element, curves) : DgnError(kNullPointer);
    if (!made.IsOk()) result = made;
  }
  return result;
}

// Picks the conversion by element class, and for multi-point elements also by type, since curves,
// line strings and shapes share one class. Results are appended in profile order, which the
// closure test and the end faces depend on.
DgnError DgnRevolutionCreator::AddElementCurves(const DGNElemCore& element, CurveList& curves) const {
  if (element.IsKindOf(DgnClass::DGNElemArc)) {
    const auto* arc = CastOrCount<const DGNElemArc>(&element, Problem::RevolutionArcTypeMismatch);
    if (!arc) return kDgnInvalidValue;
    return AddArcCurve(*arc, curves);
  }
  if (element.IsKindOf(DgnClass::DGNElemLine)) {
    const auto* line = CastOrCount<const DGNElemLine>(&element, Problem::LineTypeMismatch);
    if (!line) return kDgnInvalidValue;
    if (line->points.size() < 2) {
      Count(Problem::InvalidMultipointLineWithLessThan2Points);
      return kDgnInvalidValue;
    }
    // A line element contributes one segment; points after the second are not read.
    return AddLineSegment(line->points[0], line->points[1], curves);
  }
  if (element.IsKindOf(DgnClass::DGNElemBSplineCurveHeader)) {
    const auto* header = CastOrCount<const DGNElemBSplineCurveHeader>(
        &element, Problem::RevolutionBSplineCurveHeaderTypeMismatch);
    if (!header) return kDgnInvalidValue;
    return AddBSplineCurves(*header, curves);
  }
  if (element.IsKindOf(DgnClass::DGNElemMultiPoint)) {
    const auto* points =
        CastOrCount<const DGNElemMultiPoint>(&element, Problem::RevolutionMultipointTypeMismatch);
    if (!points) return kDgnInvalidValue;
    if (element.Type() == kDgnCurve) return AddInterpolationCurves(*points, curves);
    if (element.Type() == kDgnLineString || element.Type() == kDgnShape)
      return AddPolylineCurves(*points, curves);
    return kDgnNotImplementedGeometry;
  }
  return kDgnNotImplementedGeometry;
}

// Joins neighbouring points, so A, A, B, C gives the segments A-B and B-C. No segment is added
// from the last point back to the first: a shape closes only if its last point repeats the first.
DgnError DgnRevolutionCreator::AddPolylineCurves(const DGNElemMultiPoint& element, CurveList& curves) const {
  const std::vector<DGNPoint>& points = element.points;
  if (points.size() < 2) {
    Count(Problem::InvalidMultipointLineWithLessThan2Points);
    return kDgnInvalidValue;
  }
  DgnError result = kSuccess;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    // A repeated point makes no segment: the kernel refuses a line through one point.
    if (AreEqual(points[i], points[i + 1])) continue;
    if (DgnError made = AddLineSegment(points[i], points[i + 1], curves); !made.IsOk()) result = made;
  }
  return result;
}

DgnError DgnRevolutionCreator::AddArcCurve(const DGNElemArc& arc, CurveList& curves) const {
  QxSmartPtr<QxgCurve> curve;
  DGN_TRY(wireframe::DgnElemArcReader(logger_).Read(arc, curve));
  if (curve) curves.push_back(std::move(curve));
  return kSuccess;
}

DgnError DgnRevolutionCreator::AddBSplineCurves(const DGNElemBSplineCurveHeader& header,
                                                CurveList& curves) const {
  // Parsing into a local list keeps curves unchanged when the parse fails.
  CurveList made;
  DGN_TRY(wireframe::DgnElemBSplineCurveReader(logger_).Parse(header, made));
  for (QxSmartPtr<QxgCurve>& curve : made)
    curves.push_back(std::move(curve));
  return kSuccess;
}

DgnError DgnRevolutionCreator::AddInterpolationCurves(const DGNElemMultiPoint& element,
                                                      CurveList& curves) const {
  QxSmartPtr<QxgCurve> curve;
  DGN_TRY(wireframe::DgnInterpolationCurveCreator(logger_).Create(element, curve));
  const auto* composite = QxDynamicCast<const QxgCompositeCurve>(curve.Get());
  if (!composite) return kSuccess;
  std::vector<QxgCurve*> pieces;
  if (composite->GetCompositeData(pieces) != 0) {
    Count(Problem::FailureToGetCompositeCurveData);
    return kDgnInvalidValue;
  }
  // The pieces are added one by one, so each is swept into its own face and becomes its own input
  // to the edge creation.
  for (QxgCurve* piece : pieces)
    curves.emplace_back(piece);
  return kSuccess;
}

DgnError DgnRevolutionCreator::AddLineSegment(const DGNPoint& first, const DGNPoint& second,
                                              CurveList& curves) const {
  QxgCurve* line = nullptr;
  // The kernel hands back a raw pointer, which goes straight into a smart pointer in the list once
  // it is known to be non-null.
  if (QxgCurve::CreateLineThroughPoints(ToVector(first), ToVector(second), 3, line) != 0 || !line) {
    Count(Problem::FailureToCreateLineSegment);
    return kDgnInvalidValue;
  }
  curves.emplace_back(line);
  return kSuccess;
}

// Straight lines are the one kind of curve tested; others report false with success. Both ends
// must be near the axis, since a line that merely touches it still sweeps out an area, such as a
// disc or a cone.
DgnError DgnRevolutionCreator::IsCurveOnAxis(const QxgCurve& curve, const DgnRevolutionAxis& axis,
                                             bool& onAxis) const {
  onAxis = false;
  if (!QxDynamicCast<const QxgLine>(&curve)) return kSuccess;
  QxgVector3d a, b;
  if (curve.GetEndPoints(&a, &b) != 0) return kDgnFailedToBuildGeometry;
  // The exact test misses lines on an axis far from the origin, whose points carry rounding
  // errors; a line whose ends both lie within the face tolerance of the axis would turn into a
  // face without area.
  onAxis =
      topology::DgnToleranceChecker::AreSegmentsCollinear(axis.point, axis.point + axis.direction, a, b) ||
      (DistanceFromAxis(a, axis) <= kRevolvedFaceTolerance &&
       DistanceFromAxis(b, axis) <= kRevolvedFaceTolerance);
  return kSuccess;
}

// The edges come from the full curve list, including lines on the axis. A rectangle with one side
// on the axis sweeps three faces, yet needs all four sides to count as closed here.
DgnError DgnRevolutionCreator::CreateExtremityFaces(const DgnElementList& profile, const CurveList& curves,
                                                    const DgnRevolutionAxis& axis, FaceList& faces) const {
  EdgeList edges;
  DGN_TRY(wireframe::DgnEdgesFromCurvesCreator().CreateEdges(curves, edges));
  if (!NeedsExtremityFaces(axis.sweep, edges)) return kSuccess;
  QxSmartPtr<QxFace> section;
  DGN_TRY(CreateSectionExtremityFace(edges, section));
  if (section) faces.push_back(std::move(section));
  QxSmartPtr<QxFace> rotated;
  DGN_TRY(CreateRotatedExtremityFace(profile, axis, rotated));
  if (rotated) faces.push_back(std::move(rotated));
  return kSuccess;
}

bool DgnRevolutionCreator::NeedsExtremityFaces(double sweep, const EdgeList& edges) const {
  // A whole turn either way closes on itself.
  if (!solid_ || std::fabs(std::fabs(sweep) - kFullTurn) <= kFullTurnTolerance) return false;
  // Starts as false, so a profile that is not found to be closed gets no end faces, even for a
  // solid.
  bool closed = false;
  (void)topology::DgnToleranceChecker(logger_).CheckEdgesConsecutivity(edges, closed);
  return closed;
}

DgnError DgnRevolutionCreator::CreateSectionExtremityFace(const EdgeList& edges,
                                                          QxSmartPtr<QxFace>& face) const {
  if (!planar_) {
    Count(Problem::UnexpectedErrorWhileCreatingExtremityFaceOfRevolution);
    return kDgnInvalidValue;
  }
  // The empty braces mean no holes: the profile is taken as a single outer loop.
  if (DgnError result = planar_->CreateFace(edges, {}, face); !result.IsOk()) {
    Count(Problem::FailureToCreatePlanarSectionExtremityFaceForRevolution);
    return result;
  }
  return kSuccess;
}

DgnError DgnRevolutionCreator::CreateRotatedExtremityFace(const DgnElementList& profile,
                                                          const DgnRevolutionAxis& axis,
                                                          QxSmartPtr<QxFace>& face) const {
  // The curves are made anew from the profile because they are reversed and moved in place below.
  // Doing that to the first set could disturb the swept faces and the section face made from it.
  CurveList curves;
  DGN_TRY(CreateProfileCurves(profile, curves));
  QxgAxis2Placement placement;
  (void)placement.SetRotation(axis.point, axis.direction, utils::MurvelTools::ToRadians(axis.sweep));
  // The turn uses the same axis point and direction as the sweep, so the far face lands where the
  // swept faces end. The angle is converted to radians for this step, while the sweep call takes
  // it as it is.
  const QxMatrix turn = placement.ToMatrix();
  // The far end runs the other way round, so that its loop is a chain in reverse order.
  for (const QxSmartPtr<QxgCurve>& curve : curves) {
    if (!curve) continue;
    (void)curve->Reverse();
    (void)curve->Transform(turn);
  }
  // Reversing each curve alone would break the chain: A-B, B-C becomes B-A, C-B. Reversing the
  // list as well gives C-B, B-A, which connects again.
  std::reverse(curves.begin(), curves.end());
  EdgeList edges;
  DGN_TRY(wireframe::DgnEdgesFromCurvesCreator().CreateEdges(curves, edges));
  if (!planar_) {
    Count(Problem::UnexpectedErrorOccurredWhileCreatingExtremityFaceOfRevolution);
    return kDgnInvalidValue;
  }
  if (DgnError result = planar_->CreateFace(edges, {}, face); !result.IsOk()) {
    Count(Problem::FailureToCreateRotatedExtremityFaceForRevolution);
    return result;
  }
  return kSuccess;
}

}  // namespace murvel::model::geometry::body
