// A body of many faces, some of which fail (in their surface, or in a fin once the loop's other
// coedges were made): the faces that can be made form a B-rep whose loops close on edges that
// lie on them, with the area they should have; only the whole body is closed. The same prism,
// 10,000 and 100,000 faces large, times the conversion in bench/convert.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "Soundness.h"
#include "convert/TestHooks.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "support/TestSupport.h"
#include "support/xt/XtPrism.h"
#include "transmit/Transmit.h"

namespace {

constexpr double kMetresToModel = 1000.0;
constexpr double kPi = 3.14159265358979323846;

class ConvertManyFaces : public ::testing::Test {
 protected:
  // Writes, reads and converts the prism; the item, or null.
  QxSmartPtr<QxRepresentationItem> Convert(const xtenc::PrismBody& body) {
    EXPECT_EQ(BeginXtSession(nullptr), 0);
    const auto path = scratch_.Path() / "prism.x_t";
    {
      const std::string text = xtenc::Prism(body);
      std::ofstream out(path, std::ios::binary);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    std::FILE* stream = std::fopen(path.string().c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr) return {};
    EXPECT_EQ(xt_read(stream, 0, 1), 0);
    SetXtUnitsForTest(1000.0, 1.0);
    return QxSmartPtr<QxRepresentationItem>(ConvertXtBodyList(xt_get_node(1), 0, 0));
  }
  void TearDown() override { EndXtSession(); }

  QxScopedContext context_;
  testsupport::ScratchFolder scratch_;
};

TEST_F(ConvertManyFaces, PrismsKeepEveryFaceThatCanBeMade) {
  using xtenc::PrismFailure;
  const struct {
    int sides, failEvery;
    PrismFailure failure;
    int lost;
  } cases[] = {{12, 0, PrismFailure::Surface, 0},
               {30, 10, PrismFailure::Surface, 3},
               {101, 10, PrismFailure::Fin, 11},
               {1001, 10, PrismFailure::Fin, 101}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sides);
    const xtenc::PrismBody body{c.sides, c.failEvery, c.failure};
    auto item = Convert(body);
    EXPECT_EQ(GetXtLastBodyLostFaces(), c.lost);
    std::vector<const QxBrepModel*> models;
    convtest::CollectBreps(item.Get(), models);
    ASSERT_EQ(models.size(), 1u);
    const convtest::Soundness s = convtest::CheckBrep(*models[0], 1e-5);
    EXPECT_EQ(s.faces, c.sides + 2 - c.lost);
    EXPECT_EQ(s.openLoops + s.badEnds + s.offFace + s.curveless, 0) << (s.notes.empty() ? "" : s.notes[0]);
    EXPECT_EQ(s.closed, c.lost == 0);
    const double area = xtenc::PrismArea(body) * kMetresToModel * kMetresToModel;
    EXPECT_NEAR(s.area, area, 1e-9 * area);
    if (c.lost == 0) {
      const double polygon = 0.5 * c.sides * body.radius * body.radius * std::sin(2 * kPi / c.sides);
      const double volume = polygon * body.height * kMetresToModel * kMetresToModel * kMetresToModel;
      EXPECT_NEAR(s.volume, volume, 1e-9 * volume);
    }
    EndXtSession();
  }
}

}  // namespace
