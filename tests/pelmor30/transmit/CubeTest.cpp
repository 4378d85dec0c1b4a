// A unit cube written by hand at schema versions from 6020 to 38101, in text and binary,
// reads with its full topology and coordinates.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "Helpers.h"
#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

// Node indexes of the cube.
constexpr int kBody = 1, kRegion = 2, kShell = 3;
constexpr int Face(int f) {
  return 10 + f;
}
constexpr int Loop(int f) {
  return 20 + f;
}
constexpr int Plane(int f) {
  return 30 + f;
}
constexpr int Vertex(int v) {
  return 40 + v;
}
constexpr int Point(int v) {
  return 50 + v;
}
constexpr int Edge(int e) {
  return 60 + e;
}
constexpr int Line(int e) {
  return 80 + e;
}
constexpr int Fin(int f, int k) {
  return 100 + 4 * f + k;
}

// Faces as four corner numbers (bit 0 x, bit 1 y, bit 2 z) counter-clockwise seen from outside.
constexpr std::array<std::array<int, 4>, 6> kFaces = {
    {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}};

struct CubeEdge {
  int a, b;
};
// Joins each corner to those with one more bit set, so a < b in every edge; the order runs 0-1,
// 0-2, 0-4, 1-3 and ends with 6-7 as edge 11.
std::array<CubeEdge, 12> Edges() {
  std::array<CubeEdge, 12> edges{};
  int n = 0;
  for (int v = 0; v < 8; ++v)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(v & bit)) edges[n++] = {v, v | bit};
  return edges;
}
int EdgeOf(int a, int b) {
  auto edges = Edges();
  for (int e = 0; e < 12; ++e)
    if ((edges[e].a == a && edges[e].b == b) || (edges[e].a == b && edges[e].b == a)) return e;
  return -1;
}
// The fin of edge e other than (f, k).
int OtherFin(int f, int k) {
  // Neighbouring faces are both counter-clockwise from outside, so they run their shared edge in
  // opposite directions: Fin(0, 0) goes from 0 to 2, and its partner is Fin(4, 3), from 2 to 0.
  int a = kFaces[f][k], b = kFaces[f][(k + 1) % 4];
  for (int g = 0; g < 6; ++g)
    for (int j = 0; j < 4; ++j)
      if (kFaces[g][j] == b && kFaces[g][(j + 1) % 4] == a) return Fin(g, j);
  return 0;
}

class CubeWriter {
 public:
  CubeWriter(Layout layout, int v) : e_(layout), v_(v) {}

  std::string Write() {
    bool blocks = v_ >= 14000;
    // Version 13006 gives SCH_9900000_13006, while 28101 gives SCH_9900000_28101_13006.
    e_.Preamble(blocks ? "SCH_9900000_" + std::to_string(v_) + "_13006"
                       : "SCH_9900000_" + std::to_string(v_));
    blocks_ = blocks;
    BodyNode();
    RegionNode();
    ShellNode();
    for (int f = 0; f < 6; ++f)
      FaceNodes(f);
    auto edges = Edges();
    for (int e = 0; e < 12; ++e)
      EdgeNodes(e, edges[e]);
    for (int v = 0; v < 8; ++v)
      VertexNodes(v);
    return e_.Terminator().Bytes();
  }

 private:
  void Type(int type) {
    e_.Type(type);
    // From 14000 on, the byte 255 follows a type's number the first time only: of the 24 fins,
    // just the first carries it.
    if (blocks_ && seen_.insert(type).second) e_.Byte(255);
  }
  // These return the writer, so Int and Byte can be followed by P; calls on e_ return the encoder,
  // hence the comma before P in BodyNode.
  CubeWriter& P(int index) { return e_.Pointer(index), *this; }
  CubeWriter& Int(int value) { return e_.Int(value), *this; }
  CubeWriter& Byte(int value) { return e_.Byte(value), *this; }
  CubeWriter& Char(char value) { return e_.Char(value), *this; }
  CubeWriter& Real(double value) { return e_.Real(value), *this; }
  bool From(int since) const { return v_ >= since; }

