// Two blend nodes of one definition (the same kind, radii and spine, on support nodes equal in
// every field, senses included) become blends on the same supports, with the same points; a
// support of the other sense, or radii one unit in the last place apart, keep them apart.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "convert/Internals.h"
#include "convert/TestHooks.h"
#include "kernel/geometry/QxgBlend.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

#include "CorpusStore.h"

namespace {

// Copies the fields of the surface node `from` into `to`, of the same type, but for the links
// of its header; false when they are not both of type T.
template <class T>
bool CopyAs(XtPtr from, XtPtr to) {
  const T* a = XtGet<T>(from);
  T* b = XtGetMutable<T>(to);
  if (a == nullptr || b == nullptr) return false;
  XtSurfaceHeader& head = *b;
  const XtSurfaceHeader saved = head;
  *b = *a;
  head = saved;
  head.sense = a->sense;
  return true;
}

bool CopySurface(XtPtr from, XtPtr to) {
  return CopyAs<XtPlane>(from, to) || CopyAs<XtCylinder>(from, to) || CopyAs<XtCone>(from, to) ||
         CopyAs<XtSphere>(from, to) || CopyAs<XtTorus>(from, to);
}

// A record other than those given whose node has the type of `like`; null when there is none.
const xt_node* OtherOfType(XtPtr like, std::initializer_list<XtPtr> not_these) {
  const xt_node* model = xt_get_node(like);
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const xt_node* record = xt_get_record(r);
    if (record == nullptr || record->data == nullptr || record->type != model->type) continue;
    bool taken = false;
    for (const XtPtr index : not_these)
      taken = taken || record->data->index == index;
    if (!taken) return record;
  }
  return nullptr;
}

// The blends of two nodes, made in that order by a body's conversion from its start.
std::pair<const QxgBlendXt*, const QxgBlendXt*> MadeAfresh(XtPtr first, XtPtr second) {
  xtconv::ClearBodyCaches();
  const auto made = [](XtPtr index) {
    return dynamic_cast<const QxgBlendXt*>(xtconv::ConvertXtSurface(xt_get_node(index), nullptr));
  };
  const QxgBlendXt* a = made(first);
  return {a, made(second)};
}

TEST(ConvertSameBlends, BlendsOfOneDefinitionAreMadeOnTheSameSupports) {
  auto folder = testsupport::CorpusFolder();
  if (!folder) GTEST_SKIP() << "KALVORN_CORPUS is not set";
  SetXtUnitsForTest(1000.0, 1.0);
  XtBlendedEdge* blend = convtest::ReadFirstElementaryBlend(*folder / "solids");
  ASSERT_NE(blend, nullptr);
  xtconv::Body().brep = nullptr;
  const xt_node* other = OtherOfType(blend->index, {blend->index});
  ASSERT_NE(other, nullptr);
  auto* twin = const_cast<XtBlendedEdge*>(XtAs<XtBlendedEdge>(other));
  const xt_node* s0 = OtherOfType(blend->surface[0], {blend->surface[0], blend->surface[1]});
  ASSERT_NE(s0, nullptr);
  const xt_node* s1 = OtherOfType(blend->surface[1], {blend->surface[0], blend->surface[1], s0->data->index});
  ASSERT_NE(s1, nullptr);
  ASSERT_TRUE(CopySurface(blend->surface[0], s0->data->index));
  ASSERT_TRUE(CopySurface(blend->surface[1], s1->data->index));
  {
    XtSurfaceHeader& head = *twin;
    const XtSurfaceHeader saved = head;
    *twin = *blend;
    head = saved;
    head.sense = blend->sense;
  }
  twin->surface = {s0->data->index, s1->data->index};
  auto* support0 = static_cast<XtSurfaceHeader*>(s0->data);

  auto [first, second] = MadeAfresh(blend->index, twin->index);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Support(0), second->Support(0));
  EXPECT_EQ(first->Support(1), second->Support(1));
  double box[4];
  first->GetParameterBox(box);
  for (int k = 0; k <= 4; ++k) {
    const double u = box[0] + 0.25 * k * (box[2] - box[0]);
    QxgVector3d p, q;
    first->Evaluate(u, 0.5, 0, &p);
    second->Evaluate(u, 0.5, 0, &q);
    EXPECT_EQ(p.x, q.x) << "at u " << u;
    EXPECT_EQ(p.y, q.y) << "at u " << u;
    EXPECT_EQ(p.z, q.z) << "at u " << u;
  }

  // Either difference keeps the second blend on its own supports.
  const std::uint8_t sense = support0->sense;
  support0->sense = sense == '+' ? '-' : '+';
  std::tie(first, second) = MadeAfresh(blend->index, twin->index);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  EXPECT_NE(first->Support(0), second->Support(0));
  support0->sense = sense;
  const double radius = twin->range[0];
  twin->range[0] = std::nextafter(radius, 2 * radius);
  std::tie(first, second) = MadeAfresh(blend->index, twin->index);
  ASSERT_TRUE(first != nullptr && second != nullptr);
  EXPECT_NE(first->Support(0), second->Support(0));
  EXPECT_NE(first->Support(1), second->Support(1));
  xtconv::ClearBodyCaches();
  xt_free_store();
}

}  // namespace
