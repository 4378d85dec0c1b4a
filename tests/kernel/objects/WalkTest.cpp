// The model walk: world placements, expanded prototypes and effective graphics.
#include "kernel/QxItems.h"
#include "kernel/QxModel.h"
#include "kernel/QxTransformation.h"
#include "kernel/QxWalk.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The transformation comes back as a bare new object, which the tests hand straight to
// SetLocation.
QxTransformation* Shift(double x, double y, double z) {
  QxMatrix m;
  m.SetTranslation({x, y, z});
  return new QxMatrixTransformation(m);
}

// A copy of the values checked for one visited node, so that the tests can look at them once the
// walk is over.
struct Seen {
  std::u16string name;
  QxgVector3d origin;
  std::uint16_t layer;
  bool hidden, shownByFilter;
  int depth;
};

// Records the nodes in the order of the visit, which the tests rely on when they index the result.
// The origin is where the node's world placement takes (0, 0, 0).
std::vector<Seen> Walk(const QxProductOccurrence& root) {
  std::vector<Seen> seen;
  QxWalkModel(root, [&](const QxWalkNode& node) {
    // A string cannot be built from a null pointer, so a node without a name is recorded with an
    // empty one.
    const char16_t* name = node.graphics.name.Text();
    seen.push_back({name ? name : u"", node.world.Apply({0, 0, 0}), node.graphics.layer,
                    node.graphics.IsHidden(), node.shownByFilter, node.depth});
    return true;
  });
  return seen;
}

TEST(Walk, ExpandsPrototypesComposesParentTimesChildAndInheritsGraphics) {
  // A cell definition with one point item on layer 7, placed twice under a hidden holder.
  QxSmartPtr<QxProductOccurrence> cell(new QxProductOccurrence(nullptr));
  cell->SetName(QxWideString(u"Cell"));
  QxSmartPtr<QxPartDefinition> part(new QxPartDefinition());
  QxSmartPtr<QxPoint> point(new QxPoint(0, 0, 0));
  point->SetName(QxWideString(u"P"));
  point->GetGraphics()->layer = 7;
  part->AddItem(point.Get());
  cell->SetPartDefinition(part.Get());

  QxSmartPtr<QxProductOccurrence> root(new QxProductOccurrence(nullptr));
  root->SetName(QxWideString(u"Root"));
  QxSmartPtr<QxProductOccurrence> holder(new QxProductOccurrence(nullptr));
  holder->SetName(QxWideString(u"Holder"));
  holder->SetLocation(Shift(100, 0, 0));
  holder->GetGraphics()->flags = QxGraphics::kHidden;
  holder->GetGraphics()->layer = 3;
  // The instances get no name, layer or flags of their own, so what the walk reports for them must
  // come from the cell or the holder. The one at y = 1 is added first and is expected first.
  for (double y : {1.0, 2.0}) {
    QxSmartPtr<QxProductOccurrence> instance(new QxProductOccurrence(nullptr));
    instance->SetLocation(Shift(0, y, 0));
    ASSERT_EQ(instance->SetPrototype(cell.Get()), 0);
    ASSERT_EQ(holder->AddChild(instance.Get()), 0);
  }
  ASSERT_EQ(root->AddChild(holder.Get()), 0);
  QxSmartPtr<QxFilter> filter(new QxFilter());
  filter->GetLayerItem().active = true;
  // Layer 3 is the holder's and 7 the point's, so the filter tells an inherited layer from an own
  // one.
  filter->GetLayerItem().layers.Add(3);
  root->SetFilter(filter.Get());

  const std::vector<Seen> seen = Walk(*root);
  // Root and holder, then an instance and its point for both placements: 2 + 2 * 2 = 6. The part
  // definition is no node of its own.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].name, u"Root");
  EXPECT_FALSE(seen[0].hidden);
  EXPECT_EQ(seen[1].name, u"Holder");
  EXPECT_TRUE(seen[1].shownByFilter);
  EXPECT_EQ(seen[2].name, u"Cell");  // the instance's inherited name
  // The instance's shift gives (0, 1, 0), then the holder's adds 100 in x.
  EXPECT_EQ(seen[2].origin, (QxgVector3d{100, 1, 0}));
  EXPECT_EQ(seen[2].layer, 3);  // unset: the holder's
  EXPECT_TRUE(seen[2].hidden);
  EXPECT_EQ(seen[3].name, u"P");
  EXPECT_EQ(seen[3].origin, (QxgVector3d{100, 1, 0}));
  EXPECT_EQ(seen[3].layer, 7);
  EXPECT_FALSE(seen[3].shownByFilter);  // layer 7 is not in the filter
  EXPECT_EQ(seen[3].depth, 3);
  // Index 5 is the point under the second instance, at y = 2.
  EXPECT_EQ(seen[5].origin, (QxgVector3d{100, 2, 0}));
}

TEST(Walk, AnOccurrenceItemStandsForItsOccurrence) {
  QxSmartPtr<QxProductOccurrence> solid(new QxProductOccurrence(nullptr));
  solid->SetName(QxWideString(u"Solid"));
  solid->SetLocation(Shift(0, 0, 1));
  QxSmartPtr<QxOccurrenceItem> item(new QxOccurrenceItem(solid.Get()));
  // Scale and shift do not commute, which makes the order visible: shift first gives z = (0 + 1) *
  // 10 = 10, scale first would give 0 * 10 + 1 = 1.
  QxMatrix scale;
  scale.SetScales(10, 10, 10);
  ASSERT_EQ(item->ApplyTransformation(QxMatrixTransformation(scale)), 0);
  QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
  ASSERT_EQ(set->AddItem(item.Get()), 0);
  QxSmartPtr<QxProductOccurrence> root(new QxProductOccurrence(nullptr));
  QxSmartPtr<QxPartDefinition> part(new QxPartDefinition());
  part->AddItem(set.Get());
  root->SetPartDefinition(part.Get());
  solid.Reset();  // the item keeps it

  const std::vector<Seen> seen = Walk(*root);
  ASSERT_EQ(seen.size(), 4u);  // root, set, item, occurrence
  EXPECT_EQ(seen[3].name, u"Solid");
  EXPECT_EQ(seen[3].origin, (QxgVector3d{0, 0, 10}));  // item's scale after the location
}

TEST(Walk, AnItemThatLeadsBackToItsOccurrenceIsNotWalkedAgain) {
  // The root holds the part, the part its item, and the item points to the root again. Followed
  // without a stop, this ring would have no end.
  QxSmartPtr<QxProductOccurrence> root(new QxProductOccurrence(nullptr));
  QxSmartPtr<QxPartDefinition> part(new QxPartDefinition());
  root->SetPartDefinition(part.Get());
  part->AddItem(new QxOccurrenceItem(root.Get()));
  EXPECT_EQ(Walk(*root).size(), 2u);  // the root and its item; the item's occurrence is the root
  part->RemoveItem(0);                // breaks the reference cycle, so nothing leaks
}

}  // namespace
