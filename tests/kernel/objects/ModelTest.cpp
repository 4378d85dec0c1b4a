// Context tables, occurrences, part definitions, product information, model files and items.
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "kernel/QxModel.h"
#include "kernel/QxTransformation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises the object graph of a model: context tables that hand out indices, occurrences joined
// by children, prototypes and links, and the files and items that hold them. Table tests open a
// QxScopedContext first and reach the tables through it. Linking calls answer 0 on success and
// non-zero on refusal, while adding to a table answers an index. Ownership is checked through
// reference counts, where -1 marks an object with a single owner. Translation supplies the pure
// shifts from which expected positions can be added up by hand.
QxMatrix Translation(double x, double y, double z) {
  QxMatrix m;
  m.SetTranslation({x, y, z});
  return m;
}

TEST(Context, TablesGiveStableIndicesAndAFullStyleTableAnswersNone) {
  QxScopedContext scope;
  QxContext& context = scope.Get();
  EXPECT_EQ(QxCurrentContext, &context);
  const int red = context.GetColorTable().FindOrAdd({1.0f, 0.0f, 0.0f});
  // Components are clamped to the range 0 to 1 before the lookup, so (2, -1, 0) becomes (1, 0, 0)
  // and finds the entry of red.
  const int clamped = context.GetColorTable().FindOrAdd({2.0f, -1.0f, 0.0f});
  EXPECT_EQ(red, clamped);
  EXPECT_NE(context.GetColorTable().FindOrAdd({0.0f, 1.0f, 0.0f}), red);

  QxStyleTable& styles = context.GetStyleTable();
  const QxTArray<float>& solid = QxGraphicsStyle::GetDefaultLinePattern();
  // Fills indices 0 to 0xFFFE with styles that differ in their first argument only. That leaves
  // 0xFFFF unused, so it can stand for no style.
  for (std::uint32_t i = 0; i < 0xFFFF; ++i) {
    ASSERT_EQ(styles.FindOrAdd(QxGraphicsStyle(i, 0, solid, 1.0, 255, 0)), static_cast<int>(i));
  }
  // A full table must still find what it already has; only a style that is new to it, as the one
  // with 0x10000 below, gets 0xFFFF.
  EXPECT_EQ(styles.FindOrAdd(QxGraphicsStyle(7, 0, solid, 1.0, 255, 0)), 7);
  // The lookup goes by style index. Style i was made with colour i, so the index of the red colour
  // also names the style that uses it.
  ASSERT_NE(context.FindStyleColour(red), nullptr);
  EXPECT_EQ(context.FindStyleColour(red)->red, 1.0f);
  EXPECT_EQ(context.FindStyleColour(0xFFFF), nullptr);
  EXPECT_EQ(styles.FindOrAdd(QxGraphicsStyle(0x10000, 0, solid, 1.0, 255, 0)), 0xFFFF);

  QxPhysicalPropertyTable& physical = context.GetPhysicalPropertyTable();
  EXPECT_EQ(physical.Add(QxPhysicalProperty(7.8)), physical.Add(QxPhysicalProperty(7.8)));
  // A NaN compares unequal even to itself, so no later lookup could match such an entry; it is
  // refused with -1.
  EXPECT_EQ(physical.Add(QxPhysicalProperty(std::nan(""))), -1);
}

