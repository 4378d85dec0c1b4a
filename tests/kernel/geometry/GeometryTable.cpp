/*
 * Builds the tables of named curves and surfaces that the table tests loop over. Each entry holds
 * a factory, so nothing is constructed until a test calls `make`, and each call builds its
 * geometry anew; a test may therefore reverse or otherwise alter what it gets without touching
 * another test's copy. The factories pass creation statuses through small helpers that turn a
 * failure into a null pointer, which the tests assert against before going on. The raw pointer
 * returned belongs to the caller, who puts it in a `QxSmartPtr`.
 */
#include "GeometryTable.h"

#include "kernel/geometry/QxgBlend.h"

#include <array>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

// The pointer is taken by reference because callers write the creating call and the pointer as
// arguments of one call, and their order of evaluation is unspecified. The body reads `c` after
// the creation has filled it; a parameter by value could have been copied while still null.
QxgCurve* Check(int status, QxgCurve*& c) {
  return status == 0 ? c : nullptr;
}
QxgSurface* Check(int status, QxgSurface*& s) {
  return status == 0 ? s : nullptr;
}

// A null base gives null without calling CreateOffset, so a failed base passes through a nested
// expression to the test's assertion.
QxgSurface* OffsetOf(double distance, QxgSurface* base) {
  QxgSurface* s = nullptr;
  return base != nullptr ? Check(QxgSurface::CreateOffset(distance, base, s), s) : nullptr;
}

// The surface with another parameter box: one past a B-spline's knots reaches its extension.
QxgSurface* Widened(QxgSurface* s, std::array<double, 4> box) {
  // The box is in the order u0, v0, u1, v1. If it is refused, the smart pointer takes the surface
  // over and releases it on return, and the case fails as null instead of running with its old
  // box.
  if (s != nullptr && s->SetParameterBox(box.data()) != 0) {
    const QxSmartPtr<QxgSurface> dropped(s);
    return nullptr;
  }
  return s;
}

// A fillet of radius 0.5 between the floor z = 0 and the wall x = 0, spine along y.
bool MakeBlend(QxgSurface*& out) {
  // The spine runs at x = 0.5, z = 0.5 from y = 0 to 2, a distance of 0.5 from both planes, so a
  // ball of that radius touches the floor at (0.5, y, 0) and the wall at (0, y, 0.5). Radius and
  // spine must change together.
  QxgSurface *floor = nullptr, *wall = nullptr;
  QxgAxis2Placement f, w;
  (void)w.Set({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, true);
  QxgCurve* spine = nullptr;
  if (QxgSurface::CreatePlane(f, floor) != 0 || QxgSurface::CreatePlane(w, wall) != 0 ||
      QxgCurve::CreateLineThroughPoints({0.5, 0, 0.5}, {0.5, 2, 0.5}, 3, spine) != 0)
    return false;
  return QxgBlendXt::Create(floor, wall, spine, 0.5, 0.5, 1, nullptr, nullptr, nullptr, out) == 0;
}

// `periodic` is decided first and that branch passes no weights, so `rational` matters only for
// the clamped curve.
QxgCurve* Cubic(bool rational, bool periodic) {
  std::vector<QxgVector3d> poles{{0, 0, 0}, {1, 2, 0.5}, {2, -1, 1}, {3, 1, -0.5}, {4, 0, 0.2}, {5, 2, 1}};
  std::vector<double> weights;
  if (rational) weights = {1, 0.7, 1.4, 0.9, 1.2, 1};
  QxgCurve* c = nullptr;
  if (periodic) {
    // Unclamped uniform knots; the range [3, 6] of a curve whose last three poles repeat the first.
    std::vector<QxgVector3d> ring{{1, 0, 0}, {0, 1, 0.3}, {-1, 0, 0}, {0, -1, -0.3},
                                  {1, 0, 0}, {0, 1, 0.3}, {-1, 0, 0}};
    // Seven poles of degree 3 need 7 + 3 + 1 = 11 knots. The curve runs from the knot at index 3
    // to the one at index 7, a period of 4: one unit span for each of the four distinct poles.
    return Check(QxgCurve::CreateBSplineCurve(ring, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3, 3, true, c),
                 c);
  }
  // The multiplicities add up to 4 + 1 + 1 + 4 = 10, which is six poles plus degree plus one. The
  // inner knots are simple, so the second derivative stays continuous for the finite-difference
  // test.
  return Check(QxgCurve::CreateBSplineCurveXt(poles, weights, {0, 1, 2.5, 4}, {4, 1, 1, 4}, 3, 3, false, c),
               c);
}
}  // namespace

QxgAxis2Placement TiltedPlacement() {
  // The two directions are neither of unit length nor quite perpendicular (their dot product is
  // -0.03), so expected values should come from the placement's axes and not from these numbers.
  QxgAxis2Placement p;
  (void)p.Set({1, -2, 0.5}, {0.8, 0.6, 0.1}, {-0.3, 0.2, 0.9}, true);
  return p;
}