  // Fields are told apart by their position, so each version test must stand exactly where its
  // field comes in the node. The byte 4, for instance, comes before the three pointers at 6020 and
  // after them from 7002 on.
  void BodyNode() {
    Type(12);
    P(kBody).Int(200);
    P(0).P(0);
    if (From(33101)) P(0);
    P(0).P(0).P(0);
    if (From(28101)) P(0).P(0);
    if (From(7002)) P(0);
    e_.Real(1000).Real(1e-8);
    if (!From(7002)) P(0).Byte(4);
    P(0).P(0).P(0);
    if (From(7002)) e_.Byte(4);
    if (From(8000)) P(0);
    e_.Byte(1);
    if (From(10004)) e_.Byte(0);
    P(kShell);
    if (From(34001)) P(0);
    P(0).P(0).P(0);
    if (From(28101)) P(0).P(0);
    P(kRegion).P(0).P(0);
    if (v_ >= 26105 && v_ <= 28100) P(0);
    if (From(19002)) e_.Int(0), P(0).P(0).P(0);
    if (From(25000)) P(0).Int(1);
    if (From(30100)) P(0);
  }
  void RegionNode() {
    Type(19);
    P(kRegion).Int(2);
    P(0).P(kBody).P(0).P(0).P(kShell);
    if (From(34001)) P(0);
    e_.Char('S');
    if (From(25000)) P(0);
  }
  // Names only the first face; the others hang on the next links that FaceNodes writes.
  void ShellNode() {
    Type(13);
    P(kShell).Int(3);
    P(0).P(kBody).P(0).P(Face(0)).P(0).P(0).P(kRegion).P(0);
  }
  void FaceNodes(int f) {
    Type(14);
    P(Face(f)).Int(10 + f).P(0);
    if (From(7002)) e_.Real(1e-6);
    P(f < 5 ? Face(f + 1) : 0).P(f > 0 ? Face(f - 1) : 0).P(Loop(f)).P(kShell).P(Plane(f));
    e_.Char('+');
    if (!From(7002)) e_.Real(1e-6);
    P(0).P(0).P(0).P(0).P(0);
    Type(15);
    P(Loop(f)).Int(20 + f).P(0).P(Fin(f, 0)).P(Face(f)).P(0);
    for (int k = 0; k < 4; ++k) {
      int a = kFaces[f][k], b = kFaces[f][(k + 1) % 4];
      Type(17);
      P(Fin(f, k));
      if (From(11003)) P(0);
      P(Loop(f)).P(Fin(f, (k + 1) % 4)).P(Fin(f, (k + 3) % 4)).P(Vertex(a)).P(OtherFin(f, k));
      P(Edge(EdgeOf(a, b))).P(0);
      // Edges stores the lower corner first, so a fin climbing to the higher number runs with its
      // edge: Fin(2, 1), from 1 to 5, gets '+'.
      P(0).Char(a < b ? '+' : '-');
    }
    Type(50);
    P(Plane(f)).Int(30 + f).P(0).P(Face(f)).P(0).P(0).P(0);
    e_.Char('+');
    int corner = kFaces[f][0];
    int other = kFaces[f][2];
    // Opposite corners of a face agree in one bit alone, the axis of its normal. Face 1 has 4 and
    // 7, which share bit 2; as it is set there, the normal is +z.
    int axis = 0;
    for (int bit = 0; bit < 3; ++bit)
      if (((corner ^ other) & (1 << bit)) == 0) axis = bit;
    double side = (corner >> axis) & 1 ? 1.0 : -1.0;
    for (int c = 0; c < 3; ++c)
      e_.Real((corner >> c) & 1);
    for (int c = 0; c < 3; ++c)
      e_.Real(c == axis ? side : 0.0);
    for (int c = 0; c < 3; ++c)
      e_.Real(c == (axis + 1) % 3 ? 1.0 : 0.0);
  }
  void EdgeNodes(int e, CubeEdge edge) {
    // Picks the fin that runs with the edge, the one of sense '+': for edge 11, from 6 to 7, that
    // is Fin(3, 1).
    int first_fin = 0;
    for (int f = 0; f < 6 && !first_fin; ++f)
      for (int k = 0; k < 4; ++k)
        if (kFaces[f][k] == edge.a && kFaces[f][(k + 1) % 4] == edge.b) first_fin = Fin(f, k);
    Type(16);
    P(Edge(e)).Int(60 + e).P(0);
    if (From(7002)) e_.Real(1e-6);
    P(first_fin).P(0).P(0).P(Line(e));
    if (!From(7002)) e_.Real(1e-6);
    P(0).P(0).P(0);
    Type(30);
    P(Line(e)).Int(80 + e).P(0).P(Edge(e)).P(0).P(0).P(0);
    e_.Char('+');
    for (int c = 0; c < 3; ++c)
      e_.Real((edge.a >> c) & 1);
    // The corners differ in one bit, so the direction is a unit vector: 6 and 7 give (1, 0, 0).
    for (int c = 0; c < 3; ++c)
      e_.Real(((edge.b ^ edge.a) >> c) & 1);
  }
  void VertexNodes(int v) {
    int fin = 0;
    for (int f = 0; f < 6 && !fin; ++f)
      for (int k = 0; k < 4; ++k)
        if (kFaces[f][k] == v) fin = Fin(f, k);
    Type(18);
    P(Vertex(v)).Int(40 + v).P(0).P(fin).P(0).P(0).P(Point(v)).Real(1e-6).P(0);
    Type(29);
    P(Point(v)).Int(50 + v).P(0).P(Vertex(v)).P(0).P(0);
    // Bits 0 and 1 become -2.5 and 7.5, both exact in binary, so the test can compare with
    // EXPECT_EQ.
    for (int c = 0; c < 3; ++c)
      e_.Real(((v >> c) & 1) * 10.0 - 2.5);
  }

