// The support check of rolling-ball blends.
#include "kernel/geometry/QxgBlendSupport.h"

#include "kernel/geometry/QxgBlend.h"

#include <cmath>

// Walks evenly spaced spine parameters, both ends included, and demands at each that the contact
// lie one absolute radius from the centre, within a slack relative to that radius. The first miss
// ends the walk, and a NaN distance counts as one. Unbounded spines return 1.
int QxgCheckBlendSupport(const QxgBlendXt& blend, int support, bool& supported) {
  const QxgCurve* spine = blend.GetBlendSpine();
  if (spine == nullptr || (support != 0 && support != 1) || blend.Support(support) == nullptr) return 1;
  const QxgInterval range = spine->GetInterval();
  if (!(range.Length() < kQxgUnboundedCurve)) return 1;
  const double radius = std::abs(blend.GetBlendRadius(support));
  for (int k = 0; k < kQxgBlendSupportSamples; ++k) {
    const double u = range.start + range.Length() * k / (kQxgBlendSupportSamples - 1);
    QxgVector3d contact, centre;
    if (!blend.ContactOn(u, support, contact, centre) ||
        !(std::abs((contact - centre).Length() - radius) <= kQxgBlendSupportSlack * radius)) {
      supported = false;
      return 0;
    }
  }
  return 0;
}
