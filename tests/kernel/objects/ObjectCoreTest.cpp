// Counts, hand-over, exclusive ownership, class ids, additional data, array growth and the
// release of long chains.
#include "kernel/QxItems.h"
#include "kernel/QxModel.h"
#include "kernel/QxTArray.h"
#include "kernel/QxTransformation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Reports its own destruction through a counter supplied by the test, which makes the end of an
// object's life visible. The tests use it to pin down the counting rules: a new object starts at
// 0, each smart pointer adds one, and the last to let go destroys it. An object held by QxOwnedPtr
// has -1 instead. The remaining tests cover class ids, attached data, array growth and raw
// allocation.
class Probe : public QxMemoryManageableObject {
  QX_CLASS(Probe, 990001, QxMemoryManageableObject)
 public:
  explicit Probe(int* destroyed = nullptr) : destroyed_(destroyed) {}
  // The copy reports to the same counter but starts with an empty next, so a clone adds to the
  // destroyed total without sharing the chain.
  Probe(const Probe& other) : QxMemoryManageableObject(other), destroyed_(other.destroyed_) {}
  ~Probe() override {
    if (destroyed_ != nullptr) ++*destroyed_;
  }
  Probe* Clone() const { return new Probe(*this); }
  QxSmartPtr<Probe> next;

 private:
  int* destroyed_;
};

