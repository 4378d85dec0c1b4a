// Graphics of elements, layers across files, and the occurrences of cells and shared cells.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Capture.h"
#include "dgn/DgnElements.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "murvel/model/structure/DgnFilesManager.h"
#include "murvel/model/structure/DgnGeometriesToCreateManager.h"
#include "murvel/model/structure/DgnGlobalElementsReader.h"
#include "murvel/model/structure/DgnModelStructureCreator.h"
#include "murvel/plugin/ElementStatistics.h"

namespace {

using namespace murvel::model::structure;
using murvel::display::graphics::DgnGraphicsManager;

// Builds a line from (0,0,0) to (1,0,0). The symbology is reset before the three arguments are
// set, so whatever else it holds keeps its default and two lines differ only in what the caller
// chose.
std::shared_ptr<DGNElemLine> LineElement(std::uint32_t colour, std::uint32_t weight, std::uint32_t style) {
  auto line = std::make_shared<DGNElemLine>(true, true);
  line->elementHeader.type = 3;
  line->displayHeader.symbology = DGNSymbology();
  line->displayHeader.symbology.colour = colour;
  line->displayHeader.symbology.weight = weight;
  line->displayHeader.symbology.style = style;
  line->points = {DGNPoint(0, 0, 0), DGNPoint(1, 0, 0)};
  return line;
}

// Gives 10000 separate entities the graphics of the same element. Each must get the style index of
// the first, and the table must end with one entry, which shows that styles are looked up before a
// new one is added.
TEST(Graphics, ManyElementsShareOneStyle) {
  QxScopedContext context;
  DgnGraphicsManager graphics(nullptr);
  auto line = LineElement(3, 4, 6);
  line->Linkages().transparency = 0.25;
  int firstStyle = -1;
  for (int i = 0; i < 10000; ++i) {
    QxSmartPtr<QxRepresentationItemSet> entity(new QxRepresentationItemSet());
    ASSERT_TRUE(graphics.SetEntityGraphics(*entity, *line).IsOk());
    if (i == 0) firstStyle = entity->GetGraphics()->style;
    ASSERT_EQ(entity->GetGraphics()->style, firstStyle);
  }
  EXPECT_EQ(context.Get().GetStyleTable().GetCount(), 1);
  const QxGraphicsStyle* style = context.Get().GetStyleTable().Get(firstStyle);
  ASSERT_NE(style, nullptr);
  EXPECT_DOUBLE_EQ(style->GetLineWidth(), 1.0);
  // The byte is opacity, not transparency: a quarter transparent leaves 0.75 * 255 = 191.25, cut
  // to 191.
  EXPECT_EQ(style->GetTransparency(), 191);
  ASSERT_EQ(style->GetLinePattern().GetCount(), 6u);
  EXPECT_FLOAT_EQ(style->GetLinePattern()[0], 1.2f);
  // The style holds only an index into the context's colour table, so the colour itself has to be
  // fetched from there.
  const QxRgbColor* colour = context.Get().GetColorTable().Get(static_cast<int>(style->GetColorIndex()));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(*colour, QxRgbColor(1.0f, 0.0f, 0.0f));
}

// Each variant differs from the base in one respect, except the last, which has the transparency
// of the one before it but no display header. Six elements must therefore give six styles.
TEST(Graphics, EachSymbologyHasItsOwnStyle) {
  QxScopedContext context;
  DgnGraphicsManager graphics(nullptr);
  auto base = LineElement(3, 4, 6);
  auto colour = LineElement(5, 4, 6), weight = LineElement(3, 2, 6), style = LineElement(3, 4, 2);
  auto transparent = LineElement(3, 4, 6);
  transparent->Linkages().transparency = 0.5;
  auto bare = LineElement(3, 4, 6);
  bare->hasDisplayHeader = false;
  bare->Linkages().transparency = 0.5;
  const std::vector<std::shared_ptr<DGNElemLine>> elements{base, colour, weight, style, transparent, bare};
  // A fresh entity for each call keeps graphics set earlier from influencing the index that is
  // returned.
  auto styleOf = [&](const DGNElemCore& element) {
    QxSmartPtr<QxRepresentationItemSet> entity(new QxRepresentationItemSet());
    EXPECT_TRUE(graphics.SetEntityGraphics(*entity, element).IsOk());
    return entity->GetGraphics()->style;
  };
  std::vector<std::uint16_t> styles;
  for (const auto& element : elements)
    styles.push_back(styleOf(*element));
  // The second pass asks for all the styles again, when others have been added since. The indices
  // must be the same and the table must not grow, so a search that remembered only the latest
  // style would fail here.
  for (std::size_t i = 0; i < elements.size(); ++i)
    EXPECT_EQ(styleOf(*elements[i]), styles[i]) << i;
  EXPECT_EQ(context.Get().GetStyleTable().GetCount(), static_cast<int>(elements.size()));
  // Index 4 is the half transparent element: 0.5 * 255 = 127.5 is cut to 127, not rounded up to
  // 128.
  const QxGraphicsStyle* made = context.Get().GetStyleTable().Get(styles[4]);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetTransparency(), 127);
  const QxGraphicsStyle* plain = context.Get().GetStyleTable().Get(styles[5]);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetLinePattern().GetCount(), 0u);  // no display header: the empty pattern
}

