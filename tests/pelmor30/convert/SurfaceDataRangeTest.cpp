// A face on a NURBS surface takes the stored surface data's range where it reaches beyond the
// surface's own box, on a copy of its own; a range inside the box changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "convert/Internals.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

#include "CorpusStore.h"

namespace {

// The first B_SURFACE of the corpus's solids whose surface data gives both ranges.
const xt_node* FindSurfaceWithData(const std::filesystem::path& solids) {
  const xt_node* found = nullptr;
  convtest::ReadFirstSolidWhere(solids, [&] {
    for (int r = 0; r < xt_get_record_count(); ++r) {
      const XtBSurface* b = XtAs<XtBSurface>(xt_get_record(r));
      const XtSurfaceData* d = b ? XtGet<XtSurfaceData>(b->data) : nullptr;
      if (d != nullptr && !xtconv::IsNullReal(d->intervals[0][0]) &&
          !xtconv::IsNullReal(d->intervals[1][0])) {
        found = xt_get_record(r);
        return true;
      }
    }
    return false;
  });
  return found;
}

TEST(ConvertSurfaceDataRange, AFaceWidensItsOwnCopyOnly) {
  REQUIRE_CORPUS(corpus);
  xtconv::ClearBodyCaches();
  const xt_node* record = FindSurfaceWithData(corpus / "solids");
  if (record == nullptr) GTEST_SKIP() << "no B_SURFACE with surface data in the corpus";
  auto* data = const_cast<XtSurfaceData*>(XtGet<XtSurfaceData>(XtAs<XtBSurface>(record)->data));
  QxgSurface* cached = xtconv::ConvertXtSurface(record, nullptr);
  ASSERT_NE(cached, nullptr);
  double box[4];
  cached->GetParameterBox(box);
  const bool uPeriodic = cached->IsPeriodic(1), vPeriodic = cached->IsPeriodic(0);
  if (uPeriodic && vPeriodic) GTEST_SKIP() << "periodic both ways";

  // Inside the box: the face keeps the shared surface.
  data->intervals[0] = {box[0], box[2]};
  data->intervals[1] = {box[1], box[3]};
  QxSmartPtr<QxFace> inside(new QxFace());
  inside->SetSurface(cached);
  xtconv::FitXtSurfaceDataRange(record, *inside);
  EXPECT_EQ(inside->GetSurface(), cached);

  // Beyond it in the non-periodic directions: the face's own copy takes the stored range.
  data->intervals[0] = {box[0] - 0.25, box[2] + 0.25};
  data->intervals[1] = {box[1] - 0.25, box[3] + 0.25};
  QxSmartPtr<QxFace> beyond(new QxFace());
  beyond->SetSurface(cached);
  xtconv::FitXtSurfaceDataRange(record, *beyond);
  ASSERT_NE(beyond->GetSurface(), cached);
  double fitted[4], after[4];
  beyond->GetSurface()->GetParameterBox(fitted);
  cached->GetParameterBox(after);
  for (int i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(after[i], box[i]) << i;  // the shared surface is untouched
  const double expected[4] = {uPeriodic ? box[0] : box[0] - 0.25, vPeriodic ? box[1] : box[1] - 0.25,
                              uPeriodic ? box[2] : box[2] + 0.25, vPeriodic ? box[3] : box[3] + 0.25};
  for (int i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(fitted[i], expected[i]) << i;
  xtconv::ClearBodyCaches();
  xt_free_store();
}

}  // namespace