TEST(Context, CoordinateSystemsMatchWithinTolerance) {
  QxScopedContext scope;
  QxContext& context = scope.Get();
  QxSmartPtr<QxCoordinateSystem> a(new QxCoordinateSystem(new QxMatrixTransformation(Translation(1, 0, 0))));
  QxSmartPtr<QxCoordinateSystem> b(
      new QxCoordinateSystem(new QxMatrixTransformation(Translation(1 + 1e-14, 0, 0))));
  QxSmartPtr<QxCoordinateSystem> c(new QxCoordinateSystem(new QxMatrixTransformation(Translation(2, 0, 0))));
  // a and b are 1e-14 apart, well inside the tolerance of 1e-12, so b gets the index of a. c is a
  // whole unit away and becomes entry 1.
  EXPECT_EQ(context.AddCoordinateSystem(a.Get(), 1e-12), 0);
  EXPECT_EQ(context.AddCoordinateSystem(b.Get(), 1e-12), 0);
  EXPECT_EQ(context.AddCoordinateSystem(c.Get(), 1e-12), 1);
  EXPECT_EQ(context.GetCoordinateSystems().size(), 2u);
  // Either side of a grid line of the hashed table, and many entries.
  auto at = [](double x) { return new QxCoordinateSystem(new QxMatrixTransformation(Translation(x, 0, 0))); };
  // The two positions are 2e-13 apart, within tolerance, but lie on opposite sides of 1e-6. A
  // lookup that searched only the cell of the new value would miss the neighbour and add a
  // duplicate.
  QxSmartPtr<QxCoordinateSystem> below(at(1e-6 - 1e-13)), above(at(1e-6 + 1e-13));
  const int index = context.AddCoordinateSystem(below.Get(), 1e-12);
  EXPECT_EQ(context.AddCoordinateSystem(above.Get(), 1e-12), index);
  for (int i = 0; i < 20000; ++i) {
    QxSmartPtr<QxCoordinateSystem> s(at(10.0 + i * 1e-3));
    // Entries 0 to 2 are a, c and below, so the first system of the loop gets 3. Steps of 1e-3 are
    // far wider than the tolerance, so none of them merge.
    ASSERT_EQ(context.AddCoordinateSystem(s.Get(), 1e-12), 3 + i);
  }
  QxSmartPtr<QxCoordinateSystem> again(at(10.0 + 777 * 1e-3));
  EXPECT_EQ(context.AddCoordinateSystem(again.Get(), 1e-12), 3 + 777);
}

// The layer is never passed to the context, and the test's only pointer to it is gone before the
// checks. Construction alone must therefore enter it in the current context, which has to keep it
// alive.
TEST(Context, LayersEnterTheContextWhenMade) {
  QxScopedContext scope;
  { QxSmartPtr<QxLayer> layer(new QxLayer(QxWideString(u"Walls"), 12, {3})); }
  ASSERT_EQ(scope.Get().GetLayers().size(), 1u);
  EXPECT_EQ(scope.Get().GetLayers()[0]->GetNumber(), 12);
  EXPECT_EQ(std::u16string(scope.Get().GetLayers()[0]->GetName().Text()), u"Walls");
}

TEST(Entity, GraphicsRecordIsMadeOnDemandAndCarriesTheName) {
  QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
  EXPECT_FALSE(set->HasGraphics());
  // A name that was never set has null text, not an empty string, so callers must test it before
  // building a string from it.
  EXPECT_EQ(set->GetName().Text(), nullptr);
  QxGraphics* g = set->GetGraphics();
  EXPECT_EQ(g->layer, 0xFFFF);
  EXPECT_EQ(g->style, 0xFFFF);
  EXPECT_EQ(g->flags, 1);
  EXPECT_EQ(g->secondId, -1);
  // The record already exists here, so setting the name has to reach the existing record and not
  // just a later one.
  set->SetName(QxWideString(u"Line"));
  EXPECT_EQ(std::u16string(set->GetGraphics()->name.Text()), u"Line");
}

