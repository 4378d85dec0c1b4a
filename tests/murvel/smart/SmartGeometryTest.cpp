// Smart solids by both routes: the host's loader when it accepts the file, else the own reader
// and conversion; damaged buffers cost only their element; the temporary file never stays; a
// geometry property's solid of the own route is placed at a thousandth of the unit scale.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Capture.h"
#include "TemporaryFolder.h"
#include "base/IoAndProgress.h"
#include "dgn/DgnProperty.h"
#include "dgn/DgnSmartGeometry.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "kernel/QxTransformation.h"
#include "kernel/QxWalk.h"
#include "kernel/topology/QxBrep.h"
#include "measure/BrepMeasure.h"
#include "murvel/model/geometry/DgnGeometryCreator.h"
#include "murvel/model/geometry/body/DgnElemSmartGeometryReader.h"
#include "murvel/plugin/ElementStatistics.h"
#include "murvel/plugin/HostReadContext.h"
#include "murvel/utils/DgnPerFileLogger.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"
#include "support/xt/XtEncoder.h"

namespace {

namespace fs = std::filesystem;
using murvel::model::geometry::body::CreatePropertyGeometryTransformation;
using murvel::model::geometry::body::DgnElemSmartGeometryReader;
using murvel::model::geometry::body::FindPartDefinitionSlot;
using murvel::model::geometry::body::kSmartRouteHostLoader;
using murvel::model::geometry::body::kSmartRouteOwn;
using murvel::utils::DgnPerFileLogger;

constexpr std::uint32_t kRouteUnset = 55;
constexpr std::uint32_t kSmartSolidType = 19 + 19;  // DGN type 38
constexpr std::uint32_t kNotRecognisedCode = 41;

void Fill(DGNSmartGeometryInterface& element, const std::vector<unsigned char>& bytes) {
  std::uint8_t* room = element.Grow(bytes.size());
  ASSERT_NE(room, nullptr);
  std::copy(bytes.begin(), bytes.end(), room);
}

// A transmit file of one BODY without shells or regions (schema 13006, text layout): small,
// but a root that the conversion makes an occurrence of.
std::vector<unsigned char> BareBody() {
  xtenc::Encoder e(xtenc::Layout::Text);
  e.Preamble("SCH_9900000_13006");
  e.Type(12).Pointer(1).Int(200);
  e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);  // attributes, owner, links
  e.Real(1000).Real(1e-8);                                              // res_size, res_linear
  e.Pointer(0).Pointer(0).Pointer(0).Byte(4).Pointer(0).Byte(1).Byte(0);
  e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);  // shell .. region
  e.Terminator();
  return {e.Bytes().begin(), e.Bytes().end()};
}

// Everything a smart-solid read needs of a read in progress: a kernel context, read
// parameters, a report object, captured messages, and a temporary folder of its own so that
// a file left behind is seen.
class SmartGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    murvel::HostReadContext::SetReadParameters(&parameters_);
    murvel::HostReadContext::SetReportObject(&report_);
    QxSetFileLoader(nullptr);
  }
  void TearDown() override {
    QxSetFileLoader(nullptr);
    murvel::HostReadContext::SetReadParameters(nullptr);
    murvel::HostReadContext::SetReportObject(nullptr);
  }

  std::size_t TempFilesLeft() const { return temp_.FilesLeft(); }
  std::uint32_t Count(std::uint32_t code) const {
    std::uint32_t n = 0;
    for (const auto& [key, count] : logger_.Entries())
      if (static_cast<std::uint32_t>(key.code) == code) n += count;
    return n;
  }
  std::vector<std::string> Messages(std::uint32_t code) const {
    std::vector<std::string> out;
    for (const auto& [key, count] : logger_.Entries())
      if (static_cast<std::uint32_t>(key.code) == code) out.push_back(key.message);
    return out;
  }

  // Reads `bytes` with no host loader: the own route converts them into a fresh model file,
  // leaves the current one as it was, and gives an occurrence of the result (null if not).
  QxSmartPtr<QxRepresentationItem> ReadByOwnRoute(const std::vector<unsigned char>& bytes) {
    context_.Get().SetCurrentModelFile(&current_);
    DGNElemSmartGeometry element(true, true);
    Fill(element, bytes);
    QxSmartPtr<QxRepresentationItem> item;
    std::uint32_t route = kRouteUnset;
    EXPECT_TRUE(DgnElemSmartGeometryReader(&logger_).Read(element, item, route).IsOk());
    EXPECT_EQ(route, kSmartRouteOwn);
    EXPECT_EQ(context_.Get().GetCurrentModelFile(), &current_);
    EXPECT_TRUE(current_.GetEntries().IsEmpty());
    const auto* wrapped = QxDynamicCast<QxOccurrenceItem>(item.Get());
    EXPECT_NE(wrapped, nullptr);
    if (!wrapped || !wrapped->GetOccurrence()) return nullptr;
    return item;
  }

  smarttest::TemporaryFolder temp_;
  QxScopedContext context_;
  murveltest::CapturedMessages captured_;
  QxReadParameters parameters_;
  QxLoadReport report_;
  DgnPerFileLogger logger_{TString("smart.dgn")};
  QxModelFile current_;
};

