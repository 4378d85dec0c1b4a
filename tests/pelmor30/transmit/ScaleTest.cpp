// Large stores: a million nodes, and a partial save whose dropped node has the highest index.
#include <gtest/gtest.h>

#include <string>

#include "Helpers.h"
#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

TEST(TransmitScale, AMillionNodesAreAllFoundAndRecordsNeverMove) {
  constexpr int kNodes = 1000000;
  Encoder e(Layout::Bare);
  e.Preamble("SCH_1400000_14000");
  for (int i = 1; i <= kNodes; ++i) {
    e.Type(29).Pointer(i).Int(i).Pointer(0).Pointer(0).Pointer(i > 1 ? i - 1 : 0).Pointer(0);
    e.Real(i).Real(0).Real(0);
  }
  const std::string file = e.Terminator().Bytes();
  // A first file of one node; the million are appended to the same store (indexes shifted by
  // one), and the first record must keep its address while the pages are added.
  Encoder small(Layout::Text);
  small.Preamble("SCH_1400000_14000");
  small.Type(29).Pointer(1).Int(1).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(-1).Real(0).Real(0);
  xt_init_store();
  ASSERT_EQ(xttest::ReadBytes(small.Terminator().Bytes()), 0);
  const xt_node* first = xt_get_node(1);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(xttest::ReadBytes(file), 0);
  EXPECT_EQ(xt_get_node(1), first);
  EXPECT_EQ(XtGet<XtPoint>(1)->x, -1.0);
  EXPECT_EQ(xt_get_record_count(), kNodes + 1);
  for (int i = 1; i <= kNodes; i += 997) {
    const XtPoint* point = XtGet<XtPoint>(i + 1);
    ASSERT_NE(point, nullptr) << i;
    EXPECT_EQ(point->x, i);
  }
  EXPECT_EQ(XtGet<XtPoint>(kNodes + 1)->next, static_cast<XtPtr>(kNodes));
  // Records on both sides of every page boundary are where their number says.
  for (int r : {0, 63, 64, 191, 192, 4095, 4096, 8127, 8128, 13127, 13128, 18128, kNodes}) {
    ASSERT_NE(xt_get_record(r), nullptr) << r;
    EXPECT_EQ(xt_get_record(r)->data->index, static_cast<std::uint32_t>(r + 1)) << r;
    EXPECT_EQ(xt_get_record(r), xt_get_node(r + 1)) << r;
  }
  EXPECT_EQ(xt_get_record(kNodes + 1), nullptr);
  xt_free_store();
  EXPECT_EQ(xt_get_node(1), nullptr);
  EXPECT_EQ(xt_get_status(), kXtIndexOutOfRange);
}

TEST(TransmitScale, APointerToADroppedNodeWithTheHighestIndexIsWrittenAsZero) {
  Encoder e(Layout::Text);
  e.Preamble("SCH_1400000_14000");
  // POINT 5 refers to POINT 9000 through `next`; 9000 is not reachable from 5's root (3).
  e.Type(29).Pointer(3).Int(3).Pointer(0).Pointer(0).Pointer(5).Pointer(0).Real(1).Real(1).Real(1);
  e.Type(29).Pointer(5).Int(5).Pointer(0).Pointer(0).Pointer(9000).Pointer(3).Real(2).Real(2).Real(2);
  e.Type(90).Pointer(9000).Int(7).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Byte(1).Pointer(0);
  xt_init_store();
  ASSERT_EQ(xttest::ReadBytes(e.Terminator().Bytes()), 0);
  // 5 is reached from 3; the GROUP 9000 is skipped with attributes.
  std::string saved;
  ASSERT_EQ(xttest::SaveReachableAndReadBack(3, saved), 0) << saved;
  ASSERT_NE(XtGet<XtPoint>(5), nullptr);
  EXPECT_EQ(XtGet<XtPoint>(5)->next, 0u);
  EXPECT_EQ(XtGet<XtPoint>(5)->previous, 3u);
  EXPECT_EQ(xt_get_record_count(), 2);
  xt_free_store();
}

}  // namespace
