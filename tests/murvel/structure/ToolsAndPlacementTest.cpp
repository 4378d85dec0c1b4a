// Matrices from DGN rotations, reference placement, cell placement and the model stack.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "dgn/DGNModel.h"
#include "dgn/DgnElements.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "kernel/QxTransformation.h"
#include "murvel/model/geometry/DgnTransformations.h"
#include "murvel/model/structure/DgnFileRecords.h"
#include "murvel/model/structure/DgnModelStack.h"
#include "murvel/model/structure/DgnModelStructureCreator.h"
#include "murvel/model/structure/DgnReferenceCreator.h"
#include "murvel/utils/MurvelTools.h"
#include "support/TestSupport.h"

namespace {

using namespace murvel::model::structure;
namespace tools = murvel::utils::MurvelTools;

// Checks how DGN references and cells are turned into a QxTransformation, and how the model stack
// supplies the units, file names and cycle check behind that. The placement tests push a
// hand-built model record on a DgnModelStack, hand the stack to a creator and compare where one
// point lands. The creator keeps a pointer to the stack and consults it at each call, so the model
// on top at that moment decides the scale. Transformations come back as raw pointers owned by the
// caller, hence the unique_ptr around them.
void ExpectPoint(const QxgVector3d& p, double x, double y, double z, double tolerance = 1e-9) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

TEST(MurvelTools, QuaternionsAndMatrices) {
  const double h = std::sqrt(0.5);
  const double q[4] = {h, 0, 0, h};
  double r[9];
  tools::QuaternionToRotation(q, r);
  // q has w first and is a quarter turn about z: 2(xy + wz) = 2 * 0.5 = 1 lands in r[1] and its
  // negative in r[3]. Read row by row, r is the transpose of the usual counter-clockwise matrix.
  EXPECT_NEAR(r[1], 1.0, 1e-12);
  EXPECT_NEAR(r[3], -1.0, 1e-12);
  const double identity[4] = {1, 0, 0, 0};
  tools::QuaternionToRotation(identity, r);
  EXPECT_EQ(r[0], 1.0);
  EXPECT_EQ(r[4], 1.0);
  EXPECT_EQ(r[8], 1.0);

  QxMatrix m;
  const double origin[3] = {7, 8, 9};
  tools::MatrixFromQuaternion(m, q, origin);
  const double x[3] = {1, 0, 0};
  double out[3];
  tools::RotatePoint(out, m, x);  // the translation plays no part
  EXPECT_NEAR(out[0], 0.0, 1e-12);
  // The x axis picks out (r[0], r[3], r[6]) = (0, -1, 0), so +x turns to -y here, the opposite
  // sense to the transformations below.
  EXPECT_NEAR(out[1], -1.0, 1e-12);
  EXPECT_NEAR(out[2], 0.0, 1e-12);

  const double seven[7] = {1, 2, 3, h, 0, 0, h};
  // Seven values are an origin and a quaternion. The factor 2.0 scales the origin alone: (1, 0, 0)
  // turns to (0, 1, 0), and adding 2 * (1, 2, 3) gives (2, 5, 6).
  std::unique_ptr<QxTransformation> t(murvel::model::geometry::CreateTransformationFromValues(seven, 2.0));
  ASSERT_TRUE(t);
  ExpectPoint(t->Apply({1, 0, 0}), 2, 5, 6, 1e-12);  // a transformation turns by its own quaternion
  // Twelve values are three rows of four with the translation in the fourth column; this is the
  // same quarter turn and origin, so the same point must come out.
  const double twelve[12] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3};
  t.reset(murvel::model::geometry::CreateTransformationFromValues(twelve, 2.0));
  ASSERT_TRUE(t);
  ExpectPoint(t->Apply({1, 0, 0}), 2, 5, 6, 1e-12);
  const double two[2] = {1, 2};
  EXPECT_EQ(murvel::model::geometry::CreateTransformationFromValues(two, 1.0), nullptr);
}

// A model record in metres (or with the given unit) for the stack.
DgnModelRecord MasterRecord(double masterUnitMM, double uorScale) {
  DgnModelRecord record{QxProductInformationGeneric()};
  auto header = std::make_shared<DGNModelHeader>();
  // Stored coordinates x 0.0001 reach master units with this header's ratios times uorScale.
  header->uorsPerResolutionUnit = 10000.0;
  // 0.0001 * 10000 cancels to 1, which leaves uorScale itself as the factor from stored to master
  // coordinates.
  header->resolutionUnitRatio = uorScale;
  header->masterUnitRatio = 1.0;
  record.model = std::make_shared<DGNModel>(header);
  record.model->masterUnitMM = masterUnitMM;
  return record;
}

