// What a converted face records beside its geometry: a tolerance never below its B-rep's, the
// single-loop mark, and on each loop the face's sense, set without turning the loop; that a
// finished body leaves no B-rep current for later reads; and the curve item an edge may keep.
#include <gtest/gtest.h>

#include <cstdio>

#include "Soundness.h"
#include "convert/Internals.h"
#include "convert/TestHooks.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

TEST(ConvertFaceRecord, FaceToleranceIsItsOwnButNeverBelowTheBrep) {
  QxSmartPtr<QxBrepData> brep(QxBrepData::Create(nullptr, 14));
  ASSERT_TRUE(brep);
  brep->SetTolerance(1e-8);
  struct Case {
    double given, expected;
  } const cases[] = {{kXtNullReal, 1e-8}, {0.0, 1e-8}, {1e-6, 1e-6}, {1e-9, 1e-8}};
  xtconv::Body().brep = brep.Get();
  for (const Case& c : cases) {
    XtFace face{};
    face.tolerance = c.given;
    EXPECT_DOUBLE_EQ(xtconv::GetXtFaceTolerance(face), c.expected) << c.given;
  }
  xtconv::Body().brep = nullptr;
}

TEST(ConvertFaceRecord, FacesKeepToleranceLoopMarkAndLoopSense) {
  REQUIRE_CORPUS(corpus);
  QxScopedContext context;
  BeginXtSession(nullptr);
  SetXtUnitsForTest(1000.0, 1.0);
  const auto file = corpus / "solids" / "alino93-handspringrobot" / "body.x_t";
  std::FILE* stream = std::fopen(file.string().c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(xt_read(stream, 1, 1), 0);
  int faces = 0, singleLoop = 0, reversedFaces = 0;
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const xt_node* record = xt_get_record(r);
    if (XtAs<XtBody>(record) == nullptr) continue;
    QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(record, 0, 0));
    // The B-rep data belongs to the model now: nothing may read it as the current one.
    EXPECT_EQ(xtconv::Body().brep, nullptr);
    std::vector<const QxBrepModel*> found;
    convtest::CollectBreps(item.Get(), found);
    for (const QxBrepModel* model : found) {
      EXPECT_TRUE(convtest::CheckBrep(*model, 1e-5).Sound());
      QxTArray<QxFace*> list;
      model->GetBrepData()->GetFaces(list);
      for (std::uint32_t f = 0; f < list.GetCount(); ++f) {
        const QxFace& face = *list[f];
        ++faces;
        EXPECT_GE(face.GetTolerance(), 1e-8);
        const std::uint32_t loops = face.GetLoops().GetCount();
        if (loops == 1) ++singleLoop;
        EXPECT_EQ(face.GetLoopWord(), loops == 1 ? 0 : 1);
        if (!face.GetSense()) ++reversedFaces;
        for (const auto& loop : face.GetLoops())
          EXPECT_EQ(loop->GetOrientationCode(), face.GetSense() ? 1 : 0);
      }
    }
  }
  EndXtSession();
  EXPECT_EQ(faces, 50);
  EXPECT_GT(singleLoop, 0);
  EXPECT_LT(singleLoop, faces);
  EXPECT_GT(reversedFaces, 0);  // both senses are met
}

TEST(ConvertFaceRecord, AnEdgeKeepsACurveAsACurveItem) {
  QxSmartPtr<QxEdge> edge(new QxEdge());
  xtconv::AttachXtEdgeCurveItem(*edge, nullptr);
  EXPECT_EQ(edge->FindAdditionalData(2012), nullptr);
  QxgCurve* made = nullptr;
  ASSERT_EQ(QxgCurve::CreateSegment({0, 0, 0}, {1, 0, 0}, 3, made), 0);
  QxSmartPtr<QxgCurve> line(made);
  xtconv::AttachXtEdgeCurveItem(*edge, line.Get());
  const auto* item = dynamic_cast<const QxCurveItem*>(edge->FindAdditionalData(2012));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetCurve(), line.Get());
}

}  // namespace
