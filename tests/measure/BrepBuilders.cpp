/*
 * Assembles small solids as boundary representations for the measuring tests. A solid comes
 * together either through Wrap, which puts finished faces into one shell, or through ShellBuilder,
 * which numbers vertices and finds straight edges by their two indices while faces are added.
 * Where two faces meet, they use the same edge object and run along it in opposite directions.
 * Loops keep their face on the left, seen from outside, so coedge order and direction flags decide
 * which part of a surface is meant. Circles take degrees, parameter-space curves on the round
 * surfaces radians.
 */
#include "BrepBuilders.h"

#include <cmath>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Gives null when the curve cannot be made.
QxgCurve* Line(const QxgVector3d& a, const QxgVector3d& b) {
  QxgCurve* c = nullptr;
  return QxgCurve::CreateLineThroughPoints(a, b, 3, c) == 0 ? c : nullptr;
}

// Coedges enter a loop in the order given, so each must start where the one before it ends. An
// empty list of loops leaves the face unbounded, standing for its whole surface, as in
// MakeSphere's form 0 and MakeTorus.
QxFace* MakeFace(QxgSurface* surface, const std::vector<std::vector<QxSmartPtr<QxCoEdge>>>& loops,
                 bool sense) {
  auto* face = new QxFace();
  face->SetSurface(surface);
  face->SetSense(sense);
  for (const auto& coedges : loops) {
    auto* loop = new QxLoop();
    for (const auto& c : coedges)
      (void)loop->AddCoEdge(c.Get());
    (void)face->AddLoop(loop);
  }
  return face;
}

// A one-shell B-rep from faces.
QxSmartPtr<QxBrepData> Wrap(std::initializer_list<QxFace*> faces, bool closed = true) {
  QxSmartPtr<QxBrepData> data(new QxBrepData(11));
  auto* connex = new QxConnex();
  auto* shell = new QxShell(closed);
  for (QxFace* f : faces)
    (void)shell->AddFace(f, 1);
  (void)connex->AddShell(shell);
  (void)data->AddConnex(connex);
  return data;
}

// The two flags are independent: withEdge compares the loop's direction with the edge, withCurve
// with the parameter-space curve. Without a curve, withCurve is ignored.
QxSmartPtr<QxCoEdge> Co(QxEdge* edge, bool withEdge, QxgCurve* uv = nullptr, bool withCurve = true) {
  QxSmartPtr<QxCoEdge> c(new QxCoEdge(edge, withEdge));
  if (uv) {
    c->SetUVCurve(uv);
    c->SetCurveOrientation(withCurve);
  }
  return c;
}

// The second direction is the plane's y axis here, whereas Frame takes the z axis; the last
// argument of Set tells them apart. The normal is x cross y, so a y of (0, -1, 0) with x along (1,
// 0, 0) faces down.
QxgSurface* Plane(const QxgVector3d& o, const QxgVector3d& x, const QxgVector3d& y) {
  QxgAxis2Placement p;
  (void)p.Set(o, x, y, false);
  QxgSurface* s = nullptr;
  return QxgSurface::CreatePlane(p, s) == 0 ? s : nullptr;
}
}  // namespace

QxgAxis2Placement Frame(const QxgVector3d& origin, const QxgVector3d& x, const QxgVector3d& z) {
  QxgAxis2Placement p;
  (void)p.Set(origin, x, z, true);
  return p;
}

// A full turn, with v as both start and end. With v left null the edge is a ring without vertices.
// Gives null if the circle cannot be made.
QxEdge* CircleEdge(const QxgAxis2Placement& frame, double radius, QxVertex* v) {
  QxgCurve* c = nullptr;
  if (QxgCurve::CreateCircle(frame, radius, 0, 360, c) != 0) return nullptr;
  return new QxEdge(v, v, c);
}

// A two-dimensional curve whose x and y are the surface's u and v; its direction, from the first
// point to the second, is what withCurve refers to.
QxgCurve* UVSegment(double u0, double v0, double u1, double v1) {
  QxgCurve* c = nullptr;
  return QxgCurve::CreateSegment({u0, v0, 0}, {u1, v1, 0}, 2, c) == 0 ? c : nullptr;
}

