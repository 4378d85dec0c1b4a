// Geometry nodes compare field by field and exactly: senses count for curves but not for
// surfaces, blends match with swapped ranges and flag crossed supports, cycles end unequal, and
// the typed chart and limit accessors refuse other node types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "convert/Internals.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

using xtconv::AreXtNodesGeometricallyEqual;

// The node store of one corpus file, released at the end.
class Store {
 public:
  explicit Store(const std::filesystem::path& file) {
    xt_init_store();
    std::FILE* stream = std::fopen(file.string().c_str(), "rb");
    read_ = stream != nullptr && xt_read(stream, 1, 1) == 0;
    xtconv::ClearBodyCaches();
  }
  ~Store() {
    xtconv::ClearBodyCaches();
    xt_free_store();
  }
  bool Read() const { return read_; }
  // Every node of type T, writable: the tests change fields in place.
  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> out;
    for (int r = 0; r < xt_get_record_count(); ++r)
      if (const T* n = XtAs<T>(xt_get_record(r))) out.push_back(const_cast<T*>(n));
    return out;
  }

 private:
  bool read_ = false;
};

// Copies the fields of `from` after the header (index, node id, links) into `to`.
template <class T, class Header>
void CopyGeometry(const T& from, T& to) {
  static_assert(std::is_trivially_copyable_v<T>);
  Header& head = to;
  const Header saved = head;
  to = from;
  head = saved;
}

TEST(ConvertEqual, CurvesAndSurfacesCompareFieldByField) {
  REQUIRE_CORPUS(corpus);
  Store store(corpus / "solids" / "alino93-handspringrobot" / "body.x_t");
  ASSERT_TRUE(store.Read());
  auto planes = store.All<XtPlane>();
  auto circles = store.All<XtCircle>();
  auto lines = store.All<XtLine>();
  ASSERT_GE(planes.size(), 2u);
  ASSERT_GE(circles.size(), 2u);
  ASSERT_GE(lines.size(), 2u);

  // Planes equal in their geometry are equal whatever their senses; circles are not.
  XtPlane& p0 = *planes[0];
  XtPlane& p1 = *planes[1];
  CopyGeometry<XtPlane, XtSurfaceHeader>(p0, p1);
  p1.sense = p0.sense == '+' ? '-' : '+';
  xtconv::ClearBodyCaches();
  EXPECT_TRUE(AreXtNodesGeometricallyEqual(p0.index, p1.index, nullptr));
  p1.normal[2] = std::nextafter(p1.normal[2], 2.0);  // exact: one unit in the last place differs
  xtconv::ClearBodyCaches();
  EXPECT_FALSE(AreXtNodesGeometricallyEqual(p0.index, p1.index, nullptr));

  XtCircle& c0 = *circles[0];
  XtCircle& c1 = *circles[1];
  CopyGeometry<XtCircle, XtCurveHeader>(c0, c1);
  c1.sense = c0.sense;
  xtconv::ClearBodyCaches();
  EXPECT_TRUE(AreXtNodesGeometricallyEqual(c0.index, c1.index, nullptr));
  c1.sense = c0.sense == '+' ? '-' : '+';
  xtconv::ClearBodyCaches();
  EXPECT_FALSE(AreXtNodesGeometricallyEqual(c0.index, c1.index, nullptr));
  // -0.0 equals 0.0.
  c0.centre = {0.0, 0.0, 0.0};
  c1.centre = {-0.0, 0.0, -0.0};
  c1.sense = c0.sense;
  xtconv::ClearBodyCaches();
  EXPECT_TRUE(AreXtNodesGeometricallyEqual(c0.index, c1.index, nullptr));

  // A node equals itself by index even when NaN makes its fields unequal; two such nodes do not.
  XtLine& l0 = *lines[0];
  XtLine& l1 = *lines[1];
  CopyGeometry<XtLine, XtCurveHeader>(l0, l1);
  l0.point[0] = l1.point[0] = std::nan("");
  xtconv::ClearBodyCaches();
  EXPECT_TRUE(AreXtNodesGeometricallyEqual(l0.index, l0.index, nullptr));
  EXPECT_FALSE(AreXtNodesGeometricallyEqual(l0.index, l1.index, nullptr));

  // Different types never compare equal, nor do missing nodes.
  EXPECT_FALSE(AreXtNodesGeometricallyEqual(l0.index, c0.index, nullptr));
  EXPECT_FALSE(AreXtNodesGeometricallyEqual(l0.index, 0, nullptr));
  EXPECT_FALSE(AreXtNodesGeometricallyEqual(0, 0, nullptr));

  // Typed accessors: a line is no chart and no limit.
  const xt_node* record = nullptr;
  EXPECT_EQ(xtconv::GetXtChart(l0.index, &record), nullptr);
  EXPECT_EQ(record, xt_get_node(l0.index));
  EXPECT_EQ(xtconv::GetXtLimit(l0.index, nullptr), nullptr);
  EXPECT_EQ(xtconv::GetXtLimit(0, nullptr), nullptr);
}

// The first corpus file with at least two blends on distinct spines.
std::filesystem::path FileWithBlends(const std::filesystem::path& corpus) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus / "solids")) {
    if (entry.path().extension() == ".json") continue;
    Store store(entry.path());
    if (store.Read() && store.All<XtBlendedEdge>().size() >= 2) return entry.path();
  }
  return {};
}

TEST(ConvertEqual, BlendsMatchSwappedRangesAndFlagCrossedSupports) {
  REQUIRE_CORPUS(corpus);
  const auto file = FileWithBlends(corpus);
  if (file.empty()) GTEST_SKIP() << "no corpus file with two blends";
  Store store(file);
  auto blends = store.All<XtBlendedEdge>();
  XtBlendedEdge& a = *blends[0];
  XtBlendedEdge& b = *blends[1];
  CopyGeometry<XtBlendedEdge, XtSurfaceHeader>(a, b);
  a.range = {1.0, 2.0};
  b.range = {2.0, 1.0};
  bool reversed = false;
  EXPECT_TRUE(AreXtNodesGeometricallyEqual(a.index, b.index, &reversed));
  EXPECT_FALSE(reversed);

  // Supports met crosswise flag the answer; the flag is never cleared by the comparison.
  std::swap(b.surface[0], b.surface[1]);
  xtconv::ClearBodyCaches();
  EXPECT_TRUE(AreXtNodesGeometricallyEqual(a.index, b.index, &reversed));
  EXPECT_TRUE(reversed);
  b.range = {1.0, 3.0};
  xtconv::ClearBodyCaches();
  EXPECT_FALSE(AreXtNodesGeometricallyEqual(a.index, b.index, &reversed));
  EXPECT_TRUE(reversed);

  // A blend whose spine is the other blend (damage) ends unequal instead of recursing for ever.
  b.range = a.range;
  a.spine = b.index;
  b.spine = a.index;
  a.type = b.type;
  xtconv::ClearBodyCaches();
  EXPECT_FALSE(AreXtNodesGeometricallyEqual(a.index, b.index, nullptr));
}

}  // namespace
