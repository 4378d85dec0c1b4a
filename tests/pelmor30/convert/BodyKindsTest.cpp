// Body kinds without faces to make: a wire body gives its isolated points and its edges as
// curve items running with the edge, and a sheet of one unbounded plane gives the plane, both in
// model units (millimetres from file metres).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "convert/TestHooks.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "kernel/QxReading.h"
#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgSurface.h"
#include "support/TestSupport.h"
#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

// Field order of schema 28101 (no base, so no schema blocks).
class Nodes {
 public:
  Nodes() { e.Preamble("SCH_2810100_28101"); }
  // The body is node 1, which the regions and shells point back to and Convert looks up. The tests
  // pass type 2 for the wire body and 3 for the sheet; region heads the chain of regions.
  void Body(int type, int region) {
    e.Type(12).Pointer(1).Int(50).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(
        0);
    e.Pointer(0).Real(1000).Real(1e-8).Pointer(0).Pointer(0).Pointer(0).Byte(4).Pointer(0).Byte(type).Byte(0);
    e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(region).Pointer(0).Pointer(0);
    e.Int(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Int(0);
  }
  void Region(int index, int next, int shell, char type) {
    e.Type(19).Pointer(index).Int(index).Pointer(0).Pointer(1).Pointer(next).Pointer(0).Pointer(shell);
    e.Char(type).Pointer(1);
  }
  // A pointer of 0 means none. A shell lists the faces it sees from behind under face and those it
  // sees from the front under frontFace.
  void Shell(int index, int next, int face, int edge, int vertex, int region, int frontFace) {
    e.Type(13).Pointer(index).Int(index).Pointer(0).Pointer(1).Pointer(next).Pointer(face).Pointer(edge);
    e.Pointer(vertex).Pointer(region).Pointer(frontFace);
  }
  // The loop pointer is 0, which leaves the face without a boundary.
  void Face(int index, int shell, int surface) {
    e.Type(14).Pointer(index).Int(index).Pointer(0).Null().Pointer(0).Pointer(0).Pointer(0).Pointer(shell);
    e.Pointer(surface).Char('+').Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  }
  // The plane passes through (0, 0, z) with its normal along +z and its x axis along +x; z is in
  // metres.
  void Plane(int index, double z) {
    e.Type(50).Pointer(index).Int(index).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Char('+');
    e.Real(0).Real(0).Real(z).Real(0).Real(0).Real(1).Real(1).Real(0).Real(0);
  }
  // An edge names no vertices: its ends are found through its fin and that fin's partner.
  void Edge(int index, int fin, int curve, int shell) {
    e.Type(16).Pointer(index).Int(index).Pointer(0).Null().Pointer(fin).Pointer(0).Pointer(0).Pointer(curve);
    e.Pointer(0).Pointer(0).Pointer(shell);
  }
  // The vertex is the one the fin ends at, and other is the fin on the same edge running the
  // opposite way. Loop, forward and backward stay 0, as a wire edge bounds no face.
  void Fin(int index, int vertex, int other, int edge, char sense) {
    e.Type(17).Pointer(index).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(vertex).Pointer(other);
    e.Pointer(edge).Pointer(0).Pointer(0).Char(sense);
  }
  void Vertex(int index, int point) {
    e.Type(18).Pointer(index).Int(index).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(point).Null();
    e.Pointer(0);
  }
  void Point(int index, double x, double y, double z) {
    e.Type(29).Pointer(index).Int(index).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Real(x).Real(y).Real(z);
  }
  // The line passes through the origin along x, and dx gives its direction by sign.
  void Line(int index, char sense, double dx) {
    e.Type(30).Pointer(index).Int(index).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Char(sense);
    e.Real(0).Real(0).Real(0).Real(dx).Real(0).Real(0);
  }
  // Adds the terminator to the encoder, so it is called once, after the last node.
  std::string Bytes() { return e.Terminator().Bytes(); }

 private:
  Encoder e{Layout::Text};
};

class BodyKinds : public ::testing::Test {
 protected:
  // Takes the bytes through a real file, since xt_read wants a stream, and converts node 1. The
  // session stays open for the caller and is ended in TearDown. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  QxSmartPtr<QxRepresentationItem> Convert(const std::string& bytes) {
    EXPECT_EQ(BeginXtSession(nullptr), 0);
    SetXtUnitsForTest(1000.0, 1.0);
    const auto path = scratch_.Path() / "body.x_t";
    {
      // The inner scope closes the writer, so that the bytes are on disk before the file is opened
      // for reading.
      std::ofstream out(path, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::FILE* stream = std::fopen(path.string().c_str(), "rb");
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(xt_read(stream, 0, 1), 0);
    return QxSmartPtr<QxRepresentationItem>(ConvertXtBodyList(xt_get_node(1), 0, 0));
  }
  // Runs after a failed ASSERT too, so the session does not reach the next test.
  void TearDown() override { EndXtSession(); }

  QxScopedContext context_;
  testsupport::ScratchFolder scratch_;
};

TEST_F(BodyKinds, WireEdgesRunFromTheirSecondVertexToTheirFirstInModelUnits) {
  // The same edge on a line of either sense: it runs from (0, 0, 0) to (0.01, 0, 0).
  for (char sense : {'+', '-'}) {
    SCOPED_TRACE(sense);
    Nodes n;
    n.Body(2, 2);
    n.Region(2, 0, 3, 'V');
    // The shell holds edge 7 and leads on to shell 15, which holds only a vertex.
    n.Shell(3, 15, 0, 7, 0, 2, 0);
    n.Edge(7, 6, 30, 3);
    // The '+' fin ends at vertex 11, at x = 0.01, and its partner at vertex 12, at the origin. The
    // edge runs with the '+' fin, so from 12 to 11.
    n.Fin(6, 11, 8, 7, '+');
    n.Fin(8, 12, 6, 7, '-');
    n.Vertex(11, 13);
    n.Vertex(12, 14);
    n.Point(13, 0.01, 0, 0);
    n.Point(14, 0, 0, 0);
    // Direction and sense flip together and cancel out, so both passes describe an edge running
    // towards +x.
    n.Line(30, sense, sense == '+' ? 1.0 : -1.0);
    n.Shell(15, 0, 0, 0, 16, 2, 0);  // an isolated point
    n.Vertex(16, 17);
    n.Point(17, 0.001, 0.002, 0.003);
    auto item = Convert(n.Bytes());
    const auto* set = dynamic_cast<const QxRepresentationItemSet*>(item.Get());
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetItems().GetCount(), 2u);
    const auto* curveItem = dynamic_cast<const QxCurveItem*>(set->GetItems()[0].Get());
    ASSERT_NE(curveItem, nullptr);
    const QxgCurve& curve = *curveItem->GetCurve();
    QxgVector3d start, end;
    ASSERT_EQ(curve.EvaluatePoint(curve.GetInterval().start, 1e-9, start), 0);
    ASSERT_EQ(curve.EvaluatePoint(curve.GetInterval().end, 1e-9, end), 0);
    EXPECT_NEAR((start - QxgVector3d(0, 0, 0)).Length(), 0, 1e-9);
    // 0.01 m times 1000 gives 10 mm.
    EXPECT_NEAR((end - QxgVector3d(10, 0, 0)).Length(), 0, 1e-9);
    const auto* point = dynamic_cast<const QxPoint*>(set->GetItems()[1].Get());
    ASSERT_NE(point, nullptr);
    EXPECT_NEAR(point->GetCoordinates()[0], 1, 1e-12);
    EXPECT_NEAR(point->GetCoordinates()[2], 3, 1e-12);
  }
}

TEST_F(BodyKinds, UnboundedPlaneSheetIsThePlaneInModelUnits) {
  Nodes n;
  n.Body(3, 2);
  n.Region(2, 8, 3, 'V');
  n.Region(8, 0, 9, 'V');
  // Face 4 appears in both shells, by its back here and by its front in shell 9, yet a single
  // surface item is expected.
  n.Shell(3, 0, 4, 0, 0, 2, 0);
  n.Shell(9, 0, 0, 0, 0, 8, 4);
  n.Face(4, 3, 41);
  n.Plane(41, 0.005);
  auto item = Convert(n.Bytes());
  const auto* surfaceItem = dynamic_cast<const QxSurfaceItem*>(item.Get());
  ASSERT_NE(surfaceItem, nullptr);
  QxgVector3d p;
  // Any parameters would do, as z is the same all over the plane: 0.005 m becomes 5 mm.
  ASSERT_EQ(surfaceItem->GetSurface()->EvaluatePoint(0.25, 0.5, 1e-9, p), 0);
  EXPECT_NEAR(p.z, 5.0, 1e-9);
}

}  // namespace