// The empty shell is hooked into the data at once; faces added to shell_ later therefore show up
// in what Finish returns.
ShellBuilder::ShellBuilder() : data_(new QxBrepData(11)), shell_(new QxShell(true)) {
  auto* connex = new QxConnex();
  (void)connex->AddShell(shell_.Get());
  (void)data_->AddConnex(connex);
}

// Indices count up from 0 in order of the calls. Equal points are not merged: a corner entered
// twice would get two indices, and the edges at it would no longer be shared.
int ShellBuilder::Vertex(const QxgVector3d& p) {
  vertices_.emplace_back(new QxVertex(p));
  return static_cast<int>(vertices_.size()) - 1;
}

QxSmartPtr<QxCoEdge> ShellBuilder::Line(int a, int b) {
  // Smaller index first, so both directions find one edge, which runs from the lower index to the
  // higher. Line(2, 3) makes edge 2-3 and travels with it; Line(3, 2) finds the same edge and
  // travels against it. The indices are not checked.
  const std::pair<int, int> key{std::min(a, b), std::max(a, b)};
  auto it = edges_.find(key);
  if (it == edges_.end()) {
    QxVertex *p = vertices_[key.first].Get(), *q = vertices_[key.second].Get();
    // The qualified name picks the free function, which the member of the same name hides.
    it =
        edges_.emplace(key, QxSmartPtr<QxEdge>(new QxEdge(p, q, ::Line(p->GetPoint(), q->GetPoint())))).first;
  }
  return Co(it->second.Get(), a < b);
}

// Edges given here do not enter edges_, so the caller must pass the same object to both faces that
// meet along it.
QxSmartPtr<QxCoEdge> ShellBuilder::Along(QxEdge* edge, bool withEdge, QxgCurve* uv, bool withCurve) {
  return Co(edge, withEdge, uv, withCurve);
}

QxFace* ShellBuilder::Face(QxgSurface* surface, std::initializer_list<QxSmartPtr<QxCoEdge>> loop,
                           bool sense) {
  QxFace* face = MakeFace(surface, {std::vector<QxSmartPtr<QxCoEdge>>(loop)}, sense);
  (void)shell_->AddFace(face, 1);
  return face;
}

QxFace* ShellBuilder::Polygon(std::initializer_list<int> vertices, const QxgVector3d& x,
                              const QxgVector3d& y) {
  std::vector<int> v(vertices);
  std::vector<QxSmartPtr<QxCoEdge>> loop;
  // The modulo closes the polygon with a side from the last vertex to the first.
  for (size_t i = 0; i < v.size(); ++i)
    loop.push_back(Line(v[i], v[(i + 1) % v.size()]));
  // The plane passes through the first vertex, so the list must not be empty and x and y must span
  // the polygon's plane. The sense is fixed to true, hence the vertices must run counter-clockwise
  // about x cross y.
  QxFace* face = MakeFace(Plane(vertices_[v[0]]->GetPoint(), x, y), {loop}, true);
  (void)shell_->AddFace(face, 1);
  return face;
}

// The builder still holds the data behind this bare pointer, so a caller must take it into a smart
// pointer before the builder goes.
QxBrepData* ShellBuilder::Finish(bool closed) {
  shell_->SetClosed(closed);
  return data_.Get();
}

QxSmartPtr<QxBrepData> MakeBox(double a, double b, double c) {
  ShellBuilder s;
  // Corners 0 to 3 run counter-clockwise, seen from above, at z = 0, and corner i + 4 lies above
  // corner i.
  for (double z : {0.0, c}) {
    s.Vertex({0, 0, z});
    s.Vertex({a, 0, z});
    s.Vertex({a, b, z});
    s.Vertex({0, b, z});
  }
  // The bottom faces down and so lists its corners backwards. It travels 1 to 0 where the front
  // face travels 0 to 1, and the two share that edge.
  s.Polygon({0, 3, 2, 1}, {1, 0, 0}, {0, -1, 0});
  s.Polygon({4, 5, 6, 7}, {1, 0, 0}, {0, 1, 0});
  s.Polygon({0, 1, 5, 4}, {1, 0, 0}, {0, 0, 1});
  s.Polygon({3, 7, 6, 2}, {-1, 0, 0}, {0, 0, 1});
  s.Polygon({0, 4, 7, 3}, {0, 0, 1}, {0, 1, 0});
  s.Polygon({1, 2, 6, 5}, {0, 1, 0}, {0, 0, 1});
  return s.Finish();
}

