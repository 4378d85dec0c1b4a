#include "murvel/model/geometry/DgnGeometryCreator.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kernel/geometry/QxgCurve.h"
#include "murvel/plugin/ElementStatistics.h"
#include "murvel/utils/MurvelTools.h"

namespace murvel::model::geometry {
namespace {

using utils::DgnPerFileLogger;

constexpr std::uint32_t kShape = 6;
constexpr std::uint32_t kCurve = 11;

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
  // Only the multi-point road is converted so far; every other class meets no creator.
  if (element->IsKindOf(DgnClass::DGNElemMultiPoint)) {
    const auto* points = DgnCast<DGNElemMultiPoint>(element);
    if (!points) {
      AddMessage(DgnPerFileLogger::kError, 48, "multipoint type mismatch(es)");
      return kNullPointer;
    }
    if (element->Type() != kShape && element->Type() != kCurve) return CreateMultiPointItem(*points, item);
  }
  countStatistics = IsCountedAsNotImplemented(*element);
  return kDgnNotImplementedGeometry;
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
