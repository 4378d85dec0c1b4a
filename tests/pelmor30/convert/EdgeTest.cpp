// Edge curves run from the edge's second vertex to its first: a half circle trimmed to its
// vertices has the right length and midpoint for both senses, also when the circle was converted
// before without anyone asking for its sense; edge segments run the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "transmit/XtNodes.h"

#include "CorpusStore.h"

namespace {

constexpr double kPi = std::numbers::pi;

// An edge of a corpus body whose curve is a circle, rewritten to run on the circle of radius
// 0.01 about the z axis from angle 3 pi / 2 (its second vertex) to pi / 2 (its first).
struct HalfCircle {
  XtEdge* edge = nullptr;
  XtCircle* circle = nullptr;
  XtPoint *first = nullptr, *second = nullptr;

  bool Find() {
    for (int r = 0; r < xt_get_record_count(); ++r) {
      auto* e = const_cast<XtEdge*>(XtAs<XtEdge>(xt_get_record(r)));
      auto* c = e ? const_cast<XtCircle*>(XtGet<XtCircle>(e->curve)) : nullptr;
      const XtVertex *v1 = nullptr, *v2 = nullptr;
      if (c == nullptr || xtconv::GetXtEdgeVertices(*e, v1, v2, false) || v1 == v2) continue;
      auto* p1 = const_cast<XtPoint*>(XtGet<XtPoint>(v1->point));
      auto* p2 = const_cast<XtPoint*>(XtGet<XtPoint>(v2->point));
      if (p1 == nullptr || p2 == nullptr) continue;
      const_cast<XtVertex*>(v1)->tolerance = kXtNullReal;
      const_cast<XtVertex*>(v2)->tolerance = kXtNullReal;
      edge = e;
      circle = c;
      first = p1;
      second = p2;
      circle->centre = {0, 0, 0};
      circle->normal = {0, 0, 1};
      circle->x_axis = {1, 0, 0};
      circle->radius = 0.01;
      first->x = 0, first->y = 0.01, first->z = 0;
      second->x = 0, second->y = -0.01, second->z = 0;
      return true;
    }
    return false;
  }
};

class ConvertEdge : public convtest::CorpusStoreTest {
 protected:
  void SetUp() override {
    ReadStore("alino93-handspringrobot", "body.x_t");
    if (!Ready()) return;
    ASSERT_TRUE(arc.Find()) << "no circular edge with two vertices";
  }
  // The edge's curve as its caller uses it: reversed when the flag comes back set.
  QxSmartPtr<QxgCurve> EdgeCurve() {
    int reversed = 0;
    QxSmartPtr<QxgCurve> c(xtconv::ConvertXtEdgeCurve(*arc.edge, &reversed, nullptr, false));
    if (c && reversed) {
      EXPECT_EQ(c->Reverse(), 0);
    }
    return c;
  }
  static void ExpectHalfCircle(const QxgCurve& c, double midX) {
    const QxgInterval r = c.GetInterval();
    double length = 0;
    ASSERT_EQ(c.ComputeLength(r, 1e-12, length), 0);
    EXPECT_NEAR(length, 0.01 * kPi, 1e-9);
    QxgVector3d start, middle, end;
    ASSERT_EQ(c.EvaluatePoint(r.start, 0, start), 0);
    ASSERT_EQ(c.EvaluatePoint(0.5 * (r.start + r.end), 0, middle), 0);
    ASSERT_EQ(c.EvaluatePoint(r.end, 0, end), 0);
    EXPECT_NEAR(start.y, -0.01, 1e-9);  // from the second vertex
    EXPECT_NEAR(end.y, 0.01, 1e-9);     // to the first
    EXPECT_NEAR(middle.x, midX, 1e-9);
    EXPECT_NEAR(middle.y, 0.0, 1e-9);
  }
  HalfCircle arc;
};

TEST_F(ConvertEdge, HalfCircleRunsFromTheSecondVertexToTheFirstForBothSenses) {
  struct Case {
    char sense;
    bool convertedBefore;  // as a swept surface's section, without the reversed flag
    double midX;
  } const cases[] = {{'+', false, 0.01}, {'-', false, -0.01}, {'-', true, -0.01}, {'+', true, 0.01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.sense) + (c.convertedBefore ? " after a section" : ""));
    xtconv::ClearBodyCaches();
    arc.circle->sense = static_cast<std::uint8_t>(c.sense);
    if (c.convertedBefore) {
      ASSERT_NE(xtconv::ConvertXtCurve(xt_get_node(arc.edge->curve), nullptr, true, false, 0, 0), nullptr);
    }
    QxSmartPtr<QxgCurve> curve = EdgeCurve();
    ASSERT_TRUE(curve);
    ExpectHalfCircle(*curve, c.midX);
  }
}

TEST_F(ConvertEdge, VerticesOffTheCurveGiveNoCurveAndSegmentsRunAsEdges) {
  arc.first->x = 0.005;  // half a radius off the circle: beyond every tolerance
  EXPECT_FALSE(EdgeCurve());
  QxSmartPtr<QxgCurve> segment(xtconv::MakeXtEdgeSegment(*arc.edge));
  ASSERT_TRUE(segment);
  QxgVector3d a, b;
  ASSERT_EQ(segment->GetEndPoints(&a, &b), 0);
  EXPECT_NEAR(a.y, -0.01, 1e-12);
  EXPECT_NEAR(b.x, 0.005, 1e-12);
  EXPECT_NEAR(b.y, 0.01, 1e-12);
}

}  // namespace