  Encoder e_;
  int v_;
  bool blocks_ = false;
  std::set<int> seen_;
};

class TransmitCube : public ::testing::TestWithParam<std::tuple<int, Layout>> {
 protected:
  void SetUp() override { xt_init_store(); }
  void TearDown() override { xt_free_store(); }
};

TEST_P(TransmitCube, ReadsWithItsTopologyAndCoordinates) {
  auto [version, layout] = GetParam();
  ASSERT_EQ(xttest::ReadBytes(CubeWriter(layout, version).Write()), 0);
  EXPECT_EQ(xt_get_schema_version(), version);
  EXPECT_EQ(xttest::CountTopology(kBody), (xttest::TopologyCounts{6, 12, 8, 24}));
  EXPECT_EQ(xt_get_face_count(), 6);
  for (int v = 0; v < 8; ++v) {
    const XtPoint* point = XtGet<XtPoint>(Point(v));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->x, (v & 1) * 10.0 - 2.5);
    EXPECT_EQ(point->y, ((v >> 1) & 1) * 10.0 - 2.5);
    EXPECT_EQ(point->z, ((v >> 2) & 1) * 10.0 - 2.5);
  }
  const XtFin* fin = XtGet<XtFin>(Fin(2, 1));
  ASSERT_NE(fin, nullptr);
  EXPECT_EQ(fin->sense, '+');
  EXPECT_TRUE(xt_is_plane(xt_get_node(Plane(3))));
  EXPECT_TRUE(xt_is_line(xt_get_node(Line(11))));
  const xt_node* region = nullptr;
  EXPECT_EQ(xt_get_body_region(xt_get_node(kBody), &region), 0);

  // Marked and saved as text, it reads back the same.
  std::string saved;
  ASSERT_EQ(xttest::SaveReachableAndReadBack(kBody, saved), 0);
  EXPECT_EQ(xttest::CountTopology(kBody), (xttest::TopologyCounts{6, 12, 8, 24}));
  EXPECT_EQ(xttest::UnresolvedTopologyPointers(), 0);
  ASSERT_NE(XtGet<XtPoint>(Point(7)), nullptr);
  EXPECT_EQ(XtGet<XtPoint>(Point(7))->z, 7.5);
}

// The values fall on both sides of layout changes: 6020 and 7002 for the moved fields, 13006 and
// 14000 for the 255 bytes.
INSTANTIATE_TEST_SUITE_P(Versions, TransmitCube,
                         ::testing::Combine(::testing::Values(6020, 7002, 13006, 14000, 25000, 28101, 34001,
                                                              38101),
                                            ::testing::Values(Layout::Text, Layout::Neutral, Layout::Bare)));

TEST(TransmitCubeLimits, EveryCutOfABinaryCubeFailsAndCorruptBytesNeverCrash) {
  for (Layout layout : {Layout::Neutral, Layout::Bare}) {
    const std::string file = CubeWriter(layout, 28101).Write();
    // Cuts take off at least four bytes; each must give a negative status, the empty file
    // included.
    for (std::size_t cut = 0; cut + 4 <= file.size(); ++cut) {
      xt_init_store();
      EXPECT_LT(xttest::ReadBytes(file.substr(0, cut)), 0) << cut;
      xt_free_store();
    }
    for (std::size_t at = 0; at < file.size(); at += 3) {
      for (char c : {'\x00', '\x7F', '\x80', '\xFF'}) {
        std::string broken = file;
        broken[at] = c;
        xt_init_store();
        // A changed byte may fall in a coordinate and still read with 0, so only a positive status
        // fails.
        EXPECT_LE(xttest::ReadBytes(broken), 0);
        xt_free_store();
      }
    }
  }
}

TEST(TransmitCubeLimits, SchemaAboveTheLastKnownIsRefused) {
  xt_init_store();
  // No version test in the writer lies above 34001, so this file has the fields of 38101 and
  // differs in the version alone.
  EXPECT_EQ(xttest::ReadBytes(CubeWriter(Layout::Text, 38102).Write()), kXtSchemaTooNew);
  xt_free_store();
}

}  // namespace
