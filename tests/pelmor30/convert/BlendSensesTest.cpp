// A rolling-ball blend records whether each support and its spine ran against their own senses
// when it was made.
#include <gtest/gtest.h>

#include "convert/Internals.h"
#include "convert/TestHooks.h"
#include "kernel/geometry/QxgBlend.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

#include "CorpusStore.h"

namespace {

// Each of the four sense pairs is written into the support nodes already in the store, and the
// blend is converted again from them. The file's own senses therefore do not limit which cases are
// covered.
TEST(ConvertBlendSenses, TheBlendRecordsTheReversedValuesOfItsSupportsAndSpine) {
  auto folder = testsupport::CorpusFolder();
  if (!folder) GTEST_SKIP() << "KALVORN_CORPUS is not set";
  SetXtUnitsForTest(1000.0, 1.0);
  XtBlendedEdge* blend = convtest::ReadFirstElementaryBlend(*folder / "solids");
  if (blend == nullptr) GTEST_SKIP() << "no blend between elementary surfaces in the corpus";
  xtconv::Body().brep = nullptr;
  XtSurfaceHeader* first = convtest::ElementarySurface(blend->surface[0]);
  XtSurfaceHeader* second = convtest::ElementarySurface(blend->surface[1]);
  // The nodes are edited in place, so the file's senses are kept here and put back after the loop.
  const std::uint8_t senses[2] = {first->sense, second->sense};
  for (const char s1 : {'+', '-'})
    for (const char s2 : {'+', '-'}) {
      SCOPED_TRACE(std::string(1, s1) + s2);
      first->sense = static_cast<std::uint8_t>(s1);
      second->sense = static_cast<std::uint8_t>(s2);
      // Without this, the blend and supports converted for the previous pair could be handed back.
      xtconv::ClearBodyCaches();
      int spineReversed = 0;
      // The spine's flag is taken from its own conversion, as its sense is left as the file has
      // it.
      ASSERT_NE(xtconv::ConvertXtCurve(xt_get_node(blend->spine), &spineReversed, true, false, 0, 0),
                nullptr);
      const auto* made =
          dynamic_cast<const QxgBlendXt*>(xtconv::ConvertXtSurface(xt_get_node(blend->index), nullptr));
      ASSERT_NE(made, nullptr);
      // For '-' and '+' this is true, false, then the spine's flag.
      const std::array<bool, 3> expected = {s1 == '-', s2 == '-', spineReversed != 0};
      EXPECT_EQ(made->GetReversedValues(), expected);
    }
  first->sense = senses[0];
  second->sense = senses[1];
  xtconv::ClearBodyCaches();
  xt_free_store();
}

}  // namespace