// A host loader that makes one product whose part holds `items`, and notes what it was given.
struct HostLoader {
  std::vector<QxSmartPtr<QxRepresentationItem>> items;
  QxSmartPtr<QxPartDefinition> part;
  std::vector<unsigned char> seen;
  fs::path file;
  int modellerType = 0;
  int calls = 0;

  void Install() {
    QxSetFileLoader([this](const QxWideString& path, int type, QxModelFile&,
                           QxTArray<QxSmartPtr<QxModelFileEntry>>& entries) {
      ++calls;
      modellerType = type;
      file = fs::path(TString(path.Text()).CStr());
      seen = testsupport::ReadWholeFile(file);
      part = new QxPartDefinition;
      for (const auto& item : items)
        (void)part->AddItem(item.Get());
      QxSmartPtr<QxProductOccurrence> product(new QxProductOccurrence(nullptr));
      product->SetPartDefinition(part.Get());
      QxSmartPtr<QxModelFileEntry> entry(new QxModelFileEntry);
      entry->GetProducts().Add(product);
      entries.Add(entry);
      return 0;
    });
  }
};

TEST_F(SmartGeometry, HostLoaderGivesItsFirstItemAndKeepsTheRest) {
  HostLoader host;
  host.items = {new QxPoint(1, 2, 3), new QxPoint(4, 5, 6)};
  host.Install();
  DGNElemSmartGeometry element(true, true);
  const std::vector<unsigned char> bytes{'n', 'o', 't', ' ', 'r', 'e', 'a', 'd', 0, 7};
  Fill(element, bytes);
  QxSmartPtr<QxRepresentationItem> item;
  std::uint32_t route = kRouteUnset;
  ASSERT_TRUE(DgnElemSmartGeometryReader(&logger_).Read(element, item, route).IsOk());
  EXPECT_EQ(route, kSmartRouteHostLoader);
  EXPECT_EQ(item.Get(), host.items[0].Get());
  ASSERT_EQ(host.part->GetItems().GetCount(), 1u);
  EXPECT_EQ(host.part->GetItems()[0].Get(), host.items[1].Get());
  EXPECT_EQ(host.seen, bytes);  // the file held the buffer byte for byte
  EXPECT_EQ(host.modellerType, 55);
  // The file was made where the test looks for what stays behind.
  EXPECT_TRUE(fs::equivalent(host.file.parent_path(), temp_.Path())) << host.file;
  EXPECT_EQ(TempFilesLeft(), 0u);
}

// A buffer that is no transmit file: refused by the host (or accepted without an item), then
// refused by the own reader. The element fails with its status counted; nothing stays behind.
TEST_F(SmartGeometry, UnreadableBuffersFailAndAreCounted) {
  std::vector<unsigned char> truncated = testsupport::SmallestCorpusSolid();
  if (truncated.empty()) truncated = BareBody();
  truncated.resize(truncated.size() / 3);
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    bool hostAcceptsWithoutItem;
  } cases[] = {
      {"text", {'g', 'a', 'r', 'b', 'a', 'g', 'e', '\n'}, false},
      {"binary", std::vector<unsigned char>(4096, 0xFF), false},
      {"host gives no item", {'P', 'S', '\n', 0, 1, 2}, true},
      {"cut transmit file", truncated, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostLoader host;
    if (c.hostAcceptsWithoutItem) host.Install();
    DGNElemSmartGeometry element(true, true);
    Fill(element, c.bytes);
    const std::uint32_t before = Count(kNotRecognisedCode);
    QxSmartPtr<QxRepresentationItem> item;
    std::uint32_t route = kRouteUnset;
    const DgnError result = DgnElemSmartGeometryReader(&logger_).Read(element, item, route);
    EXPECT_EQ(result.GetCode(), static_cast<std::uint32_t>(kDgnFailedToBuildGeometry));
    EXPECT_FALSE(item);
    EXPECT_EQ(route, kRouteUnset);
    EXPECT_EQ(Count(kNotRecognisedCode), before + 1);
    EXPECT_EQ(host.calls, c.hostAcceptsWithoutItem ? 1 : 0);
    EXPECT_EQ(TempFilesLeft(), 0u);
    QxSetFileLoader(nullptr);
  }
  // A file that cannot be reopened is no success either.
  QxSmartPtr<QxRepresentationItem> item;
  const TString missing((temp_.Path() / "gone").string().c_str());
  EXPECT_EQ(DgnElemSmartGeometryReader(&logger_).ConvertParasolidFile(missing, 0, item).GetCode(),
            static_cast<std::uint32_t>(kCantOpenFile));
  EXPECT_FALSE(item);
  for (const std::string& message : Messages(kNotRecognisedCode))
    EXPECT_EQ(message.rfind("Parasolid format not recognized in smart solid(s) with PS Error: ", 0), 0u);
}

