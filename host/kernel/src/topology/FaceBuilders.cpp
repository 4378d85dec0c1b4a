/*
 * Builds single faces on planes, extrusions, surfaces of revolution, spheres, cylinders and cones.
 * Each builder checks its input, creates the surface on a frame or a copied curve, wraps it in a
 * face and returns 0, or 1 when a step fails. Planar faces made from edges and revolved faces also
 * get a loop of coedges that runs counter-clockwise about the surface normal. The other faces get
 * no loop here, and at most a parameter box to limit them.
 */
#include "kernel/topology/QxFaceBuilders.h"

#include "src/geometry/Angles.h"

#include <cmath>

namespace {
constexpr int kPlaneSamples = 8;  // points per edge for the plane of a planar face

QxgVector3d Vec(const double v[3]) {
  return {v[0], v[1], v[2]};
}

// Any unit vector perpendicular to n.
QxgVector3d Perpendicular(const QxgVector3d& n) {
  const QxgVector3d a = std::abs(n.x) < 0.6 ? QxgVector3d(1, 0, 0) : QxgVector3d(0, 1, 0);
  return a.Cross(n).Normalized();
}

// Z is kept exactly and `x` is only a hint, made perpendicular to it. The status can be ignored
// because Set leaves a valid frame even when it had to replace a direction.
QxgAxis2Placement Placement(const QxgVector3d& origin, const QxgVector3d& x, const QxgVector3d& z) {
  QxgAxis2Placement p;
  (void)p.Set(origin, x, z, true);
  return p;
}

// Vertices take precedence over the curve, but only when both are there; an edge with just one
// takes both ends from its curve.
bool EdgeEnds(const QxEdge& e, QxgVector3d& a, QxgVector3d& b) {
  if (e.GetStartVertex() && e.GetEndVertex()) {
    a = e.GetStartVertex()->GetPoint();
    b = e.GetEndVertex()->GetPoint();
    return true;
  }
  const QxgCurve* c = e.GetCurve();
  if (c == nullptr) return false;
  const QxgInterval r = e.GetInterval();
  return c->EvaluatePoint(r.start, 0, a) == 0 && c->EvaluatePoint(r.end, 0, b) == 0;
}

QxFace* NewFace(QxgSurface* surface, bool sense) {
  auto* face = new QxFace();
  if (face == nullptr) return nullptr;
  face->SetSurface(surface);
  face->SetSense(sense);
  return face;
}
}  // namespace

