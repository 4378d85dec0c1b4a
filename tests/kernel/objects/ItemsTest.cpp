// Curve and surface items hold their geometry; a curve item keeps its interval.
#include "kernel/QxItems.h"
#include "kernel/geometry/QxgCurve.h"

#include <gtest/gtest.h>

namespace {

// Holds one line in two curve items and watches its reference count to see who owns it. The count
// is 2 while the test and one item hold the line, and returns to 1 once the item pointers are
// reset.
TEST(CurveItem, KeepsItsCurveAndInterval) {
  QxgCurve* made = nullptr;
  ASSERT_EQ(QxgCurve::CreateLineThroughPoints({0, 0, 0}, {1, 0, 0}, 3, made), 0);
  QxSmartPtr<QxgCurve> line(made);
  QxSmartPtr<QxRepresentationItem> item;
  const QxgInterval half(0.0, 0.5);
  ASSERT_EQ(QxCreateCurveItem(line.Get(), &half, 0, item), 0);
  auto* curveItem = QxDynamicCast<QxCurveItem>(item.Get());
  ASSERT_NE(curveItem, nullptr);
  EXPECT_EQ(curveItem->GetCurve(), line.Get());
  EXPECT_EQ(line->GetReferenceCount(), 2);
  EXPECT_TRUE(curveItem->HasInterval());
  EXPECT_EQ(curveItem->GetEnd(), 0.5);

  const QxgInterval empty;  // (1, -1): the curve's own interval
  QxSmartPtr<QxRepresentationItem> whole;
  ASSERT_EQ(QxCreateCurveItem(line.Get(), &empty, 0, whole), 0);
  EXPECT_FALSE(static_cast<QxCurveItem*>(whole.Get())->HasInterval());

  // This pointer starts with a real object in it, so the refused call can be seen to leave its
  // output alone.
  QxSmartPtr<QxRepresentationItem> untouched = item;
  EXPECT_NE(QxCreateCurveItem(nullptr, nullptr, 0, untouched), 0);
  EXPECT_EQ(untouched.Get(), item.Get());
  item.Reset();
  untouched.Reset();
  whole.Reset();
  EXPECT_EQ(line->GetReferenceCount(), 1);
}

}  // namespace
