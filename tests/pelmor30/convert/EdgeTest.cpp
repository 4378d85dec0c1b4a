// Edge curves run from the edge's second vertex to its first: a half circle trimmed to its
// vertices has the right length and midpoint for both senses, also when the circle was converted
// before without anyone asking for its sense; edge segments run the same way. An edge on a
// p-curve of a blend whose u is not the file's takes the p-curve mapped onto its vertices. A
// reversed blend boundary that misses a vertex is bent onto it and keeps to the blend; a bend
// fades as a distance in space, also where the surface's parameters stretch towards the moved end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "kernel/geometry/QxgBlend.h"
#include "kernel/geometry/QxgLaw.h"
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

// A blend of radius 0.01 between the planes z = 0 and x = 0, about the intersection of their
// offsets through chart points 0.01 apart in y: its u is the chart's step count, where a file's
// parameter along the spine is a length.
QxSmartPtr<QxgSurface> QuarterRound() {
  constexpr double r = 0.01;
  const QxgVector3d x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  auto plane = [](const QxgVector3d& at, const QxgVector3d& a, const QxgVector3d& b, const QxgVector3d& n) {
    return new QxgPlane(QxgFrame(at, a, b, n));
  };
  QxgCurve* spine = nullptr;
  EXPECT_EQ(QxgCurve::CreateIntersection(plane({0, 0, r}, x, y, z), plane({r, 0, 0}, y, z, x), 1, 1,
                                         {{r, 0, r}, {r, r, r}, {r, 2 * r, r}, {r, 3 * r, r}}, 0.0, 1.0,
                                         nullptr, nullptr, nullptr, nullptr, 1e-9, 1e-6, spine),
            0);
  QxgSurface* blend = nullptr;
  EXPECT_EQ(QxgBlendXt::Create(plane({0, 0, 0}, x, y, z), plane({0, 0, 0}, y, z, x), spine, r, r, 0, nullptr,
                               nullptr, nullptr, blend),
            0);
  return QxSmartPtr<QxgSurface>(blend);
}

class ConvertPCurveEdge : public convtest::CorpusStoreTest {};