// The edges must come in loop order, though each may point either way. A null edge, or one whose
// ends cannot be found, fails the whole call.
int QxCreatePlanarFace(const std::vector<QxEdge*>& edges, const QxgVector3d& normal,
                       QxSmartPtr<QxFace>& out) {
  if (edges.empty() || !normal.IsFinite()) return 1;
  // Directions of travel: each edge continues where the previous one ended.
  std::vector<bool> forward(edges.size(), true);
  std::vector<QxgVector3d> starts(edges.size()), ends(edges.size());
  for (size_t i = 0; i < edges.size(); ++i)
    if (edges[i] == nullptr || !EdgeEnds(*edges[i], starts[i], ends[i])) return 1;
  if (edges.size() > 1) {
    const QxgVector3d& ns = starts[1];
    const QxgVector3d& ne = ends[1];
    auto gap = [&](const QxgVector3d& p) { return std::min((p - ns).Length(), (p - ne).Length()); };
    // The first edge has no predecessor, so the end nearer to the second edge counts as its exit.
    // If edge 0 runs (1,0,0) to (0,0,0) and edge 1 runs (1,0,0) to (1,1,0), the gaps are 1 for the
    // end and 0 for the start, so edge 0 is travelled backwards.
    forward[0] = gap(ends[0]) <= gap(starts[0]);
    QxgVector3d at = forward[0] ? ends[0] : starts[0];
    for (size_t i = 1; i < edges.size(); ++i) {
      forward[i] = (starts[i] - at).Length() <= (ends[i] - at).Length();
      at = forward[i] ? ends[i] : starts[i];
    }
  }
  // The plane's normal from the loop as travelled (Newell's sum over sampled points).
  std::vector<QxgVector3d> pts;
  for (size_t i = 0; i < edges.size(); ++i) {
    const QxgCurve* c = edges[i]->GetCurve();
    const QxgInterval r = edges[i]->GetInterval();
    // Corners alone would not do: two half circles share both end points and would enclose
    // nothing. The last point of an edge is left out because the next edge begins with it.
    for (int k = 0; k < kPlaneSamples; ++k) {
      const double f = static_cast<double>(k) / kPlaneSamples;
      QxgVector3d p = forward[i] ? starts[i] : ends[i];
      if (c != nullptr && !r.IsEmpty() &&
          c->EvaluatePoint(r.start + (forward[i] ? f : 1 - f) * r.Length(), 0, p) != 0)
        return 1;
      pts.push_back(p);
    }
  }
  QxgVector3d n, centre;
  for (size_t k = 0; k < pts.size(); ++k) {
    const QxgVector3d& p = pts[k];
    const QxgVector3d& q = pts[(k + 1) % pts.size()];
    n += QxgVector3d((p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y));
    centre += p;
  }
  // Fails when the sum cancels out, as for a loop that runs out and back along one line.
  if (!n.Normalize()) return 1;
  // The caller's normal chooses the outside; the loop then runs counter-clockwise about it.
  const bool flip = n.Dot(normal) < 0;
  // Only the sign of the dot product matters, so `normal` need not be unit or exact. With n =
  // (0,0,1) and normal = (0,0,-2) the plane faces (0,0,-1); a zero normal keeps the direction the
  // loop already has.
  const QxgVector3d z = flip ? -n : n;
  QxgSurface* plane = nullptr;
  if (QxgSurface::CreatePlane(Placement(pts.front(), Perpendicular(z), z), plane) != 0) return 1;
  QxSmartPtr<QxFace> face(NewFace(plane, true));
  auto* loop = new QxLoop(1);
  if (!face || loop == nullptr) return 1;
  for (size_t k = 0; k < edges.size(); ++k) {
    // Flipping reverses both the order of the edges and the direction of each, 2, 1, 0 for three
    // edges; doing just one would break the chain from end to start.
    const size_t i = flip ? edges.size() - 1 - k : k;
    (void)loop->AddCoEdge(new QxCoEdge(edges[i], flip ? !forward[i] : forward[i]));
  }
  (void)face->AddLoop(loop);
  out = face;
  return 0;
}

int QxCreatePlanarFace(const std::vector<QxSmartPtr<QxEdge>>& edges, const QxgVector3d& normal,
                       QxSmartPtr<QxFace>& out) {
  std::vector<QxEdge*> raw;
  raw.reserve(edges.size());
  for (const auto& e : edges)
    raw.push_back(e.Get());
  return QxCreatePlanarFace(raw, normal, out);
}

int QxCreatePlanarSideFace(const QxgVector3d& point, const QxgVector3d& normal, QxSmartPtr<QxFace>& out) {
  QxgVector3d z = normal;
  if (!point.IsFinite() || !z.Normalize()) return 1;
  QxgSurface* plane = nullptr;
  if (QxgSurface::CreatePlane(Placement(point, Perpendicular(z), z), plane) != 0) return 1;
  out = NewFace(plane, true);
  return out ? 0 : 1;
}

// The direction is passed on with its length, not normalised, and the box spans 0 to 1 along the
// sweep. The surface is built on a copy, leaving the caller's curve out of it.
int QxCreateBSplineSideFace(QxgCurve* curve, const QxgVector3d& direction, QxSmartPtr<QxFace>& out) {
  if (curve == nullptr || !direction.IsFinite() || !(direction.Length() > 0)) return 1;
  const QxgInterval r = curve->GetInterval();
  if (r.IsEmpty()) return 1;
  QxgCurve* copy = curve->Copy();
  QxgSurface* sweep = nullptr;
  if (copy == nullptr || QxgSurface::CreateExtrusion(copy, direction, sweep) != 0) return 1;
  QxSmartPtr<QxFace> face(NewFace(sweep, true));
  if (!face) return 1;
  face->SetParameterBox({r.start, 0.0, r.end, 1.0});
  out = face;
  return 0;
}

