// The conversion driver: roots become occurrences with their graphics records and names,
// instances place their parts (a body of one instance directly, a shared body through one
// prototype), attributes of assemblies and instances reach their occurrences, faces step the
// progress, and a stop before the start converts nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "AttributeFixtures.h"
#include "CapturedConversion.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxModel.h"
#include "kernel/QxWalk.h"
#include "kernel/topology/QxBrep.h"

namespace {

using convtest::AttributeNodes;
using xtenc::Encoder;
using xtenc::Layout;

constexpr int kAssembly = 1, kFirstInstance = 2, kSecondInstance = 3, kTransform = 4, kBody = 10;

struct Assembly {
  bool shared = false;        // a second instance of the body, without a transformation
  bool selfInstance = false;  // that second instance places the assembly itself
  int assemblyAttributes = 0, instanceAttributes = 0;
};

// ASSEMBLY 1 with INSTANCE 2 (TRANSFORM 4) and, when shared, INSTANCE 3 of the sphere body 10
// whose centre is the body point (0.001, 0, 0). The transformation: file reals
// (0, -1, 0, 1, 0, 0, 0, 0, 1), translation (0.001, 0, 0), scale 2, flag 7.
std::string PlacedSphere(const Assembly& a, const AttributeNodes& attributes) {
  Encoder e(Layout::Text);
  e.Preamble("SCH_2810100_28101");
  // highest id, attributes, chains, list, surface, curve, point, two skipped, key, sizes,
  // instance, next, previous, state, owner, type, first instance
  e.Type(10).Pointer(kAssembly).Int(60).Pointer(a.assemblyAttributes).Pointer(0).Pointer(0).Pointer(0);
  e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(1000).Real(1e-8).Pointer(0).Pointer(0);
  e.Pointer(0).Byte(1).Pointer(0).Byte(1).Pointer(kFirstInstance);
  auto instance = [&](int index, int transform, int next, int previous, int attributes, int part = kBody) {
    // id, attributes, type, part, transform, assembly, next and previous in part, next and
    // previous of part
    e.Type(11).Pointer(index).Int(index).Pointer(attributes).Byte(1).Pointer(part).Pointer(transform);
    e.Pointer(kAssembly).Pointer(next).Pointer(previous).Pointer(next).Pointer(previous);
  };
  instance(kFirstInstance, kTransform, a.shared ? kSecondInstance : 0, 0, a.instanceAttributes);
  if (a.shared) instance(kSecondInstance, 0, 0, kFirstInstance, 0, a.selfInstance ? kAssembly : kBody);
  e.Type(100).Pointer(kTransform).Int(kTransform).Pointer(kFirstInstance).Pointer(0).Pointer(0);
  for (double v : {0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.001, 0.0, 0.0, 2.0})
    e.Real(v);
  e.Int(7).Real(0).Real(0).Real(0);
  convtest::WriteOneFaceBody(e, kBody, true, {}, 0.001);
  e.Raw(attributes.Bytes());
  return e.Terminator().Bytes();
}

constexpr int kLooseBody = 20;

// ASSEMBLY 2 (attributes `assemblyHead`), whose INSTANCE 3 places the sphere body 10 where it
// stands, and the sphere body 20 on its own.
void WriteAssemblyAndLooseBody(Encoder& e, int assemblyHead) {
  constexpr int assembly = 2, instance = 3, placed = 10;
  e.Type(10).Pointer(assembly).Int(60).Pointer(assemblyHead).Pointer(0).Pointer(0).Pointer(0);
  e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(1000).Real(1e-8).Pointer(0).Pointer(0);
  e.Pointer(0).Byte(1).Pointer(0).Byte(1).Pointer(instance);
  e.Type(11).Pointer(instance).Int(instance).Pointer(0).Byte(1).Pointer(placed).Pointer(0);
  e.Pointer(assembly).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  convtest::WriteOneFaceBody(e, placed, true, {});
  convtest::WriteOneFaceBody(e, kLooseBody, true, {}, 0.002);
}

// WORLD 1 holding ASSEMBLY 2 and `bodies`, the head of its chain of loose bodies.
std::string World(int bodies, int assemblyHead, const AttributeNodes& attributes) {
  Encoder e(Layout::Text);
  e.Preamble("SCH_2810100_28101");
  // assembly, attribute, body, transform, surface, curve, point, two skipped, alive, attribute
  // definitions and their list, highest and current id, three skipped
  e.Type(101).Pointer(1).Pointer(2).Pointer(0).Pointer(bodies).Pointer(0).Pointer(0).Pointer(0);
  e.Pointer(0).Pointer(0).Pointer(0).Logical(true).Pointer(0).Pointer(0).Int(60).Int(60).Int(0).Pointer(0);
  e.Pointer(0);
  WriteAssemblyAndLooseBody(e, assemblyHead);
  e.Raw(attributes.Bytes());
  return e.Terminator().Bytes();
}

// A POINTER_LIS_BLOCK (74) or PART_XMT_BLOCK (176) 1 listing `entries` of ASSEMBLY 2 and BODY 20.
std::string PartList(int type, const std::vector<int>& entries) {
  Encoder e(Layout::Text);
  e.Preamble("SCH_2810100_28101");
  const int count = static_cast<int>(entries.size());
  e.Type(type).Int(count).Pointer(1).Int(count);
  if (type == 74) {
    e.Int(0).Pointer(0);  // a skipped number, the next block
  } else {
    e.Int(0).Pointer(0).Pointer(0);  // index map offset, index map, schema embedding map
  }
  for (int entry : entries)
    e.Pointer(entry);
  WriteAssemblyAndLooseBody(e, 0);
  return e.Terminator().Bytes();
}

struct Driven {
  QxModelFile model;
  int result = -1;
  std::vector<QxgVector3d> bodyPoints;  // where the body point of each placed B-rep lands
  std::vector<int> positions;           // progress positions reported
  std::optional<QxModelUnits> units;    // the model file's units record, when it got one
};

std::vector<int>* gPositions = nullptr;
void RecordPosition(int position) {
  if (gPositions) gPositions->push_back(position);
}

// Reads `bytes` and converts them through the driver into `out.model`.
void Drive(const std::string& bytes, Driven& out, XtConversionUnits units = {1000.0, 1.0, 0, 0},
           std::int32_t stop = 0) {
  QxCurrentContext->SetCurrentModelFile(&out.model);
  convtest::CapturedConversion conversion;
  ASSERT_EQ(convtest::ReadTransmitBytes(bytes), 0);
  // Progress and the stop request from the conversion on, not from the read.
  conversion.Io().progress.position = RecordPosition;
  conversion.SetStop(stop);
  conversion.Install();
  gPositions = &out.positions;
  out.result = ConvertXtToModel(&out.model, &units);
  gPositions = nullptr;
  conversion.End();
  if (const QxModelUnits* u = out.model.GetUnits()) out.units = *u;
  for (const auto& entry : out.model.GetEntries())
    for (const auto& product : entry->GetProducts())
      QxWalkModel(*product, [&](const QxWalkNode& node) {
        if (QxDynamicCast<const QxBrepModel>(node.item) != nullptr)
          out.bodyPoints.push_back(node.world.Apply({1, 0, 0}));
        return true;
      });
  QxCurrentContext->SetCurrentModelFile(nullptr);
}

const QxProductOccurrence* Root(const Driven& d) {
  const auto& entries = d.model.GetEntries();
  if (entries.IsEmpty() || entries[0]->GetProducts().IsEmpty()) return nullptr;
  return entries[0]->GetProducts()[0].Get();
}

std::u16string NameOf(const QxEntity& entity) {
  const QxWideString name = entity.GetName();
  return name.Text() ? name.Text() : u"";
}

void ExpectNear(const QxgVector3d& found, const QxgVector3d& expected) {
  EXPECT_NEAR(found.x, expected.x, 1e-9);
  EXPECT_NEAR(found.y, expected.y, 1e-9);
  EXPECT_NEAR(found.z, expected.z, 1e-9);
}

TEST(ConvertSession, InstancesPlaceTheirBodyOnceOrThroughOnePrototype) {
  QxScopedContext context;
  {
    SCOPED_TRACE("a body of one instance lies in the assembly's part, placed");
    Driven d;
    Drive(PlacedSphere({}, {}), d);
    EXPECT_EQ(d.result, 0);
    // The units of the model file: millimetres, the assembly's resolution and size box (m).
    ASSERT_TRUE(d.units.has_value());
    EXPECT_EQ(d.units->lengthUnit, 0.001);
    EXPECT_EQ(d.units->linearResolution, 1e-8);
    EXPECT_EQ(d.units->modelUnit, 1.0);
    EXPECT_EQ(d.units->angleUnit, 1.0);
    EXPECT_EQ(d.units->angularResolution, 1e-5);
    EXPECT_EQ(d.units->sizeBox, 1000.0 * 1000.0);
    EXPECT_EQ(d.model.GetProductInformation().GetUnitSource(), 54);
    const QxProductOccurrence* root = Root(d);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetChildren().GetCount(), 0u);
    ASSERT_EQ(d.bodyPoints.size(), 1u);
    ExpectNear(d.bodyPoints[0], {2, 2, 0});
  }
  {
    SCOPED_TRACE("a shared body: one prototype, a child occurrence per instance");
    Driven d;
    Drive(PlacedSphere({.shared = true}, {}), d);
    const QxProductOccurrence* root = Root(d);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetChildren().GetCount(), 2u);
    EXPECT_EQ(root->GetChildren()[0]->GetPrototype(), root->GetChildren()[1]->GetPrototype());
    ASSERT_EQ(d.bodyPoints.size(), 2u);
    ExpectNear(d.bodyPoints[0], {2, 2, 0});
    ExpectNear(d.bodyPoints[1], {1, 0, 0});
    // Prototype and children carry the default graphics record of their node.
    EXPECT_EQ(root->GetChildren()[0]->FindGraphics()->id, kFirstInstance);
    EXPECT_EQ(root->GetChildren()[1]->FindGraphics()->id, kSecondInstance);
    EXPECT_EQ(root->GetChildren()[0]->GetPrototype()->FindGraphics()->id, kBody);
  }
}

