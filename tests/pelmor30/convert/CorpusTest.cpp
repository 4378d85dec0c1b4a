// Every body of every real transmit file converts into a sound B-rep, and where a STEP twin
// gives the area and volume of the file's solids, the converted bodies match them to 0.1 %
// (through the driver, which places every instance, for assemblies).
// Prints one line per file with the figures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "Soundness.h"
#include "convert/TestHooks.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxModel.h"
#include "kernel/QxWalk.h"
#include "measure/BrepMeasure.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

constexpr double kTwinTolerance = 1e-3;  // relative
constexpr double kMetresToModel = 1000.0;

struct Twin {
  double area = 0, volume = 0;
};

std::optional<double> NumberAfter(const std::string& text, const std::string& key) {
  const auto at = text.find("\"" + key + "\"");
  if (at == std::string::npos) return std::nullopt;
  const auto colon = text.find(':', at);
  if (colon == std::string::npos) return std::nullopt;
  return std::strtod(text.c_str() + colon + 1, nullptr);
}

std::optional<Twin> TwinOf(const std::filesystem::path& file) {
  std::ifstream in(std::filesystem::path(file).replace_extension(".json"));
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  auto area = NumberAfter(text.str(), "area"), volume = NumberAfter(text.str(), "volume");
  if (!area || !volume) return std::nullopt;
  return Twin{*area * kMetresToModel * kMetresToModel,
              *volume * kMetresToModel * kMetresToModel * kMetresToModel};
}

int ReadTransmitFile(const std::filesystem::path& path) {
  std::FILE* stream = std::fopen(path.string().c_str(), "rb");
  if (stream == nullptr) return 1000;
  return xt_read(stream, 1, 1);
}

// The top-level bodies of the store: BODY nodes that no other body owns.
std::vector<const xt_node*> TopBodies() {
  std::vector<const xt_node*> out;
  for (int r = 0; r < xt_get_record_count(); ++r) {
    const xt_node* record = xt_get_record(r);
    const XtBody* body = XtAs<XtBody>(record);
    if (body == nullptr || XtGet<XtBody>(body->owner) != nullptr) continue;
    out.push_back(record);
  }
  return out;
}

// Whether the store places bodies through instances: its twin then counts each body once per
// placement, which only the driver's read below repeats.
bool PlacesInstances() {
  for (int r = 0; r < xt_get_record_count(); ++r)
    if (XtAs<XtInstance>(xt_get_record(r)) != nullptr) return true;
  return false;
}