// Through the dispatcher: a damaged solid counts as failed, an empty buffer counts nowhere.
TEST_F(SmartGeometry, DispatcherCountsDamagedSolidsAsFailedAndEmptyOnesNowhere) {
  murvel::ClearElementStatistics();
  murvel::model::geometry::DgnGeometryCreator creator(&logger_, 1.0);
  DGNElemSmartGeometry damaged(true, true);
  damaged.elementHeader.type = kSmartSolidType;
  Fill(damaged, {'x', 'y', 'z'});
  QxSmartPtr<QxRepresentationItem> item;
  EXPECT_FALSE(creator.CreateRepresentationItem(&damaged, item, true).IsOk());
  EXPECT_FALSE(item);
  DGNElemSmartGeometry empty(true, true);
  empty.elementHeader.type = kSmartSolidType;
  EXPECT_TRUE(creator.CreateRepresentationItem(&empty, item, true).IsOk());
  EXPECT_FALSE(item);
  EXPECT_EQ(murvel::GetElementStatistic(kSmartSolidType, murvel::kFailed), 1u);
  EXPECT_EQ(murvel::GetElementStatistic(kSmartSolidType, murvel::kConverted), 0u);
  EXPECT_EQ(TempFilesLeft(), 0u);
}

// The sum of the signed volumes of the B-reps below `item`, placed by its transformations.
double VolumeOf(QxRepresentationItem* item, int& breps) {
  QxSmartPtr<QxPartDefinition> part(new QxPartDefinition);
  (void)part->AddItem(item);
  QxSmartPtr<QxProductOccurrence> root(new QxProductOccurrence(nullptr));
  root->SetPartDefinition(part.Get());
  double volume = 0.0;
  breps = 0;
  QxWalkModel(*root, [&](const QxWalkNode& node) {
    if (const auto* model = QxDynamicCast<const QxBrepModel>(node.item)) {
      const measure::BrepMeasure m = measure::MeasureBrepModel(*model, node.world);
      volume += m.volume;
      ++breps;
    }
    return true;
  });
  return volume;
}

TEST_F(SmartGeometry, RefusedByTheHostABareBodyBecomesAnOccurrenceOfAFreshModelFile) {
  const QxSmartPtr<QxRepresentationItem> item = ReadByOwnRoute(BareBody());
  ASSERT_TRUE(item);
  EXPECT_EQ(TempFilesLeft(), 0u);
  EXPECT_TRUE(logger_.Entries().empty());
}

TEST_F(SmartGeometry, RefusedByTheHostTheOwnRouteConvertsIntoAFreshModelFile) {
  const std::vector<unsigned char> solid = testsupport::SmallestCorpusSolid();
  if (solid.empty()) GTEST_SKIP() << "KALVORN_CORPUS is not set";
  const QxSmartPtr<QxRepresentationItem> item = ReadByOwnRoute(solid);
  ASSERT_TRUE(item);
  int breps = 0;
  const double volume = VolumeOf(item.Get(), breps);
  EXPECT_GT(breps, 0);
  EXPECT_TRUE(std::isfinite(volume) && volume > 0.0) << volume;
  EXPECT_EQ(TempFilesLeft(), 0u);
  EXPECT_EQ(Count(kNotRecognisedCode), 0u);
}

