// With one body per face, every face of a solid becomes a B-rep model of its own, and together
// they cover the area of the solid.
#include <gtest/gtest.h>

#include <cstdio>

#include "Soundness.h"
#include "convert/TestHooks.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

TEST(ConvertOneFacePerBody, EveryFaceIsAModelAndTheAreaIsKept) {
  REQUIRE_CORPUS(corpus);
  QxScopedContext context;
  QxReadParameters parameters;
  parameters.mode = QxReadParameters::kOneBodyPerFace;
  BeginXtSession(&parameters);
  SetXtUnitsForTest(1000.0, 1.0);
  const auto file = corpus / "solids" / "alino93-handspringrobot" / "body.x_t";
  std::FILE* stream = std::fopen(file.string().c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(xt_read(stream, 1, 1), 0);
  int models = 0;
  double area = 0;
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const xt_node* record = xt_get_record(r);
    if (XtAs<XtBody>(record) == nullptr) continue;
    QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(record, 0, 0));
    EXPECT_EQ(GetXtLastBodyLostFaces(), 0);
    std::vector<const QxBrepModel*> found;
    convtest::CollectBreps(item.Get(), found);
    for (const QxBrepModel* model : found) {
      EXPECT_EQ(model->GetKind(), 1000058);
      const convtest::Soundness s = convtest::CheckBrep(*model, 1e-5);
      EXPECT_EQ(s.faces, 1);
      EXPECT_TRUE(s.Sound());
      area += s.area;
      ++models;
    }
  }
  EndXtSession();
  EXPECT_EQ(models, 50);
  EXPECT_NEAR(area, 213362.458, 213362.458 * 1e-3);  // the STEP twin's area, in mm²
}

}  // namespace
