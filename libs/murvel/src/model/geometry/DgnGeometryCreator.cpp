/*
 * Converts a DGN element into a kernel representation item by handing it to the reader or creator
 * for its class. CreateRepresentationItem is the entry point: it calls CreateGeometry for the
 * dispatch, then books the outcome in the element statistics. Complex chains call back into it for
 * every child, so nested elements take the same path. Solids that cannot be built fall back to a
 * wireframe of their components, and revolutions that describe a full sphere are built as one
 * directly. Success does not promise an item, so callers have to test it as well.
 */
#include "murvel/model/geometry/DgnGeometryCreator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "dgn/DgnElementTypes.h"
#include "kernel/geometry/QxgCurve.h"
#include "kernel/topology/QxFaceBuilders.h"
#include "murvel/model/geometry/DgnElemComplexShapeReader.h"
#include "murvel/model/geometry/DgnGlobalPropertyGeometryReader.h"
#include "murvel/model/geometry/body/DgnBRepModelCreator.h"
#include "murvel/model/geometry/body/DgnElemConeReader.h"
#include "murvel/model/geometry/body/DgnElemMeshReader.h"
#include "murvel/model/geometry/body/DgnElemSmartGeometryReader.h"
#include "murvel/model/geometry/body/DgnProjectionCreator.h"
#include "murvel/model/geometry/body/DgnRevolutionCreator.h"
#include "murvel/model/geometry/surface/DgnElemBSplineSurfaceReader.h"
#include "murvel/model/geometry/surface/DgnPolygonalSurfaceReader.h"
#include "murvel/model/geometry/wireframe/DgnElemArcReader.h"
#include "murvel/model/geometry/wireframe/DgnElemBSplineCurveReader.h"
#include "murvel/model/geometry/wireframe/DgnInterpolationCurveCreator.h"
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"
#include "murvel/plugin/ElementStatistics.h"
#include "murvel/utils/MurvelTools.h"