TEST_F(ConvertPCurveEdge, OnABlendWithItsOwnUTheEdgeTakesThePCurveMappedOntoItsVertices) {
  ReadStore("ambovent-ambovent", "1690-20-8300.x_t");
  if (!Ready()) return;
  // An edge with two vertices is put on an SP_CURVE of the store, its p-curve made the straight
  // line from (0.001, 0.25) to (0.004, 0.75) in the file's parameters, on the blend above.
  XtEdge* edge = nullptr;
  XtPoint *first = nullptr, *second = nullptr;
  for (int r = 0; r < xt_get_record_count() && edge == nullptr; ++r) {
    auto* e = const_cast<XtEdge*>(XtAs<XtEdge>(xt_get_record(r)));
    const XtVertex *v1 = nullptr, *v2 = nullptr;
    if (e == nullptr || xtconv::GetXtEdgeVertices(*e, v1, v2, false) || v1 == v2) continue;
    first = const_cast<XtPoint*>(XtGet<XtPoint>(v1->point));
    second = const_cast<XtPoint*>(XtGet<XtPoint>(v2->point));
    if (first != nullptr && second != nullptr) edge = e;
  }
  ASSERT_NE(edge, nullptr) << "no edge with two vertices";
  XtSpCurve* sp = nullptr;
  XtBsplineVertices* poles = nullptr;
  for (int r = 0; r < xt_get_record_count() && poles == nullptr; ++r) {
    sp = const_cast<XtSpCurve*>(XtAs<XtSpCurve>(xt_get_record(r)));
    const XtBCurve* b = sp ? XtGet<XtBCurve>(sp->b_curve) : nullptr;
    const XtNurbsCurve* n = b ? XtGet<XtNurbsCurve>(b->nurbs) : nullptr;
    if (n != nullptr && n->vertex_dim == 2 && n->rational == 0 && n->periodic == 0)
      poles = const_cast<XtBsplineVertices*>(XtGet<XtBsplineVertices>(n->bspline_vertices));
  }
  ASSERT_NE(poles, nullptr) << "no plain p-curve";
  const std::size_t count = poles->vertices.size() / 2;
  ASSERT_GE(count, 2u);
  for (std::size_t i = 0; i < count; ++i) {
    const double s = static_cast<double>(i) / static_cast<double>(count - 1);
    poles->vertices[2 * i] = 0.001 + 0.003 * s;
    poles->vertices[2 * i + 1] = 0.25 + 0.5 * s;
  }
  sp->sense = '+';
  edge->curve = sp->index;
  const QxSmartPtr<QxgSurface> blend = QuarterRound();
  ASSERT_TRUE(blend);
  ASSERT_FALSE(blend->KeepsFinPCurves());
  xtconv::CacheXtSurface(static_cast<std::uint32_t>(sp->surface), blend.Get(), false);
  // The edge's second vertex, where it starts, at the lower end of both; on a blend whose arc
  // runs the other way than the file's, at 1 - v.
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "arc mirrored" : "arc as the file's");
    const auto arcAt = [mirrored](double u) {
      const double v = 0.25 + 0.5 * (u - 0.5);
      return mirrored ? 1 - v : v;
    };
    QxgVector3d from, to;
    ASSERT_EQ(blend->EvaluatePoint(0.5, arcAt(0.5), 0, from), 0);
    ASSERT_EQ(blend->EvaluatePoint(1.5, arcAt(1.5), 0, to), 0);
    second->x = from.x, second->y = from.y, second->z = from.z;
    first->x = to.x, first->y = to.y, first->z = to.z;
    int reversed = 0;
    QxSmartPtr<QxgCurve> c(xtconv::ConvertXtEdgeCurve(*edge, &reversed, nullptr, false));
    ASSERT_TRUE(c);
    if (reversed) {
      ASSERT_EQ(c->Reverse(), 0);
    }
    const QxgInterval r = c->GetInterval();
    QxgVector3d start, end;
    ASSERT_EQ(c->EvaluatePoint(r.start, 0, start), 0);
    ASSERT_EQ(c->EvaluatePoint(r.end, 0, end), 0);
    EXPECT_LT((start - from).Length(), 1e-9);
    EXPECT_LT((end - to).Length(), 1e-9);
    // Between them the curve keeps the p-curve's v against its u scaled onto the vertices'.
    for (const double s : {0.25, 0.5, 0.75}) {
      QxgVector3d p;
      ASSERT_EQ(c->EvaluatePoint(r.start + s * (r.end - r.start), 0, p), 0);
      std::vector<QxgSurfaceSolution> feet;
      ASSERT_EQ(blend->ProjectPoint(p, 1e-12, feet), 0);
      EXPECT_LT(feet.front().distance, 1e-12);
      EXPECT_NEAR(feet.front().v, arcAt(feet.front().u), 1e-9) << "at " << s;
    }
  }
}

double Distance(const QxgSurface& s, const QxgVector3d& p) {
  std::vector<QxgSurfaceSolution> feet;
  return s.ProjectPoint(p, 1e-12, feet) == 0 && !feet.empty() ? feet.front().distance : INFINITY;
}