// Covers the ends of the value range: a symbology that needs no style, an invisible element, and
// numbers outside what a style can hold.
TEST(Graphics, DefaultsInvisibilityAndOddValues) {
  QxScopedContext context;
  DgnGraphicsManager graphics(nullptr);
  QxSmartPtr<QxRepresentationItemSet> entity(new QxRepresentationItemSet());
  ASSERT_TRUE(graphics.SetEntityGraphics(*entity, *LineElement(0xFFFFFFFF, 0, 0)).IsOk());
  EXPECT_EQ(entity->GetGraphics()->style, QxGraphics::kNoStyle);  // default symbology: no style

  // The symbology is the same default one as before, but being invisible must be recorded, so this
  // time a style is set. The same entity is used again, and its earlier kNoStyle is replaced.
  auto hidden = LineElement(0xFFFFFFFF, 0, 0);
  hidden->displayHeader.properties.properties = DGNDisplayHeaderProperties::kInvisible;
  ASSERT_TRUE(graphics.SetEntityGraphics(*entity, *hidden).IsOk());
  EXPECT_NE(entity->GetGraphics()->style, QxGraphics::kNoStyle);
  EXPECT_TRUE(entity->GetGraphics()->IsHidden());

  // Weight 0xFFFFFFFF wraps to width 0; a transparency beyond 1 is clamped; NaN is none.
  auto odd = LineElement(1, 0xFFFFFFFF, 9);
  // Clamping takes 7.0 to 1.0, fully transparent, so the opacity byte becomes 0.
  odd->Linkages().transparency = 7.0;
  unsigned char byte = 0;
  EXPECT_TRUE(DgnGraphicsManager::GetTransparency(*odd, byte));
  EXPECT_EQ(byte, 0);
  // NaN makes the function return false, which means that the element has no transparency of its
  // own, rather than a byte computed from it.
  odd->Linkages().transparency = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(DgnGraphicsManager::GetTransparency(*odd, byte));
  QxSmartPtr<QxRepresentationItemSet> other(new QxRepresentationItemSet());
  ASSERT_TRUE(graphics.SetEntityGraphics(*other, *odd).IsOk());
  const QxGraphicsStyle* style = context.Get().GetStyleTable().Get(other->GetGraphics()->style);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->GetLineWidth(), 0.0);
  // Line style 9 ends up with as many pattern entries as the default pattern.
  EXPECT_EQ(style->GetLinePattern().GetCount(), QxGraphicsStyle::GetDefaultLinePattern().GetCount());
  EXPECT_EQ(DgnGraphicsManager::DefaultColours()[255], (murvel::display::graphics::Rgb{0x1C, 0x00, 0x64}));
}