TEST(Occurrence, InstancesInheritUntilTheyHaveTheirOwn) {
  QxSmartPtr<QxProductOccurrence> prototype(new QxProductOccurrence(nullptr));
  prototype->SetName(QxWideString(u"Cell"));
  prototype->SetLocation(new QxMatrixTransformation(Translation(0, 5, 0)));
  QxSmartPtr<QxPartDefinition> part(new QxPartDefinition());
  prototype->SetPartDefinition(part.Get());
  QxSmartPtr<QxProductOccurrence> child(new QxProductOccurrence(nullptr));
  ASSERT_EQ(prototype->AddChild(child.Get()), 0);

  QxSmartPtr<QxProductOccurrence> instance(new QxProductOccurrence(nullptr));
  instance->SetLocation(new QxMatrixTransformation(Translation(1, 0, 0)));
  // The order of calls matters. The location set before this call is composed with the
  // prototype's, (1, 0, 0) and (0, 5, 0) giving (1, 5, 0), while the one set after it further down
  // stands alone.
  ASSERT_EQ(instance->SetPrototype(prototype.Get(), true, false), 0);
  QxMatrix m;
  instance->GetEffectiveMatrix(m);
  EXPECT_EQ(m.GetTranslation(), (QxgVector3d{1, 5, 0}));  // own x prototype's
  EXPECT_EQ(instance->GetEffectivePartDefinition(), part.Get());
  // The instance has no children of its own, so the one counted is the child of the prototype.
  EXPECT_EQ(instance->GetEffectiveChildren().GetCount(), 1u);
  EXPECT_EQ(std::u16string(instance->GetEffectiveName().Text()), u"Cell");

  instance->SetLocation(new QxMatrixTransformation(Translation(2, 0, 0)));  // replaces all
  instance->GetEffectiveMatrix(m);
  EXPECT_EQ(m.GetTranslation(), (QxgVector3d{2, 0, 0}));
  // With no location of its own, an instance falls back to that of its prototype.
  QxSmartPtr<QxProductOccurrence> bare(new QxProductOccurrence(nullptr));
  bare->SetPrototype(prototype.Get());
  bare->GetEffectiveMatrix(m);
  EXPECT_EQ(m.GetTranslation(), (QxgVector3d{0, 5, 0}));
}

// Children and prototypes count alike as edges: with b below a, b can take a neither as a child
// nor as a prototype. Item sets follow the same rule for nesting, and an object linked to itself
// is the shortest cycle.
TEST(Occurrence, LinksThatCloseACycleAreRefused) {
  QxSmartPtr<QxProductOccurrence> a(new QxProductOccurrence(nullptr));
  QxSmartPtr<QxProductOccurrence> b(new QxProductOccurrence(nullptr));
  ASSERT_EQ(a->AddChild(b.Get()), 0);
  EXPECT_NE(b->AddChild(a.Get()), 0);
  EXPECT_NE(b->SetPrototype(a.Get()), 0);
  EXPECT_NE(a->AddChild(a.Get()), 0);
  EXPECT_NE(a->AddChild(nullptr), 0);
  QxSmartPtr<QxRepresentationItemSet> s(new QxRepresentationItemSet());
  QxSmartPtr<QxRepresentationItemSet> t(new QxRepresentationItemSet());
  ASSERT_EQ(s->AddItem(t.Get()), 0);
  EXPECT_NE(t->AddItem(s.Get()), 0);
  EXPECT_NE(s->AddItem(s.Get()), 0);
}

QxSmartPtr<QxProductOccurrence> NewOccurrence() {
  return QxSmartPtr<QxProductOccurrence>(new QxProductOccurrence(nullptr));
}

// A model root and the linked holder of its elements, as a read builds them.
struct LinkedHolder {
  QxSmartPtr<QxProductOccurrence> root = NewOccurrence();
  QxSmartPtr<QxProductOccurrence> holder = NewOccurrence();
  QxSmartPtr<QxProductOccurrence> reference = NewOccurrence();
  // The reference leads through its prototype to the root and on to the holder, so whatever the
  // holder contains is also below the reference. EXPECT is used because the ASSERT macros return
  // from the function and cannot stand in a constructor.
  LinkedHolder() {
    EXPECT_EQ(root->AddChild(holder.Get()), 0);
    EXPECT_EQ(reference->SetPrototype(root.Get()), 0);
  }
};

