// A rolling-ball blend whose spine runs on past the end of a B-spline support's box: the ball
// rolls on along the support's extension, so the blend keeps its radius and the transmit file's
// own points of an intersection of two such blends lie on both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CorpusStore.h"
#include "Soundness.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/geometry/QxgBlend.h"
#include "kernel/geometry/QxgBlendSupport.h"
#include "kernel/topology/QxBrep.h"
#include "transmit/XtNodes.h"

namespace {

constexpr double kOnSurface = 1e-9;  // metres

class ConvertBlendSupportReach : public convtest::CorpusStoreTest {
 protected:
  // In this file four blends of 2 mm meet in a corner, where their spines run beyond the
  // B-spline surfaces they roll on.
  void SetUp() override { ReadStore("zuozqi-zbo-mixer", "assem.x_t"); }

  static const QxgBlendXt* Blend(XtPtr index) {
    const xt_node* node = xt_get_node(index);
    if (XtAs<XtBlendedEdge>(node) == nullptr) return nullptr;
    return dynamic_cast<const QxgBlendXt*>(xtconv::ConvertXtSurface(node, nullptr));
  }

  static double Distance(const QxgSurface& s, const XtVec3& p) {
    std::vector<QxgSurfaceSolution> feet;
    if (s.ProjectPoint({p[0], p[1], p[2]}, 1e-12, feet) != 0 || feet.empty()) return INFINITY;
    return feet.front().distance;
  }
};

TEST_F(ConvertBlendSupportReach, TheBallKeepsItsRadiusWhereASupportsBoxEnds) {
  if (!Ready()) return;
  int checked = 0;
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const xt_node* record = xt_get_record(r);
    const XtBlendedEdge* node = XtAs<XtBlendedEdge>(record);
    if (node == nullptr || node->type != 'R' || XtGet<XtBSurface>(node->surface[1]) == nullptr) continue;
    const QxgBlendXt* blend = Blend(record->data->index);
    ASSERT_NE(blend, nullptr);
    double box[4];
    blend->GetParameterBox(box);
    // The first tenth of the spine, where it leaves the B-spline support's box.
    for (int k = 0; k <= 4; ++k) {
      const double u = box[0] + 0.025 * k * (box[2] - box[0]);
      QxgVector3d contact, centre;
      ASSERT_TRUE(blend->ContactOn(u, 1, contact, centre));
      EXPECT_NEAR((contact - centre).Length(), std::abs(node->range[1]), kOnSurface) << "at u " << u;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no blend on a B-spline surface";
}

TEST_F(ConvertBlendSupportReach, ChartPointsOfTwoBlendsMeetingLieOnBoth) {
  if (!Ready()) return;
  int checked = 0;
  double worst = 0;
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const XtIntersection* node = XtAs<XtIntersection>(xt_get_record(r));
    const XtChart* chart = node ? XtGet<XtChart>(node->chart) : nullptr;
    if (chart == nullptr) continue;
    const QxgBlendXt* first = Blend(node->surface[0]);
    const QxgBlendXt* second = Blend(node->surface[1]);
    if (first == nullptr || second == nullptr) continue;
    for (const XtChartPoint& p : chart->points)
      worst = std::max({worst, Distance(*first, p.position), Distance(*second, p.position)});
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no intersection of two blends";
  EXPECT_LT(worst, 1e-6);  // the charts' own rounding; 160 micrometres where the ball left its support
}

TEST_F(ConvertBlendSupportReach, EdgesWhereTheBlendsTouchTheCylinderEndAtTheirVertices) {
  // Where the blends meet on the cylinder they all touch, the file's vertices lie 2.6 nm from
  // the blends and the cylinder, but 3.1 micrometres from the exact contact lines of the blends
  // and 2.3 from the exact end of their intersections; those edges keep no tolerance. Each edge
  // curve ends at its vertices within a micrometre beyond their tolerances and its own.
  if (!Ready()) return;
  QxScopedContext context;
  int bodies = 0, ends = 0;
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const XtBody* body = XtAs<XtBody>(xt_get_record(r));
    if (body == nullptr || XtGet<XtBody>(body->owner) != nullptr) continue;
    QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(xt_get_record(r), 0, 0));
    std::vector<const QxBrepModel*> models;
    convtest::CollectBreps(item.Get(), models);
    for (const QxBrepModel* model : models) {
      ++bodies;
      QxTArray<QxFace*> faces;
      model->GetBrepData()->GetFaces(faces);
      for (const QxFace* face : faces)
        for (const auto& loop : face->GetLoops())
          for (const auto& coedge : loop->GetCoEdges()) {
            const QxEdge* e = coedge->GetEdge();
            const QxgCurve* curve = e ? e->GetCurve() : nullptr;
            if (curve == nullptr) continue;
            const QxVertex* vertices[2] = {e->GetStartVertex(), e->GetEndVertex()};
            const double at[2] = {e->GetInterval().start, e->GetInterval().end};
            for (int k = 0; k < 2; ++k) {
              QxgVector3d p;
              if (vertices[k] == nullptr || curve->EvaluatePoint(at[k], 0, p) != 0) continue;
              const double allowed = 1e-6 + 2 * (vertices[k]->GetTolerance() + e->GetTolerance());
              EXPECT_LE((p - vertices[k]->GetPoint()).Length(), allowed) << "body " << r;
              ++ends;
            }
          }
    }
  }
  EXPECT_GT(bodies, 0);
  EXPECT_GT(ends, 0);
}