// Level entries: id, number, visible.
using LevelList = std::initializer_list<std::tuple<std::uint32_t, std::uint32_t, bool>>;

// Builds a level table whose entries are named after their numbers, so level number 5 is called
// "L5". Only number 5 gets a description, which lets the tests tell a carried over description
// from a missing one.
std::shared_ptr<DGNElemTableHeader> LevelTable(LevelList levels) {
  auto header = std::make_shared<DGNElemTableHeader>(DGNElemHeader::kHeaderWords, true, true);
  header->elementHeader.level = DGNElemTableEntry::kLevelTable;
  for (const auto& [id, number, visible] : levels) {
    auto entry = std::make_shared<DGNElemTableEntry>(true, true);
    entry->entryId = id;
    entry->entryNumber = number;
    entry->entryFlags = visible ? DGNElemTableEntry::kFlagVisible : 0;
    entry->SetStringAttribute(kDgnKeyName, TString(("L" + std::to_string(number)).c_str()));
    if (number == 5) entry->SetStringAttribute(kDgnKeyDescription, TString("Walls, outer"));
    header->AddChild(entry);
  }
  return header;
}

// The level tables of two files, a.dgn and b.dgn, renumbered together: the numbers the filter
// lists, and what the second file's levels became.
struct TwoFiles {
  // Reads one level table per file and then renumbers both together. The readers have to be filled
  // first, because RenumberLayers works on the levels they hold and writes the listed numbers into
  // `numbers`.
  TwoFiles(LevelList first, LevelList second) {
    auto a = std::make_unique<DgnGlobalElementsReader>(nullptr);
    (void)a->Read({LevelTable(first)});
    auto b = std::make_unique<DgnGlobalElementsReader>(nullptr);
    (void)b->Read({LevelTable(second)});
    // The plain pointer stays valid after the move below: only ownership passes to the map, while
    // the reader object stays where it is.
    secondReader = b.get();
    readers.emplace(TString("a.dgn"), std::move(a));
    readers.emplace(TString("b.dgn"), std::move(b));
    manager.RenumberLayers(readers, numbers);
  }
  // The number the second file's level `id` ended with.
  int Second(std::uint32_t id) const { return secondReader->levels.Levels().at(id)->GetNumber(); }

  // Members are built in this order and destroyed in reverse. The context comes first so that it
  // exists before any layer is made and outlives the readers, and the model and load come before
  // the manager that is constructed from them.
  QxScopedContext context;
  QxModelFile model;
  QxInfoLoadFile load;
  DgnFilesManager manager{model, load};
  ReaderMap readers;
  DgnGlobalElementsReader* secondReader = nullptr;
  std::vector<std::uint32_t> numbers;
};

// The first file holds numbers 1 and 5. In the second file, 0 is free and stays, the visible 5
// clashes and becomes 6, one more than the largest, and the hidden 1 clashes and gets a number
// that is not in the list.
TEST(Layers, ClashingNumbersAreRenumberedAndHiddenOnesKeptOutOfTheFilter) {
  TwoFiles files({{10, 1, true}, {11, 5, true}}, {{20, 0, true}, {21, 5, true}, {22, 1, false}});
  DgnFilesManager& manager = files.manager;
  const std::vector<std::uint32_t>& numbers = files.numbers;
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{0, 1, 5, 6}));
  EXPECT_EQ(files.Second(21), 6);
  const int hidden = files.Second(22);
  EXPECT_TRUE(hidden != 0 && hidden != 1 && hidden != 5 && hidden != 6) << hidden;
  // The layers stay in the kernel's context with their names, descriptions and final numbers.
  const auto& kept = files.context.Get().GetLayers();
  // Layers stand in the order they were read: ids 10, 11, 20, 21, 22. Index 3 is thus the
  // renumbered level 21, which keeps the name "L5" although its number is now 6, and index 2 is
  // level 20, which has no description.
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_EQ(std::u16string(kept[3]->GetName().Text()), u"L5");
  EXPECT_EQ(kept[3]->GetNumber(), 6);
  EXPECT_EQ(kept[3]->GetDescription(), "Walls, outer");
  EXPECT_EQ(kept[2]->GetDescription(), "");
  const QxSmartPtr<QxFilter> filter = manager.CreateLayerFilter(numbers);
  ASSERT_TRUE(filter);
  EXPECT_TRUE(filter->GetLayerItem().active);
  EXPECT_EQ(filter->GetLayerItem().layers.GetCount(), 4u);
  // An empty list of numbers gives no filter at all, not a filter without layers.
  EXPECT_EQ(manager.CreateLayerFilter({}).Get(), nullptr);
}