namespace {
// The arc that the point p describes turning about the axis from angle 0 to `sweep`, or null
// when p lies on the axis.
QxgCurve* Arc(const QxgVector3d& p, const QxgVector3d& axisPoint, const QxgVector3d& w, double v0, double v1,
              double tolerance) {
  const QxgVector3d d = p - axisPoint;
  // The foot of p on the axis, which needs `w` to be a unit vector. For the Z axis and p = (3,0,5)
  // it is (0,0,5), with radius 3. The circle's X then points at p, so angle 0 is p itself.
  const QxgVector3d centre = axisPoint + w * d.Dot(w);
  const QxgVector3d radial = p - centre;
  const double r = radial.Length();
  if (r <= tolerance) return nullptr;
  QxgCurve* arc = nullptr;
  if (QxgCurve::CreateCircle(Placement(centre, radial, w), r, kgeom::Degrees(v0), kgeom::Degrees(v1), arc) !=
      0)
    return nullptr;
  return arc;
}

QxgCurve* Turned(const QxgCurve& profile, const QxgVector3d& axisPoint, const QxgVector3d& w, double angle) {
  QxgCurve* c = profile.Copy();
  if (c == nullptr) return nullptr;
  QxgAxis2Placement rot;
  (void)rot.SetRotation(axisPoint, w, angle);
  (void)c->Transform(rot.ToMatrix());
  return c;
}

QxgCurve* UV(double u0, double v0, double u1, double v1) {
  QxgCurve* c = nullptr;
  return QxgCurve::CreateSegment({u0, v0, 0}, {u1, v1, 0}, 2, c) == 0 ? c : nullptr;
}
}  // namespace

int QxCreateRevolvedFace(const QxRevolvedProfile& profile, const QxgVector3d& axisPoint,
                         const QxgVector3d& axisDirection, double tolerance, double sweepDegrees,
                         QxSmartPtr<QxFace>& out) {
  QxgVector3d w = axisDirection;
  if (profile.curve == nullptr || !axisPoint.IsFinite() || !w.Normalize() || !std::isfinite(sweepDegrees) ||
      sweepDegrees == 0 || std::abs(sweepDegrees) > 360 + 1e-9)
    return 1;
  const QxgInterval r = profile.curve->GetInterval();
  QxgVector3d a, b;
  if (r.IsEmpty() || profile.curve->GetEndPoints(&a, &b) != 0) return 1;
  // Keeps v0 below v1 for either sign, so the loop below always has the same sense: -90 degrees
  // gives v0 = -pi/2 and v1 = 0.
  const double sweep = kgeom::Radians(sweepDegrees), v0 = std::min(0.0, sweep), v1 = std::max(0.0, sweep);
  QxgCurve* copy = profile.curve->Copy();
  QxgSurface* surface = nullptr;
  if (copy == nullptr || QxgSurface::CreateRevolution(copy, axisPoint, w, surface) != 0) return 1;
  QxSmartPtr<QxFace> face(NewFace(surface, true));
  if (!face) return 1;
  face->SetParameterBox({r.start, v0, r.end, v1});
  // The loop counter-clockwise in (u, v): profile at v0, arc of its end, profile at v1 back,
  // arc of its start back. The corners are shared vertices; an end on the axis is a pole.
  QxgCurve* low = Turned(*profile.curve, axisPoint, w, v0);
  QxgCurve* high = Turned(*profile.curve, axisPoint, w, v1);
  if (low == nullptr || high == nullptr) return 1;
  QxgVector3d la, lb, ha, hb;
  if (low->GetEndPoints(&la, &lb) != 0 || high->GetEndPoints(&ha, &hb) != 0) return 1;
  // Neighbouring edges meet in the same vertex objects. After a full turn the two profile edges
  // coincide in space but keep separate vertices.
  QxSmartPtr<QxVertex> p00(new QxVertex(la)), p10(new QxVertex(lb)), p01(new QxVertex(ha)),
      p11(new QxVertex(hb));
  auto* loop = new QxLoop(1);
  // `with` is the direction along the edge and `withCurve` the one along its parameter line. Both
  // are false on the way back, since those curves are still built from low to high.
  auto add = [&](QxEdge* edge, bool with, QxgCurve* uv, bool withCurve) {
    auto* co = new QxCoEdge(edge, with);
    co->SetUVCurve(uv);
    co->SetCurveOrientation(withCurve);
    (void)loop->AddCoEdge(co);
  };
  add(new QxEdge(p00.Get(), p10.Get(), low), true, UV(r.start, v0, r.end, v0), true);
  // An end within `tolerance` of the axis gets no arc, so the loop passes straight from one
  // profile edge to the other there.
  if (QxgCurve* arc = Arc(lb, axisPoint, w, v0, v1, tolerance))
    add(new QxEdge(p10.Get(), p11.Get(), arc), true, UV(r.end, v0, r.end, v1), true);
  add(new QxEdge(p01.Get(), p11.Get(), high), false, UV(r.start, v1, r.end, v1), false);
  if (QxgCurve* arc = Arc(la, axisPoint, w, v0, v1, tolerance))
    add(new QxEdge(p00.Get(), p01.Get(), arc), false, UV(r.start, v0, r.start, v1), false);
  (void)face->AddLoop(loop);
  if (!profile.sense) face->Reverse();
  out = face;
  return 0;
}