TEST(ObjectCore, SmartPointersCountAndDestroyAtZero) {
  int destroyed = 0;
  Probe* raw = new Probe(&destroyed);
  EXPECT_EQ(raw->GetReferenceCount(), 0);
  {
    QxSmartPtr<Probe> a(raw);
    QxSmartPtr<Probe> b = a;
    EXPECT_EQ(raw->GetReferenceCount(), 2);
    b = nullptr;
    EXPECT_EQ(raw->GetReferenceCount(), 1);
    a = a;  // self-assignment keeps the object
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(ObjectCore, HandOverLeavesTheCountAtZeroForTheTaker) {
  int destroyed = 0;
  QxSmartPtr<Probe> mine(new Probe(&destroyed));
  // HandOver empties the pointer and lowers the count without destroying at 0. Until another
  // pointer takes the object, nothing owns it.
  Probe* given = mine.HandOver();
  EXPECT_FALSE(mine);
  EXPECT_EQ(given->GetReferenceCount(), 0);
  QxSmartPtr<Probe> taker(given);
  EXPECT_EQ(given->GetReferenceCount(), 1);
  taker.Reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(ObjectCore, OwnedPointerMarksMinusOneAndClonesCountedObjects) {
  int destroyed = 0;
  QxSmartPtr<Probe> shared(new Probe(&destroyed));
  {
    QxOwnedPtr<Probe> owned;
    Probe* held = owned.Set(shared.Get());
    EXPECT_NE(held, shared.Get());  // counted elsewhere: a clone is held
    EXPECT_EQ(held->GetReferenceCount(), -1);
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    Probe* fresh = new Probe(&destroyed);
    EXPECT_EQ(owned.Set(fresh), fresh);  // count 0: taken as it is, the clone goes
    // Only the clone has died here. The shared object still belongs to its smart pointer, and the
    // fresh one follows when owned leaves its scope.
    EXPECT_EQ(destroyed, 1);
  }
  EXPECT_EQ(destroyed, 2);
}

TEST(ObjectCore, ClassIdsNamesAndKinds) {
  QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
  EXPECT_EQ(set->GetClassId(), QxRepresentationItemSet::kClassInfo.id);
  EXPECT_STREQ(set->GetClassName(), "QxRepresentationItemSet");
  for (int id : {0, QxRepresentationItem::kClassInfo.id, QxEntity::kClassInfo.id,
                 QxMemoryManageableObject::kClassInfo.id}) {
    EXPECT_TRUE(set->IsKindOf(id)) << id;
  }
  EXPECT_FALSE(set->IsKindOf(QxProductOccurrence::kClassInfo.id));
  QxRepresentationItem* item = set.Get();
  EXPECT_EQ(QxDynamicCast<QxRepresentationItemSet>(item), set.Get());
  EXPECT_EQ(QxDynamicCast<QxCurveItem>(item), nullptr);
}

TEST(ObjectCore, AdditionalDataIsTakenOverAndReleased) {
  int destroyed = 0;
  {
    QxSmartPtr<Probe> holder(new Probe());
    // Handed over as callers do: made, held, count set back to 0, then attached.
    QxSmartPtr<Probe> made(new Probe(&destroyed));
    auto* entry = new QxAdditionalDataEntry(2012, made.Get(), true, true);
    // made gives up its count before the entry is attached, so the count of 1 checked below
    // belongs to the holder's side alone and the data dies with the holder.
    Probe* data = made.HandOver();
    ASSERT_EQ(holder->AddAdditionalData(entry), 0);
    EXPECT_EQ(data->GetReferenceCount(), 1);
    EXPECT_EQ(holder->FindAdditionalData(2012), data);
    EXPECT_EQ(holder->FindAdditionalData(2013), nullptr);
    EXPECT_NE(holder->AddAdditionalData(nullptr), 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(ObjectCore, ArrayGrowsByTheKernelRule) {
  QxTArray<int> values;
  std::vector<std::uint32_t> capacities;
  for (int i = 0; i < 80; ++i) {
    const std::uint32_t before = values.GetCapacity();
    values.Add(i);
    if (values.GetCapacity() != before) capacities.push_back(values.GetCapacity());
  }
  // The capacity grows by a tenth, rounded down, but by at least 5: 55 goes to 60, 60 to 66 and 72
  // to 79. The 80th value no longer fits in 79 and brings the last step, to 86.
  const std::vector<std::uint32_t> expected{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 66, 72, 79, 86};
  EXPECT_EQ(capacities, expected);
  for (int i = 0; i < 80; ++i)
    EXPECT_EQ(values[static_cast<std::uint32_t>(i)], i);
  // The index is checked against the count of 80, not the capacity of 86.
  EXPECT_THROW(values[80], QxStrongAssertFailed);
  // An element of the array itself appended while the array is full.
  QxTArray<int> full{1, 2, 3, 4, 5};
  // Growing can move the elements while the argument still refers to the old storage, so the value
  // must be secured before that storage goes.
  full.Add(full[0]);
  EXPECT_EQ(full[5], 1);
}

TEST(ObjectCore, AppendingAMillionIsLinear) {
  QxTArray<std::uint64_t> values;
  // Growth in proportion to the size keeps the total copying linear. Fixed steps of 5 would regrow
  // the array 200000 times here.
  for (std::uint64_t i = 0; i < 1000000; ++i)
    values.Add(i);
  EXPECT_EQ(values.GetCount(), 1000000u);
  EXPECT_EQ(values[999999], 999999u);
}

TEST(ObjectCore, ReleasingALongChainUsesBoundedStack) {
  const std::int64_t before = QxgMemoryObject::LiveBlocks();
  int destroyed = 0;
  {
    QxSmartPtr<Probe> head(new Probe(&destroyed));
    Probe* tail = head.Get();
    // Destroying the head releases next, which releases its own next, and so on. Done by plain
    // recursion, this would need stack for each of the million links.
    for (int i = 0; i < 1000000; ++i) {
      tail->next = new Probe(&destroyed);
      tail = tail->next.Get();
    }
    // Occurrences chained by prototypes and sets nested in sets go the same way.
    QxSmartPtr<QxProductOccurrence> occurrence(new QxProductOccurrence(nullptr));
    QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
    for (int i = 0; i < 200000; ++i) {
      QxSmartPtr<QxProductOccurrence> instance(new QxProductOccurrence(nullptr));
      ASSERT_EQ(instance->SetPrototype(occurrence.Get()), 0);
      // From here on only the new instance's prototype link keeps the previous occurrence alive,
      // so the whole chain hangs on one pointer.
      occurrence = instance;
      QxSmartPtr<QxRepresentationItemSet> outer(new QxRepresentationItemSet());
      ASSERT_EQ(outer->AddItem(set.Get()), 0);
      set = outer;
    }
  }
  EXPECT_EQ(destroyed, 1000001);
  EXPECT_EQ(QxgMemoryObject::LiveBlocks(), before);
}

TEST(ObjectCore, AllocationFailuresGiveNullAndCountedArraysAreZeroed) {
  // The count times the element size does not fit in size_t, so the request must fail instead of
  // wrapping round to another size.
  EXPECT_EQ(QxgAllocateArray(static_cast<std::size_t>(-1) / 2, 4), nullptr);
  auto* values = QxgAllocateArray<double>(16);
  ASSERT_NE(values, nullptr);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(values[i], 0.0);
  QxgFreeArray(values);
  QxgFreeArray(nullptr);
  Probe* probes = new Probe[3];
  ASSERT_NE(probes, nullptr);
  delete[] probes;
}

}  // namespace
