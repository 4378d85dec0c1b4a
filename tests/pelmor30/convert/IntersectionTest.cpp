// Intersections with a blend's boundary surface become the blend's boundary curve, which lies on
// the support that the boundary surface names; with the route switched off, or a boundary number
// other than 0 and 1, another route makes the curve, which is then neither cached nor taken
// from the cache. A limit node of another type is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/IoAndProgress.h"
#include "convert/TestHooks.h"
#include "transmit/XtNodes.h"

#include "CorpusStore.h"

namespace {

class ConvertIntersection : public convtest::CorpusStoreTest {
 protected:
  void SetUp() override {
    ReadStore("benklinger-one-hand-ps4-controller", "Cone.x_t");
    if (!Ready()) return;
    for (int r = 0; r < xt_get_record_count(); ++r) {
      const xt_node* record = xt_get_record(r);
      const XtIntersection* n = XtAs<XtIntersection>(record);
      if (n == nullptr) continue;
      for (XtPtr s : n->surface)
        if (const XtBlendBound* bb = XtGet<XtBlendBound>(s))
          found.push_back({record, const_cast<XtBlendBound*>(bb)});
    }
    ASSERT_FALSE(found.empty()) << "no intersection with a blend boundary";
  }
  void TearDown() override {
    xtconv::Body().skipBlendBoundRoute = false;
    CorpusStoreTest::TearDown();
  }
  struct Found {
    const xt_node* record;
    XtBlendBound* bound;
  };
  std::vector<Found> found;
};

TEST_F(ConvertIntersection, BlendBoundariesLieOnTheSupportTheyBound) {
  int checked = 0;
  for (const Found& f : found) {
    QxgCurve* c = xtconv::ConvertXtCurve(f.record, nullptr, true, false, 0, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->IsKindOf(QxClassId::kCurveOnSurface));
    QxgSurface* support = xtconv::ConvertXtSurface(xt_get_node(f.bound->index), nullptr);
    ASSERT_NE(support, nullptr);
    const QxgInterval r = c->GetInterval();
    for (int i = 0; i <= 8; ++i) {
      QxgVector3d p;
      ASSERT_EQ(c->EvaluatePoint(r.start + (r.end - r.start) * i / 8, 0, p), 0);
      std::vector<QxgSurfaceSolution> feet;
      ASSERT_EQ(support->ProjectPoint(p, 1e-12, feet), 0);
      EXPECT_LT(feet.front().distance, 1e-8) << "sample " << i;
    }
    // Cached: asked again, the same curve.
    EXPECT_EQ(xtconv::ConvertXtCurve(f.record, nullptr, true, false, 0, 0), c);
    if (++checked == 3) break;  // each blend evaluation inverts onto both supports
  }
}

TEST_F(ConvertIntersection, WithoutTheRouteOrWithABadBoundaryAnotherRouteMakesTheCurve) {
  const Found& f = found.front();
  xtconv::Body().skipBlendBoundRoute = true;
  QxSmartPtr<QxgCurve> first(xtconv::ConvertXtCurve(f.record, nullptr, true, false, 0, 0));
  QxSmartPtr<QxgCurve> second(xtconv::ConvertXtCurve(f.record, nullptr, true, false, 0, 0));
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first->IsKindOf(QxClassId::kCurveOnSurface));
  EXPECT_NE(first.Get(), second.Get());  // made anew each time
  EXPECT_FALSE(xtconv::Body().curves.Contains(f.record->data->index));
  xtconv::Body().skipBlendBoundRoute = false;

  for (XtPtr s : XtGet<XtIntersection>(f.record->data->index)->surface)
    if (auto* bb = const_cast<XtBlendBound*>(XtGet<XtBlendBound>(s))) bb->boundary = 2;
  xtconv::ClearBodyCaches();
  const QxgCurve* c = xtconv::ConvertXtCurve(f.record, nullptr, true, false, 0, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->IsKindOf(QxClassId::kCurveOnSurface));
}

std::vector<std::u16string> errorIds;
int RecordError(const char16_t* id, const char16_t* /*format*/, ...) {
  errorIds.emplace_back(id ? id : u"");
  return 0;
}

