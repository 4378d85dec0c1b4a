// Faces on offsets of B-spline surfaces reach beyond their base's box: the file's edges and the
// charts of its intersections there lie on the offset of the base's linear extension. Each such
// face takes a box of its own that holds its edges, so that they lie on it.
#include <gtest/gtest.h>

#include <vector>

#include "CorpusStore.h"
#include "Soundness.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"

namespace {

constexpr double kOnFace = 1e-3;  // model lengths (mm): a micrometre

class ConvertOffsetReach : public convtest::CorpusStoreTest {
 protected:
  // Two offset faces of this shell run up to 0.9 mm beyond the box of the triangular patch they
  // are offset from, around the patch's collapsed corner.
  void SetUp() override { ReadStore("khongwir-biox", "Assembly.x_t"); }
};

TEST_F(ConvertOffsetReach, EdgesOfFacesBeyondTheirBasesBoxLieOnTheirFaces) {
  if (!Ready()) return;
  QxScopedContext context;
  int bodies = 0, offsetFaces = 0;
  convtest::ForEachConvertedModel(true, [&](const xt_node& record, const QxBrepModel& model) {
    ++bodies;
    const convtest::Soundness s = convtest::CheckBrep(model, kOnFace);
    // Vertices here carry tolerances of up to 2 mm, which this check does not read.
    EXPECT_EQ(s.offFace, 0) << "body " << record.data->index;
    EXPECT_LT(s.worstGap, kOnFace) << "body " << record.data->index;
    QxTArray<QxFace*> faces;
    model.GetBrepData()->GetFaces(faces);
    for (std::uint32_t f = 0; f < faces.GetCount(); ++f)
      if (faces[f]->GetSurface() && faces[f]->GetSurface()->IsKindOf(QxClassId::kOffsetSurface))
        ++offsetFaces;
  });
  EXPECT_EQ(bodies, 8);
  EXPECT_GE(offsetFaces, 4);
}

}  // namespace