TEST(ReferenceCreator, PlacesAMillimetreModelInAMetreMaster) {
  DgnModelRecord master = MasterRecord(1000.0, 1.0);
  DgnModelStack stack;
  stack.PushModel(&master);
  DGNElemReferenceFile element(true, true);
  element.rotation = {0, -1, 0, 1, 0, 0, 0, 0, 1};
  element.scale = 2.0;
  element.referenceOrigin = DGNPoint(1, 0, 0);
  element.masterOrigin = DGNPoint(10, 20, 30);
  QxSmartPtr<QxProductOccurrence> root(new QxProductOccurrence(new QxProductInformationGeneric()));
  root->GetProductInformation().SetUnit(1.0);
  DgnReferenceCreator creator(&element, &stack);
  std::unique_ptr<QxTransformation> t(creator.ComputeTransformation(root.Get()));
  ASSERT_TRUE(t);
  // Root unit 1 over master unit 1000 makes 3000 into 3. Less the reference origin that is (-1, 3,
  // 0), rotated (-3, -1, 0), doubled (-6, -2, 0), and the master origin added gives (4, 18, 30).
  ExpectPoint(t->Apply({0, 3000, 0}), 4, 18, 30);
  stack.PopModel();
  DgnModelRecord scaled = MasterRecord(1000.0, 10.0);
  stack.PushModel(&scaled);
  t.reset(creator.ComputeTransformation(root.Get()));
  // With a factor of 10 both origins grow but the point does not: (0, 3, 0) - (10, 0, 0) rotates
  // to (-3, -10, 0), doubles to (-6, -20, 0), and (100, 200, 300) is added.
  ExpectPoint(t->Apply({0, 3000, 0}), 94, 180, 300);
}

TEST(ReferenceCreator, DepthsAndNames) {
  DgnModelStack stack;
  DGNElemReferenceFile element(true, true);
  DgnReferenceCreator creator(&element, &stack);
  creator.foundPath = TString("C:\\x\\ref.dgn");
  element.nestingDepth = 0;
  EXPECT_EQ(creator.ComputeDepth(), 1);
  element.nestingDepth = 200;
  EXPECT_EQ(creator.ComputeDepth(), 99);
  element.nestingDepth = 65535;  // must not wrap to 0
  EXPECT_EQ(creator.ComputeDepth(), 99);
  EXPECT_EQ(
      DgnReferenceCreator::BuildOccurrenceName(TString("C:\\x\\ref.dgn"), TString("Default"), TString("log")),
      TString("ref.dgn,Default,log"));
  // An empty last part also drops its comma.
  EXPECT_EQ(
      DgnReferenceCreator::BuildOccurrenceName(TString("C:\\x\\ref.dgn"), TString("Default"), TString()),
      TString("ref.dgn,Default"));
}

// Counts the searches it builds; each finds the file `found` for the target "ref.dgn".
class CountingCreator : public DgnReferenceCreator {
 public:
  using DgnReferenceCreator::DgnReferenceCreator;
  std::unique_ptr<QxAssemblySearchData> CreateSearchData(const TString& fullName, const TString& referencing,
                                                         const QxReadParameters& parameters) override {
    // made must be set before Init, as it is dereferenced here without a null check.
    ++*made;
    return DgnReferenceCreator::CreateSearchData(fullName, referencing, parameters);
  }
  int* made = nullptr;
};

