/*
 * Drives nested progress scopes against a host table whose five progress slots append text to
 * `calls`, so a test can compare both the values and the order of what the host receives. Attach
 * swaps the table's slots for forwarders that act on the current scope, and closing the root puts
 * the host's functions back. A sub-scope turns its own steps into a share of its parent's range.
 * The recorded calls and the mute flag outlive a test, so the fixture resets them.
 */
#include "base/ProgressScope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/IoAndProgress.h"
#include "base/TestHooks.h"
#include "base/TextEncoding.h"

namespace {

// A host that records its progress calls.
std::vector<std::string> calls;

void HostStart(unsigned value) {
  calls.push_back("start " + std::to_string(value));
}
void HostRange(unsigned range) {
  calls.push_back("range " + std::to_string(range));
}
void HostPosition(int position) {
  calls.push_back("position " + std::to_string(position));
}
void HostEnd() {
  calls.push_back("end");
}
// A title that is not valid UTF-16 is recorded as "title ?", so the call still shows in the list.
void HostTitle(const char16_t* title) {
  calls.push_back("title " + Utf16ToUtf8(title).value_or("?"));
}

class ProgressScopeTest : public testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    table = CurrentIoAndProgress();
    table.progress = {HostStart, HostRange, HostPosition, HostEnd, HostTitle};
    table.stopRequest = &stop;
    host = table;
    SetProgressMutedForTest(true);
  }
  // The flag is global; a test that turned it off would otherwise leave it off for tests outside
  // this fixture.
  void TearDown() override { SetProgressMutedForTest(true); }

  // Attach overwrites the slots, so pointer equality with the recording functions tells that they
  // were given back.
  bool SlotsAreTheHosts() const {
    return table.progress.start == HostStart && table.progress.range == HostRange &&
           table.progress.position == HostPosition && table.progress.end == HostEnd &&
           table.progress.title == HostTitle;
  }

  // The table points at this field, so a test can raise the stop request in the middle of a read.
  std::int32_t stop = 0;
  S_io_and_progress table{};
  S_io_and_progress host{};
};

using Calls = std::vector<std::string>;

// The first pass has weight 30 and a single step, which reports 30. The second spreads 70 over two
// steps of 35: 30 + 35 = 65, then 100. The repeated 30 and 100 in the expected list come from the
// sub-scopes closing, which reports the end of their share again.
TEST_F(ProgressScopeTest, ReadOfTwoPassesReportsWholePositionsAndGivesTheSlotsBack) {
  {
    ProgressScope root;
    root.Attach(&table);
    EXPECT_EQ(table.progress.position, ProgressTrampolineSetPosition);
    root.SetRange(100);
    root.SetTitle(u"Murvel");
    root.Start(1);
    {
      ProgressScope structure(&root, 30, true);
      structure.SetRange(1);
      structure.Start(1);  // a sub-scope never starts the host
      EXPECT_FALSE(structure.Step(1));
    }
    {
      ProgressScope treatment(&root, 70, true);
      treatment.SetRange(2);
      // Starts at 30 with 30 pending, so its first step reports at once.
      EXPECT_FALSE(treatment.Step(1));
      EXPECT_FALSE(treatment.Step(1));
      EXPECT_EQ(ProgressScope::Current(), &treatment);
    }
    EXPECT_EQ(ProgressScope::Current(), &root);
    // Closed by hand while root still exists, so the next check shows that Close gives the slots
    // back without waiting for the destructor.
    EXPECT_FALSE(root.Close());
    EXPECT_TRUE(SlotsAreTheHosts());
  }
  EXPECT_EQ(calls, (Calls{"range 100", "title Murvel", "start 1", "position 30", "position 30", "position 65",
                          "position 100", "position 100", "end"}));
  EXPECT_EQ(ProgressScope::Current(), nullptr);
}

// With a range of 100 a step is worth 1.0. The second step brings the pending amount to 2.0, which
// is above the limit and is reported; SetPosition(50) then gathers 48 at once.
TEST_F(ProgressScopeTest, StepsReportOnlyWhenMoreThanOneUnitHasGathered) {
  ProgressScope root;
  root.Attach(&table);
  root.SetRange(100);
  (void)root.Step(1);  // pending exactly 1.0: not yet
  EXPECT_EQ(calls, (Calls{"range 100"}));
  (void)root.Step(1);
  EXPECT_EQ(calls.back(), "position 2");
  (void)root.SetPosition(50);
  EXPECT_EQ(calls.back(), "position 50");

  calls.clear();
  root.SetRange(0);  // scale 0: nothing advances
  (void)root.Step(5);
  (void)root.SetPosition(70);
  EXPECT_EQ(calls, (Calls{"range 0"}));
}

