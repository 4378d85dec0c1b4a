// Rolling-ball blends on extruded supports whose contacts run on past the ends of the supports'
// profiles: the ball rolls on along each surface's extension (on along the profile's end
// tangent), so the blend keeps its radius there instead of holding its contact at the box's edge.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "CorpusStore.h"
#include "convert/XtConvert.h"
#include "kernel/geometry/QxgBlend.h"
#include "transmit/XtNodes.h"

namespace {

constexpr double kOnSurface = 1e-9;  // metres

class ConvertSweptSupportReach : public convtest::CorpusStoreTest {
 protected:
  // A duct whose blends roll on extruded faces; only some gatherings of the corpus hold it.
  void SetUp() override {
    auto folder = testsupport::CorpusFolder();
    if (!folder) GTEST_SKIP() << "KALVORN_CORPUS is not set";
    if (!std::filesystem::exists(*folder / "solids" / "annex-gasherbrum-k3" / "frostbite_duct.x_t"))
      GTEST_SKIP() << "the corpus holds no frostbite_duct.x_t";
    ReadStore("annex-gasherbrum-k3", "frostbite_duct.x_t");
  }
};

TEST_F(ConvertSweptSupportReach, TheBallKeepsItsRadiusPastAnExtrudedSupportsProfileEnd) {
  if (!Ready()) return;
  // Blends whose contacts on the extruded support (the side given) lie past the support's box;
  // held at the box's edge, their contacts were 6 to 23 mm off the ball.
  struct Case {
    int record, side;
  };
  const Case cases[] = {{6832, 0}, {9730, 1}, {10498, 1}, {11123, 1}, {11136, 1}, {18399, 0}};
  for (const Case& c : cases) {
    const xt_node* record = xt_get_record(c.record);
    const XtBlendedEdge* node = XtAs<XtBlendedEdge>(record);
    ASSERT_NE(node, nullptr) << "record " << c.record;
    ASSERT_EQ(node->type, 'R');
    ASSERT_NE(XtGet<XtSweptSurf>(node->surface[static_cast<std::size_t>(c.side)]), nullptr);
    const auto* blend = dynamic_cast<const QxgBlendXt*>(xtconv::ConvertXtSurface(record, nullptr));
    ASSERT_NE(blend, nullptr);
    double box[4];
    blend->GetParameterBox(box);
    for (int k = 0; k <= 40; ++k) {
      const double u = box[0] + k * (box[2] - box[0]) / 40;
      QxgVector3d contact, centre;
      ASSERT_TRUE(blend->ContactOn(u, c.side, contact, centre)) << "record " << c.record << " at u " << u;
      EXPECT_NEAR((contact - centre).Length(), std::abs(node->range[static_cast<std::size_t>(c.side)]),
                  kOnSurface)
          << "record " << c.record << " at u " << u;
    }
  }
}

}  // namespace