// Where the ball leaves the support at the corner, the boundary on that support is the kernel's
// intersection of the blend's boundary surface with the support, on both within a nanometre;
// elsewhere it is the blend's own boundary curve.
TEST_F(ConvertBlendSupportReach, WhereTheBallLeavesItsSupportTheBoundaryIsCutFromIt) {
  if (!Ready()) return;
  int cut = 0, own = 0;
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const xt_node* record = xt_get_record(r);
    const XtIntersection* n = XtAs<XtIntersection>(record);
    if (n == nullptr) continue;
    for (int s = 0; s < 2; ++s) {
      const XtBlendBound* bb = XtGet<XtBlendBound>(n->surface[static_cast<std::size_t>(s)]);
      const QxgBlendXt* blend = bb != nullptr ? Blend(bb->blend) : nullptr;
      if (blend == nullptr) continue;
      bool supported = true;
      ASSERT_EQ(QxgCheckBlendSupport(*blend, 1 - bb->boundary, supported), 0);
      const QxgCurve* c = xtconv::ConvertXtCurve(record, nullptr, true, false, 0, 0);
      ASSERT_NE(c, nullptr);
      if (supported) {
        EXPECT_TRUE(c->IsKindOf(QxClassId::kCurveOnSurface));
        ++own;
        break;
      }
      const auto* over = dynamic_cast<const QxgIntersectionCurve*>(c);
      ASSERT_NE(over, nullptr);
      ASSERT_NE(over->GetBaseCurve(), nullptr);
      EXPECT_TRUE(over->GetBaseCurve()->IsKindOf(QxClassId::kCurveOnSurface));
      const QxgSurface* surfaces[2] = {xtconv::ConvertXtSurface(xt_get_node(n->surface[0]), nullptr),
                                       xtconv::ConvertXtSurface(xt_get_node(n->surface[1]), nullptr)};
      const QxgInterval range = c->GetInterval();
      for (int k = 0; k <= 4; ++k) {
        QxgVector3d p;
        ASSERT_EQ(c->EvaluatePoint(range.start + range.Length() * k / 4, 0, p), 0);
        for (const QxgSurface* on : surfaces)
          EXPECT_LT(Distance(*on, {p.x, p.y, p.z}), kOnSurface) << "record " << r << " sample " << k;
      }
      ++cut;
      break;
    }
  }
  EXPECT_GT(cut, 0);
  EXPECT_GT(own, 0);
}

}  // namespace