// The first file takes 1 and 65535, and all four levels of the second clash with these. The
// visible levels are served first, 20 getting 2 and 21 getting 3, and then the hidden ones get 4
// and 5.
TEST(Layers, FreshNumbersStayWithinSixteenBits) {
  const TwoFiles files({{10, 1, true}, {11, 65535, true}},
                       {{20, 65535, true}, {21, 1, true}, {22, 1, false}, {23, 65535, false}});
  // "Largest plus one" would leave 16 bits: the lowest unused numbers are taken, in order.
  EXPECT_EQ(files.Second(20), 2);
  EXPECT_EQ(files.Second(21), 3);
  EXPECT_EQ(files.numbers, (std::vector<std::uint32_t>{1, 2, 3, 65535}));
  // The hidden ones get numbers of their own that the filter does not list.
  EXPECT_EQ(files.Second(22), 4);
  EXPECT_EQ(files.Second(23), 5);
}

// Both tables define id 1, and only the attached one defines id 3. The table with an attachment id
// must neither overwrite number 1 with 1000001 nor add its third level, so two levels and two
// layers remain.
TEST(Layers, AnAttachmentsCopyOfItsLevelsLeavesTheFilesOwn) {
  QxScopedContext context;
  DgnGlobalElementsReader reader(nullptr);
  auto attached = LevelTable({{1, 1000001, true}, {3, 1000003, true}});
  attached->attachmentId = 276707;  // the reference attachment whose file these levels are
  (void)reader.Read({LevelTable({{1, 1, true}, {2, 2, true}}), attached});
  const auto& levels = reader.levels.Levels();
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels.at(1)->GetNumber(), 1);
  EXPECT_EQ(reader.layers.size(), 2u);
}

// The second table repeats ids 1 and 3 with new values and adds id 2. Five entries must give three
// layers: a repeated id updates the layer it already has instead of making another.
TEST(Layers, ARedefinedLevelIdLeavesNoStaleLayer) {
  QxScopedContext context;
  DgnGlobalElementsReader reader(nullptr);
  (void)reader.Read(
      {LevelTable({{1, 1, true}, {3, 3, false}}), LevelTable({{1, 5, true}, {2, 1, true}, {3, 3, true}})});
  // Every layer the model holds is one that a level id names, with the later entry's values.
  const auto& made = context.Get().GetLayers();
  ASSERT_EQ(made.size(), 3u);
  const auto& levels = reader.levels.Levels();
  // The identity of the layer is compared, not just its values. Level 1 still points to the first
  // layer made, whose number, name and description have been replaced by those of the later entry.
  EXPECT_EQ(levels.at(1).Get(), made[0].Get());
  EXPECT_EQ(made[0]->GetNumber(), 5);
  EXPECT_EQ(std::u16string(made[0]->GetName().Text()), u"L5");
  EXPECT_EQ(made[0]->GetDescription(), "Walls, outer");
  EXPECT_FALSE(murvel::display::states::DgnLevelTableReader::IsHidden(*levels.at(3)));
  EXPECT_EQ(reader.layers.size(), 3u);
}