TEST_F(ProgressScopeTest, SubScopeCoversItsWeightOfTheParent) {
  ProgressScope root;
  root.Attach(&table);
  root.SetRange(200);
  ProgressScope sub(&root, 50, true);
  sub.SetRange(10);  // 5 of the root's units per step
  (void)sub.Step(3);
  EXPECT_EQ(calls.back(), "position 15");
  // Three steps covered 15 of the 50 units; closing adds the other 35, so a pass that ends early
  // still fills its share.
  EXPECT_FALSE(sub.Close());
  EXPECT_EQ(calls.back(), "position 50");  // the parent advanced by the whole weight
  calls.clear();
  EXPECT_FALSE(sub.Close());  // once only
  EXPECT_TRUE(calls.empty());
}

// The mute flag silences the position forwarder but not the title one. Calls made directly on a
// scope are reported even while muted, as the first SetRange here is.
TEST_F(ProgressScopeTest, ForwardersActOnTheCurrentScopeAndFollowTheMuteFlag) {
  ProgressScope root;
  root.Attach(&table);
  root.SetRange(100);
  calls.clear();

  table.progress.position(40);  // muted since load
  table.progress.title(u"root title");
  EXPECT_EQ(calls, (Calls{"title root title"}));

  SetProgressMutedForTest(false);
  table.progress.position(40);
  EXPECT_EQ(calls.back(), "position 40");
  table.progress.range(50);
  EXPECT_EQ(calls.back(), "range 50");

  {
    ProgressScope sub(&root, 10, false);
    calls.clear();
    table.progress.title(u"lost");  // only the root shows titles
    EXPECT_TRUE(calls.empty());
    table.progress.end();  // closes the sub-scope, whose parent advances by 10
    EXPECT_TRUE(sub.IsClosed());
    EXPECT_EQ(ProgressScope::Current(), &root);
  }
  // The same slot now reaches the root, because closing the sub-scope made its parent current.
  table.progress.end();
  EXPECT_TRUE(root.IsClosed());
  EXPECT_EQ(calls.back(), "end");
  EXPECT_TRUE(SlotsAreTheHosts());
}

TEST_F(ProgressScopeTest, ForwarderKeptPastTheReadReachesNoScope) {
  ProgressTitleFunction savedTitle = nullptr;
  {
    ProgressScope root;
    root.Attach(&table);
    savedTitle = table.progress.title;  // as a kernel context keeps its copy of the table
  }
  calls.clear();
  savedTitle(u"late");
  // Unmuted, so that the silence below comes from there being no current scope and not from the
  // flag.
  SetProgressMutedForTest(false);
  ProgressTrampolineSetPosition(3);
  ProgressTrampolineEnd();
  EXPECT_TRUE(calls.empty());
}

TEST_F(ProgressScopeTest, StepsTellWhetherTheHostAskedToStop) {
  ProgressScope root;
  root.Attach(&table);
  root.SetRange(10);
  // The sub-scope is never attached; its stop answers come by way of the root's table.
  ProgressScope sub(&root, 10, true);
  sub.SetRange(10);
  EXPECT_FALSE(sub.Step(1));
  stop = 1;
  EXPECT_TRUE(sub.Step(1));
  EXPECT_TRUE(sub.SetPosition(2));
  EXPECT_TRUE(sub.Close());
  EXPECT_TRUE(sub.Close());  // a second close still answers the stop test
  // `stop` is still 1, so the false answer shows that the pointer is looked up in the table at the
  // step, not remembered from Attach.
  table.stopRequest = nullptr;
  EXPECT_FALSE(root.Step(1));
}

TEST_F(ProgressScopeTest, DetachedScopesCountButReportNothing) {
  // The request is raised, yet no scope here has a table through which to see it, so the answers
  // stay false.
  stop = 1;
  ProgressScope root;  // never attached
  root.SetRange(10);
  root.SetTitle(u"nobody");
  root.Start(1);
  EXPECT_FALSE(root.Step(5));
  ProgressScope orphan(nullptr, 20, true);
  orphan.SetRange(4);
  EXPECT_FALSE(orphan.Step(1));
  EXPECT_FALSE(orphan.Close());
  EXPECT_FALSE(root.Close());
  EXPECT_TRUE(calls.empty());
}

TEST_F(ProgressScopeTest, ReadInsideAReadEndsWithoutEndlessForwarding) {
  ProgressScope outer;
  outer.Attach(&table);
  outer.SetRange(100);
  // Unmuted on purpose: a muted forwarder would drop the position call and hide a loop in which
  // the inner scope calls a forwarder that leads back to itself.
  SetProgressMutedForTest(false);
  {
    // Its copy of the table holds the outer root's forwarders.
    ProgressScope inner;
    inner.Attach(&table);
    inner.SetRange(10);
    inner.SetTitle(u"inner");
    (void)inner.Step(5);
  }
  EXPECT_EQ(table.progress.position, ProgressTrampolineSetPosition);  // the outer read's slots again
  SetProgressMutedForTest(true);
  EXPECT_FALSE(outer.Close());
  EXPECT_TRUE(SlotsAreTheHosts());
}

}  // namespace
