// Fin curves: the p-curve of a fin is its 2-D B-spline trimmed to the trim parameters, which are
// found by projecting the trim points onto the curve's trace when the file leaves them out; on a
// blend whose kernel fits its own p-curves, a straight one is made from the edge's vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kernel/geometry/QxgSurface.h"
#include "kernel/topology/QxTopology.h"
#include "transmit/XtNodes.h"

#include "CorpusStore.h"
#include "CylinderSurface.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The first fin of the store whose curve is a trimmed 2-D B-spline that `wanted` accepts.
template <typename Wanted>
const XtFin* FindFinWithBSplineCurve(Wanted wanted) {
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const XtFin* fin = XtAs<XtFin>(xt_get_record(r));
    const XtTrimmedCurve* tc = fin ? XtGet<XtTrimmedCurve>(fin->curve) : nullptr;
    const XtSpCurve* sp = tc ? XtGet<XtSpCurve>(tc->basis_curve) : nullptr;
    const XtBCurve* b = sp ? XtGet<XtBCurve>(sp->b_curve) : nullptr;
    const XtNurbsCurve* n = b ? XtGet<XtNurbsCurve>(b->nurbs) : nullptr;
    if (n != nullptr && wanted(*fin, *tc, *sp, *n)) return fin;
  }
  return nullptr;
}

// A fin whose curve is a trimmed 2-D B-spline on its face's own surface, with both trim
// parameters given and an open NURBS curve.
const XtFin* FindFinCurve() {
  return FindFinWithBSplineCurve(
      [](const XtFin& fin, const XtTrimmedCurve& tc, const XtSpCurve& sp, const XtNurbsCurve& n) {
        const XtLoop* loop = XtGet<XtLoop>(fin.loop);
        const XtFace* face = loop ? XtGet<XtFace>(loop->face) : nullptr;
        if (face == nullptr || face->surface != sp.surface || sp.sense != '+') return false;
        if (kXtNullReal == tc.param[0] || kXtNullReal == tc.param[1] || !(tc.param[0] < tc.param[1]))
          return false;
        return n.periodic == 0 && n.closed == 0;
      });
}

// The fin's p-curve on a coedge without edge, with the fin's face current.
struct Converted {
  int result = -1;
  QxSmartPtr<QxCoEdge> coedge{new QxCoEdge()};
};
Converted ConvertFin(const XtFin& fin) {
  const XtSpCurve* sp = XtGet<XtSpCurve>(XtGet<XtTrimmedCurve>(fin.curve)->basis_curve);
  xtconv::ClearBodyCaches();
  xtconv::Body().faceSurfaceIndex = static_cast<std::uint32_t>(sp->surface);
  xtconv::Body().faceSurface = xtconv::ConvertXtSurface(xt_get_node(sp->surface), nullptr);
  Converted out;
  out.result = xtconv::ConvertXtFinCurve(*out.coedge, fin);
  xtconv::Body().faceSurface = nullptr;
  xtconv::Body().faceSurfaceIndex = 0;
  return out;
}

class ConvertFinCurve : public convtest::CorpusStoreTest {};

