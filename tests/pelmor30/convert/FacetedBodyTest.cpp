// Faceted bodies: a tetrahedron kept as one MESH face, its combs spread over several teeth,
// becomes a tessellation of the right signed volume for every normal type; boundary polylines
// become wire runs of at most 32767 points; a body of exact and MESH faces gives each half once;
// damaged meshes lose their triangles and nothing else.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

#include "Soundness.h"
#include "convert/TestHooks.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "kernel/topology/QxTessellation.h"
#include "measure/Mesh.h"
#include "support/TestSupport.h"
#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

// Each test writes a small XT text body with the encoder, reads it into the node store, optionally
// edits nodes there, and converts body node 1. The store is the shared state, so the order is
// fixed: begin the session, set the units, read, damage, convert. The results are then judged on
// the kernel side by model type, index layout, wire counts and signed volume. Lengths are written
// in metres and checked in millimetres, so the 0.006 legs become 6 and the expected volume is 6 *
// 6 * 6 / 6 = 36.
constexpr double kPi = 3.14159265358979323846;

// The defaults give the plain case: one MESH face with outward facets, no boundary loop and no
// exact face. Tests override single members with designated initializers, which must follow the
// declaration order here.
struct Fixture {
  int normalType = 1;
  char faceSense = '+';
  bool exactFace = false;  // a second face, on a plane, beside the MESH face
  int polylinePoints = 0;  // a loop of one fin whose edge is a closed polyline of this many points
};