// Edges on a blend's boundary, asked for with their vertices swapped so that the curve on the
// blend comes back reversed. The first vertex is moved across the contact line, kOff along the
// blend: beyond the vertex's tolerance from the curve, within it of both faces' surfaces. The
// curve is bent onto it and keeps to the blend.
TEST(ConvertBentEdge, AReversedBlendBoundaryIsBentOntoAVertexOffItsEnd) {
  auto folder = testsupport::CorpusFolder();
  if (!folder) GTEST_SKIP() << "KALVORN_CORPUS is not set";
  SetXtUnitsForTest(1000.0, 1.0);
  constexpr double kTolerance = 1e-6, kOff = 1e-5;
  int checked = 0;
  const bool any = convtest::ReadFirstSolidWhere(*folder / "solids", [&] {
    xtconv::ClearBodyCaches();
    xtconv::Body().brep = nullptr;
    for (int r = 0; r < xt_get_record_count() && checked < 3; ++r) {
      auto* e = const_cast<XtEdge*>(XtAs<XtEdge>(xt_get_record(r)));
      const XtIntersection* n = e ? XtGet<XtIntersection>(e->curve) : nullptr;
      const XtVertex *v1 = nullptr, *v2 = nullptr;
      const XtFace *f1 = nullptr, *f2 = nullptr;
      if (n == nullptr || (!XtGet<XtBlendBound>(n->surface[0]) && !XtGet<XtBlendBound>(n->surface[1])) ||
          xtconv::GetXtEdgeVertices(*e, v1, v2, false) || v1 == v2 ||
          xtconv::GetXtEdgeFaces(*e, f1, f2) != 0 || f1 == nullptr || f2 == nullptr)
        continue;
      auto* point = const_cast<XtPoint*>(XtGet<XtPoint>(v1->point));
      if (point == nullptr) continue;
      const_cast<XtVertex*>(v1)->tolerance = kTolerance;
      const_cast<XtVertex*>(v2)->tolerance = kTolerance;
      xtconv::ClearBodyCaches();
      int reversed = 0;
      QxSmartPtr<QxgCurve> c(xtconv::ConvertXtEdgeCurve(*e, &reversed, nullptr, true));
      const auto* on = c ? dynamic_cast<const QxgCurveOnSurface*>(c.Get()) : nullptr;
      if (on == nullptr || dynamic_cast<const QxgLinearLaw*>(on->GetLaw()) == nullptr || !c->IsReversed())
        continue;
      QxSmartPtr<QxgSurface> blend(on->GetSurface());
      QxSmartPtr<QxgSurface> s1(xtconv::ConvertXtSurfaceCopy(xt_get_node(f1->surface), nullptr));
      QxSmartPtr<QxgSurface> s2(xtconv::ConvertXtSurfaceCopy(xt_get_node(f2->surface), nullptr));
      const QxgVector3d at{point->x, point->y, point->z};
      std::vector<QxgSurfaceSolution> feet;
      if (!s1 || !s2 || blend->ProjectPoint(at, 1e-12, feet) != 0 || feet.empty()) continue;
      const double u = feet.front().u, v = feet.front().v;
      QxgVector3d here, step, moved;
      if (blend->EvaluatePoint(u, v, 0, here) != 0 || blend->EvaluatePoint(u, v + 1e-3, 0, step) != 0 ||
          blend->EvaluatePoint(u, v + 1e-3 * kOff / (step - here).Length(), 0, moved) != 0 ||
          !(Distance(*s1, moved) <= 0.5 * kTolerance) || !(Distance(*s2, moved) <= 0.5 * kTolerance))
        continue;
      SCOPED_TRACE(r);
      point->x = moved.x, point->y = moved.y, point->z = moved.z;
      QxgVector3d other;
      EXPECT_TRUE(xtconv::GetXtVertexPoint(*v2, other));
      xtconv::ClearBodyCaches();
      QxSmartPtr<QxgCurve> bent(xtconv::ConvertXtEdgeCurve(*e, &reversed, nullptr, true));
      ++checked;
      if (!bent) {
        ADD_FAILURE() << "no curve";
        continue;
      }
      const QxgInterval range = bent->GetInterval();
      QxgVector3d start, end;
      EXPECT_EQ(bent->EvaluatePoint(range.start, 0, start), 0);
      EXPECT_EQ(bent->EvaluatePoint(range.end, 0, end), 0);
      EXPECT_LE(std::min((start - moved).Length(), (end - moved).Length()), kTolerance);
      EXPECT_LE(std::min((start - other).Length(), (end - other).Length()), kTolerance);
      for (int i = 0; i <= 8; ++i) {
        QxgVector3d p;
        EXPECT_EQ(bent->EvaluatePoint(range.start + (range.end - range.start) * i / 8, 0, p), 0);
        EXPECT_LT(Distance(*blend, p), 1e-9) << "sample " << i;
      }
    }
    return checked > 0;
  });
  xtconv::ClearBodyCaches();
  xt_free_store();
  if (!any) GTEST_SKIP() << "no reversed blend boundary with a vertex to move in the corpus";
}