TEST_F(ConvertFinCurve, MissingTrimParametersAreFoundFromTheTrimPoints) {
  ReadStore("ambovent-ambovent", "1690-20-8300.x_t");
  if (!Ready()) return;
  const XtFin* fin = FindFinCurve();
  ASSERT_NE(fin, nullptr) << "no trimmed fin curve on its face's surface";
  auto* tc = const_cast<XtTrimmedCurve*>(XtGet<XtTrimmedCurve>(fin->curve));
  const double given[2] = {tc->param[0], tc->param[1]};
  struct Case {
    const char* what;
    bool first, second;  // which parameters the file leaves out
  } const cases[] = {{"both given", false, false},
                     {"first missing", true, false},
                     {"second missing", false, true},
                     {"both missing", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tc->param[0] = c.first ? kXtNullReal : given[0];
    tc->param[1] = c.second ? kXtNullReal : given[1];
    Converted made = ConvertFin(*fin);
    ASSERT_EQ(made.result, 0);
    const QxgCurve* uv = made.coedge->GetCurve();
    ASSERT_NE(uv, nullptr);
    EXPECT_NEAR(uv->GetInterval().start, given[0], 1e-6 * std::max(1.0, std::fabs(given[0])));
    EXPECT_NEAR(uv->GetInterval().end, given[1], 1e-6 * std::max(1.0, std::fabs(given[1])));
    EXPECT_TRUE(made.coedge->GetOrientation());  // runs with its p-curve
  }
}

TEST_F(ConvertFinCurve, TrimsOfAPeriodicCurveAreMovedIntoItsRangeByWholePeriods) {
  ReadStore("ambovent-ambovent", "1690-20-8300.x_t");
  if (!Ready()) return;
  const XtFin* fin = FindFinCurve();
  ASSERT_NE(fin, nullptr) << "no trimmed fin curve on its face's surface";
  auto* tc = const_cast<XtTrimmedCurve*>(XtGet<XtTrimmedCurve>(fin->curve));
  auto* nurbs = const_cast<XtNurbsCurve*>(
      XtGet<XtNurbsCurve>(XtGet<XtBCurve>(XtGet<XtSpCurve>(tc->basis_curve)->b_curve)->nurbs));
  double lo = 0, hi = 0;
  ASSERT_EQ(xtconv::GetXtNurbsCurveRange(*nurbs, lo, hi), 0);
  const double period = hi - lo, given[2] = {tc->param[0], tc->param[1]};
  nurbs->periodic = 1;
  struct Case {
    const char* what;
    double shift;  // of both trim parameters
    bool descending;
  } const cases[] = {{"one period above", period, false},
                     {"one period below", -period, false},
                     {"one period above, given against the '+' curve", period, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tc->param[c.descending ? 1 : 0] = given[0] + c.shift;
    tc->param[c.descending ? 0 : 1] = given[1] + c.shift;
    Converted made = ConvertFin(*fin);
    ASSERT_EQ(made.result, 0);
    ASSERT_NE(made.coedge->GetCurve(), nullptr);
    const QxgInterval r = made.coedge->GetCurve()->GetInterval();
    EXPECT_NEAR(r.start, given[0], 1e-9 * period);
    EXPECT_NEAR(r.end, given[1], 1e-9 * period);
    // Trims given against a '+' curve are put in order in the store: the coedge runs with it.
    EXPECT_TRUE(made.coedge->GetOrientation());
    EXPECT_LT(tc->param[0], tc->param[1]);
  }
  nurbs->periodic = 0;
}

// A plane that, like a blend of a kernel that fits its own p-curves, does not keep the file's.
class FittingPlane : public QxgPlane {
 public:
  FittingPlane() : QxgPlane(QxgFrame{}) {}
  QxgSurface* Copy() const override { return new FittingPlane(*this); }
  bool KeepsFinPCurves() const override { return false; }
};

// A fin whose curve is a straight trimmed 2-D B-spline (two poles).
const XtFin* FindStraightFinCurve() {
  return FindFinWithBSplineCurve([](const XtFin&, const XtTrimmedCurve&, const XtSpCurve&,
                                    const XtNurbsCurve& n) { return n.n_vertices == 2; });
}

TEST_F(ConvertFinCurve, OnABlendThatFitsItsOwnPCurvesTheVerticesGiveAStraightOne) {
  ReadStore("ambovent-ambovent", "1690-20-8300.x_t");
  if (!Ready()) return;
  const XtFin* fin = FindStraightFinCurve();
  ASSERT_NE(fin, nullptr) << "no straight fin curve";
  const XtSpCurve* sp = XtGet<XtSpCurve>(XtGet<XtTrimmedCurve>(fin->curve)->basis_curve);
  auto* nurbs = const_cast<XtNurbsCurve*>(XtGet<XtNurbsCurve>(XtGet<XtBCurve>(sp->b_curve)->nurbs));
  QxSmartPtr<QxgSurface> plane(new FittingPlane());
  struct Case {
    const char* what;
    bool withEdge;  // the coedge runs with its edge
    int poles;
    int result;
  } const cases[] = {
      {"with the edge", true, 2, 0}, {"against it", false, 2, 0}, {"not straight", true, 3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xtconv::ClearBodyCaches();
    auto& body = xtconv::Body();
    body.faceSurface = plane.Get();
    body.faceSurfaceIndex = static_cast<std::uint32_t>(sp->surface);
    body.faceOnBlend = true;
    QxSmartPtr<QxCoEdge> coedge(new QxCoEdge());
    QxSmartPtr<QxEdge> edge(new QxEdge());
    edge->SetStartVertex(new QxVertex(QxgVector3d{1, 2, 0}));
    edge->SetEndVertex(new QxVertex(QxgVector3d{4, 6, 0}));
    QxgCurve* line = nullptr;
    ASSERT_EQ(QxgCurve::CreateSegment({1, 2, 0}, {4, 6, 0}, 3, line), 0);
    edge->SetCurve(line);
    ASSERT_EQ(coedge->SetEdge(edge.Get()), 0);
    coedge->SetOrientation(c.withEdge);
    nurbs->n_vertices = c.poles;
    const int result = xtconv::ConvertXtFinCurve(*coedge, *fin);
    nurbs->n_vertices = 2;
    body.faceSurface = nullptr;
    body.faceSurfaceIndex = 0;
    body.faceOnBlend = false;
    EXPECT_EQ(result, c.result);
    if (c.result != 0) continue;
    const QxgCurve* uv = coedge->GetCurve();
    ASSERT_NE(uv, nullptr);
    QxgVector3d a, b;
    ASSERT_EQ(uv->GetEndPoints(&a, &b), 0);
    EXPECT_NEAR(a.x, 1, 1e-9);
    EXPECT_NEAR(a.y, 2, 1e-9);
    EXPECT_NEAR(b.x, 4, 1e-9);
    EXPECT_NEAR(b.y, 6, 1e-9);
    EXPECT_EQ(coedge->GetOrientation(), c.withEdge);  // with its p-curve exactly when with its edge
  }
}

// A closed edge without vertices whose p-curve starts away from where its curve starts cannot
// keep both: once no other fin of the edge is to come, the p-curve goes, and the edge's tolerance.
TEST_F(ConvertFinCurve, AClosedEdgeWhoseFinCurveStartsElsewhereLosesItOnceComplete) {
  ReadStore("ambovent-ambovent", "1690-20-8300.x_t");
  if (!Ready()) return;
  const XtFin* donor = FindFinCurve();
  ASSERT_NE(donor, nullptr) << "no trimmed fin curve on its face's surface";
  const XtSpCurve* sp = XtGet<XtSpCurve>(XtGet<XtTrimmedCurve>(donor->curve)->basis_curve);
  // A ring fin (its own forward, without vertex) of a closed edge with a curve, alone in its loop.
  XtFin* ring = nullptr;
  for (int r = 0; r < xt_get_record_count() && ring == nullptr; ++r) {
    auto* fin = const_cast<XtFin*>(XtAs<XtFin>(xt_get_record(r)));
    const XtEdge* edge = fin ? XtGet<XtEdge>(fin->edge) : nullptr;
    const XtLoop* loop = fin ? XtGet<XtLoop>(fin->loop) : nullptr;
    if (edge != nullptr && edge->curve != 0 && fin->vertex == 0 && fin->forward == fin->index &&
        fin->curve == 0 && loop != nullptr && loop->fin == fin->index && XtGet<XtFin>(fin->other) != nullptr)
      ring = fin;
  }
  ASSERT_NE(ring, nullptr) << "no ring fin";
  auto* other = const_cast<XtFin*>(XtGet<XtFin>(ring->other));
  const XtPtr otherForward = other->forward;
  ring->curve = donor->curve;  // a trace that starts far from the ring's curve
  struct Case {
    const char* what;
    XtPtr otherForward;
    bool kept;
  } const cases[] = {{"the other fin still to come", otherForward, true}, {"no other fin to come", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xtconv::ClearBodyCaches();
    other->forward = c.otherForward;
    auto& body = xtconv::Body();
    body.topologyOnly = false;  // a kept-data conversion before may have left it set
    body.faceSurfaceIndex = static_cast<std::uint32_t>(sp->surface);
    body.faceSurface = xtconv::ConvertXtSurface(xt_get_node(sp->surface), nullptr);
    QxSmartPtr<QxLoop> loop(new QxLoop());
    const int result = xtconv::ConvertXtLoop(*loop, *XtGet<XtLoop>(ring->loop));
    body.faceSurface = nullptr;
    body.faceSurfaceIndex = 0;
    ASSERT_EQ(result, 0);
    ASSERT_EQ(loop->GetCoEdges().GetCount(), 1u);
    const QxCoEdge& coedge = *loop->GetCoEdges()[0];
    ASSERT_NE(coedge.GetEdge(), nullptr);
    ASSERT_NE(coedge.GetEdge()->GetCurve(), nullptr);
    EXPECT_EQ(coedge.GetCurve() != nullptr, c.kept);
    if (!c.kept) {
      EXPECT_EQ(coedge.GetEdge()->GetTolerance(), 0.0);
    }
  }
  other->forward = otherForward;
  ring->curve = 0;
}

// A p-curve across a cylinder's whole window, from its seam to its seam, whose trim runs on past
// its end: the stretch past the end is cut off its start, moved across the seam and appended.
TEST_F(ConvertFinCurve, ATrimPastTheSeamOfAClosedSurfaceGoesOnAcrossIt) {
  ReadStore("ambovent-ambovent", "1690-20-8300.x_t");
  if (!Ready()) return;
  const XtFin* fin = FindFinCurve();
  ASSERT_NE(fin, nullptr) << "no trimmed fin curve on its face's surface";
  auto* tc = const_cast<XtTrimmedCurve*>(XtGet<XtTrimmedCurve>(fin->curve));
  const XtSpCurve* sp = XtGet<XtSpCurve>(tc->basis_curve);
  const xt_node* bNode = xt_get_node(sp->b_curve);
  const XtNurbsCurve* nurbs = XtGet<XtNurbsCurve>(XtAs<XtBCurve>(bNode)->nurbs);
  auto* poles = const_cast<XtBsplineVertices*>(XtGet<XtBsplineVertices>(nurbs->bspline_vertices));
  if (nurbs->rational || nurbs->vertex_dim != 2 || nurbs->n_vertices < 2)
    GTEST_SKIP() << "not a plain 2-D curve";
  // The poles evenly along v = 1 from u = 0 to u = 2 pi: a straight p-curve over the whole window.
  const int n = nurbs->n_vertices;
  for (int i = 0; i < n; ++i) {
    poles->vertices[static_cast<std::size_t>(2 * i)] = 2 * kPi * i / (n - 1);
    poles->vertices[static_cast<std::size_t>(2 * i + 1)] = 1.0;
  }
  double lo = 0, hi = 0;
  ASSERT_EQ(xtconv::GetXtNurbsCurveRange(*nurbs, lo, hi), 0);
  const double length = hi - lo;
  tc->param[0] = lo + 0.5 * length;
  tc->param[1] = hi + 0.25 * length;
  QxSmartPtr<QxgCurve> plain(xtconv::ConvertXtBCurveBounded(bNode, 2, nullptr, false, 0, 0));
  ASSERT_TRUE(plain);
  QxgVector3d from, beyond;
  ASSERT_EQ(plain->EvaluatePoint(tc->param[0], 0, from), 0);
  ASSERT_EQ(plain->EvaluatePoint(lo + 0.25 * length, 0, beyond), 0);
  QxSmartPtr<QxgSurface> cylinder = convtest::WindowedCylinder(10.0, 2.0);
  ASSERT_TRUE(cylinder);
  ASSERT_TRUE(cylinder->IsClosed(1, 0));
  auto& body = xtconv::Body();
  body.faceSurface = cylinder.Get();
  body.faceSurfaceIndex = static_cast<std::uint32_t>(sp->surface);
  QxSmartPtr<QxCoEdge> coedge(new QxCoEdge());
  const int result = xtconv::ConvertXtFinCurve(*coedge, *fin);
  body.faceSurface = nullptr;
  body.faceSurfaceIndex = 0;
  ASSERT_EQ(result, 0);
  const QxgCurve* uv = coedge->GetCurve();
  ASSERT_NE(uv, nullptr);
  QxgVector3d a, b;
  ASSERT_EQ(uv->GetEndPoints(&a, &b), 0);
  EXPECT_NEAR(a.x, from.x, 1e-9);
  EXPECT_NEAR(b.x, beyond.x + 2 * kPi, 1e-9);  // the cut-off stretch, one window on
  EXPECT_NEAR(b.y, 1.0, 1e-9);
  double span = 0;
  ASSERT_EQ(uv->ComputeLength(uv->GetInterval(), 1e-12, span), 0);
  EXPECT_NEAR(span, beyond.x + 2 * kPi - from.x, 1e-7);  // one piece, without a jump back
}

}  // namespace