TEST(ConvertSession, AnAssemblyThatPlacesItselfLosesOnlyThatInstance) {
  QxScopedContext context;
  Driven d;
  Drive(PlacedSphere({.shared = true, .selfInstance = true}, {}), d);
  EXPECT_EQ(d.result, 0);
  const QxProductOccurrence* root = Root(d);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetChildren().GetCount(), 1u);
  ASSERT_EQ(d.bodyPoints.size(), 1u);
  ExpectNear(d.bodyPoints[0], {2, 2, 0});
}

TEST(ConvertSession, RootsAndInstancesTakeTheirGraphicsNamesAndBridgeAttributes) {
  QxScopedContext context;
  AttributeNodes a;
  const int assemblyHead = a.Chain(kAssembly, {{a.Definition("SDL/TYSA_UNAME"), {a.Chars("Gear__Box")}},
                                               {a.Definition("M5KT_BRIDGE/PART_NO"), {a.Chars("A-17")}},
                                               {a.Definition("M5KT_BRIDGE/"), {a.Chars("bare")}}});
  const int instanceHead = a.Chain(kFirstInstance, {{a.Definition("SDL/TYSA_NAME"), {a.Chars("Left__L")}}});
  Driven d;
  Drive(PlacedSphere({.shared = true, .assemblyAttributes = assemblyHead, .instanceAttributes = instanceHead},
                     a),
        d);
  const QxProductOccurrence* root = Root(d);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->FindGraphics(), nullptr);
  EXPECT_EQ(root->FindGraphics()->id, kAssembly);
  EXPECT_EQ(root->FindGraphics()->secondId, -1);
  EXPECT_EQ(NameOf(*root), u"Gear");  // occurrences take the part before "__"
  const auto* attributes = root->GetModellerAttributes();
  ASSERT_NE(attributes, nullptr);
  ASSERT_EQ(attributes->size(), 2u);  // in chain order
  const auto& single = (*attributes)[0]->GetSingleAttributes();
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(std::u16string(single[0].GetTitle().Text()), u"M5KT_BRIDGE_PART_NO");
  EXPECT_EQ(std::u16string(single[0].GetValue().Text()), u"A-17");
  const auto& bare = (*attributes)[1]->GetSingleAttributes();
  ASSERT_EQ(bare.size(), 1u);
  EXPECT_EQ(std::u16string(bare[0].GetTitle().Text()), u"M5KT_BRIDGE_");
  ASSERT_EQ(root->GetChildren().GetCount(), 2u);
  EXPECT_EQ(NameOf(*root->GetChildren()[0]), u"Left");
}