TEST(Occurrence, CyclesThroughLinkedSubtreesAreRefusedBothWays) {
  // The links built first run root, holder, instance, then by prototype to definition, and on to
  // inner. Putting the reference below inner would close the loop, since the reference leads back
  // to root.
  LinkedHolder model;
  QxSmartPtr<QxProductOccurrence> definition = NewOccurrence();
  QxSmartPtr<QxProductOccurrence> inner = NewOccurrence();
  ASSERT_EQ(definition->AddChild(inner.Get()), 0);
  QxSmartPtr<QxProductOccurrence> instance = NewOccurrence();
  ASSERT_EQ(model.holder->AddChild(instance.Get()), 0);
  ASSERT_EQ(instance->SetPrototype(definition.Get()), 0);
  // Each of these would make an ancestor its own descendant.
  EXPECT_NE(inner->AddChild(model.reference.Get()), 0);
  EXPECT_NE(inner->SetPrototype(model.root.Get()), 0);
  EXPECT_NE(definition->SetLink(instance.Get()), 0);
  EXPECT_NE(inner->AddChild(model.holder.Get()), 0);
  // A refused link must leave nothing behind, so inner still has no children after the failed
  // calls.
  EXPECT_EQ(inner->GetChildren().GetCount(), 0u);
  // Sharing is no cycle: a second instance, and the definition's part in another holder.
  QxSmartPtr<QxProductOccurrence> second = NewOccurrence();
  ASSERT_EQ(second->SetPrototype(definition.Get()), 0);
  EXPECT_EQ(model.holder->AddChild(second.Get()), 0);
  // inner now has two parents, definition and holder. That is allowed because no path leads from
  // inner back to either of them.
  EXPECT_EQ(model.holder->AddChild(inner.Get()), 0);
  // A removed edge no longer counts.
  model.holder->RemoveChild(0);
  model.holder->RemoveChild(0);
  model.holder->RemoveChild(0);
  // The three removals at index 0 emptied the holder of instance, second and inner. Nothing below
  // the root leads to definition any more, so the reference may now go under it.
  EXPECT_EQ(definition->AddChild(model.reference.Get()), 0);
}

// Cycle tests must not walk what is linked below: a holder takes each instance of a large shared
// definition, or of a chain of nested ones, in constant work, whichever link comes first.
TEST(Occurrence, LinkingIntoALinkedHolderCostsConstantWork) {
  constexpr int kWidth = 2000;
  constexpr int kDepth = 300;
  LinkedHolder model;
  QxSmartPtr<QxProductOccurrence> wide = NewOccurrence();
  for (int i = 0; i < kWidth; ++i)
    ASSERT_EQ(wide->AddChild(NewOccurrence().Get()), 0);
  // Nested definitions, each holding an instance of the one before.
  std::vector<QxSmartPtr<QxProductOccurrence>> chain{wide};
  // Each step makes an instance of the last definition and puts it in a new one, so the final
  // definition reaches all earlier ones and, at the bottom, the 2000 children of wide.
  for (int i = 0; i < kDepth; ++i) {
    QxSmartPtr<QxProductOccurrence> instance = NewOccurrence();
    ASSERT_EQ(instance->SetPrototype(chain.back().Get()), 0);
    chain.push_back(NewOccurrence());
    ASSERT_EQ(chain.back()->AddChild(instance.Get()), 0);
  }
  // The counter is a running total, so it is read after the set-up and only the links made below
  // are measured.
  const std::uint64_t before = QxProductOccurrence::CycleSearchSteps();
  int calls = 0;
  for (const auto& definition : chain) {
    // Order 0 sets the prototype before the instance enters the holder, order 1 after it. In the
    // second case the instance already has ancestors when its prototype arrives, so the check
    // starts from a different situation.
    for (int order = 0; order < 2; ++order, calls += 2) {
      QxSmartPtr<QxProductOccurrence> instance = NewOccurrence();
      if (order == 0) {
        ASSERT_EQ(instance->SetPrototype(definition.Get()), 0);
        ASSERT_EQ(model.holder->AddChild(instance.Get()), 0);
      } else {
        ASSERT_EQ(model.holder->AddChild(instance.Get()), 0);
        ASSERT_EQ(instance->SetPrototype(definition.Get()), 0);
      }
    }
  }
  // There are 301 definitions, two orders and two calls each, 1204 calls in all, which allows
  // 24080 steps. Walking everything below would pass the 2000 children of wide for each
  // definition, over 600000 steps for one order alone.
  EXPECT_LE(QxProductOccurrence::CycleSearchSteps() - before, 20u * calls);
  EXPECT_EQ(model.holder->GetChildren().GetCount(), 2u * (kDepth + 1));
}

TEST(Occurrence, FlagsOrInAndUpdateKeepsThem) {
  QxOccurrenceFlags flags;
  flags.Set(5);
  flags.Set(0x80);
  flags.Set(2);
  flags.Update();
  // Set adds bits and clears none: 5 and 2 give 7, and with 0x80 that makes 0x87.
  EXPECT_EQ(flags.GetValue(), 0x87u);
}