TEST(ReferenceCreator, AReadAsksTheHostsSearchOncePerQuestion) {
  QxScopedContext context;
  testsupport::ScratchFolder scratch;
  const std::filesystem::path folder = scratch.Path();
  // The temporary stream is closed at the end of this statement, so the file is on disk before the
  // first search. main.dgn is never written; just its name is used.
  std::ofstream(folder / "ref.dgn") << "x";
  const TString referencing((folder / "main.dgn").string().c_str());
  QxModelFile modelFile;
  modelFile.GetProductInformation().SetFileInformation(QxWideString(referencing));
  DgnModelStack stack;
  stack.PushProductInformation(modelFile);
  DGNElemReferenceFile present(true, true);
  present.SetStringAttribute(kDgnKeyFileName, TString("ref.dgn"));
  DGNElemReferenceFile missing(true, true);
  missing.SetStringAttribute(kDgnKeyFileName, TString("gone.dgn"));
  DgnFileSearchCache cache;
  int made = 0;
  for (int round = 0; round < 3; ++round) {
    for (const DGNElemReferenceFile* element : {&present, &missing}) {
      // A new creator each time means that an answer can be carried from round to round by the
      // shared cache alone.
      CountingCreator creator(element, &stack, &cache);
      creator.made = &made;
      creator.Init(QxReadParameters());
      EXPECT_EQ(creator.IsFileFound(), element == &present) << round;
      if (element == &present) {
        EXPECT_NE(creator.foundPath.View().find("ref.dgn"), std::string_view::npos);
      }
    }
  }
  // A found file and a missing one: two searches, however often they are asked for.
  EXPECT_EQ(made, 2);
  // The miss is stored as well as the hit; otherwise gone.dgn would be searched for again in each
  // round.
  EXPECT_EQ(cache.Size(), 2u);
  // Without a cache every question is searched.
  CountingCreator uncached(&present, &stack);
  uncached.made = &made;
  uncached.Init(QxReadParameters());
  EXPECT_EQ(made, 3);
}

TEST(ModelStack, ScalesAndTheDefaultInformation) {
  DgnModelStack stack;
  // Two calls on an empty stack must yield the same object, not a fresh default each time.
  EXPECT_EQ(&stack.GetCurrentProductInformation(), &stack.GetCurrentProductInformation());
  EXPECT_EQ(stack.GetUorToMasterScale(), 1.0);
  DgnModelRecord master = MasterRecord(-1.0, 1.0);
  stack.PushModel(&master);
  QxSmartPtr<QxProductOccurrence> root(new QxProductOccurrence(new QxProductInformationGeneric()));
  root->GetProductInformation().SetUnit(0.0);  // a unit of 0 must not collapse the reference
  EXPECT_EQ(stack.GetUnitScale(root.Get()), 1.0);
  root->GetProductInformation().SetUnit(25.4);
  EXPECT_DOUBLE_EQ(stack.GetUnitScale(root.Get()), 25.4);  // master unit -1: divided by 1
  stack.PopModel();
  EXPECT_FALSE(stack.HasModel());
}

TEST(ModelStack, FindsACycleByEachModelsOwnFile) {
  DgnModelStack stack;
  DgnModelRecord a = MasterRecord(1000.0, 1.0);
  a.productInformation.SetFileInformation(QxWideString(u"A.dgn"));
  a.model->isDefault = true;
  DgnModelRecord b = MasterRecord(1000.0, 1.0);
  b.productInformation.SetFileInformation(QxWideString(u"B.dgn"));
  QxProductInformationGeneric fileB;
  fileB.SetFileInformation(QxWideString(u"B.dgn"));
  stack.PushProductInformation(QxProductInformationGeneric());
  EXPECT_FALSE(stack.ContainsModel(TString("A.dgn"), TString()));
  stack.PushModel(&a);
  // A.dgn is named by no pushed information, just by the record of model a, so the cycle can be
  // found only by looking at each model's own file.
  stack.PushProductInformation(fileB);  // a followed reference: information without a model
  stack.PushModel(&b);
  EXPECT_TRUE(stack.ContainsModel(TString("A.dgn"), TString()));
  EXPECT_FALSE(stack.ContainsModel(TString("C.dgn"), TString()));
}

TEST(CellTransformation, MirroredScaledCell) {
  QxProductInformationGeneric information;
  DgnModelStructureCreator creator(nullptr, nullptr, nullptr, nullptr, information);
  creator.SetModel(information, 1e10);
  DGNElemCellHeader cell(DGNElemHeader::kHeaderWords, true, true);
  cell.transformation = {2, 0, 0, 0, 3, 0, 0, 0, -4};
  cell.origin = DGNPoint(1, 1, 1);
  std::unique_ptr<QxTransformation> t(creator.ComputeCellTransformation(cell));
  ASSERT_TRUE(t);
  // Each axis is scaled and then moved by the origin: 2 + 1, 3 + 1, -4 + 1. The negative z factor
  // is the mirroring, which must survive in the result.
  ExpectPoint(t->Apply({1, 1, 1}), 3, 4, -3);
  // A rounded matrix still reads as mirrored.
  cell.transformation = {2, 0, 0, 0, 3, 1e-7, 0, 0, -4};
  // The stray 1e-7 shifts the point by no more than that, hence the wider tolerance of 1e-6.
  t.reset(creator.ComputeCellTransformation(cell));
  ExpectPoint(t->Apply({1, 1, 1}), 3, 4, -3, 1e-6);
}

}  // namespace