TEST(ConvertSession, AWorldGivesItsAssemblyAndItsLooseBodiesARootEach) {
  QxScopedContext context;
  AttributeNodes a;
  const int head = a.Chain(2, {{a.Definition("SDL/TYSA_UNAME"), {a.Chars("Gear__Box")}}});
  {
    SCOPED_TRACE("an assembly and a loose body: two roots, the assembly's first");
    Driven d;
    Drive(World(20, head, a), d);
    EXPECT_EQ(d.result, 0);
    const auto& entries = d.model.GetEntries();
    ASSERT_EQ(entries.GetCount(), 2u);
    const QxProductOccurrence* root = Root(d);
    ASSERT_NE(root, nullptr);
    // The assembly root is dressed as an assembly root is.
    ASSERT_NE(root->FindGraphics(), nullptr);
    EXPECT_EQ(root->FindGraphics()->id, 2);
    EXPECT_EQ(NameOf(*root), u"Gear");
    EXPECT_EQ(d.bodyPoints.size(), 2u);
  }
  {
    SCOPED_TRACE("a body field that names an INSTANCE: the assembly alone");
    Driven d;
    Drive(World(3, head, a), d);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.model.GetEntries().GetCount(), 1u);
    EXPECT_EQ(d.bodyPoints.size(), 1u);
  }
}

