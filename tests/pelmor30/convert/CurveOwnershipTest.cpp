// Who owns a converted curve: the body's cache keeps the curves it caches and hands out copies,
// while an intersection made anew (the blend-boundary route switched off, as an edge whose
// blend boundary misses its vertices asks) is the caller's alone. Neither way leaves a kernel
// block behind once the caller's curve and the caches are gone. A hand-made intersection whose
// surfaces are missing, so that the curve comes from its chart points.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "convert/Internals.h"
#include "convert/TestHooks.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/geometry/QxgCurve.h"
#include "support/TestSupport.h"
#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

constexpr int kIntersection = 2;

// Schema 28101: an INTERSECTION on no surfaces over a CHART of three points between two 'L'
// LIMITs at its ends.
std::string ChartIntersection() {
  Encoder e{Layout::Text};
  e.Preamble("SCH_2810100_28101");
  e.Type(38).Pointer(kIntersection).Int(kIntersection).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  e.Char('+').Pointer(0).Pointer(0).Pointer(3).Pointer(4).Pointer(5);
  e.Type(40).Int(3).Pointer(3).Real(0).Real(1).Int(3).Real(1e-6).Real(0.1).Null().Null();
  e.Real(0).Real(0).Real(0).Real(0.01).Real(0.002).Real(0).Real(0.02).Real(0).Real(0);
  e.Type(41).Int(1).Pointer(4).Char('L').Char('?').Real(0).Real(0).Real(0);
  e.Type(41).Int(1).Pointer(5).Char('L').Char('?').Real(0.02).Real(0).Real(0);
  return e.Terminator().Bytes();
}

class ConvertCurveOwnership : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(BeginXtSession(nullptr), 0);
    SetXtUnitsForTest(1000.0, 1.0);
    const auto path = scratch_.Path() / "intersection.x_t";
    {
      const std::string bytes = ChartIntersection();
      std::ofstream out(path, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::FILE* stream = std::fopen(path.string().c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(xt_read(stream, 0, 1), 0);
    xtconv::ClearBodyCaches();
  }
  void TearDown() override {
    xtconv::Body().skipBlendBoundRoute = false;
    xtconv::ClearBodyCaches();
    (void)EndXtSession();
    xt_free_store();
  }

  QxScopedContext context_;
  testsupport::ScratchFolder scratch_;
};

TEST_F(ConvertCurveOwnership, CopiesOfKeptCurvesAndCurvesMadeAnewLeaveNothingBehind) {
  const xt_node* record = xt_get_node(kIntersection);
  ASSERT_NE(record, nullptr);
  const std::int64_t before = QxgMemoryObject::LiveBlocks();
  for (const bool routeOff : {true, false}) {
    SCOPED_TRACE(routeOff ? "blend-boundary route off" : "blend-boundary route on");
    xtconv::Body().skipBlendBoundRoute = routeOff;
    for (int ask = 0; ask < 2; ++ask) {
      QxSmartPtr<QxgCurve> curve(xtconv::ConvertXtCurveCopy(record, nullptr, true, false, 0, 0));
      ASSERT_TRUE(curve);
    }
    EXPECT_EQ(xtconv::Body().curves.Contains(kIntersection), !routeOff);
    xtconv::ClearBodyCaches();
    EXPECT_EQ(QxgMemoryObject::LiveBlocks(), before);
  }
}

}  // namespace
