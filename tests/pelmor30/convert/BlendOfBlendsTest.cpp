// A blend of type 'E' on a blend shrunk to its spine (range 0, 0) rolls along that spine as a
// ring curve in the degenerate support's place; other blend types cannot use such a support.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/Internals.h"
#include "kernel/geometry/QxgBlend.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

#include "CorpusStore.h"

namespace {

// Two blends of the first corpus solid that has two.
bool FindTwoBlends(const std::filesystem::path& solids, XtBlendedEdge*& a, XtBlendedEdge*& b) {
  return convtest::ReadFirstSolidWhere(solids, [&] {
    a = b = nullptr;
    for (int r = 0; r < xt_get_record_count() && b == nullptr; ++r) {
      auto* blend = const_cast<XtBlendedEdge*>(XtAs<XtBlendedEdge>(xt_get_record(r)));
      if (blend == nullptr || blend->range[0] == 0.0 || blend->range[1] == 0.0) continue;
      (a == nullptr ? a : b) = blend;
    }
    return b != nullptr;
  });
}

TEST(ConvertBlendOfBlends, ADegenerateSupportBecomesARingCurve) {
  REQUIRE_CORPUS(corpus);
  XtBlendedEdge *outer = nullptr, *shrunk = nullptr;
  if (!FindTwoBlends(corpus / "solids", outer, shrunk)) GTEST_SKIP() << "no file with two blends";
  shrunk->range = {0.0, 0.0};
  outer->surface[0] = shrunk->index;
  struct Case {
    std::uint8_t type;
    bool made;
  } const cases[] = {{'E', true}, {'R', false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.type));
    xtconv::ClearBodyCaches();
    outer->type = c.type;
    EXPECT_EQ(xtconv::ConvertXtSurface(xt_get_node(shrunk->index), nullptr), nullptr);  // no blend of its own
    const auto* blend =
        dynamic_cast<const QxgBlendXt*>(xtconv::ConvertXtSurface(xt_get_node(outer->index), nullptr));
    EXPECT_EQ(blend != nullptr, c.made);
    if (blend == nullptr) continue;
    EXPECT_EQ(blend->Support(0), nullptr);  // the ring curve stands in its place
    EXPECT_NE(blend->Support(1), nullptr);
  }
  xtconv::ClearBodyCaches();
  xt_free_store();
}

}  // namespace
