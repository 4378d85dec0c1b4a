// A rolling-ball blend touches both supports at its radius from the spine. Damage that moves a
// support away leaves a blend that holds no ball: it is still made, for the face on it, and noted,
// so that no curve is refined onto it, where the same blend with its supports in place is not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "convert/Internals.h"
#include "convert/TestHooks.h"
#include "kernel/geometry/QxgBlend.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

#include "CorpusStore.h"

namespace {

constexpr double kAway = 10.0;  // metres, many times any blend radius of the corpus

// A unit vector across the axis `a`.
XtVec3 Across(const XtVec3& a) {
  const XtVec3 e = std::abs(a[0]) < 0.9 ? XtVec3{1, 0, 0} : XtVec3{0, 1, 0};
  const XtVec3 c = {a[1] * e[2] - a[2] * e[1], a[2] * e[0] - a[0] * e[2], a[0] * e[1] - a[1] * e[0]};
  const double length = std::hypot(c[0], c[1], c[2]);
  return {c[0] / length, c[1] / length, c[2] / length};
}

void Shift(XtVec3& p, const XtVec3& direction, double by) {
  for (int k = 0; k < 3; ++k)
    p[static_cast<std::size_t>(k)] += by * direction[static_cast<std::size_t>(k)];
}

// Moves an elementary surface by `by` metres: a plane along its normal, an axis across itself,
// a sphere's or torus' centre along x. False for other surfaces.
bool Move(XtPtr index, double by) {
  const xt_node* node = xt_get_node(index);
  if (auto* s = const_cast<XtPlane*>(XtAs<XtPlane>(node))) {
    Shift(s->point_on_plane, s->normal, by);
  } else if (auto* c = const_cast<XtCylinder*>(XtAs<XtCylinder>(node))) {
    Shift(c->point_on_axis, Across(c->direction_axis), by);
  } else if (auto* k = const_cast<XtCone*>(XtAs<XtCone>(node))) {
    Shift(k->point_on_axis, Across(k->direction_axis), by);
  } else if (auto* p = const_cast<XtSphere*>(XtAs<XtSphere>(node))) {
    Shift(p->centre, {1, 0, 0}, by);
  } else if (auto* t = const_cast<XtTorus*>(XtAs<XtTorus>(node))) {
    Shift(t->centre, {1, 0, 0}, by);
  } else {
    return false;
  }
  return true;
}

TEST(ConvertBlendBall, ABlendWhoseSupportMovedOffTheBallIsKeptAndNoted) {
  auto folder = testsupport::CorpusFolder();
  if (!folder) GTEST_SKIP() << "KALVORN_CORPUS is not set";
  SetXtUnitsForTest(1000.0, 1.0);
  const XtBlendedEdge* blend = convtest::ReadFirstElementaryBlend(*folder / "solids");
  if (blend == nullptr) GTEST_SKIP() << "no blend between elementary surfaces in the corpus";
  xtconv::Body().brep = nullptr;
  const struct {
    const char* what;
    int moved;  // the support moved away: 0, 1, or -1 for none
    bool holds;
  } cases[] = {{"supports in place", -1, true},
               {"first support moved away", 0, false},
               {"second support moved away", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const XtPtr support = c.moved >= 0 ? blend->surface[static_cast<std::size_t>(c.moved)] : 0;
    if (support != 0) {
      ASSERT_TRUE(Move(support, kAway));
    }
    xtconv::ClearBodyCaches();
    const auto* made =
        dynamic_cast<const QxgBlendXt*>(xtconv::ConvertXtSurface(xt_get_node(blend->index), nullptr));
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(xtconv::IsOnXtBlendWithoutBall(blend->index), !c.holds);
    if (support != 0) {
      ASSERT_TRUE(Move(support, -kAway));
    }
  }
  xtconv::ClearBodyCaches();
  xt_free_store();
}

}  // namespace