TEST(ProductInformation, CopiesKeepEverythingAndQueryUnitLeavesTheArgumentWithoutUnit) {
  QxProductInformationGeneric info;
  // A marker value that shows whether the failed query writes to its argument.
  double unit = -9090.0;
  EXPECT_FALSE(info.QueryUnit(4, unit));
  EXPECT_EQ(unit, -9090.0);
  info.modellerType = 55;
  info.SetFileInformation(QxWideString(u"/a/b.dgn"));
  info.SetSourceFile(QxWideString(u"b.dgn"));
  info.SetUnit(25.4);
  info.SetUnitSource(4, true);
  QxSmartPtr<QxProductInformationGeneric> copy(info.Clone(0, 0));
  EXPECT_TRUE(copy->QueryUnit(4, unit));
  EXPECT_EQ(unit, 25.4);
  EXPECT_EQ(copy->modellerType, 55);
  EXPECT_EQ(std::u16string(copy->GetFileInformation().path.Text()), u"/a/b.dgn");
  EXPECT_EQ(std::u16string(copy->GetSourceFile().Text()), u"b.dgn");
  EXPECT_EQ(copy->GetUnitSource(), 4);
  // An occurrence owns its information alone: one counted elsewhere is copied.
  QxSmartPtr<QxProductOccurrence> occurrence(new QxProductOccurrence(copy.Get()));
  EXPECT_NE(&occurrence->GetProductInformation(), copy.Get());
  EXPECT_EQ(occurrence->GetProductInformation().GetReferenceCount(), -1);
  EXPECT_EQ(occurrence->GetProductInformation().modellerType, 55);
}

TEST(ModelFile, SetRootAddsOneEntryAndTheRootOutlivesTheFile) {
  QxSmartPtr<QxProductOccurrence> root(new QxProductOccurrence(nullptr));
  {
    QxModelFile model;
    EXPECT_GT(model.GetTolerance(), 0.0);
    model.AddEntry(new QxModelFileEntry(root.Get()));
    ASSERT_EQ(model.SetRoot(root.Get(), true), 0);
    // The root was already entered by AddEntry, so SetRoot must recognise it and not add a second
    // entry.
    EXPECT_EQ(model.GetEntries().GetCount(), 1u);
    model.SetModellerInformation(new QxModellerInformation(55, 0));
    model.GetModellerInformation()->AddModellerType(55);
    model.GetModellerInformation()->AddModellerType(6);
    EXPECT_EQ(model.GetModellerInformation()->GetReferenceCount(), -1);
    EXPECT_EQ(model.GetModellerInformation()->GetModellerTypes().GetCount(), 2u);
  }
  // The model and its entry are gone, and each has given back its count; only the test's own
  // pointer is left.
  EXPECT_EQ(root->GetReferenceCount(), 1);
}

TEST(Items, TransformationsComposeWithEarlierOnesAndLocationsAreCounted) {
  QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
  QxMatrix scale;
  scale.SetScales(2, 2, 2);
  ASSERT_EQ(set->ApplyTransformation(QxMatrixTransformation(Translation(1, 0, 0))), 0);
  ASSERT_EQ(set->ApplyTransformation(QxMatrixTransformation(scale)), 0);
  QxSmartPtr<QxCoordinateSystem> location(
      new QxCoordinateSystem(new QxMatrixTransformation(Translation(0, 0, 3))));
  set->SetLocation(location.Get());
  EXPECT_EQ(location->GetReferenceCount(), 2);
  QxMatrix m;
  set->GetPlacement(m);
  // The origin is shifted to (1, 0, 0), doubled to (2, 0, 0), and then moved by the location to
  // (2, 0, 3). Scaling before the shift would give x = 1, and scaling after the location would
  // give z = 6.
  EXPECT_EQ(m.Apply({0, 0, 0}), (QxgVector3d{2, 0, 3}));
  QxMatrix bad;
  // One NaN would spread into every placement computed from it, so a matrix that holds one is
  // refused.
  bad[0] = std::nan("");
  EXPECT_NE(set->ApplyTransformation(QxMatrixTransformation(bad)), 0);
}

}  // namespace