std::vector<CurveCase> AllCurves() {
  return {
      {"line",
       [] {
         QxgCurve* c = nullptr;
         return Check(QxgCurve::CreateLineThroughPoints({1, 2, 3}, {4, -1, 5}, 3, c), c);
       }},
      {"unbounded line",
       [] {
         QxgCurve* c = nullptr;
         return Check(QxgCurve::CreateLine({1, 0, 0}, {0, 3, 4}, c), c);
       }},
      {"circle",
       [] {
         QxgCurve* c = nullptr;
         return Check(QxgCurve::CreateCircle(TiltedPlacement(), 2.5, 0, 360, c), c);
       }},
      {"ellipse b > a",
       [] {
         QxgCurve* c = nullptr;
         return Check(QxgCurve::CreateEllipse(TiltedPlacement(), 1.5, 4, c), c);
       }},
      {"segment",
       [] {
         QxgCurve* c = nullptr;
         return Check(QxgCurve::CreateSegment({0, 0, 0}, {1, 1, 1}, 3, c), c);
       }},
      {"cubic B-spline", [] { return Cubic(false, false); }},
      {"rational B-spline", [] { return Cubic(true, false); }},
      {"periodic B-spline", [] { return Cubic(false, true); }},
      {"polynomial",
       [] {
         QxgCurve* c = nullptr;
         return Check(
             QxgCurve::CreatePolynomial(2.0, {1, 0.5, -0.2, 0.1}, {0, 1, 0.3}, {2, 0, 0, 0.05}, 3, c), c);
       }},
      {"composite",
       [] {
         QxgCurve *a = nullptr, *b = nullptr, *c = nullptr;
         if (QxgCurve::CreateLineThroughPoints({0, 0, 0}, {1, 0, 0}, 3, a) != 0)
           return static_cast<QxgCurve*>(nullptr);
         // The arc starts at its centre plus its x axis, (1, 1, 0) + (0, -1, 0) = (1, 0, 0), where
         // the line ends, and leaves along +x, so the pieces join without a corner.
         QxgAxis2Placement p;
         (void)p.Set({1, 1, 0}, {0, -1, 0}, {0, 0, 1}, true);
         // The cast is needed because the lambda's return type is deduced: a bare nullptr would
         // conflict with the QxgCurve* returned below.
         if (QxgCurve::CreateCircle(p, 1, 0, 90, b) != 0) return static_cast<QxgCurve*>(nullptr);
         return Check(QxgCurve::CreateComposite({a, b}, 3, c), c);
       }},
      {"reversed ellipse",
       [] {
         QxgCurve* c = nullptr;
         if (QxgCurve::CreateEllipse(TiltedPlacement(), 3, 1, c) != 0) return c;
         (void)c->Reverse();
         return c;
       }},
      {"intersection of cylinder and plane",
       [] {
         // The ellipse where a tilted plane cuts a unit cylinder, from a coarse, offset chart.
         QxgSurface *cyl = nullptr, *plane = nullptr;
         // With false, the second direction lies in the plane instead of being its normal: (1, 0,
         // 0.5) and (0, 1, 0) span z = x / 2, which the chart's heights follow.
         QxgAxis2Placement axis, tilt;
         (void)tilt.Set({0, 0, 0}, {1, 0, 0.5}, {0, 1, 0}, false);
         QxgCurve* c = nullptr;
         if (QxgSurface::CreateCylinder(axis, 1.0, cyl) != 0 || QxgSurface::CreatePlane(tilt, plane) != 0)
           return c;
         std::vector<QxgVector3d> chart;
         // Thirteen points close the ring, the last repeating the first up to rounding. At i = 0
         // the point is (1.01, 0, 0.49), while the true curve passes through (1, 0, 0.5).
         for (int i = 0; i <= 12; ++i) {
           const double a = 2 * kPi * i / 12;
           chart.push_back({std::cos(a) + 0.01, std::sin(a), 0.5 * std::cos(a) - 0.01});
         }
         return Check(QxgCurve::CreateIntersection(cyl, plane, 0, 0, chart, 0.0, 1.0, nullptr, nullptr,
                                                   nullptr, nullptr, 1.0, 1e-6, c),
                      c);
       }},
      {"blend boundary curve",
       [] {
         QxgSurface* blend = nullptr;
         QxgCurve* c = nullptr;
         if (!MakeBlend(blend)) return c;
         // Drops this function's hold on the blend at return, after the boundary curve has been
         // fetched.
         QxSmartPtr<QxgSurface> release(blend);
         return static_cast<QxgBlendXt*>(blend)->GetBoundaryCurve(1);
       }},
      {"curve on sphere",
       [] {
         QxgSurface* s = nullptr;
         QxgCurve *uv = nullptr, *c = nullptr;
         if (QxgSurface::CreateSphere(TiltedPlacement(), 2, s) != 0) return c;
         // A two-dimensional segment in the sphere's (u, v) plane; both parameters change along
         // it, so the curve follows no parameter line.
         if (QxgCurve::CreateSegment({0.2, -1.0, 0}, {5.5, 1.2, 0}, 2, uv) != 0) return c;
         return Check(QxgCurve::CreateOnSurface(s, uv, c), c);
       }},
  };
}