namespace murvel::model::geometry {
namespace {

// Surface types of 3-D surface and solid headers.
constexpr std::int32_t kProjection = 0;
// CreateSolid treats this like kProjection, while CreateSurface has no creator for it.
constexpr std::int32_t kProjectionToo = 2;
constexpr std::int32_t kRevolution = 8;
// Arcs shorter than this have no radius worth comparing.
constexpr double kLeastAxis = 1e-6;
// The tolerance is relative to the radius: a radius of 50 allows deviations below 0.005.
constexpr double kRadiusFraction = 0.0001;

// The element types that count as not implemented when no creator takes them.
constexpr std::array<std::uint32_t, 38> kNotImplementedTypes{
    1,  2,  3,  4,  6,  7,  11, 12, 13, 14, 15, 16, 17, 18, 19,  22,  23,  24,  27,
    33, 35, 36, 38, 39, 58, 59, 61, 62, 87, 90, 96, 97, 98, 100, 105, 106, 110, 111};

}  // namespace

// The flag is a local copy that CreateGeometry may switch off, for elements that should not appear
// in the statistics at all. With counting on, malformed data is booked as converted and turned
// into success: a line with one point ends as kSuccess without an item. With counting off, the
// same line returns kDgnMalformedData.
DgnError DgnGeometryCreator::CreateRepresentationItem(DGNElemCore* element,
                                                      QxSmartPtr<QxRepresentationItem>& item,
                                                      bool countStatistics) {
  if (!element) return kNullPointer;
  DgnError result = CreateGeometry(element, item, countStatistics);
  // Tested after the dispatch, because CreateGeometry can have cleared the flag.
  if (!countStatistics) return result;
  const auto type = static_cast<std::int32_t>(element->Type());
  if (result.IsOk()) {
    CountElementStatistic(type, kConverted);
  } else if (const std::uint32_t code = result.GetCode();
             code == kNotSupported || code == kDgnNotImplementedGeometry) {
    CountElementStatistic(type, kNotImplemented);
  } else if (result == kDgnMalformedData) {
    CountElementStatistic(type, kConverted);
    result = kSuccess;
  } else {
    CountElementStatistic(type, kFailed);
  }
  return result;
}

// The first matching test wins, so a class derived from another one tested here has to come before
// it. IsKindOf picks the branch and CastOrCount then confirms the C++ type; a disagreement is
// counted as a problem and ends in kNullPointer.
DgnError DgnGeometryCreator::CreateGeometry(DGNElemCore* element, QxSmartPtr<QxRepresentationItem>& item,
                                            bool& countStatistics) {
  if (element->IsKindOf(DgnClass::DGNElemComplexHeader))
    return CreateComplexItem(element, item, countStatistics);
  if (element->IsKindOf(DgnClass::DGNElemGeometryHeader)) return CreateGeometryHeaderItem(element, item);
  if (element->IsKindOf(DgnClass::DGNElemBSplineSurfaceHeader)) {
    const auto* header =
        CastOrCount<DGNElemBSplineSurfaceHeader>(element, Problem::BSplineSurfaceHeaderTypeMismatch);
    if (!header) return kNullPointer;
    return surface::DgnElemBSplineSurfaceReader(logger_).Read(*header, item);
  }
  if (element->IsKindOf(DgnClass::DGNElemBSplineCurveHeader)) {
    const auto* header =
        CastOrCount<DGNElemBSplineCurveHeader>(element, Problem::BSplineCurveHeaderTypeMismatch);
    if (!header) return kNullPointer;
    return wireframe::DgnElemBSplineCurveReader(logger_).Read(*header, item);
  }
  if (element->IsKindOf(DgnClass::DGNElemCone)) {
    const auto* cone = CastOrCount<DGNElemCone>(element, Problem::ConeTypeMismatch);
    if (!cone) return kNullPointer;
    return body::DgnElemConeReader(logger_).Read(*cone, item);
  }
  if (element->IsKindOf(DgnClass::DGNElemMeshHeader)) {
    const auto* mesh = CastOrCount<DGNElemMeshHeader>(element, Problem::MeshHeaderTypeMismatch);
    if (!mesh) return kNullPointer;
    return body::DgnElemMeshReader(logger_).Read(*mesh, item);
  }
  if (element->IsKindOf(DgnClass::DGNElemMultiPoint)) return CreatePointsItem(element, item);
  if (element->IsKindOf(DgnClass::DGNElemArc)) {
    const auto* arc = CastOrCount<DGNElemArc>(element, Problem::ArcTypeMismatch);
    if (!arc) return kNullPointer;
    return CreateArcItem(*arc, item);
  }
  if (element->IsKindOf(DgnClass::DGNSmartGeometryInterface))
    return CreateSmartGeometryItem(element, item, countStatistics);
  if (element->IsKindOf(DgnClass::DGNGlobalPropertyGeometry)) {
    const auto* property =
        CastOrCount<DGNGlobalPropertyGeometry>(element, Problem::GlobalPropertyGeometryTypeMismatch);
    if (!property) return kNullPointer;
    body::DgnElemSmartGeometryReader smart(logger_);
    return DgnGlobalPropertyGeometryReader(logger_, smart).Read(*property, item, unitScale_);
  }
  // An element that no branch took is counted just when its type is in the list, but the error is
  // returned either way. The complex and geometry header branches return the same code without
  // this check, so their unsupported kinds stay counted.
  countStatistics = IsCountedAsNotImplemented(*element);
  return kDgnNotImplementedGeometry;
}

// One class carries several element types: a shape becomes a surface, a curve is interpolated
// through its points, and the other types become straight segments.
DgnError DgnGeometryCreator::CreatePointsItem(DGNElemCore* element, QxSmartPtr<QxRepresentationItem>& item) {
  const auto* points = CastOrCount<DGNElemMultiPoint>(element, Problem::MultipointTypeMismatch);
  if (!points) return kNullPointer;
  if (element->Type() == kDgnShape) {
    // The reader takes the element shared; the caller keeps it alive for the call.
    const DgnElementPtr shared(DgnElementPtr(), element);
    // The pointer has an empty owner, so it does not delete the element when it goes. A copy kept
    // beyond this call would not keep the element alive either.
    return surface::DgnPolygonalSurfaceReader(logger_).Read(shared, item);
  }
  if (element->Type() == kDgnCurve) return CreateInterpolationCurveItem(*points, item);
  return CreateMultiPointItem(*points, item);
}

DgnError DgnGeometryCreator::CreateSmartGeometryItem(DGNElemCore* element,
                                                     QxSmartPtr<QxRepresentationItem>& item,
                                                     bool& countStatistics) {
  const auto* smart = CastOrCount<DGNSmartGeometryInterface>(element, Problem::SmartGeometryTypeMismatch);
  if (!smart) return kNullPointer;
  // An empty buffer is no element to count.
  if (!smart->HasBuffer()) {
    // Clears the caller's flag through the reference; the element then succeeds with no item and
    // no entry in the statistics.
    countStatistics = false;
    return kSuccess;
  }
  // The reader reports a route, which is not needed here.
  std::uint32_t route = 0;
  return body::DgnElemSmartGeometryReader(logger_).Read(*smart, item, route);
}

// The flag goes on to a chain's children, so with counting on each child converted is booked under
// its own type, in addition to the chain.
DgnError DgnGeometryCreator::CreateComplexItem(DGNElemCore* element, QxSmartPtr<QxRepresentationItem>& item,
                                               bool countStatistics) {
  const auto* header = CastOrCount<DGNElemComplexHeader>(element, Problem::ComplexHeaderTypeMismatch);
  if (!header) return kNullPointer;
  if (header->Type() == kDgnComplexChain) return CreateComplexChain(header->children, item, countStatistics);
  if (header->Type() == kDgnComplexShape) return DgnElemComplexShapeReader(logger_).Read(*header, item);
  return kDgnNotImplementedGeometry;
}

DgnError DgnGeometryCreator::CreateGeometryHeaderItem(DGNElemCore* element,
                                                      QxSmartPtr<QxRepresentationItem>& item) {
  const auto* header = CastOrCount<DGNElemGeometryHeader>(element, Problem::GeometryHeaderTypeMismatch);
  if (!header) return kNullPointer;
  if (header->Type() == kDgnSurface) return CreateSurface(*header, item);
  if (header->Type() == kDgnSolid) return CreateSolid(*header, item);
  return kDgnNotImplementedGeometry;
}

// Builds a projection or a revolution, and tries the sphere first for a revolution. Kinds other
// than 0, 2 and 8 are not implemented, yet they also reach the wireframe fallback below. A failure
// can therefore return an error together with an item.
DgnError DgnGeometryCreator::CreateSolid(const DGNElemGeometryHeader& header,
                                         QxSmartPtr<QxRepresentationItem>& item) {
  DgnError result = kSuccess;
  const auto surfaceType = static_cast<std::int32_t>(header.kind);
  if (surfaceType == kProjection || surfaceType == kProjectionToo) {
    result = body::DgnProjectionCreator(logger_, true).Create(header.children, header.boundaryCount, item);
  } else if (surfaceType == kRevolution) {
    result =
        IsSphericalRevolution(header)
            ? CreateSphericalRevolution(header, item)
            : body::DgnRevolutionCreator(logger_, true).Create(header.children, header.boundaryCount, item);
  } else {
    result = kDgnNotImplementedGeometry;
  }
  // A creator that succeeds without an item is treated as a failure, which also sends it to the
  // fallback.
  if (result.IsOk() && !item) result = kNullPointer;
  if (!result.IsOk() && !item) {
    // The components' wireframe stands in for the solid; it reaches the model only when the
    // failure counts as converted.
    (void)CreateComplexChain(header.children, item, false);
  }
  return result;
}

// A revolved surface takes the same path as a revolved solid, sphere test and wireframe fallback
// included. Kind 0 and kinds outside 0 to 9 are projected; the rest are not implemented and get no
// fallback. Kind 12 is projected, for instance, while kind 5 is refused.
DgnError DgnGeometryCreator::CreateSurface(const DGNElemGeometryHeader& header,
                                           QxSmartPtr<QxRepresentationItem>& item) {
  const auto surfaceType = static_cast<std::int32_t>(header.kind);
  if (surfaceType == kRevolution) return CreateSolid(header, item);
  if (surfaceType == kProjection || surfaceType > 9 || surfaceType < 0) {
    return body::DgnProjectionCreator(logger_, false).Create(header.children, header.boundaryCount, item);
  }
  return kDgnNotImplementedGeometry;
}

namespace {

constexpr std::uint32_t kRuleClass = 4;
constexpr double kLeastHalfTurn = 179.9;
constexpr double kLeastFullTurn = 359.9;

bool IsStraight(const DGNElemCore& element) {
  return element.Type() == kDgnLine || element.Type() == kDgnLineString || element.Type() == kDgnShape;
}

// The total |sweep| of the arcs among the first boundary's elements; none without an arc.
std::optional<double> FirstBoundarySweep(const DGNElemGeometryHeader& header) {
  std::optional<double> total;
  // Limited to the children present, as the header's boundary count may be larger than the list.
  const std::size_t count = std::min<std::size_t>(header.boundaryCount, header.children.size());
  for (std::size_t i = 0; i < count; ++i) {
    const DGNElemCore* child = header.children[i].get();
    if (!child || child->Type() != kDgnArc) continue;
    // Magnitudes are added, so arcs running in opposite directions do not cancel out: 90 and -90
    // give 180, which passes the half-turn limit of 179.9.
    if (const auto* arc = DgnCast<const DGNElemArc>(child))
      total = total.value_or(0.0) + std::fabs(arc->sweepAngle);
  }
  return total;
}

bool AreAllPairsNear(const std::vector<std::pair<double, double>>& pairs, double reference,
                     double tolerance) {
  // The comparison is strict, so a tolerance of 0 would reject even equal values. The caller's
  // radius is above kLeastAxis, which keeps the tolerance positive.
  return std::all_of(pairs.begin(), pairs.end(), [&](const auto& pair) {
    return std::fabs(pair.first - reference) < tolerance && std::fabs(pair.second - reference) < tolerance;
  });
}

bool AreAllPointsNear(const std::vector<QxgVector3d>& points, const QxgVector3d& reference,
                      double tolerance) {
  return std::all_of(points.begin(), points.end(),
                     [&](const QxgVector3d& point) { return (point - reference).Length() < tolerance; });
}

}  // namespace

// Decides whether a revolution is a whole sphere. It gathers the axes and centres of the arcs,
// rules out shapes that merely contain circular arcs, and finally requires all arcs to share one
// radius and one centre. A wrong yes would replace the real shape by a full sphere, so the
// exclusions come before the comparison.
bool DgnGeometryCreator::IsSphericalRevolution(const DGNElemGeometryHeader& header) const {
  std::vector<std::pair<double, double>> axes;
  std::vector<QxgVector3d> origins;
  bool allRuleArcs = true;
  bool othersStraight = true;
  std::size_t others = 0;
  for (const DgnElementPtr& child : header.children) {
    if (!child) continue;
    if (child->Type() == kDgnEllipse) return false;
    const auto* arc = child->Type() == kDgnArc ? DgnCast<const DGNElemArc>(child.get()) : nullptr;
    // An arc with a degenerate axis is not compared. Unless it is of the rule class, it falls into
    // the other branch and counts as an element that is not straight.
    if (arc && arc->primaryAxis > kLeastAxis && arc->secondaryAxis > kLeastAxis) {
      axes.emplace_back(arc->secondaryAxis, arc->primaryAxis);
      origins.emplace_back(arc->origin.x, arc->origin.y, arc->origin.z);
      // Stays true as long as every arc compared is a rule arc; one profile arc is enough to clear
      // it.
      allRuleArcs = allRuleArcs && child->ElementClass() == kRuleClass;
    } else if (child->ElementClass() != kRuleClass) {
      ++others;
      othersStraight = othersStraight && IsStraight(*child);
    }
  }
  // Without a usable arc there is no radius to compare, and front() below needs an entry.
  if (axes.empty()) return false;
  // A revolved cone or disc: rule arcs of one centre and radius around a straight profile.
  if (allRuleArcs && others > 0 && othersStraight) return false;
  // A dome or a partial sweep: the profile's arcs cover less than half a turn.
  if (const auto sweep = FirstBoundarySweep(header); sweep && *sweep < kLeastHalfTurn) return false;
  // A partial turn: the rule arcs that the revolution would follow sweep less than a whole one.
  if (double sweep = 0.0;
      body::DgnRevolutionCreator::FindSweepQuietly(header.children, header.boundaryCount, sweep) &&
      std::fabs(sweep) < kLeastFullTurn) {
    // Reached when a sweep was found and is too short, such as 270; -360 passes because the
    // magnitude counts. If no sweep is found, the turn is not held against the shape and the
    // comparison below decides.
    return false;
  }
  // The first arc's primary axis is the reference. Both axes of every arc are compared with it, so
  // an elliptical arc with axes 50 and 40 is refused.
  const double radius = axes.front().second;
  const double tolerance = radius * kRadiusFraction;
  return AreAllPairsNear(axes, radius, tolerance) && AreAllPointsNear(origins, origins.front(), tolerance);
}

// Takes the sphere from the first line among the children, read as its diameter, or from the first
// arc if there is no line with two points. Meant for headers that IsSphericalRevolution accepted,
// since neither the turn nor the profile is checked again.
DgnError DgnGeometryCreator::CreateSphericalRevolution(const DGNElemGeometryHeader& header,
                                                       QxSmartPtr<QxRepresentationItem>& item) {
  const QxgVector3d firstAxis(1, 0, 0), secondAxis(0, 1, 0);
  QxgVector3d centre;
  double radius = 0.0;
  const auto line =
      std::find_if(header.children.begin(), header.children.end(),
                   [](const DgnElementPtr& child) { return child && child->Type() == kDgnLine; });
  const DGNElemMultiPoint* diameter =
      line != header.children.end() ? DgnCast<const DGNElemMultiPoint>(line->get()) : nullptr;
  if (diameter && diameter->points.size() >= 2) {
    const QxgVector3d p0(diameter->points[0].x, diameter->points[0].y, diameter->points[0].z);
    const QxgVector3d p1(diameter->points[1].x, diameter->points[1].y, diameter->points[1].z);
    // A line from (0, 0, -5) to (0, 0, 5) gives radius 5 around the origin.
    radius = (p1 - p0).Length() / 2.0;
    centre = (p0 + p1) * 0.5;
  } else {
    const auto found =
        std::find_if(header.children.begin(), header.children.end(),
                     [](const DgnElementPtr& child) { return child && child->Type() == kDgnArc; });
    const DGNElemArc* arc =
        found != header.children.end() ? DgnCast<const DGNElemArc>(found->get()) : nullptr;
    if (!arc) return kDgnMissingSubElements;
    radius = arc->primaryAxis;
    centre = QxgVector3d(arc->origin.x, arc->origin.y, arc->origin.z);
  }
  // Can apply just to a radius read from an arc, as half a length is never negative.
  if (radius < 0.0) return kInvalidValue;
  // Every failure is reported under one code, so a status from deeper down cannot be taken for
  // malformed data and booked as converted.
  if (!CreateSphere(firstAxis, secondAxis, centre, radius, item).IsOk()) return kDgnFailedToBuildGeometry;
  return kSuccess;
}

// The kernel delivers the sphere as a single face, which is then wrapped into a body item like
// other faces.
DgnError DgnGeometryCreator::CreateSphere(const QxgVector3d& firstAxis, const QxgVector3d& secondAxis,
                                          const QxgVector3d& centre, double radius,
                                          QxSmartPtr<QxRepresentationItem>& item) {
  QxSmartPtr<QxFace> face;
  if (QxCreateRevolutionBody(firstAxis, secondAxis, centre, radius, face) != 0)
    return kDgnFailedToBuildGeometry;
  return body::DgnBRepModelCreator(logger_).CreateItem({face}, item);
}

// Collects the items of the children in one set, in their order; a chain inside a chain becomes a
// set inside a set. A child that fails or yields nothing is left out, whereas a null child or a
// failed insertion ends the whole chain with item untouched. When no child converts, the result is
// an empty set and still success.
DgnError DgnGeometryCreator::CreateComplexChain(const DgnElementList& children,
                                                QxSmartPtr<QxRepresentationItem>& item,
                                                bool countStatistics) {
  QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
  if (!set) return kAllocationError;
  for (const DgnElementPtr& child : children) {
    if (!child) return kNullPointer;
    QxSmartPtr<QxRepresentationItem> component;
    // Both tests are needed: with counting on, a malformed child reports success but leaves
    // component empty.
    if (!CreateRepresentationItem(child.get(), component, countStatistics).IsOk() || !component) continue;
    if (set->AddItem(component.Get()) != 0) return kDgnFailedToBuildGeometry;
  }
  item = QxSmartPtr<QxRepresentationItem>(set);
  return kSuccess;
}

// Goes from points to curve to edge to item, and assigns item at the end so that a failure leaves
// it alone. Here a missing curve is an error, unlike in CreateArcItem.
DgnError DgnGeometryCreator::CreateInterpolationCurveItem(const DGNElemMultiPoint& element,
                                                          QxSmartPtr<QxRepresentationItem>& item) {
  QxSmartPtr<QxgCurve> curve;
  DGN_TRY(wireframe::DgnInterpolationCurveCreator(logger_).Create(element, curve));
  if (!curve) return kNullPointer;
  wireframe::DgnEdgesFromCurvesCreator edges;
  QxSmartPtr<QxEdge> edge;
  DGN_TRY(edges.CreateEdge(curve, edge));
  QxSmartPtr<QxRepresentationItem> made;
  if (utils::MurvelTools::CreateCurveItemFromEdges({edge}, made) != 0) return kDgnFailedToBuildGeometry;
  item = made;
  return kSuccess;
}

DgnError DgnGeometryCreator::CreateArcItem(const DGNElemArc& arc, QxSmartPtr<QxRepresentationItem>& item) {
  QxSmartPtr<QxgCurve> curve;
  DGN_TRY(wireframe::DgnElemArcReader(logger_).Read(arc, curve));
  // An arc for which the reader makes no curve is accepted without an item; with counting on it is
  // booked as converted.
  if (!curve) return kSuccess;
  return CreateCurveItem(curve, item);
}

DgnError DgnGeometryCreator::CreateCurveItem(const QxSmartPtr<QxgCurve>& curve,
                                             QxSmartPtr<QxRepresentationItem>& item) {
  if (!curve) return kNullPointer;
  const QxgInterval interval = curve->GetInterval();
  QxSmartPtr<QxRepresentationItem> made;
  // An empty interval is passed as no interval at all, instead of as a range without extent.
  if (QxCreateCurveItem(curve.Get(), interval.IsEmpty() ? nullptr : &interval, 0, made) != 0) {
    return kDgnFailedToBuildGeometry;
  }
  item = made;
  return kSuccess;
}

// Makes one line item per pair of neighbouring points. Points A, A, B, C give two segments, A to B
// and B to C, gathered in a set; a single remaining segment is handed out directly, without a set
// around it.
DgnError DgnGeometryCreator::CreateMultiPointItem(const DGNElemMultiPoint& element,
                                                  QxSmartPtr<QxRepresentationItem>& item) {
  const std::vector<DGNPoint>& points = element.points;
  // This check also keeps size() - 1 below from wrapping around for an empty list.
  if (points.size() < 2) {
    Count(Problem::MalformedLineWithLessThan2Points);
    return kDgnMalformedData;
  }
  std::vector<QxSmartPtr<QxRepresentationItem>> segments;
  segments.reserve(points.size() - 1);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const DGNPoint& a = points[i];
    const DGNPoint& b = points[i + 1];
    // Compared exactly, without a tolerance: just repeated points are skipped, and very short
    // segments still go to the kernel.
    if (a.x == b.x && a.y == b.y && a.z == b.z) continue;
    double p1[3], p2[3];
    QxSmartPtr<QxRepresentationItem> segment;
    // ToKernelPoint fills the buffer and returns it, so both points are converted within the call.
    // A segment the kernel refuses is dropped and the others are kept.
    if (utils::MurvelTools::CreateLineSegmentItem(utils::MurvelTools::ToKernelPoint(p1, a),
                                                  utils::MurvelTools::ToKernelPoint(p2, b), segment) == 0 &&
        segment) {
      segments.push_back(std::move(segment));
    }
  }
  // Reached when all points coincide or no segment could be made. With counting on, the caller
  // turns this into success without an item.
  if (segments.empty()) return kDgnMalformedData;
  if (segments.size() == 1) {
    item = segments.front();
    return kSuccess;
  }
  QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
  if (!set) return kAllocationError;
  for (const auto& segment : segments) {
    if (set->AddItem(segment.Get()) != 0) {
      // A segment that cannot be added is counted and the rest of the line survives;
      // CreateComplexChain gives up in the same case.
      Count(Problem::FailureToAddRepresentationItemToSet);
    }
  }
  item = QxSmartPtr<QxRepresentationItem>(set);
  return kSuccess;
}

bool DgnGeometryCreator::IsCountedAsNotImplemented(const DGNElemCore& element) {
  // The list's size is written out in its type, so it has to change together with the entries:
  // with fewer entries than the size, the rest would be filled with 0 and type 0 would match.
  return std::find(kNotImplementedTypes.begin(), kNotImplementedTypes.end(), element.Type()) !=
         kNotImplementedTypes.end();
}

}  // namespace murvel::model::geometry