// Makes a sphere. The two axes give X and Y of its frame, and unusable ones are replaced by Set.
int QxCreateRevolutionBody(const QxgVector3d& firstAxis, const QxgVector3d& secondAxis,
                           const QxgVector3d& centre, double radius, QxSmartPtr<QxFace>& out) {
  QxgAxis2Placement p;
  (void)p.Set(centre, firstAxis, secondAxis, false);
  QxgSurface* sphere = nullptr;
  if (QxgSurface::CreateSphere(p, radius, sphere) != 0) return 1;
  out = NewFace(sphere, true);
  return out ? 0 : 1;
}

int QxConeFaceBuilder::CreateFace(QxSmartPtr<QxFace>& out, const QxConeRecord& record) {
  const QxgVector3d c1 = Vec(record.centre1), c2 = Vec(record.centre2), ref = Vec(record.referenceDirection);
  QxgVector3d axis = c1 - c2;
  // Has to be taken before Normalize makes the axis unit length. Coincident centres fail that
  // call, so the division by `height` further down never meets zero.
  const double height = axis.Length();
  if (!c1.IsFinite() || !c2.IsFinite() || !ref.IsFinite() || !axis.Normalize() ||
      !std::isfinite(record.radius1) || !std::isfinite(record.radius2) || record.radius1 < 0 ||
      record.radius2 < 0 || !std::isfinite(record.startAngle) || !std::isfinite(record.endAngle) ||
      record.startAngle == record.endAngle)
    return 1;
  QxgVector3d x = ref - axis * ref.Dot(axis);
  // A reference direction along the axis leaves nothing after the projection, so any perpendicular
  // then marks angle zero.
  if (!x.Normalize()) x = Perpendicular(axis);
  const QxgAxis2Placement frame = Placement(c2, x, axis);
  QxgSurface* surface = nullptr;
  const double r = record.radius1;
  // Practically equal radii would make a cone with no opening angle, so they take the cylinder
  // too.
  if (IsCylinder() || std::abs(record.radius2 - record.radius1) <= 1e-12) {
    if (QxgSurface::CreateCylinder(frame, r, surface) != 0) return 1;
  } else {
    const double halfAngle = kgeom::Degrees(std::atan((record.radius2 - record.radius1) / height));
    if (QxgSurface::CreateCone(frame, r, halfAngle, surface) != 0) return 1;
  }
  // The face follows the surface's own side when exactly one of the two flags is set; two set
  // flags cancel out.
  const bool outside = (orientation != 0) != (reversed != 0);
  QxSmartPtr<QxFace> face(NewFace(surface, outside));
  if (!face) return 1;
  face->SetParameterBox({std::min(record.startAngle, record.endAngle), 0.0,
                         std::max(record.startAngle, record.endAngle), height});
  out = face;
  return 0;
}

int QxConeFaceBuilder::BuildFaces(std::vector<QxSmartPtr<QxFace>>& faces, const QxConeRecord& record) {
  QxSmartPtr<QxFace> face;
  const int status = CreateFace(face, record);
  if (status == 0) faces.push_back(face);
  return status;
}