// The placement of a property's solid: axes scaled to the unit scale, a thousandth of it for
// the own route's millimetres, the translation times the unit scale in both.
TEST_F(SmartGeometry, PropertyPlacementScalesOwnRouteSolidsByAThousandth) {
  constexpr double kUnitScale = 0.0001;
  DGNPropertyGeometry property;
  // A quarter turn about Z and a translation of 20000 stored units along X.
  property.transform = {0, -1, 0, 20000, 1, 0, 0, 0, 0, 0, 1, 0};
  for (const auto& [route, scale] :
       {std::pair{kSmartRouteOwn, kUnitScale * 0.001}, std::pair{kSmartRouteHostLoader, kUnitScale}}) {
    SCOPED_TRACE(route);
    QxOwnedPtr<QxTransformation> t(CreatePropertyGeometryTransformation(property, route, kUnitScale));
    ASSERT_TRUE(t);
    const QxMatrix m = t->GetMatrix();
    const QxgVector3d x = m.ApplyVector({1, 0, 0}), origin = m.Apply({0, 0, 0});
    EXPECT_NEAR(x.x, 0.0, 1e-15);
    EXPECT_NEAR(x.y, scale, 1e-15);
    EXPECT_NEAR(m.ApplyVector({0, 0, 1}).z, scale, 1e-15);
    EXPECT_NEAR(origin.x, 2.0, 1e-12);
    EXPECT_NEAR(origin.y, 0.0, 1e-12);
  }
}

TEST_F(SmartGeometry, PropertySolidOfTheOwnRouteShrinksByTheCubeOfItsScale) {
  const std::vector<unsigned char> solid = testsupport::SmallestCorpusSolid();
  if (solid.empty()) GTEST_SKIP() << "KALVORN_CORPUS is not set";
  context_.Get().SetCurrentModelFile(&current_);
  constexpr double kUnitScale = 0.5;
  DGNPropertyGeometry property;
  property.transform = {1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0};
  Fill(property, solid);
  DgnElemSmartGeometryReader reader(&logger_);
  QxSmartPtr<QxRepresentationItem> item;
  std::uint32_t route = kRouteUnset;
  ASSERT_TRUE(reader.ReadPropertyGeometry(property, item, route).IsOk());
  ASSERT_EQ(route, kSmartRouteOwn);
  int breps = 0;
  const double unplaced = VolumeOf(item.Get(), breps);
  QxOwnedPtr<QxTransformation> t(CreatePropertyGeometryTransformation(property, route, kUnitScale));
  ASSERT_EQ(item->ApplyTransformation(*t), 0);
  const double placed = VolumeOf(item.Get(), breps);
  const double s = kUnitScale * 0.001;
  EXPECT_NEAR(placed, unplaced * s * s * s, std::abs(unplaced) * s * s * s * 1e-9);
  EXPECT_EQ(TempFilesLeft(), 0u);

  // A property without a buffer, or with one that gives no item, is counted and not built.
  DGNPropertyGeometry empty;
  route = kRouteUnset;
  QxSmartPtr<QxRepresentationItem> none;
  EXPECT_EQ(reader.ReadPropertyGeometry(empty, none, route).GetCode(),
            static_cast<std::uint32_t>(kDgnNotImplementedGeometry));
  EXPECT_FALSE(none);
  EXPECT_EQ(route, kRouteUnset);
  EXPECT_EQ(Count(213), 1u);
}

TEST(SmartGeometryLookups, PartDefinitionsComeFromPrototypesAndLinks) {
  QxSmartPtr<QxPartDefinition> part(new QxPartDefinition);
  QxSmartPtr<QxProductOccurrence> prototype(new QxProductOccurrence(nullptr));
  prototype->SetPartDefinition(part.Get());
  QxSmartPtr<QxProductOccurrence> instance(new QxProductOccurrence(nullptr));
  ASSERT_EQ(instance->SetPrototype(prototype.Get()), 0);
  QxProductOccurrence* owner = nullptr;
  QxSmartPtr<QxPartDefinition>* slot = FindPartDefinitionSlot(*instance, &owner);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->Get(), part.Get());
  EXPECT_EQ(owner, prototype.Get());

  // Without children, part or part-holding prototype: the link's part.
  QxSmartPtr<QxProductOccurrence> linking(new QxProductOccurrence(nullptr));
  ASSERT_EQ(linking->SetLink(instance.Get()), 0);
  owner = nullptr;
  EXPECT_EQ(FindPartDefinitionSlot(*linking, &owner)->Get(), part.Get());
  EXPECT_EQ(owner, prototype.Get());

  // With a child the link is not followed: the own empty slot, the owner left alone.
  QxSmartPtr<QxProductOccurrence> child(new QxProductOccurrence(nullptr));
  ASSERT_EQ(linking->AddChild(child.Get()), 0);
  owner = nullptr;
  QxSmartPtr<QxPartDefinition>* own = FindPartDefinitionSlot(*linking, &owner);
  EXPECT_EQ(own, &linking->GetPartDefinitionSlot());
  EXPECT_FALSE(*own);
  EXPECT_EQ(owner, nullptr);
}

}  // namespace