TEST(ConvertSession, APartListGivesOneAssemblyItselfOrAContainer) {
  QxScopedContext context;
  struct Case {
    const char* what;
    int type;
    std::vector<int> entries;
    bool container;  // else the assembly's child occurrence is the root
    std::size_t bodies;
  };
  const Case cases[] = {
      {"a pointer list of one assembly", 74, {2}, false, 1},
      {"a pointer list of an assembly and a body", 74, {2, kLooseBody}, true, 2},
      {"a part block of one assembly", 176, {2}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Driven d;
    d.model.SetName(QxWideString(u"parts"));
    Drive(PartList(c.type, c.entries), d);
    EXPECT_EQ(d.result, 0);
    const QxProductOccurrence* root = Root(d);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(d.bodyPoints.size(), c.bodies);
    if (!c.container) {
      ASSERT_NE(root->GetPrototype(), nullptr);
      ASSERT_NE(root->FindGraphics(), nullptr);
      EXPECT_EQ(root->FindGraphics()->id, 2);
      continue;
    }
    ASSERT_EQ(root->GetChildren().GetCount(), 1u);
    EXPECT_EQ(root->GetChildren()[0]->FindGraphics()->id, 2);
    EXPECT_EQ(root->GetPartDefinition() != nullptr, c.entries.size() == 2);
    ASSERT_TRUE(d.units.has_value());
    EXPECT_EQ(d.units->sizeBox, c.type == 176 ? 0.0 : 1000.0 * 1000.0);
    if (c.type == 176) {
      // The block's record: its own index and the model file's name.
      ASSERT_NE(root->FindGraphics(), nullptr);
      EXPECT_EQ(root->FindGraphics()->id, 1);
      EXPECT_EQ(NameOf(*root), u"parts");
    }
  }
}

TEST(ConvertSession, FacesStepTheProgressAndAStopConvertsNothing) {
  QxScopedContext context;
  {
    Driven d;
    Drive(PlacedSphere({.shared = true}, {}), d, {1000.0, 1.0, 10, 30});
    // One face in the file, converted once for the prototype: the position before it.
    EXPECT_EQ(d.positions, std::vector<int>{10});
  }
  {
    Driven d;
    Drive(PlacedSphere({}, {}), d, {1000.0, 1.0, 0, 0}, 1);
    EXPECT_EQ(d.result, -1);
    EXPECT_EQ(Root(d), nullptr);
    EXPECT_TRUE(d.bodyPoints.empty());
  }
  {
    SCOPED_TRACE("a store without node 1 converts nothing and sets no units");
    Encoder e(Layout::Text);
    e.Preamble("SCH_2810100_28101");
    convtest::WriteOneFaceBody(e, 10, true, {});
    Driven d;
    Drive(e.Terminator().Bytes(), d);
    EXPECT_EQ(d.result, 0);
    EXPECT_TRUE(d.model.GetEntries().IsEmpty());
    EXPECT_FALSE(d.units.has_value());
  }
  {
    SCOPED_TRACE("the end of a session puts the default stop flag back");
    std::int32_t stop = 1;
    S_io_and_progress io{};
    io.stopRequest = &stop;
    BeginXtSession(nullptr);
    SetXtIoAndProgress(&io);
    EXPECT_TRUE(IsXtConversionCancelled());
    EndXtSession();
    EXPECT_FALSE(IsXtConversionCancelled());
  }
  {
    SCOPED_TRACE("the end of a session puts the default read mode back");
    QxReadParameters parameters;
    parameters.mode = QxReadParameters::kOneBodyPerFace;
    parameters.keepParsedData = 1;
    BeginXtSession(&parameters);
    EXPECT_TRUE(IsXtOneBodyPerFace());
    EXPECT_TRUE(IsXtKeepParsedData());
    EndXtSession();
    EXPECT_FALSE(IsXtOneBodyPerFace());
    EXPECT_FALSE(IsXtKeepParsedData());
  }
}

}  // namespace
