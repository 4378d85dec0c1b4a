// The type numbers of the element headers that the conversion tells apart (the element
// header's type field, the same in V7 and V8 files).
#pragma once

#include <cstdint>

enum DgnElementType : std::uint32_t {
  kDgnLine = 3,
  kDgnLineString = 4,
  kDgnShape = 6,
  kDgnCurve = 11,
  kDgnComplexChain = 12,
  kDgnComplexShape = 14,
  kDgnEllipse = 15,
  kDgnArc = 16,
  kDgnSurface = 18,  // 3-D surface header
  kDgnSolid = 19,    // 3-D solid header
  kDgnBSplinePole = 21,
  kDgnPointString = 22,
  kDgnBSplineKnot = 26,
  kDgnBSplineWeight = 28,
  kDgnReferenceAttachment = 100,
};
