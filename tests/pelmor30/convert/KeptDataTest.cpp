// Kept parsed data: with the option, a body's B-rep data carries its transmit text, which reads
// back as the same faces, and its faces are made without surfaces for the host to rebuild. A
// later read without the option, one body per face, makes every face with its surface again.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Soundness.h"
#include "convert/TestHooks.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

constexpr int kFaceType = 14;

int ReadFile(const std::filesystem::path& file) {
  std::FILE* stream = std::fopen(file.string().c_str(), "rb");
  if (stream == nullptr) return -1000;
  return xt_read(stream, 1, 1);
}

int CountRecords(std::uint32_t type) {
  int n = 0;
  for (int r = 0; r < xt_get_record_count(); ++r)
    n += xt_get_record(r)->type == type ? 1 : 0;
  return n;
}

// Converts every body of the file with these read parameters.
std::vector<QxSmartPtr<QxRepresentationItem>> ConvertBodies(const std::filesystem::path& file,
                                                            const QxReadParameters& parameters) {
  std::vector<QxSmartPtr<QxRepresentationItem>> items;
  EXPECT_EQ(BeginXtSession(&parameters), 0);
  SetXtUnitsForTest(1000.0, 1.0);
  EXPECT_EQ(ReadFile(file), 0);
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const xt_node* record = xt_get_record(r);
    if (XtAs<XtBody>(record) != nullptr) items.emplace_back(ConvertXtBodyList(record, 0, 0));
  }
  return items;
}

std::vector<QxFace*> FacesOf(const QxBrepModel& model) {
  QxTArray<QxFace*> faces;
  model.GetBrepData()->GetFaces(faces);
  return {faces.begin(), faces.end()};
}

TEST(ConvertKeptData, BodiesKeepTheirTextAndALaterReadMakesSurfacesAgain) {
  REQUIRE_CORPUS(corpus);
  const auto file = corpus / "solids" / "alino93-handspringrobot" / "body.x_t";
  testsupport::ScratchFolder scratch;
  QxScopedContext context;

  QxReadParameters keep;
  keep.keepParsedData = 1;
  std::vector<std::string> texts;
  std::vector<int> faceCounts;
  for (const auto& item : ConvertBodies(file, keep)) {
    std::vector<const QxBrepModel*> models;
    convtest::CollectBreps(item.Get(), models);
    for (const QxBrepModel* model : models) {
      const auto* kept = dynamic_cast<const KvParsedData*>(
          model->GetBrepData()->FindAdditionalData(KvParsedData::kAdditionalDataType));
      ASSERT_NE(kept, nullptr);
      EXPECT_GT(kept->GetXtIndex(), 0);
      texts.push_back(kept->GetText());
      const auto faces = FacesOf(*model);
      faceCounts.push_back(static_cast<int>(faces.size()));
      for (const QxFace* face : faces)
        EXPECT_EQ(face->GetSurface(), nullptr);
    }
  }
  EndXtSession();
  ASSERT_FALSE(texts.empty());

  // Each kept text reads back on its own, with the faces of its model.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const auto path = scratch.Path() / "kept.x_t";
    {
      std::ofstream out(path, std::ios::binary);
      out.write(texts[i].data(), static_cast<std::streamsize>(texts[i].size()));
    }
    xt_init_store();
    ASSERT_EQ(ReadFile(path), 0);
    EXPECT_EQ(CountRecords(kFaceType), faceCounts[i]);
    xt_free_store();
  }

  QxReadParameters perFace;
  perFace.mode = QxReadParameters::kOneBodyPerFace;
  double area = 0;
  int models = 0;
  for (const auto& item : ConvertBodies(file, perFace)) {
    std::vector<const QxBrepModel*> found;
    convtest::CollectBreps(item.Get(), found);
    for (const QxBrepModel* model : found) {
      for (const QxFace* face : FacesOf(*model))
        EXPECT_NE(face->GetSurface(), nullptr);
      EXPECT_EQ(model->GetBrepData()->FindAdditionalData(KvParsedData::kAdditionalDataType), nullptr);
      area += convtest::CheckBrep(*model, 1e-5).area;
      ++models;
    }
  }
  EndXtSession();
  EXPECT_EQ(models, 50);
  EXPECT_NEAR(area, 213362.458, 213362.458 * 1e-3);  // the STEP twin's area, in mm²
}

TEST(ConvertKeptData, AFailedSaveBeforeHandDoesNotCostLaterBodiesTheirText) {
  REQUIRE_CORPUS(corpus);
  QxScopedContext context;
  QxReadParameters keep;
  keep.keepParsedData = 1;
  ASSERT_EQ(BeginXtSession(&keep), 0);
  SetXtUnitsForTest(1000.0, 1.0);
  ASSERT_EQ(ReadFile(corpus / "solids" / "alino93-handspringrobot" / "body.x_t"), 0);
  // A save to a layout that does not exist fails and leaves the library's status negative.
  ASSERT_LT(xt_save(9, "unused.x_t", 0), 0);
  ASSERT_LT(xt_get_status(), 0);
  int bodies = 0;
  convtest::ForEachConvertedModel(false, [&bodies](const xt_node&, const QxBrepModel& model) {
    EXPECT_NE(model.GetBrepData()->FindAdditionalData(KvParsedData::kAdditionalDataType), nullptr);
    ++bodies;
  });
  EndXtSession();
  EXPECT_GT(bodies, 0);
}

}  // namespace