QxSmartPtr<QxBrepData> MakeCylinder(double r, double h, bool withUVCurves, bool seamWindowAhead) {
  const QxgAxis2Placement bottom = Frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
  const QxgAxis2Placement top = Frame({0, 0, h}, {1, 0, 0}, {0, 0, 1});
  QxgSurface* side = nullptr;
  (void)QxgSurface::CreateCylinder(bottom, r, side);
  QxFace* lateral;
  QxEdge *low, *high;
  // One loop round the unrolled wall: along the bottom from u = 0 to 2 pi, up the seam at 2 pi,
  // back along the top and down the seam at 0. With seamWindowAhead the way down is given at 2 pi
  // too, a whole period from where the top's curve ends.
  if (withUVCurves) {
    QxSmartPtr<QxVertex> v0(new QxVertex({r, 0, 0})), v1(new QxVertex({r, 0, h}));
    low = CircleEdge(bottom, r, v0.Get());
    high = CircleEdge(top, r, v1.Get());
    QxEdge* seam = new QxEdge(v0.Get(), v1.Get(), Line({r, 0, 0}, {r, 0, h}));
    lateral = MakeFace(
        side,
        {{Co(low, true, UVSegment(0, 0, 2 * kPi, 0)), Co(seam, true, UVSegment(2 * kPi, 0, 2 * kPi, h)),
          Co(high, false, UVSegment(0, h, 2 * kPi, h), false),
          Co(seam, false, seamWindowAhead ? UVSegment(2 * kPi, 0, 2 * kPi, h) : UVSegment(0, 0, 0, h),
             false)}},
        true);
  } else {
    // Two separate loops and no seam: the lower ring runs with u and the upper one against it,
    // which keeps the wall between them on the left of both.
    low = CircleEdge(bottom, r);
    high = CircleEdge(top, r);
    lateral = MakeFace(side, {{Co(low, true)}, {Co(high, false)}}, true);
  }
  QxFace* base = MakeFace(Plane({0, 0, 0}, {1, 0, 0}, {0, -1, 0}), {{Co(low, false)}}, true);
  QxFace* lid = MakeFace(Plane({0, 0, h}, {1, 0, 0}, {0, 1, 0}), {{Co(high, true)}}, true);
  return Wrap({lateral, base, lid});
}

QxSmartPtr<QxBrepData> MakeCone(double r, double h) {
  const QxgAxis2Placement bottom = Frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
  QxgSurface* side = nullptr;
  (void)QxgSurface::CreateCone(bottom, r, std::atan(-r / h) * 180 / kPi, side);
  // The negative angle above narrows the cone upwards: the radius r + v * (-r / h) reaches 0 at v
  // = h. No edge marks the apex, so the ring is the only loop and the parameter box has to supply
  // the upper end.
  QxEdge* low = CircleEdge(bottom, r);
  QxFace* lateral = MakeFace(side, {{Co(low, true)}}, true);
  lateral->SetParameterBox({0, 0, 2 * kPi, h});  // up to the apex
  QxFace* base = MakeFace(Plane({0, 0, 0}, {1, 0, 0}, {0, -1, 0}), {{Co(low, false)}}, true);
  return Wrap({lateral, base});
}