// The quad (u, v) -> (u, v (w + u (1 - w)), 0), whose side u = 0 is w long, the one at u = 1 a
// unit, and the line v = 0 on it from u = 1 to u = 0, along the x axis to the origin.
QxSmartPtr<QxgCurve> BaseOfQuad(double w) {
  QxgSurface* quad = nullptr;
  const std::vector<QxgVector3d> poles = {{0, 0, 0}, {0, w, 0}, {1, 0, 0}, {1, 1, 0}};
  QxgCurve* line = nullptr;
  QxgCurve* on = nullptr;
  if (QxgSurface::CreateBSplineSurface(poles, {}, {0, 0, 1, 1}, {0, 0, 1, 1}, 1, 1, false, false, quad) !=
          0 ||
      QxgCurve::CreateSegment({1, 0, 0}, {0, 0, 0}, 2, line) != 0 ||
      QxgCurve::CreateOnSurface(quad, line, on) != 0)
    return {};
  return QxSmartPtr<QxgCurve>(on);
}

// The base's end moved across the quad by dv = 1, onto (0, w, 0), and its start by dv = 0.01 at
// once: the end's move is w in space, the start's 0.01. Where w is short, the move across the
// whole quad at the end would carry the points between the ends up to half a unit off the base,
// faded as a share of v; faded as a distance, none lies farther off than a few times w where the
// end's move counts, and the start's move fades as before.
TEST(ConvertBentEdge, ABendFadesAsADistanceWhereTheParametersStretchTowardsTheEnd) {
  for (const double w : {1.0, 1e-3, 1e-7}) {
    SCOPED_TRACE(w);
    QxSmartPtr<QxgCurve> base = BaseOfQuad(w);
    ASSERT_TRUE(base);
    const auto* on = dynamic_cast<const QxgCurveOnSurface*>(base.Get());
    ASSERT_NE(on, nullptr);
    const double du[2] = {0, 0}, dv[2] = {0.01, 1};
    QxSmartPtr<QxgCurve> bent(xtconv::BendXtCurveOnSurface(*on, du, dv));
    ASSERT_TRUE(bent);
    const QxgInterval r = bent->GetInterval();
    QxgVector3d start, end;
    ASSERT_EQ(bent->EvaluatePoint(r.start, 0, start), 0);
    ASSERT_EQ(bent->EvaluatePoint(r.end, 0, end), 0);
    EXPECT_LT((start - QxgVector3d{1, 0.01, 0}).Length(), 1e-12);
    EXPECT_LT((end - QxgVector3d{0, w, 0}).Length(), 1e-12 * w);
    // Off the base by the start's move faded (0.01 at most) and by at most 3 w from the end's.
    double worst = 0, where = 0;
    for (int i = 0; i <= 1000; ++i) {
      const double s = i / 1000.0, x = 1 - s;
      QxgVector3d p;
      ASSERT_EQ(bent->EvaluatePoint(r.start + s * (r.end - r.start), 0, p), 0);
      const double fromStart = 0.01 * (w + x * (1 - w)) * (1 - s) * (1 - s) * (1 + 2 * s);
      if (std::abs(p.y - fromStart) > worst) worst = std::abs(p.y - fromStart), where = s;
    }
    EXPECT_LE(worst, 3 * w + 1e-4) << "at " << where;
  }
}

}  // namespace
