#include "murvel/model/geometry/DgnGeometryCreator.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kernel/geometry/QxgCurve.h"
#include "murvel/model/geometry/DgnElemComplexShapeReader.h"
#include "murvel/model/geometry/surface/DgnPolygonalSurfaceReader.h"
#include "murvel/model/geometry/wireframe/DgnElemArcReader.h"
#include "murvel/model/geometry/wireframe/DgnElemBSplineCurveReader.h"
#include "murvel/model/geometry/wireframe/DgnInterpolationCurveCreator.h"
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"
#include "murvel/plugin/ElementStatistics.h"
#include "murvel/utils/MurvelTools.h"

namespace murvel::model::geometry {
namespace {

using utils::DgnPerFileLogger;

constexpr std::uint32_t kShape = 6;
constexpr std::uint32_t kCurve = 11;
constexpr std::uint32_t kComplexChain = 12;
constexpr std::uint32_t kComplexShape = 14;

// The element types that count as not implemented when no creator takes them.
constexpr std::array<std::uint32_t, 38> kNotImplementedTypes{
    1,  2,  3,  4,  6,  7,  11, 12, 13, 14, 15, 16, 17, 18, 19,  22,  23,  24,  27,
    33, 35, 36, 38, 39, 58, 59, 61, 62, 87, 90, 96, 97, 98, 100, 105, 106, 110, 111};

}  // namespace

DgnError DgnGeometryCreator::CreateRepresentationItem(DGNElemCore* element,
                                                      QxSmartPtr<QxRepresentationItem>& item,
                                                      bool countStatistics) {
  if (!element) return kNullPointer;
  DgnError result = CreateGeometry(element, item, countStatistics);
  if (!countStatistics) return result;
  const auto type = static_cast<std::int32_t>(element->Type());
  if (result.IsOk()) {
    CountElementStatistic(type, kConverted);
  } else if (result == kNotSupported || result == kDgnNotImplementedGeometry) {
    CountElementStatistic(type, kNotImplemented);
  } else if (result == kDgnMalformedData) {
    CountElementStatistic(type, kConverted);
    result = kSuccess;
  } else {
    CountElementStatistic(type, kFailed);
  }
  return result;
}

DgnError DgnGeometryCreator::CreateGeometry(DGNElemCore* element, QxSmartPtr<QxRepresentationItem>& item,
                                            bool& countStatistics) {
  if (element->IsKindOf(DgnClass::DGNElemComplexHeader))
    return CreateComplexItem(element, item, countStatistics);
  if (element->IsKindOf(DgnClass::DGNElemBSplineCurveHeader)) {
    const auto* header = DgnCast<DGNElemBSplineCurveHeader>(element);
    if (!header) {
      AddMessage(DgnPerFileLogger::kError, 45, "B-spline curve header type mismatch(es)");
      return kNullPointer;
    }
    return wireframe::DgnElemBSplineCurveReader(logger_).Read(*header, item);
  }
  if (element->IsKindOf(DgnClass::DGNElemMultiPoint)) {
    const auto* points = DgnCast<DGNElemMultiPoint>(element);
    if (!points) {
      AddMessage(DgnPerFileLogger::kError, 48, "multipoint type mismatch(es)");
      return kNullPointer;
    }
    if (element->Type() == kShape) {
      // The reader takes the element shared; the caller keeps it alive for the call.
      const DgnElementPtr shared(DgnElementPtr(), element);
      return surface::DgnPolygonalSurfaceReader(logger_).Read(shared, item);
    }
    if (element->Type() == kCurve) return CreateInterpolationCurveItem(*points, item);
    return CreateMultiPointItem(*points, item);
  }
  if (element->IsKindOf(DgnClass::DGNElemArc)) {
    const auto* arc = DgnCast<DGNElemArc>(element);
    if (!arc) {
      AddMessage(DgnPerFileLogger::kError, 49, "arc type mismatch(es)");
      return kNullPointer;
    }
    return CreateArcItem(*arc, item);
  }
  countStatistics = IsCountedAsNotImplemented(*element);
  return kDgnNotImplementedGeometry;
}

DgnError DgnGeometryCreator::CreateComplexItem(DGNElemCore* element, QxSmartPtr<QxRepresentationItem>& item,
                                               bool countStatistics) {
  const auto* header = DgnCast<DGNElemComplexHeader>(element);
  if (!header) {
    AddMessage(DgnPerFileLogger::kError, 42, "complex header type mismatch(es)");
    return kNullPointer;
  }
  if (header->Type() == kComplexChain) return CreateComplexChain(header->children, item, countStatistics);
  if (header->Type() == kComplexShape) return DgnElemComplexShapeReader(logger_).Read(*header, item);
  return kDgnNotImplementedGeometry;
}

DgnError DgnGeometryCreator::CreateComplexChain(const DgnElementList& children,
                                                QxSmartPtr<QxRepresentationItem>& item,
                                                bool countStatistics) {
  QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
  for (const DgnElementPtr& child : children) {
    if (!child) return kNullPointer;
    QxSmartPtr<QxRepresentationItem> component;
    if (!CreateRepresentationItem(child.get(), component, countStatistics).IsOk() || !component) continue;
    if (set->AddItem(component.Get()) != 0) return kDgnFailedToBuildGeometry;
  }
  item = QxSmartPtr<QxRepresentationItem>(set);
  return kSuccess;
}

DgnError DgnGeometryCreator::CreateInterpolationCurveItem(const DGNElemMultiPoint& element,
                                                          QxSmartPtr<QxRepresentationItem>& item) {
  QxSmartPtr<QxgCurve> curve;
  if (DgnError result = wireframe::DgnInterpolationCurveCreator(logger_).Create(element, curve);
      !result.IsOk()) {
    return result;
  }
  if (!curve) return kNullPointer;
  wireframe::DgnEdgesFromCurvesCreator edges;
  QxSmartPtr<QxEdge> edge;
  if (DgnError result = edges.CreateEdge(curve, edge); !result.IsOk()) return result;
  QxSmartPtr<QxRepresentationItem> made;
  if (utils::MurvelTools::CreateCurveItemFromEdges({edge}, made) != 0) return kDgnFailedToBuildGeometry;
  item = made;
  return kSuccess;
}

DgnError DgnGeometryCreator::CreateArcItem(const DGNElemArc& arc, QxSmartPtr<QxRepresentationItem>& item) {
  QxSmartPtr<QxgCurve> curve;
  if (DgnError result = wireframe::DgnElemArcReader(logger_).Read(arc, curve); !result.IsOk()) return result;
  if (!curve) return kSuccess;
  return CreateCurveItem(curve, item);
}

DgnError DgnGeometryCreator::CreateCurveItem(const QxSmartPtr<QxgCurve>& curve,
                                             QxSmartPtr<QxRepresentationItem>& item) {
  if (!curve) return kNullPointer;
  const QxgInterval interval = curve->GetInterval();
  QxSmartPtr<QxRepresentationItem> made;
  if (QxCreateCurveItem(curve.Get(), interval.IsEmpty() ? nullptr : &interval, 0, made) != 0) {
    return kDgnFailedToBuildGeometry;
  }
  item = made;
  return kSuccess;
}

DgnError DgnGeometryCreator::CreateMultiPointItem(const DGNElemMultiPoint& element,
                                                  QxSmartPtr<QxRepresentationItem>& item) {
  const std::vector<DGNPoint>& points = element.points;
  if (points.size() < 2) {
    AddMessage(DgnPerFileLogger::kError, 53, "malformed line(s) with less than 2 points");
    return kDgnMalformedData;
  }
  std::vector<QxSmartPtr<QxRepresentationItem>> segments;
  segments.reserve(points.size() - 1);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const DGNPoint& a = points[i];
    const DGNPoint& b = points[i + 1];
    if (a.x == b.x && a.y == b.y && a.z == b.z) continue;
    double p1[3], p2[3];
    QxSmartPtr<QxRepresentationItem> segment;
    if (utils::MurvelTools::CreateLineSegmentItem(utils::MurvelTools::ToKernelPoint(p1, a),
                                                  utils::MurvelTools::ToKernelPoint(p2, b), segment) == 0 &&
        segment) {
      segments.push_back(std::move(segment));
    }
  }
  if (segments.empty()) return kDgnMalformedData;
  if (segments.size() == 1) {
    item = segments.front();
    return kSuccess;
  }
  QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
  if (!set) return kAllocationError;
  for (const auto& segment : segments) {
    if (set->AddItem(segment.Get()) != 0) {
      AddMessage(DgnPerFileLogger::kError, 54, "failure(s) to add representation item to set");
    }
  }
  item = QxSmartPtr<QxRepresentationItem>(set);
  return kSuccess;
}

bool DgnGeometryCreator::IsCountedAsNotImplemented(const DGNElemCore& element) {
  return std::find(kNotImplementedTypes.begin(), kNotImplementedTypes.end(), element.Type()) !=
         kNotImplementedTypes.end();
}

}  // namespace murvel::model::geometry
