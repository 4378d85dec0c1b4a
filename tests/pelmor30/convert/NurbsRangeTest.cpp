// The parameter range of a NURBS curve comes from its knots, as its converted curve's interval
// does; knots short of their declared count give no range.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/Internals.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

#include "CorpusStore.h"

namespace {

// Reads the first solid of the corpus that holds a B_CURVE.
bool ReadFirstFileWithBCurves(const std::filesystem::path& solids) {
  return convtest::ReadFirstSolidWhere(solids, [] {
    for (int r = 0; r < xt_get_record_count(); ++r)
      if (XtAs<XtBCurve>(xt_get_record(r)) != nullptr) return true;
    return false;
  });
}

TEST(ConvertNurbsRange, TheKnotRangeIsTheCurvesIntervalAndShortKnotsGiveNone) {
  REQUIRE_CORPUS(corpus);
  xtconv::ClearBodyCaches();
  ASSERT_TRUE(ReadFirstFileWithBCurves(corpus / "solids")) << "no B_CURVE in the corpus";
  int checked = 0;
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const xt_node* record = xt_get_record(r);
    const XtBCurve* b = XtAs<XtBCurve>(record);
    auto* nurbs = b ? const_cast<XtNurbsCurve*>(XtGet<XtNurbsCurve>(b->nurbs)) : nullptr;
    if (nurbs == nullptr) continue;
    QxSmartPtr<QxgCurve> curve(xtconv::ConvertXtBCurveBounded(record, 3, nullptr, false, 0, 0));
    if (!curve) continue;
    double start = 0, end = 0;
    ASSERT_EQ(xtconv::GetXtNurbsCurveRange(*nurbs, start, end), 0);
    EXPECT_DOUBLE_EQ(start, curve->GetInterval().start);
    EXPECT_DOUBLE_EQ(end, curve->GetInterval().end);
    const std::int32_t declared = nurbs->n_knots;
    nurbs->n_knots = declared + 1;  // one knot more than the arrays hold
    EXPECT_EQ(xtconv::GetXtNurbsCurveRange(*nurbs, start, end), -1);
    nurbs->n_knots = declared;
    ++checked;
  }
  xtconv::ClearBodyCaches();
  xt_free_store();
  EXPECT_GT(checked, 0);
}

}  // namespace
