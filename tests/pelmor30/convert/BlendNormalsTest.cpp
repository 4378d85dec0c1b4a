// The blend-normal check turns a blend face whose normal runs against its neighbours' where they
// meet, and leaves one that agrees with them. The stand-in kernel's blends take their sense from
// the file and never ask for the check; a blend here asks for it.
#include <gtest/gtest.h>

#include <vector>

#include "convert/Internals.h"
#include "convert/TestHooks.h"
#include "kernel/QxContext.h"
#include "kernel/geometry/QxgBlend.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

#include "CorpusStore.h"
#include "Soundness.h"

namespace {

class CheckedBlend : public QxgBlendXt {
 public:
  explicit CheckedBlend(const QxgBlendXt& blend) : QxgBlendXt(blend) {}
  QxgSurface* Copy() const override { return new CheckedBlend(*this); }
  bool NeedsNormalCheck() const override { return true; }
};

// The faces on blends.
std::vector<QxFace*> BlendFaces(const std::vector<const QxBrepModel*>& models) {
  std::vector<QxFace*> out;
  for (const QxBrepModel* model : models) {
    QxTArray<QxFace*> faces;
    model->GetBrepData()->GetFaces(faces);
    for (QxFace* face : faces)
      if (face->GetSurface() != nullptr && face->GetSurface()->IsKindOf(QxClassId::kRollingBallBlend))
        out.push_back(face);
  }
  return out;
}

TEST(ConvertBlendNormals, ABlendTurnedAgainstItsNeighboursIsTurnedBack) {
  auto folder = testsupport::CorpusFolder();
  if (!folder) GTEST_SKIP() << "KALVORN_CORPUS is not set";
  SetXtUnitsForTest(1000.0, 1.0);
  if (convtest::ReadFirstElementaryBlend(*folder / "solids") == nullptr)
    GTEST_SKIP() << "no blend between elementary surfaces in the corpus";
  QxScopedContext context;
  xtconv::ClearBodyCaches();
  xtconv::Body().brep = nullptr;
  std::vector<QxSmartPtr<QxRepresentationItem>> items;
  std::vector<const QxBrepModel*> models;
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const XtBody* body = XtAs<XtBody>(xt_get_record(r));
    if (body == nullptr || XtGet<XtBody>(body->owner) != nullptr) continue;
    items.emplace_back(ConvertXtBodyList(xt_get_record(r), 0, 0));
    convtest::CollectBreps(items.back().Get(), models);
  }
  const std::vector<QxFace*> faces = BlendFaces(models);
  ASSERT_FALSE(faces.empty());
  auto checkAll = [&] {
    for (const QxBrepModel* model : models)
      xtconv::CheckXtBlendNormals(model->GetBrepData());
  };
  for (std::size_t f = 0; f < faces.size(); ++f) {
    SCOPED_TRACE(::testing::Message() << "blend face " << f);
    QxFace* face = faces[f];
    const QxSmartPtr<QxgSurface> original(face->GetSurface());
    const auto& blend = dynamic_cast<const QxgBlendXt&>(*original);
    const bool reversed = blend.IsReversed();
    // As made, the blend agrees with its neighbours and stays.
    face->SetSurface(new CheckedBlend(blend));
    checkAll();
    EXPECT_EQ(face->GetSurface()->IsReversed(), reversed);

    // Turned, it is turned back.
    auto* turned = new CheckedBlend(blend);
    ASSERT_EQ(turned->Reverse(0), 0);
    face->SetSurface(turned);
    checkAll();
    EXPECT_EQ(face->GetSurface()->IsReversed(), reversed);
    face->SetSurface(original.Get());
  }
  xtconv::ClearBodyCaches();
  xt_free_store();
}

}  // namespace