// Makes a shared cell definition. It is tied to its instances only by the name, so the string
// given here must match the one given to Instance.
std::shared_ptr<DGNElemSharedCellDefn> Definition(const std::string& name) {
  auto definition = std::make_shared<DGNElemSharedCellDefn>(DGNElemHeader::kHeaderWords, true, true);
  definition->elementHeader.type = 34;
  definition->SetStringAttribute(kDgnKeyName, TString(name.c_str()));
  return definition;
}

// Makes a reference to a shared cell by name. The definition need not exist, which the tests use
// for missing and self-referring cells.
std::shared_ptr<DGNElemSharedCellElem> Instance(const std::string& name) {
  auto instance = std::make_shared<DGNElemSharedCellElem>(true, true);
  instance->elementHeader.type = 35;
  instance->SetStringAttribute(kDgnKeyName, TString(name.c_str()));
  return instance;
}

// Everything needed to build a structure. The order of members matters: the geometry queue takes
// the address of the reader, and the creator takes the addresses of both, so they are declared
// before it.
struct Creator {
  QxScopedContext context;
  DgnGlobalElementsReader reader{nullptr};
  DgnGeometriesToCreateManager geometries{nullptr, &reader, 1.0};
  DgnModelStructureCreator creator{nullptr, &reader, &geometries, nullptr, QxProductInformationGeneric()};
  QxSmartPtr<QxProductOccurrence> parent{new QxProductOccurrence(nullptr)};
};

// The outer instance gets a prototype built from the definition. Inside it the same name comes up
// again while that definition is still being built, so the inner instance is kept but flagged and
// left without a prototype, which ends the recursion.
TEST(SharedCells, ADefinitionThatInstancesItselfEnds) {
  Creator c;
  auto self = Definition("SELF");
  self->AddChild(Instance("SELF"));
  (void)c.reader.Read({self});
  ASSERT_TRUE(c.creator.Create(c.parent.Get(), {Instance("SELF")}).IsOk());
  ASSERT_EQ(c.parent->GetChildren().GetCount(), 1u);
  const QxProductOccurrence* outer = c.parent->GetChildren()[0].Get();
  ASSERT_NE(outer->GetPrototype(), nullptr);
  const auto& inner = outer->GetPrototype()->GetChildren();
  ASSERT_EQ(inner.GetCount(), 1u);
  EXPECT_EQ(inner[0]->GetPrototype(), nullptr);
  EXPECT_TRUE(inner[0]->GetFlags().Has(QxOccurrenceFlags::kMissingPrototype));
}

// Each definition instances the next one twice. Building every instance anew would double the work
// at each step and reach the last definition 2^39 times, so the test can finish only if each
// definition is built once and then shared.
TEST(SharedCells, ALongChainIsBuiltOncePerDefinition) {
  Creator c;
  DgnElementList globals;
  constexpr int kDefinitions = 40;
  for (int k = 0; k < kDefinitions; ++k) {
    auto definition = Definition("D" + std::to_string(k));
    if (k + 1 < kDefinitions) {
      definition->AddChild(Instance("D" + std::to_string(k + 1)));
      definition->AddChild(Instance("D" + std::to_string(k + 1)));
    } else {
      definition->AddChild(LineElement(1, 0, 0));
    }
    globals.push_back(definition);
  }
  (void)c.reader.Read(globals);
  ASSERT_TRUE(c.creator.Create(c.parent.Get(), {Instance("D0")}).IsOk());
  // The line of the last definition is queued once, under that definition's prototype.
  EXPECT_EQ(c.geometries.QueuedOccurrences(), 1u);
  // Starts at the prototype of D0 and goes down one definition per turn. Both children must point
  // to the same prototype object, so following the first child is enough.
  const QxProductOccurrence* prototype = c.parent->GetChildren()[0]->GetPrototype();
  for (int k = 1; k < kDefinitions; ++k) {
    ASSERT_NE(prototype, nullptr) << k;
    ASSERT_EQ(prototype->GetChildren().GetCount(), 2u) << k;
    EXPECT_EQ(prototype->GetChildren()[0]->GetPrototype(), prototype->GetChildren()[1]->GetPrototype());
    prototype = prototype->GetChildren()[0]->GetPrototype();
  }
}

