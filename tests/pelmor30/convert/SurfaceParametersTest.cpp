// Where the transmit file's surface parameters and the kernel's agree, and where they do not:
// a periodic B-spline direction wraps as the file's p-curves expect, and a blend rolling along an
// intersection spine names its u otherwise than the file, so it does not take the file's p-curves.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "convert/Internals.h"
#include "kernel/geometry/QxgBlend.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

#include "CorpusStore.h"

namespace {

constexpr double kSame = 1e-12;  // metres: one point evaluated twice

bool PeriodicInU(const xt_node* record) {
  const XtBSurface* b = XtAs<XtBSurface>(record);
  const XtNurbsSurf* n = b ? XtGet<XtNurbsSurf>(b->nurbs) : nullptr;
  return n != nullptr && n->u_periodic != 0 && n->v_periodic == 0;
}

TEST(ConvertSurfaceParameters, APeriodicBSplineDirectionWraps) {
  REQUIRE_CORPUS(corpus);
  const xt_node* found = nullptr;
  convtest::ReadFirstSolidWhere(corpus / "solids", [&] {
    for (int r = 0; r < xt_get_record_count() && found == nullptr; ++r)
      if (PeriodicInU(xt_get_record(r))) found = xt_get_record(r);
    return found != nullptr;
  });
  if (found == nullptr) GTEST_SKIP() << "no B_SURFACE periodic in u in the corpus";
  xtconv::ClearBodyCaches();
  const QxgSurface* s = xtconv::ConvertXtSurface(found, nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->IsPeriodic(1));
  EXPECT_FALSE(s->IsPeriodic(0));
  double box[4];
  s->GetParameterBox(box);
  const double period = s->GetPeriod(1);
  EXPECT_NEAR(period, box[2] - box[0], kSame);
  // A p-curve running on past the seam names the points just after the seam's start.
  const double v = 0.5 * (box[1] + box[3]);
  for (double share : {0.0, 0.015, 0.3}) {
    QxgVector3d inside, beyond;
    ASSERT_EQ(s->EvaluatePoint(box[0] + share * period, v, 0, inside), 0);
    ASSERT_EQ(s->EvaluatePoint(box[0] + (1 + share) * period, v, 0, beyond), 0);
    EXPECT_LT((inside - beyond).Length(), kSame) << "at " << share << " of the period";
  }
  xtconv::ClearBodyCaches();
  xt_free_store();
}

class ConvertBlendPCurves : public convtest::CorpusStoreTest {
 protected:
  // Blends of 2 mm roll along intersections of offset B-spline surfaces; the edges where they
  // end have no curve of their own, only straight p-curves across the blends.
  void SetUp() override { ReadStore("benklinger-one-hand-ps4-controller", "Controller_Plate_for_assam.x_t"); }
};

TEST_F(ConvertBlendPCurves, AnIntersectionSpineDoesNotKeepTheFilesPCurves) {
  if (!Ready()) return;
  int checked = 0;
  double worstFile = 0;
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const XtTrimmedCurve* tc = XtAs<XtTrimmedCurve>(xt_get_record(r));
    const XtSpCurve* sp = tc ? XtGet<XtSpCurve>(tc->basis_curve) : nullptr;
    const xt_node* surface = sp ? xt_get_node(sp->surface) : nullptr;
    if (surface == nullptr || XtAs<XtBlendedEdge>(surface) == nullptr || xtconv::IsNullReal(tc->param[0]))
      continue;
    const auto* blend = dynamic_cast<const QxgBlendXt*>(xtconv::ConvertXtSurface(surface, nullptr));
    if (blend == nullptr || !blend->GetBlendSpine()->IsKindOf(QxClassId::kIntersectionCurve)) continue;
    EXPECT_FALSE(blend->KeepsFinPCurves());
    QxSmartPtr<QxgCurve> uv(
        xtconv::ConvertXtBCurveBounded(xt_get_node(sp->b_curve), 2, nullptr, false, 0, 0));
    ASSERT_TRUE(uv);
    // The file's (u, v) of the trim's first point, on the kernel's blend, lies elsewhere; the
    // point itself lies on the blend, so that the vertices place such p-curves.
    QxgVector3d at, p;
    ASSERT_EQ(uv->EvaluatePoint(tc->param[0], 0, at), 0);
    ASSERT_EQ(blend->EvaluatePoint(at.x, at.y, 0, p), 0);
    worstFile = std::max(worstFile, (p - xtconv::Vec(tc->point_1)).Length());
    std::vector<QxgSurfaceSolution> feet;
    ASSERT_EQ(blend->ProjectPoint(xtconv::Vec(tc->point_1), 1e-12, feet), 0);
    ASSERT_FALSE(feet.empty());
    EXPECT_LT(feet.front().distance, 2e-4);  // within the blends' own deviation from the file's
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no p-curve on a blend along an intersection";
  EXPECT_GT(worstFile, 1e-3);  // centimetres, where u at the second chart point is 0 in the file
}

}  // namespace