// Schema 28101 without a base, so no schema blocks: BODY 1, REGION 2, SHELL 3, FACE 4 (MESH 10),
// LOOP 5, FIN 6, EDGE 7 (POLYLINE 20), FACE 40 (PLANE 41).
std::string FacetedTetrahedron(const Fixture& f) {
  // Values go out in call order without field names, so a call added, dropped or moved within a
  // node shifts each later field of that node. Pointers are plain node indices, with 0 for none,
  // and may name nodes that are written further down.
  Encoder e(Layout::Text);
  e.Preamble("SCH_2810100_28101");
  // BODY: highest id, attributes, chains, surface, curve, point, p3, p4, key, sizes, instance,
  // next, previous, state, owner, type, geometry state, shell, three bounds, m1, m2, region,
  // edge, vertex, four skipped, child, lowest id.
  e.Type(12).Pointer(1).Int(50).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  e.Pointer(0).Real(1000).Real(1e-8).Pointer(0).Pointer(0).Pointer(0).Byte(4).Pointer(0).Byte(1).Byte(0);
  e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(11).Pointer(0).Pointer(2).Pointer(0).Pointer(0);
  e.Int(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Int(0);
  e.Type(19).Pointer(2).Int(2).Pointer(0).Pointer(1).Pointer(0).Pointer(0).Pointer(3).Char('S').Pointer(1);
  e.Type(13).Pointer(3).Int(3).Pointer(0).Pointer(1).Pointer(0).Pointer(4).Pointer(0).Pointer(0).Pointer(2);
  e.Pointer(0);
  // The faces form a doubly linked chain under shell 3: with an exact face, 4 names 40 as next and
  // 40 names 4 as previous, so both links must change together.
  auto face = [&](int index, int next, int previous, int loop, int surface, char sense) {
    e.Type(14).Pointer(index).Int(index).Pointer(0).Null().Pointer(next).Pointer(previous).Pointer(loop);
    e.Pointer(3).Pointer(surface).Char(sense).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  };
  face(4, f.exactFace ? 40 : 0, 0, f.polylinePoints > 0 ? 5 : 0, 10, f.faceSense);
  if (f.exactFace) {
    face(40, 0, 4, 0, 41, '+');
    e.Type(50).Pointer(41).Int(41).Pointer(0).Pointer(40).Pointer(0).Pointer(0).Pointer(0).Char('+');
    // The plane lies at z = 0.01, above the tetrahedron's top at 0.006, with normal +z.
    e.Real(0).Real(0).Real(0.01).Real(0).Real(0).Real(1).Real(1).Real(0).Real(0);
  }
  if (f.polylinePoints > 0) {
    e.Type(15).Pointer(5).Int(5).Pointer(0).Pointer(6).Pointer(4).Pointer(0);
    // The fin names itself as both neighbours, so walking the loop from it comes straight back and
    // ends after one fin.
    e.Type(17).Pointer(6).Pointer(0).Pointer(5).Pointer(6).Pointer(6).Pointer(0).Pointer(0).Pointer(7);
    e.Pointer(0).Pointer(0).Char('+');
    e.Type(16).Pointer(7).Int(7).Pointer(0).Null().Pointer(6).Pointer(0).Pointer(0).Pointer(20).Pointer(0);
    e.Pointer(0).Pointer(3);
    e.Type(200).Pointer(20).Int(20).Pointer(0).Pointer(7).Pointer(0).Pointer(0).Pointer(0).Char('+').Pointer(
        21);
    e.Type(185).Pointer(21).Int(1).Logical(true).Real(0).Pointer(22);
    // A circle of radius 0.005 in z = 0 whose last point repeats the first.
    e.Type(85).Int(f.polylinePoints).Pointer(22);
    for (int i = 0; i < f.polylinePoints; ++i) {
      // Dividing by one less than the point count leaves room for the repeated end: 5 points step
      // by 90 degrees through 0, 90, 180 and 270. Index 4 reuses angle 0 rather than 2 * pi, so
      // the last point equals the first bit for bit, without rounding error.
      const double a = 2 * kPi * (i == f.polylinePoints - 1 ? 0 : i) / (f.polylinePoints - 1);
      e.Real(0.005 * std::cos(a)).Real(0.005 * std::sin(a)).Real(0);
    }
  }
  // MESH, then PSM_MESH: precision, owner, position pool, normal pool, position indices, normal
  // type, normal indices, no combs listed.
  e.Type(201).Pointer(10).Int(10).Pointer(0).Pointer(4).Pointer(0).Pointer(0).Pointer(0).Char('+');
  for (double v : {0.0, 0.0, 0.0, 0.006, 0.006, 0.006})
    e.Real(v);
  e.Pointer(0).Pointer(0).Int(0).Pointer(11).Pointer(0);
  e.Type(189).Int(0).Pointer(11).Byte(0).Pointer(10).Pointer(12).Pointer(13).Pointer(14).Byte(f.normalType);
  e.Pointer(15);
  // A comb lists its teeth, and the shift says how many elements a tooth holds: 1 << shift.
  // Element i is thus in tooth i >> shift; with shift 1, vector 3 is the second one of tooth 1.
  // The number of teeth precedes the node index because the node has variable length.
  auto vectorComb = [&](int index, int encoding, int count, int shift, std::initializer_list<int> teeth) {
    e.Type(193).Int(static_cast<int>(teeth.size())).Pointer(index).Byte(encoding).Int(count).Int(count);
    e.Int(shift);
    for (int t : teeth)
      e.Pointer(t);
  };
  auto integerComb = [&](int index, int count, int shift, std::initializer_list<int> teeth) {
    e.Type(191).Int(static_cast<int>(teeth.size())).Pointer(index).Byte(0).Int(count).Int(count).Int(32);
    e.Int(shift);
    for (int t : teeth)
      e.Pointer(t);
  };
  auto realTooth = [&](int index, std::initializer_list<double> values) {
    e.Type(192).Int(static_cast<int>(values.size())).Pointer(index);
    for (double v : values)
      e.Real(v);
  };
  auto intTooth = [&](int index, std::initializer_list<int> values) {
    e.Type(190).Int(static_cast<int>(values.size())).Pointer(index);
    for (int v : values)
      e.Int(v);
  };
  // Points (0, 0, 0), (0.006, 0, 0), (0, 0.006, 0), (0, 0, 0.006), two to a tooth.
  vectorComb(12, 1, 4, 1, {30, 31});
  realTooth(30, {0, 0, 0, 0.006, 0, 0});
  realTooth(31, {0, 0.006, 0, 0, 0, 0.006});
  // Four outward normals as polar angle and azimuth: -z, -y, -x and the slanted face.
  vectorComb(13, 2, 4, 1, {32, 33});
  // A vector takes two reals in this encoding instead of three, so a tooth of two normals has four
  // values. The pair (pi, 0) is -z, and (pi / 2, -pi / 2) is -y.
  realTooth(32, {kPi, 0, kPi / 2, -kPi / 2});
  realTooth(33, {kPi / 2, kPi, std::acos(1 / std::sqrt(3.0)), kPi / 4});
  // Facets counted from 1, four to a tooth.
  integerComb(14, 12, 2, {34, 35, 36});
  // Facets run across tooth borders: the three teeth join to 1 3 2, 1 2 4, 1 4 3 and 2 3 4. Each
  // is wound counterclockwise seen from outside, which makes the volume positive. The first facet,
  // for one, has the normal -z.
  intTooth(34, {1, 3, 2, 1});
  intTooth(35, {2, 4, 1, 4});
  intTooth(36, {3, 2, 3, 4});
  // Normal type 3: each facet's vertices take the facet's normal.
  integerComb(15, 12, 2, {37, 38, 39});
  // The twelve entries run parallel to the position indices, so entries 9 to 11, all 4, give the
  // slanted facet its normal. Reordering the facets means reordering these as well.
  intTooth(37, {1, 1, 1, 2});
  intTooth(38, {2, 2, 3, 3});
  intTooth(39, {3, 4, 4, 4});
  return e.Terminator().Bytes();
}

int ReadBytes(const std::string& bytes) {
  // One folder serves all calls in the process, and each call overwrites the same file.
  static testsupport::ScratchFolder scratch;
  const auto path = scratch.Path() / "faceted.x_t";
  {
    // The inner block closes the stream, and so flushes it, before the file is opened again for
    // reading.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::FILE* stream = std::fopen(path.string().c_str(), "rb");
  if (stream == nullptr) return -1000;
  return xt_read(stream, 0, 1);
}

struct Halves {
  std::vector<const QxPolyBrepModel*> faceted;
  std::vector<const QxBrepModel*> exact;
};
// Walks nested item sets depth first and sorts the models by kind. A null item fails each cast and
// adds nothing, so a failed conversion shows up as empty halves. The pointers are borrowed from
// the item tree, which must outlive them.
void Collect(const QxRepresentationItem* item, Halves& out) {
  if (const auto* set = dynamic_cast<const QxRepresentationItemSet*>(item)) {
    for (const auto& member : set->GetItems())
      Collect(member.Get(), out);
  } else if (const auto* poly = dynamic_cast<const QxPolyBrepModel*>(item)) {
    out.faceted.push_back(poly);
  } else if (const auto* brep = dynamic_cast<const QxBrepModel*>(item)) {
    out.exact.push_back(brep);
  }
}

double SignedVolume(const QxPolyBrepModel& model) {
  measure::Mesh mesh;
  // An EXPECT is used because ASSERT can only return from a void function.
  EXPECT_TRUE(measure::MeshOf(model, QxMatrix(), mesh));
  double volume = 0;
  // Sums the signed tetrahedra between the origin and each triangle; for a closed mesh the
  // origin's place does not matter, and outward winding gives a positive sum. Here point 1 is the
  // origin, so the three facets touching it add 0 and the slanted one alone gives 216 / 6 = 36.
  for (const auto& t : mesh.triangles)
    volume += mesh.points[t[0]].Dot(mesh.points[t[1]].Cross(mesh.points[t[2]])) / 6;
  return volume;
}

// Reads the fixture, lets `damage` change the store, and converts the body.
class FacetedBody : public ::testing::Test {
 protected:
  void SetUp() override { SetXtUnitsForTest(1000.0, 1.0); }
  void TearDown() override { EndXtSession(); }

  QxSmartPtr<QxRepresentationItem> Convert(const Fixture& f, bool oneBodyPerFace = false,
                                           const std::function<void()>& damage = {}) {
    QxReadParameters parameters;
    if (oneBodyPerFace) parameters.mode = QxReadParameters::kOneBodyPerFace;
    EXPECT_EQ(BeginXtSession(&parameters), 0);
    // Repeated after the session starts, so that the scale of 1000 is in force for the read and
    // the conversion whatever the start has set.
    SetXtUnitsForTest(1000.0, 1.0);
    EXPECT_EQ(ReadBytes(FacetedTetrahedron(f)), 0);
    // Damage has to come after the read, when the nodes exist, and before the conversion that is
    // to meet it. An empty function means an undamaged body.
    if (damage) damage();
    // The returned pointer keeps the models alive; callers hold it in a local while they use the
    // raw pointers cast from it.
    return QxSmartPtr<QxRepresentationItem>(ConvertXtBodyList(xt_get_node(1), 0, 0));
  }

  // As a member it is built before SetUp and destroyed after TearDown, so the kernel context
  // outlasts the session.
  QxScopedContext context_;
};

TEST_F(FacetedBody, TetrahedronHasItsVolumeForEveryNormalType) {
  for (int type : {0, 1, 2, 3}) {
    SCOPED_TRACE(type);
    auto item = Convert({.normalType = type});
    const auto* model = dynamic_cast<const QxPolyBrepModel*>(item.Get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetKind(), 1000029);
    const Qx3DTessData& tess = *model->GetTessData();
    ASSERT_EQ(tess.GetFaces().GetCount(), 1u);
    const QxFaceTessData& face = tess.GetFaces()[0];
    ASSERT_EQ(face.triangleCounts.GetCount(), 1u);
    EXPECT_EQ(face.triangleCounts[0], 4u);
    // Four points of three coordinates, flat: the triangles share the pool's points instead of
    // repeating them.
    EXPECT_EQ(tess.GetCoordinates().GetCount(), 12u);
    EXPECT_NEAR(SignedVolume(*model), 36.0, 1e-4);
    const bool perVertex = type == 2 || type == 3;
    EXPECT_EQ(face.triangleLayout,
              perVertex ? QxFaceTessData::kNormalPerVertex : QxFaceTessData::kNormalPerTriangle);
    // The normal given for the slanted facet's last vertex points out of the solid.
    const auto& idx = tess.GetTriangleIndices();
    // Normals come first in both layouts. Per vertex, a triangle takes six indices, normal and
    // point in turn, so the fourth triangle starts at 18 and its last normal is at 22. Per
    // triangle it takes four, one normal and three points, so its normal is at 12.
    const std::uint32_t normal =
        perVertex ? idx[face.triangleStart + 3 * 6 + 4] : idx[face.triangleStart + 3 * 4];
    const auto& n = tess.GetNormals();
    // An index is the offset of a vector's first component, not the number of the vector, so the
    // components are read at normal + k.
    for (std::uint32_t k = 0; k < 3; ++k)
      EXPECT_NEAR(n[normal + k], 1 / std::sqrt(3.0), 1e-6);
  }
}

TEST_F(FacetedBody, ReversedFaceTurnsItsFacetsOver) {
  auto item = Convert({.normalType = 3, .faceSense = '-'});
  const auto* model = dynamic_cast<const QxPolyBrepModel*>(item.Get());
  ASSERT_NE(model, nullptr);
  // Turning each facet over negates each triple product, so the volume keeps its size and changes
  // sign.
  EXPECT_NEAR(SignedVolume(*model), -36.0, 1e-4);
}

TEST_F(FacetedBody, BoundaryPolylinesBecomeClosedRunsOfAtMost32767Points) {
  struct Case {
    int points;
    std::vector<std::uint16_t> counts;
  };
  // A count has 15 bits, hence the limit of 32767, and the top bit marks the last run of a closed
  // wire. For 40000 points the first run takes 32767 and the second starts again at the joint, so
  // it holds 40000 - 32766 = 7234.
  const Case cases[] = {
      {5, {5 | 0x8000}},
      {32767, {32767 | 0x8000}},
      {40000, {32767, (40000 - 32766) | 0x8000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    auto item = Convert({.polylinePoints = c.points});
    const auto* model = dynamic_cast<const QxPolyBrepModel*>(item.Get());
    ASSERT_NE(model, nullptr);
    const Qx3DTessData& tess = *model->GetTessData();
    const QxFaceTessData& face = tess.GetFaces()[0];
    ASSERT_EQ(face.wireCounts.GetCount(), c.counts.size());
    for (std::size_t i = 0; i < c.counts.size(); ++i)
      EXPECT_EQ(face.wireCounts[static_cast<std::uint32_t>(i)], c.counts[i]);
    const auto& wires = tess.GetWireIndices();
    // Each further run repeats one joint index: 40000 points in two runs give 40001 indices.
    ASSERT_EQ(wires.GetCount(), c.points + c.counts.size() - 1);
    // Runs share their joint; indices address the polyline's points after the facet points.
    if (c.counts.size() > 1) {
      EXPECT_EQ(wires[32766], wires[32767]);
    }
    EXPECT_EQ(wires[0], 12u);
    const std::uint32_t last = wires[wires.GetCount() - 1];
    // The last point has its own coordinates even though it repeats the first, so the closing
    // index is not 12 again: with 5 points it is 12 + 3 * 4 = 24.
    EXPECT_EQ(last, 12u + 3 * (c.points - 1));
    const auto& xyz = tess.GetCoordinates();
    EXPECT_NEAR(xyz[wires[0]], 5.0, 1e-5);  // millimetres
    EXPECT_NEAR(xyz[last], 5.0, 1e-5);
  }
}

template <class T>
T& Node(std::uint64_t index) {
  // The constness is cast away so that damage can edit the stored node in place, where the
  // conversion will read it.
  T* node = const_cast<T*>(XtGet<T>(index));
  EXPECT_NE(node, nullptr);
  return *node;
}

TEST_F(FacetedBody, MixedBodyGivesEachHalfOnce) {
  for (bool oneBodyPerFace : {false, true}) {
    SCOPED_TRACE(oneBodyPerFace);
    auto item = Convert({.exactFace = true}, oneBodyPerFace);
    Halves halves;
    Collect(item.Get(), halves);
    ASSERT_EQ(halves.faceted.size(), 1u);
    ASSERT_EQ(halves.exact.size(), 1u);
    EXPECT_EQ(halves.faceted[0]->GetTessData()->GetFaces().GetCount(), 1u);
    EXPECT_NEAR(SignedVolume(*halves.faceted[0]), 36.0, 1e-4);
    EXPECT_EQ(convtest::CheckBrep(*halves.exact[0], 1e-5).faces, 1);
    EXPECT_EQ(halves.exact[0]->GetKind(), oneBodyPerFace ? 1000058 : 1000026);
    EXPECT_EQ(GetXtLastBodyLostFaces(), 0);
  }
}

TEST_F(FacetedBody, MeshDataWithoutMeshFacesTakesTheExactRoute) {
  // The MESH face is pointed at the plane while the body still names its mesh data. The surfaces
  // of the faces, not the body's m1, decide the route, and both faces then come out exact.
  auto item = Convert({.exactFace = true}, false, [] { Node<XtFace>(4).surface = 41; });
  Halves halves;
  Collect(item.Get(), halves);
  EXPECT_TRUE(halves.faceted.empty());
  ASSERT_EQ(halves.exact.size(), 1u);
  EXPECT_EQ(convtest::CheckBrep(*halves.exact[0], 1e-5).faces, 2);
}

TEST_F(FacetedBody, FacetsAloneAreOneTessellatedModelAlsoWithOneBodyPerFace) {
  for (bool oneBodyPerFace : {false, true}) {
    SCOPED_TRACE(oneBodyPerFace);
    auto item = Convert({}, oneBodyPerFace);
    // The cast is made on the item itself, so a set wrapped around the single model would fail
    // here.
    const auto* model = dynamic_cast<const QxPolyBrepModel*>(item.Get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetKind(), 1000029);
    EXPECT_NEAR(SignedVolume(*model), 36.0, 1e-4);
  }
}

TEST_F(FacetedBody, MeshFacesWithoutMeshDataStillTakeTheFacetedRoute) {
  // The opposite case: m1 is cleared but face 4 still lies on the MESH, which is enough for the
  // faceted route.
  auto item = Convert({}, false, [] { Node<XtBody>(1).m1 = 0; });
  const auto* model = dynamic_cast<const QxPolyBrepModel*>(item.Get());
  ASSERT_NE(model, nullptr);
  EXPECT_NEAR(SignedVolume(*model), 36.0, 1e-4);
}

TEST_F(FacetedBody, DamagedMeshesLoseTheirTrianglesOnly) {
  struct Damage {
    const char* what;
    int normalType;
    std::function<void()> apply;
  };
  const Damage damages[] = {
      {"a tooth named twice for a huge count", 1,
       [] {
         // The two teeth hold four vectors, while the count claims 1 << 30, about a thousand
         // million. Naming one tooth twice keeps both teeth entries valid, so only the count
         // betrays the damage.
         auto& comb = Node<XtVectorComb>(12);
         comb.teeth[1] = comb.teeth[0];
         comb.n_vectors = 1u << 30;
       }},
      {"more points than the teeth hold", 1, [] { Node<XtVectorComb>(12).n_vectors = 5; }},
      {"a shift beyond the index width", 1, [] { Node<XtIntegerComb>(14).shift = 40; }},
      {"a point index of 0", 1, [] { Node<XtIntegerTooth>(35).values[1] = 0; }},
      {"a point index past the last point", 1, [] { Node<XtIntegerTooth>(35).values[1] = 5; }},
      {"16-bit position indices", 1, [] { Node<XtIntegerComb>(14).n_bits_per_integer = 16; }},
      {"a facet cut short", 1, [] { Node<XtIntegerComb>(14).n_integers = 11; }},
      {"fewer normal indices than points", 2, [] { Node<XtIntegerComb>(15).n_integers = 9; }},
      {"a normal index past the pool", 3, [] { Node<XtIntegerTooth>(38).values[0] = 9; }},
      {"no normal pool", 3, [] { Node<XtPsmMesh>(11).normal_pool = 0; }},
      {"a mesh naming a comb as its mesh", 1, [] { Node<XtMesh>(10).psm_imesh = 12; }},
  };
  // The body is encoded and read afresh for each entry, so one damage never carries over into the
  // next.
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // Four polyline points make a closed triangle, so each body also has one boundary run that
    // does not depend on the mesh.
    auto item = Convert({.normalType = d.normalType, .polylinePoints = 4}, false, d.apply);
    const auto* model = dynamic_cast<const QxPolyBrepModel*>(item.Get());
    ASSERT_NE(model, nullptr);
    const Qx3DTessData& tess = *model->GetTessData();
    // The face keeps its entry with a triangle count of 0 rather than vanishing.
    ASSERT_EQ(tess.GetFaces().GetCount(), 1u);
    const QxFaceTessData& face = tess.GetFaces()[0];
    ASSERT_EQ(face.triangleCounts.GetCount(), 1u);
    EXPECT_EQ(face.triangleCounts[0], 0u);
    EXPECT_EQ(tess.GetTriangleIndices().GetCount(), 0u);
    EXPECT_EQ(face.wireCounts.GetCount(), 1u);  // the boundary is kept
  }
}

}  // namespace