// The chain has no cycle, so only the nesting limit can stop it before its end. The last
// definition names D2000, which does not exist, and the limit must stay below 2000 for this test
// to reach it.
TEST(SharedCells, AChainDeeperThanTheLimitEndsWithoutPrototype) {
  Creator c;
  DgnElementList globals;
  constexpr int kDefinitions = 2000;  // far deeper than the nesting the creator follows
  for (int k = 0; k < kDefinitions; ++k) {
    auto definition = Definition("D" + std::to_string(k));
    definition->AddChild(Instance("D" + std::to_string(k + 1)));
    globals.push_back(definition);
  }
  (void)c.reader.Read(globals);
  ASSERT_TRUE(c.creator.Create(c.parent.Get(), {Instance("D0")}).IsOk());
  int depth = 0;
  const QxProductOccurrence* instance = c.parent->GetChildren()[0].Get();
  // Counts the prototypes that were followed. The loop ends at the first instance without one, and
  // that instance must carry the missing prototype flag.
  while (instance->GetPrototype()) {
    ++depth;
    ASSERT_EQ(instance->GetPrototype()->GetChildren().GetCount(), 1u) << depth;
    instance = instance->GetPrototype()->GetChildren()[0].Get();
  }
  EXPECT_EQ(depth, DgnModelStructureCreator::kMaxSharedCellNesting);
  EXPECT_TRUE(instance->GetFlags().Has(QxOccurrenceFlags::kMissingPrototype));
}

// An instance whose name has no definition is not dropped: its occurrence is still added to the
// parent, with the flag set, and Create reports success.
TEST(SharedCells, AMissingDefinitionGivesFlagsFive) {
  Creator c;
  ASSERT_TRUE(c.creator.Create(c.parent.Get(), {Instance("NONE")}).IsOk());
  ASSERT_EQ(c.parent->GetChildren().GetCount(), 1u);
  EXPECT_TRUE(c.parent->GetChildren()[0]->GetFlags().Has(QxOccurrenceFlags::kMissingPrototype));
}

TEST(Cells, CellsBecomeOccurrencesAndLinesAreQueued) {
  Creator c;
  // The statistics are shared by all tests in the process, so counts left by an earlier test would
  // spoil the check for exactly one converted cell.
  murvel::ClearElementStatistics();
  auto cell = std::make_shared<DGNElemCellHeader>(DGNElemHeader::kHeaderWords, true, true);
  cell->elementHeader.type = 2;
  auto first = LineElement(1, 0, 0);
  first->elementHeader.level = 3;
  auto second = LineElement(1, 0, 0);
  second->elementHeader.level = 4;
  cell->AddChild(first);
  cell->AddChild(second);
  ASSERT_TRUE(c.creator.Create(c.parent.Get(), {LineElement(1, 0, 0), cell}).IsOk());
  // The line that stands directly in the model makes no occurrence of its own, so the cell is the
  // only child.
  ASSERT_EQ(c.parent->GetChildren().GetCount(), 1u);
  EXPECT_EQ(c.geometries.QueuedOccurrences(), 2u);  // the model's line, the cell's two lines
  EXPECT_EQ(murvel::GetElementStatistic(2, murvel::kConverted), 1u);
  std::uint32_t level = 0;
  EXPECT_TRUE(c.creator.GetCellLevel(*cell, level).IsOk());
  // The test sets no level on the cell header itself. The expected 3 is the level of the cell's
  // first line, not the 4 of its second.
  EXPECT_EQ(level, 3u);
}

}  // namespace
