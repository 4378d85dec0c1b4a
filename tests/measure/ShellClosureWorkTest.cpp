// Closing and orienting a shell of many boundaries must cost work in proportion to them: a
// planar face of thousands of vertices, and a revolved shell whose faces close only
// geometrically. Work is counted (surface evaluations, boundary comparisons), never timed.
#include "measure/BrepMeasure.h"

#include "kernel/topology/QxFaceBuilders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 100;  // vertices far apart compared with the matching tolerance

// A plane that counts its evaluations: the orientation pass reaches the surface only through them.
class CountingPlane : public QxgPlane {
 public:
  explicit CountingPlane(std::size_t& count) : QxgPlane(QxgFrame()), count_(count) {}
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override {
    ++count_;
    QxgPlane::Evaluate(u, v, order, s);
  }

 private:
  std::size_t& count_;
};

QxgCurve* Line(const QxgVector3d& a, const QxgVector3d& b) {
  QxgCurve* c = nullptr;
  return QxgCurve::CreateLineThroughPoints(a, b, 3, c) == 0 ? c : nullptr;
}

struct PolygonWork {
  std::size_t evaluations = 0, comparisons = 0;
  std::size_t orienting = 0;  // the evaluations that closing and orienting the shell took
  double area = 0;
  bool closed = true, sense = false;
};

// A regular n-gon of radius kRadius in the xy plane, centred at (offset, offset, 0), running
// clockwise seen from +z, as one face left to the kernel: it must come out open, facing -z (the
// loop runs anticlockwise about the outside), with the polygon's area.
PolygonWork Polygon(int n, double offset = 0) {
  PolygonWork work;
  std::vector<QxSmartPtr<QxVertex>> vertices;
  for (int i = 0; i < n; ++i) {
    const double a = -2 * kPi * i / n;
    vertices.emplace_back(new QxVertex({offset + kRadius * std::cos(a), offset + kRadius * std::sin(a), 0}));
  }
  auto* loop = new QxLoop(2);
  for (int i = 0; i < n; ++i) {
    QxVertex* a = vertices[static_cast<size_t>(i)].Get();
    QxVertex* b = vertices[static_cast<size_t>((i + 1) % n)].Get();
    (void)loop->AddCoEdge(new QxCoEdge(new QxEdge(a, b, Line(a->GetPoint(), b->GetPoint())), true));
  }
  QxSmartPtr<QxFace> face(new QxFace());
  face->SetSurface(new CountingPlane(work.evaluations));
  (void)face->AddLoop(loop);
  QxSmartPtr<QxBrepData> data(QxBrepData::Create(nullptr, 11));
  auto* connex = new QxConnex();
  auto* shell = new QxShell();
  (void)shell->AddFace(face.Get(), 2);
  EXPECT_EQ(shell->ComputeClosed(), 0);
  work.orienting = work.evaluations;
  work.comparisons = shell->GetBoundaryComparisons();
  work.closed = shell->IsClosed();
  work.sense = face->GetSense();
  (void)connex->AddShell(shell);
  (void)data->AddConnex(connex);
  work.area = measure::MeasureBrepData(*data, QxMatrix()).area;
  return work;
}

TEST(ShellClosureWork, PlanarFaceOfManyVerticesOrientsInLinearWork) {
  constexpr int kSmall = 400, kLarge = 4000;
  const PolygonWork small = Polygon(kSmall), large = Polygon(kLarge);
  for (const auto& [n, w] : {std::pair{kSmall, small}, std::pair{kLarge, large}}) {
    EXPECT_FALSE(w.closed);
    EXPECT_FALSE(w.sense);
    const double area = 0.5 * n * kRadius * kRadius * std::sin(2 * kPi / n);
    EXPECT_NEAR(w.area, area, 1e-12 * area);
    // Each boundary needs comparing only with the few that start where it starts or ends.
    EXPECT_LE(w.comparisons, 2u * static_cast<std::size_t>(n));
    // A few dozen evaluations orient and measure a straight edge on a plane.
    EXPECT_LE(w.evaluations, 200u * static_cast<std::size_t>(n));
    // The loop's vector area orients a planar face: its frame is all the plane gives.
    EXPECT_LE(w.orienting, 1u);
  }
  EXPECT_LE(large.evaluations, 11 * small.evaluations);
}

// Far from the origin the grid's cells are numbers whose hash must not overflow (the sanitizer
// build checks that); the face closes and orients as near the origin.
TEST(ShellClosureWork, FaceFarFromTheOriginOrientsAlike) {
  for (const double offset : {-1e12, 1e12}) {
    const PolygonWork far = Polygon(8, offset);
    EXPECT_FALSE(far.closed) << offset;
    EXPECT_FALSE(far.sense) << offset;
  }
}

// A cylinder revolved from a profile of `sides` segments up its wall (plus a radius at each
// end): faces that share no edge and close only where their boundaries meet. The faces are
// added odd ones first, so that the boundaries that meet lie far apart in the shell's order.
TEST(ShellClosureWork, RevolvedShellOfManyFacesMatchesBoundariesInLinearWork) {
  constexpr double r = 1.5, h = 2.0;
  for (int sides : {8, 64}) {
    std::vector<QxgVector3d> profile{{0, 0, 0}};
    for (int k = 0; k <= sides; ++k)
      profile.push_back({r, 0, h * k / sides});
    profile.push_back({0, 0, h});
    std::vector<QxSmartPtr<QxFace>> faces;
    std::vector<size_t> order;
    for (size_t first : {1, 0})
      for (size_t k = first; k + 1 < profile.size(); k += 2)
        order.push_back(k);
    for (size_t k : order) {
      QxSmartPtr<QxgCurve> curve(Line(profile[k], profile[k + 1]));
      QxSmartPtr<QxFace> face;
      ASSERT_EQ(QxCreateRevolvedFace({curve.Get(), 1}, {0, 0, 0}, {0, 0, 1}, 0.001, 360, face), 0);
      faces.push_back(face);
    }
    QxSmartPtr<QxBrepData> data(QxBrepData::Create(nullptr, 11));
    auto* connex = new QxConnex();
    auto* shell = new QxShell();
    std::size_t boundaries = 0;
    for (const auto& f : faces) {
      (void)shell->AddFace(f.Get(), 2);
      for (const auto& loop : f->GetLoops())
        boundaries += loop->GetCoEdges().GetCount();
    }
    EXPECT_EQ(shell->ComputeClosed(), 0);
    EXPECT_TRUE(shell->IsClosed()) << sides;
    EXPECT_LE(shell->GetBoundaryComparisons(), 4 * boundaries) << sides;
    (void)connex->AddShell(shell);
    (void)data->AddConnex(connex);
    const measure::BrepMeasure m = measure::MeasureBrepData(*data, QxMatrix());
    EXPECT_NEAR(m.volume, kPi * r * r * h, 1e-9 * kPi * r * r * h) << sides;
    EXPECT_NEAR(m.area, 2 * kPi * r * (r + h), 1e-9 * 2 * kPi * r * (r + h)) << sides;
  }
}
}  // namespace