QxSmartPtr<QxBrepData> MakeSphere(double r, int form) {
  QxgSurface* sphere = nullptr;
  (void)QxgSurface::CreateSphere(Frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), r, sphere);
  if (form == 0) return Wrap({MakeFace(sphere, {}, true)});
  if (form == 1) {
    // The meridian's frame has its y axis along +z, so -90 to 90 degrees runs from the south pole
    // through (r, 0, 0) to the north pole. The loop climbs it at u = 2 pi and returns at u = 0; no
    // coedge covers the jumps between the two at the poles.
    QxSmartPtr<QxVertex> south(new QxVertex({0, 0, -r})), north(new QxVertex({0, 0, r}));
    QxgCurve* meridian = nullptr;
    (void)QxgCurve::CreateCircle(Frame({0, 0, 0}, {1, 0, 0}, {0, -1, 0}), r, -90, 90, meridian);
    auto* seam = new QxEdge(south.Get(), north.Get(), meridian);
    return Wrap({MakeFace(sphere,
                          {{Co(seam, true, UVSegment(2 * kPi, -kPi / 2, 2 * kPi, kPi / 2)),
                            Co(seam, false, UVSegment(0, -kPi / 2, 0, kPi / 2), false)}},
                          true)});
  }
  if (form == 3) {
    // A great circle through both poles: each half's boundary crosses them.
    QxSmartPtr<QxVertex> start(new QxVertex({r, 0, 0}));
    // The frame's y axis is -z, so the circle goes from (r, 0, 0) down through the south pole
    // first. That puts the half with y > 0 on its left, the first face; the second takes the
    // circle backwards.
    QxEdge* meridian = CircleEdge(Frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), r, start.Get());
    QxgSurface* copy = sphere->Copy();
    return Wrap(
        {MakeFace(sphere, {{Co(meridian, true)}}, true), MakeFace(copy, {{Co(meridian, false)}}, true)});
  }
  // Form 2, and whatever is not 0, 1 or 3, ends here. The equator runs with u, so the first face
  // is the northern cap and the second the southern.
  QxEdge* equator = CircleEdge(Frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), r);
  QxgSurface* copy = sphere->Copy();
  return Wrap({MakeFace(sphere, {{Co(equator, true)}}, true), MakeFace(copy, {{Co(equator, false)}}, true)});
}

QxSmartPtr<QxBrepData> MakeTorus(double major, double minor) {
  QxgSurface* torus = nullptr;
  (void)QxgSurface::CreateTorus(Frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), major, minor, torus);
  return Wrap({MakeFace(torus, {}, true)});
}

QxSmartPtr<QxBrepData> MakeTorusWithPatch(double major, double minor) {
  QxgSurface* torus = nullptr;
  (void)QxgSurface::CreateTorus(Frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), major, minor, torus);
  // The patch's corners in (u, v), counter-clockwise; the rest runs round them the other way.
  const double corner[4][2] = {{0.5, -0.7}, {1.5, -0.7}, {1.5, 0.9}, {0.5, 0.9}};
  std::vector<QxSmartPtr<QxCoEdge>> patch, rest;
  for (int k = 0; k < 4; ++k) {
    const double* a = corner[k];
    const double* b = corner[(k + 1) % 4];
    // The edge has neither vertices nor a curve in space; only the parameter-space curves say
    // where the boundary lies.
    QxSmartPtr<QxEdge> edge(new QxEdge(nullptr, nullptr, nullptr));
    QxSmartPtr<QxgCurve> uv(UVSegment(a[0], a[1], b[0], b[1]));
    patch.push_back(Co(edge.Get(), true, uv.Get(), true));
    // Inserting at the front reverses the order as well as the directions, so the sides still
    // join: corners 0, 3, 2, 1 and back to 0.
    rest.insert(rest.begin(), Co(edge.Get(), false, uv.Get(), false));
  }
  return Wrap({MakeFace(torus, {patch}, true), MakeFace(torus, {rest}, true)});
}

QxSmartPtr<QxBrepData> MakeTorusBands(double major, double minor, double v0, double v1) {
  QxgSurface* torus = nullptr;
  (void)QxgSurface::CreateTorus(Frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), major, minor, torus);
  // Each ring runs with u; the band lies above the lower ring, on the loops' left.
  auto ring = [&](double v) {
    // Latitude v lies at height minor * sin(v) with radius major + minor * cos(v). For 3 and 0.75,
    // v = pi gives the inner ring, radius 2.25 at height 0.
    return CircleEdge(Frame({0, 0, minor * std::sin(v)}, {1, 0, 0}, {0, 0, 1}), major + minor * std::cos(v));
  };
  QxSmartPtr<QxEdge> low(ring(v0)), high(ring(v1));
  // The second face swaps the rings' roles, so it starts at v1 and goes on round the tube to v0 a
  // period later.
  return Wrap({MakeFace(torus, {{Co(low.Get(), true)}, {Co(high.Get(), false)}}, true),
               MakeFace(torus, {{Co(high.Get(), true)}, {Co(low.Get(), false)}}, true)});
}

