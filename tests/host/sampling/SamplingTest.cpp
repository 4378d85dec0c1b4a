// The B-rep samples behind the host's JSON: topology that holds together (edges meet their
// vertices, loops close, each edge of a closed body used once each way), gaps that are the
// distance from the face's surface, loops that keep the face on their left under mirrored,
// turned and scaled placements, and edges sampled from their coedge's parameter-space curve.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <span>
#include <string>

#include "BrepBuilders.h"
#include "measure/Sampling.h"

namespace {

using measure::SampledBrep;

constexpr double kPi = 3.14159265358979323846;

// The faults the host's consumers look for, as named there.
std::set<std::string> Faults(const SampledBrep& b, bool closed) {
  std::set<std::string> faults;
  std::vector<std::vector<bool>> uses(b.edges.size());
  for (const auto& e : b.edges) {
    if (e.points.empty()) faults.insert("edge without geometry");
    const std::optional<std::size_t> ends[2] = {e.start, e.end};
    for (int k = 0; k < 2 && !e.points.empty(); ++k) {
      if (!ends[k]) continue;
      const auto& v = b.vertices[*ends[k]];
      const QxgVector3d& p = k == 0 ? e.points.front() : e.points.back();
      if (!((v.point - p).Length() <= 1e-9 + 2 * (v.tolerance + e.tolerance)))
        faults.insert("edge misses its vertex");
    }
  }
  for (const auto& face : b.faces)
    for (const auto& loop : face.loops) {
      std::vector<std::pair<std::optional<std::size_t>, std::optional<std::size_t>>> ends;
      for (const auto& use : loop) {
        const auto& e = b.edges[use.edge];
        uses[use.edge].push_back(use.forward);
        ends.push_back(use.forward ? std::pair{e.start, e.end} : std::pair{e.end, e.start});
        if (!(use.gap <= 1e-9 + 2 * e.tolerance)) faults.insert("edge off its face");
      }
      for (std::size_t i = 0; i < ends.size(); ++i)
        if (ends[i].second != ends[(i + 1) % ends.size()].first) faults.insert("broken loop");
    }
  if (closed)
    for (std::size_t i = 0; i < uses.size(); ++i) {
      const auto forward = std::count(uses[i].begin(), uses[i].end(), true);
      if (b.edges[i].type != "point" && 2 * forward != static_cast<long>(uses[i].size()))
        faults.insert("edge not used once each way");
    }
  return faults;
}

QxMatrix Map(const QxgVector3d& x, const QxgVector3d& y, const QxgVector3d& z, const QxgVector3d& t) {
  QxMatrix m;
  m.SetColumn(0, x);
  m.SetColumn(1, y);
  m.SetColumn(2, z);
  m.SetColumn(3, t);
  return m;
}

struct Placement {
  const char* name;
  QxMatrix map;
  double stretch;
};

const Placement kPlacements[] = {
    {"identity", QxMatrix(), 1.0},
    {"mirrored", Map({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 0, 0}), 1.0},
    {"turned and scaled", Map({0, 2, 0}, {0, 0, 2}, {2, 0, 0}, {1, 2, 3}), 2.0},
    {"mirrored and stretched", Map({0, 0, -3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}), 3.0},
};

struct Body {
  const char* name;
  std::function<QxSmartPtr<QxBrepData>()> make;
  std::size_t vertices, edges, faces;
};

const Body kBodies[] = {
    {"box", [] { return MakeBox(1, 2, 3); }, 8, 12, 6},
    {"cylinder of rings", [] { return MakeCylinder(1, 2, false); }, 0, 2, 3},
    {"cylinder with a seam", [] { return MakeCylinder(1, 2, true); }, 2, 3, 3},
    {"cone", [] { return MakeCone(1, 2); }, 0, 1, 2},
    {"sphere with a seam", [] { return MakeSphere(1, 1); }, 2, 1, 1},
    {"sphere of two caps", [] { return MakeSphere(1, 2); }, 0, 1, 2},
};

TEST(BrepSamples, BodiesHoldTogetherInEveryPlacement) {
  for (const Body& body : kBodies)
    for (const Placement& placement : kPlacements) {
      SCOPED_TRACE(std::string(body.name) + ", " + placement.name);
      const QxSmartPtr<QxBrepData> data = body.make();
      const SampledBrep b = measure::SampleBrepData(*data, placement.map);
      EXPECT_EQ(b.vertices.size(), body.vertices);
      EXPECT_EQ(b.edges.size(), body.edges);
      EXPECT_EQ(b.faces.size(), body.faces);
      EXPECT_EQ(Faults(b, true), std::set<std::string>());
      for (const auto& e : b.edges) {
        EXPECT_EQ(e.points.size(), 9u);
        EXPECT_NEAR(e.tolerance, data->GetTolerance() * placement.stretch, 1e-15);
        EXPECT_EQ(e.start.has_value(), e.end.has_value());
      }
      for (const auto& v : b.vertices)
        EXPECT_NEAR(v.tolerance, data->GetTolerance() * placement.stretch, 1e-15);
    }
}

// Seen from outside each face of a box, its loop turns counter-clockwise: the loop's area
// vector points away from the body's centre, mirrored or not.
TEST(BrepSamples, LoopsKeepTheFaceOnTheirLeftSeenFromOutside) {
  const QxSmartPtr<QxBrepData> box = MakeBox(1, 2, 3);
  for (const Placement& placement : kPlacements) {
    SCOPED_TRACE(placement.name);
    const SampledBrep b = measure::SampleBrepData(*box, placement.map);
    const QxgVector3d centre = placement.map.Apply({0.5, 1, 1.5});
    for (const auto& face : b.faces) {
      ASSERT_EQ(face.loops.size(), 1u);
      std::vector<QxgVector3d> corners;
      for (const auto& use : face.loops[0]) {
        const auto& e = b.edges[use.edge];
        corners.push_back(b.vertices[*(use.forward ? e.start : e.end)].point);
      }
      QxgVector3d area, mid;
      for (std::size_t i = 0; i < corners.size(); ++i) {
        area += corners[i].Cross(corners[(i + 1) % corners.size()]);
        mid += corners[i] / static_cast<double>(corners.size());
      }
      EXPECT_GT(area.Dot(mid - centre), 0.0);
    }
  }
}

TEST(BrepSamples, GapIsTheDistanceFromTheFacesSurface) {
  const QxSmartPtr<QxBrepData> box = MakeBox(1, 2, 3);
  QxTArray<QxFace*> faces;
  box->GetFaces(faces);
  // The top face (z = 3) moved up by 0.01: its four edges lie that far below it.
  QxgAxis2Placement frame;
  (void)frame.Set({0, 0, 3.01}, {1, 0, 0}, {0, 1, 0}, false);
  QxgSurface* lifted = nullptr;
  ASSERT_EQ(QxgSurface::CreatePlane(frame, lifted), 0);
  faces[1]->SetSurface(lifted);
  for (const Placement& placement : kPlacements) {
    SCOPED_TRACE(placement.name);
    const SampledBrep b = measure::SampleBrepData(*box, placement.map);
    // A stretch along z scales the gap by the length z maps to.
    const double k = placement.map.GetColumn(2).Length();
    for (std::size_t f = 0; f < b.faces.size(); ++f)
      for (const auto& use : b.faces[f].loops[0])
        EXPECT_NEAR(use.gap, f == 1 ? 0.01 * k : 0.0, 1e-9);
    EXPECT_EQ(Faults(b, true), std::set<std::string>{"edge off its face"});
  }
}

TEST(BrepSamples, EdgesAtTheEndsOfAnOffsetExtrusionLieOnIt) {
  // The box's face at x = 1 as the offset by 0.25 of an extrusion along z (unbounded v) of a
  // profile at x = 0.75 whose knots end at y = 0 and y = 2: its vertical edges lie at the ends
  // of the profile, where a difference each way leaves it.
  const QxSmartPtr<QxBrepData> box = MakeBox(1, 2, 3);
  QxTArray<QxFace*> faces;
  box->GetFaces(faces);
  QxgCurve* profile = nullptr;
  ASSERT_EQ(
      QxgCurve::CreateBSplineCurveXt({{0.75, 0, 0}, {0.75, 2, 0}}, {}, {0, 1}, {2, 2}, 1, 3, false, profile),
      0);
  QxgSurface *extrusion = nullptr, *offset = nullptr;
  ASSERT_EQ(QxgSurface::CreateExtrusion(profile, {0, 0, 1}, extrusion), 0);
  ASSERT_EQ(QxgSurface::CreateOffset(0.25, extrusion, offset), 0);
  faces[5]->SetSurface(offset);
  // Not the stretched placement: an offset stretched unevenly is no offset of its stretched base.
  for (const Placement& placement : std::span(kPlacements).first(3)) {
    SCOPED_TRACE(placement.name);
    const SampledBrep b = measure::SampleBrepData(*box, placement.map);
    for (const auto& use : b.faces[5].loops[0])
      EXPECT_NEAR(use.gap, 0.0, 1e-9);
    EXPECT_TRUE(Faults(b, true).empty());
  }
}

TEST(BrepSamples, EdgeWithoutCurveFollowsItsCoEdgeOnTheSurface) {
  const QxSmartPtr<QxBrepData> cylinder = MakeCylinder(1, 2, true);
  const QxMatrix& mirror = kPlacements[1].map;
  const SampledBrep before = measure::SampleBrepData(*cylinder, mirror);
  QxTArray<QxFace*> faces;
  cylinder->GetFaces(faces);
  // Both the top circle (run against its parameter-space curve) and the seam (run along
  // one and against the other) lose their curves.
  for (const auto& co : faces[0]->GetLoops()[0]->GetCoEdges())
    if (co->GetEdge()->GetStartVertex()->GetPoint().z > 0 || co->GetEdge()->GetEndVertex()->GetPoint().z > 0)
      co->GetEdge()->SetCurve(nullptr);
  const SampledBrep after = measure::SampleBrepData(*cylinder, mirror);
  ASSERT_EQ(after.edges.size(), before.edges.size());
  int replaced = 0;
  for (std::size_t i = 0; i < after.edges.size(); ++i) {
    if (after.edges[i].type != "QxgCurveOnSurface") continue;
    ++replaced;
    ASSERT_EQ(after.edges[i].points.size(), 9u);
    for (std::size_t k = 0; k < 9; ++k)
      EXPECT_NEAR((after.edges[i].points[k] - before.edges[i].points[k]).Length(), 0.0, 1e-9)
          << i << " " << k;
  }
  EXPECT_EQ(replaced, 2);
  EXPECT_EQ(Faults(after, true), std::set<std::string>());
}

TEST(BrepSamples, DegenerateEdgeIsItsVertex) {
  // A cone closed by a vertex loop at its apex: an edge without curve on one vertex.
  const QxSmartPtr<QxBrepData> cone = MakeCone(1, 2);
  QxTArray<QxFace*> faces;
  cone->GetFaces(faces);
  QxSmartPtr<QxVertex> apex(new QxVertex({0, 0, 2}, 1e-5));
  QxSmartPtr<QxEdge> point(new QxEdge(apex.Get(), apex.Get(), nullptr));
  auto* loop = new QxLoop();
  (void)loop->AddCoEdge(new QxCoEdge(point.Get()));
  (void)faces[0]->AddLoop(loop);
  const SampledBrep b = measure::SampleBrepData(*cone, kPlacements[2].map);
  ASSERT_EQ(b.edges.size(), 2u);
  ASSERT_EQ(b.vertices.size(), 1u);
  EXPECT_EQ(b.edges[1].type, "point");
  EXPECT_EQ(b.edges[1].start, std::optional<std::size_t>(0));
  EXPECT_EQ(b.edges[1].end, std::optional<std::size_t>(0));
  EXPECT_NEAR(b.vertices[0].tolerance, 2e-5, 1e-15);  // its own, above the B-rep's, scaled
  for (const auto& p : b.edges[1].points)
    EXPECT_NEAR((p - kPlacements[2].map.Apply({0, 0, 2})).Length(), 0.0, 1e-12);
  EXPECT_EQ(Faults(b, true), std::set<std::string>());
}

TEST(BrepSamples, FaceWithoutLoopsIsAGridOverItsSurface) {
  const QxSmartPtr<QxBrepData> torus = MakeTorus(3, 1);
  const Placement& placement = kPlacements[2];
  const SampledBrep b = measure::SampleBrepData(*torus, placement.map);
  ASSERT_EQ(b.faces.size(), 1u);
  EXPECT_EQ(b.faces[0].type, "QxgTorus");
  ASSERT_EQ(b.faces[0].points.size(), 81u);
  // Point (i, j) lies at step i of 8 over the box in u and step j in v, on the torus as placed.
  QxTArray<QxFace*> faces;
  torus->GetFaces(faces);
  const QxgBoundingBox2d box = faces[0]->GetParameterBox();
  ASSERT_NEAR(box.umax - box.umin, 2 * kPi, 1e-12);
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) {
      const double u = box.umin + (box.umax - box.umin) * i / 8, v = box.vmin + (box.vmax - box.vmin) * j / 8;
      const QxgVector3d p{(3 + std::cos(v)) * std::cos(u), (3 + std::cos(v)) * std::sin(u), std::sin(v)};
      EXPECT_NEAR((b.faces[0].points[static_cast<std::size_t>(9 * i + j)] - placement.map.Apply(p)).Length(),
                  0.0, 1e-9);
    }
}

TEST(BrepSamples, CurveSamplesRunEvenlyOverTheIntervalBothEndsIncluded) {
  QxgCurve* line = nullptr;
  ASSERT_EQ(QxgCurve::CreateLine({1, 0, 0}, {0, 1, 0}, line), 0);
  QxSmartPtr<QxgCurve> hold(line);
  const auto points = measure::SampleCurve(*line, {-2, 6}, kPlacements[1].map);
  ASSERT_EQ(points.size(), 9u);
  for (int i = 0; i < 9; ++i)
    EXPECT_NEAR((points[static_cast<std::size_t>(i)] - QxgVector3d(4, -2 + i, 0)).Length(), 0.0, 1e-12);
}

}  // namespace