std::vector<SurfaceCase> AllSurfaces() {
  const QxgAxis2Placement p = TiltedPlacement();
  // Poles are listed with v running fastest, four in u by five in v. Knot counts match for degree
  // 2: 3 + 1 + 3 = 4 + 2 + 1 and 3 + 2 + 3 = 5 + 2 + 1. The double knot at v = 1.5 leaves only the
  // position continuous there, so derivative samples must avoid it.
  auto bspline = [](bool rational) {
    std::vector<QxgVector3d> poles;
    std::vector<double> weights;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 5; ++r) {
        poles.push_back({double(c), double(r), std::sin(c + 0.7 * r)});
        weights.push_back(rational ? 1.0 + 0.2 * ((c + r) % 3) : 1.0);
      }
    QxgSurface* s = nullptr;
    return Check(
        QxgSurface::CreateBSplineSurfaceXt(poles, rational ? weights : std::vector<double>{}, {0, 1, 2},
                                           {0, 1.5, 3}, {3, 1, 3}, {3, 2, 3}, 2, 2, false, false, s),
        s);
  };
  // The factories capture `p` and `bspline` by value because they run after this function has
  // returned.
  return {
      {"plane",
       [p] {
         QxgSurface* s = nullptr;
         return Check(QxgSurface::CreatePlane(p, s), s);
       }},
      {"cylinder",
       [p] {
         QxgSurface* s = nullptr;
         return Check(QxgSurface::CreateCylinder(p, 1.5, s), s);
       }},
      {"cone",
       [p] {
         QxgSurface* s = nullptr;
         return Check(QxgSurface::CreateCone(p, 1.0, 30, s), s);
       }},
      {"sphere",
       [p] {
         QxgSurface* s = nullptr;
         return Check(QxgSurface::CreateSphere(p, 2.0, s), s);
       }},
      {"torus",
       [p] {
         QxgSurface* s = nullptr;
         return Check(QxgSurface::CreateTorus(p, 3.0, 1.0, s), s);
       }},
      {"self-intersecting torus",
       [p] {
         QxgSurface* s = nullptr;
         // The tube's radius exceeds that of its centre circle, so the surface crosses its own
         // axis where 0.5 + cos of the tube angle is zero.
         return Check(QxgSurface::CreateTorus(p, 0.5, 1.0, s), s);
       }},
      {"B-spline surface", [bspline] { return bspline(false); }},
      {"rational B-spline surface", [bspline] { return bspline(true); }},
      {"extrusion",
       [] {
         QxgCurve* c = nullptr;
         QxgSurface* s = nullptr;
         if (QxgCurve::CreateEllipse(TiltedPlacement(), 2, 1, c) != 0) return s;
         return Check(QxgSurface::CreateExtrusion(c, {0.2, 0.1, 1}, s), s);
       }},
      {"revolution",
       [] {
         QxgCurve* c = nullptr;
         QxgSurface* s = nullptr;
         // The line stays between 1 and 2 away from the z axis, so this surface has no pole.
         if (QxgCurve::CreateLineThroughPoints({1, 0, 0}, {2, 0, 3}, 3, c) != 0) return s;
         return Check(QxgSurface::CreateRevolution(c, {0, 0, 0}, {0, 0, 2}, s), s);
       }},
      {"offset sphere",
       [p] {
         QxgSurface *b = nullptr, *s = nullptr;
         if (QxgSurface::CreateSphere(p, 2.0, b) != 0) return s;
         return Check(QxgSurface::CreateOffset(0.5, b, s), s);
       }},
      {"rolling-ball blend",
       [] {
         QxgSurface* s = nullptr;
         return MakeBlend(s) ? s : nullptr;
       }},
      {"offset B-spline",
       [bspline] {
         QxgSurface* s = nullptr;
         return Check(QxgSurface::CreateOffset(-0.1, bspline(false), s), s);
       }},
      {"offset rational B-spline",
       [bspline] {
         QxgSurface* s = nullptr;
         return Check(QxgSurface::CreateOffset(0.3, bspline(true), s), s);
       }},
      // Boxes reaching past every side of the base's knots [0, 2] x [0, 3], corners included.
      {"offset B-spline beyond its knots",
       [bspline] {
         return Widened(OffsetOf(-0.1, bspline(false)), {-0.6, -0.7, 2.6, 3.7});
       }},
      {"offset rational B-spline beyond its knots",
       [bspline] {
         return Widened(OffsetOf(0.3, bspline(true)), {-0.6, -0.7, 2.6, 3.7});
       }},
  };
}