// An intersection of two surfaces that are no blend boundaries goes by the kernel route, which
// reports a limit node of another type.
TEST_F(ConvertIntersection, ALimitOfAnotherTypeIsReported) {
  XtIntersection* n = nullptr;
  const xt_node* record = nullptr;
  for (int r = 0; r < xt_get_record_count() && n == nullptr; ++r) {
    auto* i = const_cast<XtIntersection*>(XtAs<XtIntersection>(xt_get_record(r)));
    if (i == nullptr || i->chart == 0 || XtGet<XtBlendBound>(i->surface[0]) ||
        XtGet<XtBlendBound>(i->surface[1]))
      continue;
    n = i;
    record = xt_get_record(r);
  }
  ASSERT_NE(n, nullptr) << "no intersection of two other surfaces";
  n->start = n->chart;
  const S_io_and_progress former = CurrentIoAndProgress();
  CurrentIoAndProgress().error = RecordError;
  errorIds.clear();
  const QxgCurve* c = xtconv::ConvertXtCurve(record, nullptr, true, false, 0, 0);
  CurrentIoAndProgress() = former;
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(errorIds, std::vector<std::u16string>{u"XT:R:-1011:221"});
}

// An edge along an intersection of two surfaces, one of them a plane, that names no blend
// boundary; null members when the store has none.
struct PlaneIntersectionEdge {
  const XtEdge* edge = nullptr;
  XtPlane* plane = nullptr;
};
PlaneIntersectionEdge FindPlaneIntersectionEdge() {
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const XtEdge* e = XtAs<XtEdge>(xt_get_record(r));
    const XtIntersection* n = e ? XtGet<XtIntersection>(e->curve) : nullptr;
    const XtVertex *v1 = nullptr, *v2 = nullptr;
    if (n == nullptr || xtconv::GetXtEdgeVertices(*e, v1, v2, false) || v1 == v2) continue;
    if (XtGet<XtBlendBound>(n->surface[0]) || XtGet<XtBlendBound>(n->surface[1])) continue;
    for (XtPtr s : n->surface)
      if (auto* plane = const_cast<XtPlane*>(XtGet<XtPlane>(s))) return {e, plane};
  }
  return {};
}

// A surface moved from where the file's chart and vertices say it is leaves the kernel's
// intersection a millimetre from the vertices: the edge takes the curve through the chart, which
// still ends at them, instead of losing its faces.
TEST(ConvertIntersectionChart, AnIntersectionThatMissesItsVerticesGivesWayToTheChart) {
  auto folder = testsupport::CorpusFolder();
  if (!folder) GTEST_SKIP() << "KALVORN_CORPUS is not set";
  SetXtUnitsForTest(1000.0, 1.0);
  PlaneIntersectionEdge found;
  const bool read = convtest::ReadFirstSolidWhere(*folder / "solids", [&] {
    found = FindPlaneIntersectionEdge();
    return found.edge != nullptr;
  });
  if (!read) GTEST_SKIP() << "no edge on the intersection with a plane in the corpus";
  xtconv::Body().brep = nullptr;
  for (int k = 0; k < 3; ++k)
    found.plane->point_on_plane[static_cast<std::size_t>(k)] +=
        1e-3 * found.plane->normal[static_cast<std::size_t>(k)];
  xtconv::ClearBodyCaches();
  int reversed = 0;
  QxSmartPtr<QxgCurve> c(xtconv::ConvertXtEdgeCurve(*found.edge, &reversed, nullptr, false));
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->IsKindOf(QxClassId::kIntersectionCurve));
  const XtVertex *v1 = nullptr, *v2 = nullptr;
  ASSERT_FALSE(xtconv::GetXtEdgeVertices(*found.edge, v1, v2, false));
  QxgVector3d a, b;
  ASSERT_EQ(c->GetEndPoints(&a, &b), 0);
  for (const XtVertex* v : {v1, v2}) {
    const XtPoint* p = XtGet<XtPoint>(v->point);
    ASSERT_NE(p, nullptr);
    const double scale = xtconv::Session().lengthScale;  // the store's metres to model units
    const QxgVector3d at = QxgVector3d{p->x, p->y, p->z} * scale;
    EXPECT_LT(std::min((a - at).Length(), (b - at).Length()), 1e-6 * scale);
  }
  c = nullptr;
  xtconv::ClearBodyCaches();
  xt_free_store();
}

}  // namespace
