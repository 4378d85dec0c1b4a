// Parameter windows of faces on periodic and blend surfaces: the seam moved to the face's first
// vertex, the range of a rolling-ball blend face found from its boundary curves and cross-section
// circles and carried past its arcs to the tolerated vertices there, the window of a periodic
// surface moved by whole periods over the face's parameter-space curves, and blends turned where
// their normals disagree with their neighbours'.
//
// Blend parameters: u runs along the spine, v from 0 on the first support to 1 on the second.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "XtConvertState.h"
#include "kernel/geometry/QxgBlend.h"
#include "kernel/geometry/QxgLaw.h"

namespace xtconv {
namespace {

constexpr double kNoMiddle = 12345.0;  // marks "no middle found"
constexpr double kSpan = 5e-9;         // a range narrower than this is not applied
constexpr double kRadiusMatch = 5e-9;
constexpr double kOnSpine = 5e-9;
constexpr double kCrossSectionCosine = 0.95;
// How near a boundary of the blend, as a share of its radius beyond the vertex's tolerance, the
// end of a cross-section arc must lie for the arc to cross the whole section.
constexpr double kSectionEnd = 1e-4;
constexpr double kUndecidedLow = 0.1 * std::numbers::pi, kUndecidedHigh = 0.9 * std::numbers::pi;
constexpr double kNormalTolerance = 1e-6;
// How far past its arc's ends a blend face's window in v may reach, in arc widths: as far as an
// intersection curve follows the blend's section circle.
constexpr double kArcReach = 1.0;

std::vector<QxCoEdge*> CoEdgesOf(const QxFace& face) {
  QxTArray<QxCoEdge*> all;
  face.GetCoEdges(all);
  std::vector<QxCoEdge*> out;
  for (std::uint32_t i = 0; i < all.GetCount(); ++i)
    if (all[i] != nullptr) out.push_back(all[i]);
  return out;
}

// The face's surface as the face's own copy, so that windows change for this face only.
QxgSurface* Writable(QxFace& face) {
  QxgSurface* own = face.GetSurface() ? face.GetSurface()->Copy() : nullptr;
  if (own != nullptr) face.SetSurface(own);
  return own;
}

bool BoxOfCurve(const QxgCurve& c, QxgBoundingBox& box) {
  const QxgInterval range = c.GetInterval();
  return c.GetBox(&range, box) == 0 && !box.IsEmpty();
}

// On which boundary of its blend a curve on the blend lies: its parameter-space line's v.
bool BlendSide(const QxgCurveOnSurface& c) {
  QxgVector3d uv;
  const QxgCurve& line = c.UVCurve();
  return line.EvaluatePoint(line.GetInterval().start, kPointTolerance, uv) == 0 && uv.y >= 0.5;
}

const QxgCurveOnSurface* OnSurface(const QxgCurve* c, const QxgSurface* surface) {
  const auto* on = dynamic_cast<const QxgCurveOnSurface*>(c);
  return on != nullptr && on->GetSurface() == surface ? on : nullptr;
}

struct BlendScan {
  bool allKnown = true;
  int count = 0;
  double mid = kNoMiddle, t = 0.0;
  QxgBoundingBox box;
};

// Whether an arc of the cross-section at t runs from one boundary of the blend to the other: a
// ring does, and an arc whose ends are the section's two ends. An arc that ends inside the
// section meets another edge there, which may run on to either side of t, so such an arc
// bounds the face on neither side.
bool CrossesSection(const QxEdge& edge, const QxgSurface& blend, double t, double radius) {
  if (edge.IsRing()) return true;
  const QxVertex* ends[2] = {edge.GetStartVertex(), edge.GetEndVertex()};
  double w[4];
  blend.GetParameterBox(w);
  QxgVector3d sides[2];
  if (ends[0] == nullptr || ends[1] == nullptr || blend.EvaluatePoint(t, w[1], 0, sides[0]) != 0 ||
      blend.EvaluatePoint(t, w[3], 0, sides[1]) != 0)
    return false;
  const auto on = [&](const QxVertex& v, const QxgVector3d& side) {
    return (v.GetPoint() - side).Length() <= v.GetTolerance() + kSectionEnd * std::fabs(radius);
  };
  return (on(*ends[0], sides[0]) && on(*ends[1], sides[1])) ||
         (on(*ends[0], sides[1]) && on(*ends[1], sides[0]));
}

// A cross-section circle of the blend: its centre on the spine, its axis along the spine's tangent.
void AddCrossSection(const QxEdge& edge, const QxgEllipse& circle, const QxgSurface& blend, BlendScan& scan) {
  const QxgCurve* spine = blend.GetBlendSpine();
  const double r = circle.AxisA().Length(), radius = blend.GetBlendRadius(0);
  if (spine == nullptr || !(std::fabs(std::fabs(radius) - std::fabs(r)) < kRadiusMatch)) {
    scan.allKnown = false;
    return;
  }
  QxgVector3d axis = circle.AxisA().Cross(circle.AxisB());
  std::vector<QxgCurveSolution> feet;
  if (spine->ProjectPoint(nullptr, circle.Centre(), kOnSpine, feet) != 0 || axis.Length() <= 0) {
    scan.allKnown = false;
    return;
  }
  int near = 0;
  for (const auto& f : feet)
    if (f.distance < kOnSpine) ++near;
  QxgVector3d d[2];
  if (near != 1 || feet.front().distance >= kOnSpine ||
      spine->EvaluateDerivatives(feet.front().parameter, 1, d) != 0 || !(d[1].Dot(d[1]) > 1e-24)) {
    scan.allKnown = false;
    return;
  }
  axis = axis / axis.Length();
  QxgVector3d tangent = d[1] / d[1].Length();
  if (tangent.Dot(axis) < 0) tangent = tangent * -1.0;
  if (!(tangent.Dot(axis) > kCrossSectionCosine) ||
      !CrossesSection(edge, blend, feet.front().parameter, radius)) {
    scan.allKnown = false;
    return;
  }
  ++scan.count;
  scan.t = feet.front().parameter;
  scan.box.Add(QxgVector3d{scan.t, 0.0, 0.0});
  scan.box.Add(QxgVector3d{scan.t, 1.0, 0.0});
}

void ScanCoEdge(const QxCoEdge& coedge, const QxgSurface& blend, const QxgSurface* cached, BlendScan& scan) {
  if (const QxgCurve* uv = coedge.GetCurve()) {
    QxgBoundingBox b;
    if (!BoxOfCurve(*uv, b)) {
      scan.allKnown = false;
      return;
    }
    scan.box.Add(b);
    scan.mid = 0.5 * (b.min.x + b.max.x);
    return;
  }
  const QxgCurve* curve = coedge.GetEdge()->GetCurve();
  if (curve == nullptr) return;
  if (curve->IsKindOf(QxClassId::kCurveOnSurface)) {
    const QxgCurveOnSurface* on = OnSurface(curve, cached);
    const QxgLaw* law = on ? on->GetLaw() : nullptr;
    if (law == nullptr) {
      scan.allKnown = false;
      return;
    }
    const QxgInterval i = curve->OwnInterval();
    const double a = law->Evaluate(i.start), b = law->Evaluate(i.end);
    const double v = BlendSide(*on) ? 1.0 : 0.0;
    scan.box.Add(QxgVector3d{std::min(a, b), v, 0.0});
    scan.box.Add(QxgVector3d{std::max(a, b), v, 0.0});
    scan.mid = law->Evaluate(0.5 * (i.start + i.end));
    return;
  }
  if (const auto* circle = dynamic_cast<const QxgEllipse*>(curve); circle != nullptr && circle->IsCircle()) {
    AddCrossSection(*coedge.GetEdge(), *circle, blend, scan);
    return;
  }
  scan.allKnown = false;
}

// The range the first pass found, or false when it found none.
bool FirstPassRange(const BlendScan& scan, const QxgSurface& blend, QxgBoundingBox2d& range) {
  if (scan.allKnown || scan.count == 2) {
    if (scan.box.IsEmpty()) return false;
    range = {scan.box.min.x, scan.box.min.y, scan.box.max.x, scan.box.max.y};
    return range.umax - range.umin > kSpan;
  }
  if (scan.count != 1 || scan.mid == kNoMiddle) return false;
  double mid = scan.mid;
  if (scan.box.min.x < scan.box.max.x) mid = 0.5 * (scan.box.min.x + scan.box.max.x);
  double w[4];
  blend.GetParameterBox(w);
  range = {w[0], w[1], w[2], w[3]};
  if (mid > scan.t) range.umin = scan.t;
  if (mid < scan.t) range.umax = scan.t;
  return true;
}

// A boundary curve on the blend without a parameter-space curve gets its line v = 0 or 1.
int AddBoundaryLine(QxCoEdge& coedge, const QxgCurveOnSurface& on, const QxgSurface& blend) {
  const auto* law = dynamic_cast<const QxgLinearLaw*>(on.GetLaw());
  if (law == nullptr) return 0;  // only a linear law tells where the line runs
  const QxgInterval i = on.OwnInterval();
  double w[4];
  blend.GetParameterBox(w);
  const double t0 = i.start, t1 = i.end;
  if ((w[0] <= t0 && t0 <= w[2] && w[2] < t1) || (t0 < w[0] && w[0] <= t1 && t1 <= w[2])) return 0;
  if (coedge.GetCurve() != nullptr) return 0;
  const double v = BlendSide(on) != blend.IsReversed(0) ? 1.0 : 0.0;
  QxgCurve* line = nullptr;
  if (QxgCurve::CreateSegment({law->A() * t0 + law->B(), v, 0.0}, {law->A() * t1 + law->B(), v, 0.0}, 2,
                              line) != 0)
    return 1;
  coedge.SetUVCurve(line);
  coedge.SetCurveOrientation(coedge.ComputeOrientation());
  return 0;
}

// A vertex that the file lets lie off its edges by its tolerance may stand past the blend's arc,
// on its section circle's continuation, where the file's edges end on the blend: the face's
// window in v takes in such a vertex's foot there, so that the edges ending at it lie on the face.
void ReachPastArcs(QxFace& face) {
  const QxgSurface* blend = face.GetSurface();
  double w[4], reach[4];
  blend->GetParameterBox(w);
  std::copy(w, w + 4, reach);
  QxSmartPtr<QxgSurface> wide;
  std::vector<const QxVertex*> seen;
  for (const QxCoEdge* c : CoEdgesOf(face)) {
    const QxVertex* vertex = c->GetStartVertex();  // each of the loop's vertices starts a coedge
    if (vertex == nullptr || !(vertex->GetTolerance() > kPointTolerance) ||
        std::find(seen.begin(), seen.end(), vertex) != seen.end())
      continue;
    seen.push_back(vertex);
    std::vector<QxgSurfaceSolution> feet;
    if (blend->ProjectPoint(vertex->GetPoint(), kPointTolerance, feet) != 0 || feet.empty() ||
        !(feet.front().distance > kPointTolerance && feet.front().distance <= vertex->GetTolerance()))
      continue;
    if (!wide) {
      const double width = w[3] - w[1],
                   box[4] = {w[0], w[1] - kArcReach * width, w[2], w[3] + kArcReach * width};
      wide = blend->Copy();
      if (!wide || wide->SetParameterBox(box) != 0) return;
    }
    if (wide->ProjectPoint(vertex->GetPoint(), kPointTolerance, feet) != 0 || feet.empty() ||
        !(feet.front().distance <= kPointTolerance))
      continue;
    reach[1] = std::min(reach[1], feet.front().v);
    reach[3] = std::max(reach[3], feet.front().v);
  }
  if (reach[1] == w[1] && reach[3] == w[3]) return;
  if (QxgSurface* own = Writable(face)) (void)own->SetParameterBox(reach);
}

// Moves `lo`..`hi` of a periodic direction by whole periods over the curves' extent `a`..`b`;
// false when nothing moves. Nothing moves for a non-positive period or a value that is not finite.
bool FitPeriod(double& lo, double& hi, double a, double b) {
  const double period = hi - lo;
  if (!(period > 0) || !std::isfinite(period) || !std::isfinite(a) || !std::isfinite(b)) return false;
  if (!(a < lo || b > hi) || b - a > period) return false;
  const double m = 0.5 * (a + b);
  double k = 0;
  if (m < lo) k = std::ceil((lo - m) / period);
  if (m + k * period > hi) k = std::floor((hi - m) / period);
  const double s = k * period;
  if (!std::isfinite(s) || !(lo <= a + s && b + s <= hi)) return false;
  lo -= s;
  hi -= s;
  return true;
}

}  // namespace

void ShiftXtSeamToFirstVertex(QxFace* face) {
  if (face == nullptr || face->GetSurface() == nullptr || face->GetLoops().GetCount() == 0) return;
  const QxLoop* loop = face->GetLoops()[0].Get();
  const QxCoEdge* first = loop && loop->GetCoEdges().GetCount() > 0 ? loop->GetCoEdges()[0].Get() : nullptr;
  const QxVertex* vertex = first ? first->GetStartVertex() : nullptr;
  if (vertex == nullptr) return;
  const QxgVector3d p = vertex->GetPoint();
  bool onSeam = false;
  if (face->GetSurface()->IsOnSeam(p, onSeam) != 0 || !onSeam) return;
  QxgSurface* own = Writable(*face);
  if (own == nullptr) return;
  if (!QxKernelImport4780(face) && own->MoveSeam(p, nullptr, nullptr) == 0) return;
  double scale[2] = {0, 0}, shift[2] = {0, 0};
  if (own->MoveSeam(p, scale, shift) != 0 || scale[0] != 1.0 || scale[1] != 1.0) return;
  QxgAxis2Placement placement;
  placement.Set({-shift[0], -shift[1], 0.0}, {1, 0, 0}, {0, 0, 1}, true);
  const QxMatrix map = placement.ToMatrix();
  for (QxCoEdge* coedge : CoEdgesOf(*face))
    if (QxgCurve* uv = coedge->GetCurve()) (void)uv->Transform(map);
}

int FitXtBlendFaceRange(QxFace* face, QxgSurface* cached) {
  if (face == nullptr || face->GetSurface() == nullptr ||
      !face->GetSurface()->IsKindOf(QxClassId::kRollingBallBlend))
    return 0;
  const std::vector<QxCoEdge*> coedges = CoEdgesOf(*face);
  QxgSurface* blend = face->GetSurface();
  if (!blend->IsPeriodic(1, 0)) {
    BlendScan scan;
    for (const QxCoEdge* c : coedges)
      if (c->GetEdge() != nullptr) ScanCoEdge(*c, *blend, cached, scan);  // edgeless coedges are passed over
    QxgBoundingBox2d range;
    if (FirstPassRange(scan, *blend, range)) {
      const double box[4] = {range.umin, range.vmin, range.umax, range.vmax};
      if (QxgSurface* own = Writable(*face); own != nullptr && own->SetParameterBox(box) == 0) {
        face->SetParameterBox(range);
        blend = own;
      }
    }
  }
  for (QxCoEdge* c : coedges) {
    if (c->GetEdge() == nullptr) continue;
    const QxgCurveOnSurface* on = OnSurface(c->GetEdge()->GetCurve(), cached);
    if (on != nullptr && AddBoundaryLine(*c, *on, *blend) != 0) return 1;
  }
  ReachPastArcs(*face);
  return 0;
}

void FitXtPeriodicWindow(QxFace* face) {
  QxgSurface* s = face ? face->GetSurface() : nullptr;
  if (s == nullptr || s->IsKindOf(QxClassId::kBSplineSurface)) return;
  const bool pu = s->IsPeriodic(1, 0), pv = s->IsPeriodic(0, 0);
  if (!pu && !pv) return;
  QxgBoundingBox box;
  for (const QxCoEdge* c : CoEdgesOf(*face)) {
    QxgBoundingBox b;
    if (c->GetCurve() != nullptr && BoxOfCurve(*c->GetCurve(), b)) box.Add(b);
  }
  if (box.IsEmpty()) return;
  double w[4];
  s->GetParameterBox(w);
  const bool movedU = pu && FitPeriod(w[0], w[2], box.min.x, box.max.x);
  const bool movedV = pv && FitPeriod(w[1], w[3], box.min.y, box.max.y);
  if (!movedU && !movedV) return;
  if (QxgSurface* own = Writable(*face)) (void)own->SetParameterBox(w);
}

void CheckXtBlendNormals(QxBrepData* brep) {
  if (brep == nullptr) return;
  QxTArray<QxFace*> faces;
  brep->GetFaces(faces);
  for (std::uint32_t f = 0; f < faces.GetCount(); ++f) {
    QxFace* face = faces[f];
    QxgSurface* s = face ? face->GetSurface() : nullptr;
    if (s == nullptr || !s->IsKindOf(QxClassId::kRollingBallBlend) || !s->NeedsNormalCheck()) continue;
    for (const QxCoEdge* c : CoEdgesOf(*face)) {
      // The point in space where the two faces meet: on the edge's curve (the coedge's own
      // curve lies in the blend's parameter space).
      const QxgCurve* curve = c->GetEdge() ? c->GetEdge()->GetCurve() : nullptr;
      const QxCoEdge* partner = c->GetPartner();
      const QxLoop* own = c->GetLoop();
      const QxLoop* other = partner ? partner->GetLoop() : nullptr;
      const QxgSurface* neighbour = other && other->GetFace() ? other->GetFace()->GetSurface() : nullptr;
      if (curve == nullptr || neighbour == nullptr || own == nullptr) continue;
      const QxgInterval i = curve->GetInterval();
      QxgVector3d p, n[2];
      if (curve->EvaluatePoint(0.5 * i.start + 0.5 * i.end, kPointTolerance, p) != 0) break;
      bool failed = false;
      const QxgSurface* both[2] = {s, neighbour};
      for (int k = 0; k < 2 && !failed; ++k) {
        std::vector<QxgSurfaceSolution> feet;
        failed = both[k]->ProjectPoint(p, kNormalTolerance, feet) != 0 || feet.empty() ||
                 both[k]->GetNormal(feet.front().u, feet.front().v, kNormalTolerance, n[k]) != 0;
      }
      if (failed) break;
      const double nn = n[0].Dot(n[0]), mm = n[1].Dot(n[1]);
      if (!(nn >= 1e-24 && mm >= 1e-24)) continue;  // no angle here: the next coedge decides
      double angle = std::acos(std::clamp(n[0].Dot(n[1]) / std::sqrt(nn * mm), -1.0, 1.0));
      if (angle > kUndecidedLow && angle < kUndecidedHigh) continue;
      if (own->GetOrientationCode() != other->GetOrientationCode()) angle = std::numbers::pi - angle;
      if (angle >= kUndecidedHigh) {
        if (QxgSurface* turned = Writable(*face)) (void)turned->Reverse(0);
        (void)face->Update();
        QxgAxis2Placement mirror;
        mirror.Set({0, 1, 0}, {1, 0, 0}, {0, -1, 0}, false);  // (u, v) to (u, 1 - v)
        for (QxCoEdge* e : CoEdgesOf(*face)) {
          QxSmartPtr<QxgCurve> copy(e->GetCurve() ? e->GetCurve()->Copy() : nullptr);
          if (copy && copy->IsKindOf(QxClassId::kBSplineCurve) && copy->Transform(mirror.ToMatrix()) == 0)
            e->SetUVCurve(copy.Get());
        }
      }
      break;
    }
  }
}

}  // namespace xtconv
