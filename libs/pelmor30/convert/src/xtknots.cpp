// Knot vectors of B-spline curves and surfaces as distinct knots with multiplicities: from the
// KNOT_SET and KNOT_MULT nodes of the NURBS family, and from the plain knot vectors of the old
// patch-based family.
#include <cmath>

#include "XtConvertState.h"

namespace xtconv {
namespace {
// Knots of an old-family vector closer than this are one knot.
constexpr double kKnotJoin = 1e-12;
}  // namespace

bool ReadXtKnots(XtPtr knotsIndex, XtPtr multIndex, std::int32_t count, std::vector<double>& knots,
                 std::vector<int>& mult) {
  const XtKnotSet* set = XtGet<XtKnotSet>(knotsIndex);
  const XtKnotMult* m = XtGet<XtKnotMult>(multIndex);
  if (set == nullptr || m == nullptr || count <= 0) return false;
  const auto n = static_cast<std::size_t>(count);
  if (set->knots.size() < n || m->multiplicities.size() < n) return false;
  knots.assign(set->knots.begin(), set->knots.begin() + static_cast<std::ptrdiff_t>(n));
  mult.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (m->multiplicities[i] <= 0) return false;
    mult.push_back(m->multiplicities[i]);
  }
  return true;
}

void DistinctXtKnots(std::span<const double> values, std::vector<double>& knots, std::vector<int>& mult) {
  knots.clear();
  mult.clear();
  for (double k : values) {
    if (!knots.empty() && std::fabs(k - knots.back()) < kKnotJoin) {
      ++mult.back();
    } else {
      knots.push_back(k);
      mult.push_back(1);
    }
  }
}

}  // namespace xtconv