TEST(ConvertCorpus, EveryBodyIsSoundAndMatchesItsTwin) {
  // Converting every real solid takes minutes while one of them still converts slowly, so this
  // runs on request rather than in every build.
  if (!std::getenv("KALVORN_CONVERT_CORPUS")) GTEST_SKIP() << "set KALVORN_CONVERT_CORPUS to run it";
  REQUIRE_CORPUS(corpus);
  auto files = testsupport::FilesBelow(corpus / "solids", {".x_t", ".x_b", ".xmt_txt", ".xmt_bin"});
  ASSERT_FALSE(files.empty());
  QxScopedContext context;
  SetXtUnitsForTest(1000.0, 1.0);
  int bodiesTotal = 0, soundTotal = 0, filesWhole = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    xt_init_store();
    ASSERT_EQ(ReadTransmitFile(file), 0);
    int bodies = 0, sound = 0, faces = 0, lost = 0;
    double area = 0, volume = 0, gap = 0;
    std::string firstFault;
    for (const xt_node* record : TopBodies()) {
      QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(record, 0, 0));
      lost += GetXtLastBodyLostFaces();
      std::vector<const QxBrepModel*> models;
      convtest::CollectBreps(item.Get(), models);
      if (models.empty()) {
        ++bodies;
        if (firstFault.empty()) firstFault = "body " + std::to_string(record->data->index) + " not converted";
        continue;
      }
      for (const QxBrepModel* model : models) {
        ++bodies;
        const convtest::Soundness s = convtest::CheckBrep(*model, 1e-5);
        faces += s.faces;
        area += s.area;
        if (s.solid) volume += s.volume;
        gap = std::max(gap, s.worstGap);
        if (s.Sound())
          ++sound;
        else if (firstFault.empty())
          firstFault = "body " + std::to_string(record->data->index) + (s.closed ? "" : " open ") +
                       (s.notes.empty() ? std::string() : " " + s.notes.front());
      }
    }
    const auto twin = TwinOf(file);
    const bool placed = PlacesInstances();
    std::printf("%-62s bodies %3d sound %3d faces %5d lost %3d area %14.6g volume %14.6g gap %.2g",
                file.lexically_relative(corpus).string().c_str(), bodies, sound, faces, lost, area, volume,
                gap);
    if (twin)
      std::printf("  twin %.6g %.6g (%+.4f%% %+.4f%%)%s", twin->area, twin->volume,
                  100 * (area / twin->area - 1), 100 * (volume / twin->volume - 1),
                  placed ? " of the placed bodies" : "");
    std::printf("%s%s\n", firstFault.empty() ? "" : "  FIRST FAULT: ", firstFault.c_str());
    EXPECT_EQ(sound, bodies) << firstFault;
    EXPECT_EQ(lost, 0);
    if (twin && !placed) {
      EXPECT_NEAR(area / twin->area, 1.0, kTwinTolerance);
      EXPECT_NEAR(volume / twin->volume, 1.0, kTwinTolerance);
    }
    bodiesTotal += bodies;
    soundTotal += sound;
    filesWhole += (sound == bodies && lost == 0);
    xt_free_store();
  }
  std::printf("files %zu whole %d; bodies %d sound %d\n", files.size(), filesWhole, bodiesTotal, soundTotal);
}

}  // namespace

namespace {

// Through the driver, as a smart solid is read: assemblies expanded, every instance placed.
TEST(ConvertCorpus, WholeFilesMatchTheirTwinsThroughTheDriver) {
  // Converting every real solid takes minutes while one of them still converts slowly, so this
  // runs on request rather than in every build.
  if (!std::getenv("KALVORN_CONVERT_CORPUS")) GTEST_SKIP() << "set KALVORN_CONVERT_CORPUS to run it";
  REQUIRE_CORPUS(corpus);
  QxScopedContext context;
  for (const auto& file :
       testsupport::FilesBelow(corpus / "solids", {".x_t", ".x_b", ".xmt_txt", ".xmt_bin"})) {
    const auto twin = TwinOf(file);
    if (!twin) continue;
    SCOPED_TRACE(file.string());
    QxModelFile model;
    context.Get().SetCurrentModelFile(&model);
    BeginXtSession(nullptr);
    ASSERT_EQ(ReadTransmitFile(file), 0);
    const XtConversionUnits units{1000.0, 1.0, 0, 0};
    EXPECT_EQ(ConvertXtToModel(&model, &units), 0);
    EndXtSession();
    double area = 0, volume = 0;
    int placed = 0;
    for (const auto& entry : model.GetEntries())
      for (const auto& product : entry->GetProducts())
        QxWalkModel(*product, [&](const QxWalkNode& node) {
          if (const auto* brep = QxDynamicCast<const QxBrepModel>(node.item)) {
            const measure::BrepMeasure m = measure::MeasureBrepModel(*brep, node.world);
            area += m.area;
            volume += m.volume;
            ++placed;
          }
          return true;
        });
    context.Get().SetCurrentModelFile(nullptr);
    std::printf("%-62s placed bodies %4d area %14.6g volume %14.6g twin %.6g %.6g (%+.4f%% %+.4f%%)\n",
                file.lexically_relative(corpus).string().c_str(), placed, area, volume, twin->area,
                twin->volume, 100 * (area / twin->area - 1), 100 * (volume / twin->volume - 1));
    EXPECT_NEAR(area / twin->area, 1.0, kTwinTolerance);
    EXPECT_NEAR(volume / twin->volume, 1.0, kTwinTolerance);
  }
}

}  // namespace
