// A sheet closed by a face of its own over its four outer edges: a square on a plane between two
// void regions, made of two triangles that share the diagonal. Both shells list every face (one
// by their backs, the other by their fronts), the closing face first, as modellers write them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AttributeFixtures.h"
#include "CapturedConversion.h"
#include "Soundness.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "kernel/QxReading.h"
#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"

namespace {

// Nodes: body 1, regions 2 and 3, shells 4 (backs) and 5 (fronts); the closing face 10 with loop
// 12, the triangles 11 and 15 with loops 13 and 16 on plane 14; edges 20 to 23 round the square
// from corner k to k + 1 and the diagonal 24 from corner 0 to 2, lines 30.., vertices 40..,
// points 50..; the triangles' fins 60 to 63 on the outer edges and 64, 65 on the diagonal, the
// closing face's fins 70 to 73. `closingSurface` is the closing face's surface (0: none),
// `lastSurface` that of the second triangle.
std::string ClosedSquareSheet(int closingSurface, int lastSurface = 14) {
  const double side = 0.01;  // metres
  const double corner[4][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
  xtenc::Encoder e(xtenc::Layout::Text);
  e.Preamble("SCH_2810100_28101");
  e.Type(12).Pointer(1).Int(80).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  e.Pointer(0).Real(1000).Real(1e-8).Pointer(0).Pointer(0).Pointer(0).Byte(4).Pointer(0).Byte(3).Byte(0);
  e.Pointer(4).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(2).Pointer(20).Pointer(40);
  e.Int(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Int(0);
  for (int r : {2, 3}) {
    e.Type(19).Pointer(r).Int(r).Pointer(0).Pointer(1).Pointer(r == 2 ? 3 : 0).Pointer(r == 2 ? 0 : 2);
    e.Pointer(r + 2).Char('V').Pointer(1);
  }
  // SHELL: index, id, attributes, body, next, face, edge, vertex, region, front face.
  e.Type(13).Pointer(4).Int(4).Pointer(0).Pointer(1).Pointer(0).Pointer(10).Pointer(0).Pointer(0).Pointer(2);
  e.Pointer(0);
  e.Type(13).Pointer(5).Int(5).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(3);
  e.Pointer(10);
  // FACE: index, id, attributes, tolerance, next, previous, loop, shell, surface, sense, next and
  // previous on surface, next and previous front, front shell.
  auto face = [&](int index, int next, int previous, int loop, int surface) {
    e.Type(14).Pointer(index).Int(index).Pointer(0).Null().Pointer(next).Pointer(previous).Pointer(loop);
    e.Pointer(4).Pointer(surface).Char('+').Pointer(0).Pointer(0).Pointer(next).Pointer(previous).Pointer(5);
  };
  face(10, 11, 0, 12, closingSurface);
  face(11, 15, 10, 13, 14);
  face(15, 0, 11, 16, lastSurface);
  e.Type(15).Pointer(12).Int(12).Pointer(0).Pointer(70).Pointer(10).Pointer(0);
  e.Type(15).Pointer(13).Int(13).Pointer(0).Pointer(60).Pointer(11).Pointer(0);
  e.Type(15).Pointer(16).Int(16).Pointer(0).Pointer(65).Pointer(15).Pointer(0);
  e.Type(50).Pointer(14).Int(14).Pointer(0).Pointer(11).Pointer(0).Pointer(0).Pointer(0).Char('+');
  for (double v : {0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0})
    e.Real(v);
  // EDGE and its LINE from corner `from` to corner `to`.
  auto edge = [&](int index, int fin, int from, int to) {
    e.Type(16).Pointer(index).Int(index).Pointer(0).Null().Pointer(fin).Pointer(0).Pointer(0);
    e.Pointer(index + 10).Pointer(0).Pointer(0).Pointer(4);
    const double dx = corner[to][0] - corner[from][0], dy = corner[to][1] - corner[from][1];
    const double length = std::hypot(dx, dy);
    e.Type(30).Pointer(index + 10).Int(index + 10).Pointer(0).Pointer(index).Pointer(0).Pointer(0).Pointer(0);
    e.Char('+')
        .Real(corner[from][0])
        .Real(corner[from][1])
        .Real(0)
        .Real(dx / length)
        .Real(dy / length)
        .Real(0);
  };
  // FIN: index, attributes, loop, forward, backward, vertex (where it ends), other, edge, curve,
  // next at vertex, sense.
  auto fin = [&](int index, int loop, int forward, int backward, int vertex, int other, int edge,
                 char sense) {
    e.Type(17).Pointer(index).Pointer(0).Pointer(loop).Pointer(forward).Pointer(backward).Pointer(vertex);
    e.Pointer(other).Pointer(edge).Pointer(0).Pointer(0).Char(sense);
  };
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4, p = (k + 3) % 4;
    edge(20 + k, 60 + k, k, n);
    e.Type(18).Pointer(40 + k).Int(40 + k).Pointer(0).Pointer(60 + p).Pointer(0).Pointer(0).Pointer(50 + k);
    e.Null().Pointer(4);
    e.Type(29).Pointer(50 + k).Int(50 + k).Pointer(0).Pointer(40 + k).Pointer(0).Pointer(0);
    e.Real(corner[k][0]).Real(corner[k][1]).Real(0);
    // The closing loop runs round the other way, against every edge.
    fin(70 + k, 12, 70 + p, 70 + n, 40 + k, 60 + k, 20 + k, '-');
  }
  edge(24, 65, 0, 2);
  fin(60, 13, 61, 64, 41, 70, 20, '+');
  fin(61, 13, 64, 60, 42, 71, 21, '+');
  fin(64, 13, 60, 61, 40, 65, 24, '-');
  fin(65, 16, 62, 63, 42, 64, 24, '+');
  fin(62, 16, 63, 65, 43, 72, 22, '+');
  fin(63, 16, 65, 62, 40, 73, 23, '+');
  return e.Terminator().Bytes();
}

TEST(ClosedSheet, TheTrianglesAreMadeOnceAndAClosingFaceWithoutAnySurfaceIsLeftOutUnreported) {
  struct Case {
    int closingSurface, lastSurface;
    int faces;
    double area;
    int surfaceErrors;  // "Error in surface creation"
    int lost;           // bodies reported lost
  } cases[] = {
      {0, 14, 2, 100.0, 0, 0},   // no geometry to make: the face is left out, nothing is lost
      {12, 14, 2, 100.0, 1, 1},  // a surface that names a loop is damage: the face fails, once for both sides
      {0, 12, 1, 50.0, 1, 1},    // one triangle left of two: a one-face sheet that still reports its loss
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.closingSurface << " " << c.lastSurface);
    QxScopedContext context;
    QxLoadReport report;
    convtest::CapturedConversion conversion;
    ASSERT_EQ(conversion.Begun(), 0);
    SetXtLoadReport(&report);
    ASSERT_EQ(convtest::ReadTransmitBytes(ClosedSquareSheet(c.closingSurface, c.lastSurface)), 0);
    QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(xt_get_node(1), 0, 0));
    conversion.End();
    std::vector<const QxBrepModel*> models;
    convtest::CollectBreps(item.Get(), models);
    ASSERT_EQ(models.size(), 1u);
    const convtest::Soundness s = convtest::CheckBrep(*models[0], 1e-6);
    EXPECT_EQ(s.faces, c.faces);  // the triangles made, not once per side
    EXPECT_NEAR(s.area, c.area, 1e-9);
    if (c.faces == 2) {
      EXPECT_TRUE(s.Sound());
    }
    EXPECT_EQ(convtest::CapturedConversion::Count(u"XT:R:-1011:202"), c.surfaceErrors);
    EXPECT_EQ(report.LostBodies(), c.lost);
  }
}

}  // namespace