QxSmartPtr<QxBrepData> MakeTorusMeridianBands(double major, double minor, double u0, double u1) {
  QxgSurface* torus = nullptr;
  (void)QxgSurface::CreateTorus(Frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), major, minor, torus);
  // Each meridian runs with v; the band lies beyond the first meridian, on the loops' left.
  auto meridian = [&](double u) {
    // The circle's axis is chosen so that its y axis points along +z: it starts at the outer
    // equator and climbs, as v does.
    const QxgVector3d radial(std::cos(u), std::sin(u), 0);
    return CircleEdge(Frame(radial * major, radial, {std::sin(u), -std::cos(u), 0}), minor);
  };
  QxSmartPtr<QxEdge> first(meridian(u0)), second(meridian(u1));
  // The left of a climbing meridian is towards smaller u, so the first one has to be taken
  // backwards and the second forwards, the opposite of the rings in MakeTorusBands.
  return Wrap({MakeFace(torus, {{Co(first.Get(), false)}, {Co(second.Get(), true)}}, true),
               MakeFace(torus, {{Co(second.Get(), false)}, {Co(first.Get(), true)}}, true)});
}

QxSmartPtr<QxBrepData> MakeFilletedBlock(double a, double b, double c, double rho) {
  ShellBuilder s;
  // Five corners to a level, 0 to 4 below and i + 5 above i. The rounded corner is replaced by 2
  // and 3, the ends of its arc.
  for (double z : {0.0, c}) {
    s.Vertex({0, 0, z});
    s.Vertex({a, 0, z});
    s.Vertex({a, b - rho, z});
    s.Vertex({a - rho, b, z});
    s.Vertex({0, b, z});
  }
  // Arcs run from the right face's edge to the back face's (u from 0 to pi/2 on the fillet).
  auto arc = [&](double z) {
    QxgCurve* k = nullptr;
    (void)QxgCurve::CreateCircle(Frame({a - rho, b - rho, z}, {1, 0, 0}, {0, 0, 1}), rho, 0, 90, k);
    return k;
  };
  QxgSurface* bottomPlane = Plane({0, 0, 0}, {1, 0, 0}, {0, -1, 0});
  QxgSurface* topPlane = Plane({0, 0, c}, {1, 0, 0}, {0, 1, 0});
  QxgSurface* fillet = nullptr;
  (void)QxgSurface::CreateCylinder(Frame({a - rho, b - rho, 0}, {1, 0, 0}, {0, 0, 1}), rho, fillet);
  // The arcs have no vertices and meet corners 2 and 3 (7 and 8 above) by position alone. They are
  // kept here because s.Line(2, 3) would give the straight chord.
  QxSmartPtr<QxEdge> low(new QxEdge(nullptr, nullptr, arc(0))), high(new QxEdge(nullptr, nullptr, arc(c)));
  // Seen from above this runs clockwise, 0, 4, 3, 2, 1, with the arc taken backwards from 3 to 2.
  s.Face(bottomPlane, {s.Line(0, 4), s.Line(4, 3), s.Along(low.Get(), false), s.Line(2, 1), s.Line(1, 0)});
  s.Face(topPlane, {s.Line(5, 6), s.Line(6, 7), s.Along(high.Get(), true), s.Line(8, 9), s.Line(9, 5)});
  s.Polygon({0, 1, 6, 5}, {1, 0, 0}, {0, 0, 1});
  s.Polygon({1, 2, 7, 6}, {0, 1, 0}, {0, 0, 1});
  s.Polygon({3, 4, 9, 8}, {-1, 0, 0}, {0, 0, 1});
  s.Polygon({0, 5, 9, 4}, {0, 0, 1}, {0, 1, 0});
  // In the fillet's parameters the loop goes round the rectangle from 0 to pi / 2 in u and 0 to c
  // in v: the low arc, up 3 to 8, the high arc backwards, down 7 to 2.
  s.Face(fillet, {s.Along(low.Get(), true), s.Line(3, 8), s.Along(high.Get(), false), s.Line(7, 2)});
  return s.Finish();
}
