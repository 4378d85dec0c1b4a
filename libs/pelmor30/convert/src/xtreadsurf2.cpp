// Surface nodes to kernel surfaces, shared per node through the body's surface cache. Lengths
// of points and radii are multiplied by the length scale; offsets and old-family poles are
// taken as stored.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "XtConvertState.h"
#include "kernel/QxReading.h"
#include "kernel/geometry/QxgBlend.h"

namespace xtconv {
namespace {

constexpr double kShortAxis = 0.01;
constexpr double kShortCross = 0.3;

bool SenseIsMinus(std::uint8_t sense) {
  return sense == '-';
}

// Placement on an origin with a completed axis pair; false when the axes cannot be had.
bool Placement(const XtVec3& origin, const XtVec3& axis, const XtVec3& reference, QxgAxis2Placement& out) {
  QxgVector3d z = Vec(axis), x = Vec(reference);
  if (CompleteXtAxisPair(z, x) != 0) return false;
  out.Set(Vec(origin) * Session().lengthScale, x, z, true);
  return true;
}

QxgSurface* MakePlane(const XtPlane& n, int& reversed) {
  reversed = SenseIsMinus(n.sense);
  QxgAxis2Placement p;
  if (!Placement(n.point_on_plane, n.normal, n.x_axis, p)) return nullptr;
  QxgSurface* s = nullptr;
  return QxgSurface::CreatePlane(p, s) == 0 ? s : nullptr;
}

QxgSurface* MakeCylinder(const XtCylinder& n, int& reversed) {
  reversed = SenseIsMinus(n.sense);
  QxgAxis2Placement p;
  if (!Placement(n.point_on_axis, n.direction_axis, n.x_axis, p)) return nullptr;
  QxgSurface* s = nullptr;
  if (QxgSurface::CreateCylinder(p, n.radius * Session().lengthScale, s) != 0) return nullptr;
  s->SetOption(0);
  return s;
}

QxgSurface* MakeCone(const XtCone& n, int& reversed) {
  reversed = SenseIsMinus(n.sense);
  QxgAxis2Placement p;
  if (!Placement(n.point_on_axis, n.direction_axis, n.x_axis, p)) return nullptr;
  const double half = (n.sin_half_angle == 0.0 && n.cos_half_angle == 0.0)
                          ? 0.0
                          : std::atan2(n.sin_half_angle, n.cos_half_angle) * 180.0 / std::numbers::pi;
  const double radius = n.radius * Session().lengthScale;
  QxgSurface* s = nullptr;
  if (QxgSurface::CreateCone(p, radius, half, s) != 0) return nullptr;
  s->SetOption(0);
  // The apex bounds v; a cone without opening has no apex, so no box.
  if (n.sin_half_angle != 0.0) {
    const double box[4] = {0.0, -(radius * n.cos_half_angle) / n.sin_half_angle, 2.0 * std::numbers::pi,
                           12345.0};
    (void)s->SetParameterBox(box);
  }
  return s;
}

QxgSurface* MakeSphere(const XtSphere& n, int& reversed) {
  reversed = SenseIsMinus(n.sense);
  QxgAxis2Placement p;
  if (!Placement(n.centre, n.axis, n.x_axis, p)) return nullptr;
  QxgSurface* s = nullptr;
  if (QxgSurface::CreateSphere(p, n.radius * Session().lengthScale, s) != 0) return nullptr;
  s->SetOption(0);
  return s;
}

QxgSurface* MakeTorus(const XtTorus& n, int& reversed) {
  reversed = SenseIsMinus(n.sense);
  QxgAxis2Placement p;
  if (!Placement(n.centre, n.axis, n.x_axis, p)) return nullptr;
  const double scale = Session().lengthScale;
  QxgSurface* s = nullptr;
  if (QxgSurface::CreateTorus(p, n.major_radius * scale, n.minor_radius * scale, s) != 0) return nullptr;
  s->SetOption(0);
  if (std::fabs(n.major_radius) < std::fabs(n.minor_radius) && n.minor_radius != 0.0) {
    const double c = std::clamp(-n.major_radius / n.minor_radius, -1.0, 1.0);
    const double a = std::acos(c);
    const double box[4] = {0.0, -a, 2.0 * std::numbers::pi, a};
    (void)s->SetParameterBox(box);
  }
  return s;
}

QxgSurface* MakeBSurface(const XtBSurface& b, int& reversed) {
  reversed = SenseIsMinus(b.sense);
  const XtNurbsSurf* n = XtGet<XtNurbsSurf>(b.nurbs);
  if (n == nullptr) return nullptr;
  const XtBsplineVertices* v = XtGet<XtBsplineVertices>(n->bspline_vertices);
  const int dim = n->vertex_dim;
  if (v == nullptr || n->n_u_vertices <= 0 || n->n_v_vertices <= 0 || dim < 3 || dim > 4) return nullptr;
  if (n->rational && dim != 4) return nullptr;
  const std::uint64_t count =
      static_cast<std::uint64_t>(n->n_u_vertices) * static_cast<std::uint64_t>(n->n_v_vertices);
  if (count * static_cast<std::uint64_t>(dim) > v->vertices.size()) return nullptr;
  std::vector<QxgVector3d> poles;
  std::vector<double> weights;
  poles.reserve(count);
  if (n->rational) weights.reserve(count);
  const double scale = Session().lengthScale;
  for (std::uint64_t k = 0; k < count; ++k) {
    const double* x = v->vertices.data() + k * static_cast<std::uint64_t>(dim);
    const double w = n->rational ? x[3] : 1.0;
    if (w == 0.0 || !std::isfinite(w)) return nullptr;
    poles.push_back(QxgVector3d{x[0], x[1], x[2]} * (scale / w));
    if (n->rational) weights.push_back(w);
  }
  std::vector<double> uk, vk;
  std::vector<int> um, vm;
  if (!ReadXtKnots(n->u_knots, n->u_knot_mult, n->n_u_knots, uk, um) ||
      !ReadXtKnots(n->v_knots, n->v_knot_mult, n->n_v_knots, vk, vm))
    return nullptr;
  QxgSurface* s = nullptr;
  // A periodic direction wraps: the file's p-curves run on across its seam.
  if (QxgSurface::CreateBSplineSurfaceXt(poles, weights, uk, vk, um, vm, n->u_degree, n->v_degree,
                                         n->u_periodic != 0, n->v_periodic != 0, s) != 0)
    return nullptr;
  QxSmartPtr<QxgSurface> hold(s);
  double box[4];
  ComputeXtKnotRange(um, uk, n->u_degree, box[0], box[2]);
  ComputeXtKnotRange(vm, vk, n->v_degree, box[1], box[3]);
  if (const int status = s->SetParameterBox(box); status != 0) {
    QxgReportError(status, u"xtreadsurf2", 652, 0);
    return nullptr;
  }
  s->SetForm(4);
  return hold.HandOver();
}

QxgSurface* MakeOffset(const XtOffsetSurf& o, int& reversed) {
  reversed = SenseIsMinus(o.sense);
  int baseReversed = 0;
  QxgSurface* base = ConvertXtSurface(xt_get_node(o.surface), &baseReversed);
  if (base == nullptr || !std::isfinite(o.offset)) return nullptr;
  const double distance = baseReversed ? -o.offset : o.offset;
  QxgSurface* s = nullptr;
  if (QxgSurface::CreateOffset(distance, base, s) != 0) return nullptr;
  if (baseReversed != reversed) reversed = !reversed;
  return s;
}

QxgSurface* MakeSwept(const XtSweptSurf& w, int& reversed) {
  reversed = SenseIsMinus(w.sense);
  QxgCurve* section = ConvertXtCurve(xt_get_node(w.section), nullptr, true, false, 0, 0);
  if (section == nullptr) return nullptr;
  QxgVector3d d = Vec(w.sweep);
  const double l2 = d.Dot(d);
  d = l2 > 1e-24 ? d / std::sqrt(l2) : QxgVector3d{0, 0, 0};
  QxgSurface* s = nullptr;
  return QxgSurface::CreateExtrusion(section, d, s) == 0 ? s : nullptr;
}

QxgSurface* MakeSpun(const XtSpunSurf& n, int& reversed) {
  reversed = SenseIsMinus(n.sense);
  int profileReversed = 0;
  QxgCurve* cached = ConvertXtCurve(xt_get_node(n.profile), &profileReversed, true, false, 0, 0);
  if (cached == nullptr) return nullptr;
  QxgVector3d axis = Vec(n.spin_axis_direction), x = Vec(n.x_axis);
  if (CompleteXtAxisPair(axis, x) != 0) return nullptr;
  QxSmartPtr<QxgCurve> profile(cached);
  if (!IsNullReal(n.start_param) || !IsNullReal(n.end_param)) {
    // The profile's interval is replaced on a copy: the cached curve is shared.
    QxgInterval r = cached->GetInterval();
    double a = IsNullReal(n.start_param) ? r.start : n.start_param;
    double b = IsNullReal(n.end_param) ? r.end : n.end_param;
    if (a > b) std::swap(a, b);
    profile = cached->Copy();
    if (!profile) return nullptr;
    (void)profile->SetInterval({a, b});
  }
  QxgSurface* s = nullptr;
  if (QxgSurface::CreateRevolution(profile.Get(), Vec(n.point_on_spin_axis) * Session().lengthScale, axis,
                                   s) != 0)
    return nullptr;
  s->Update();
  s->SetOption(0);
  return s;
}

// How far a blend's contacts may lie beyond a B-spline, offset or swept support's box, in box
// widths.
constexpr double kSupportReach = 1.0;

// A blend's support as its ball rolls on it: the ball rolls on where a B-spline, offset or swept
// support's box ends, along the surface's own extension (a swept surface's runs on along its
// profile's tangent), as the spine found on the supports' offsets does. Contacts held at the
// box's edge would leave the ball and pull the arc between them off the blend. Periodic and
// unbounded directions, and other surfaces, stay as they are.
QxSmartPtr<QxgSurface> RolledOn(QxgSurface* support) {
  QxSmartPtr<QxgSurface> as(support);
  if (support == nullptr ||
      !(support->IsKindOf(QxClassId::kBSplineSurface) || support->IsKindOf(QxClassId::kOffsetSurface) ||
        support->IsKindOf(QxClassId::kExtrusion) || support->IsKindOf(QxClassId::kRevolution)))
    return as;
  double box[4];
  support->GetParameterBox(box);
  for (int d = 0; d < 2; ++d) {  // u, then v; IsPeriodic takes 1 for u and 0 for v
    const double width = box[d + 2] - box[d];
    if (support->IsPeriodic(d == 0 ? 1 : 0) || !(width < kQxgUnbounded * 0.5)) continue;
    box[d] -= kSupportReach * width;
    box[d + 2] += kSupportReach * width;
  }
  // The support is shared through the cache: the blend takes its own copy with the wider box.
  QxSmartPtr<QxgSurface> wide(support->Copy());
  return wide && wide->SetParameterBox(box) == 0 ? wide : as;
}

// A rolling-ball blend's supports, except those replaced by a ring curve, and its spine, as
// cached; a support that runs against its own sense turns its radius in `r` over.
struct BlendParts {
  QxSmartPtr<QxgSurface> support[2];
  bool supportReversed[2] = {false, false};
  QxgCurve* spine = nullptr;
  bool spineReversed = false;
};

bool ConvertBlendParts(const XtBlendedEdge& b, const bool onRing[2], double r[2], BlendParts& parts) {
  for (int i = 0; i < 2; ++i) {
    if (onRing[i]) continue;
    int sr = 0;
    parts.support[i] = RolledOn(ConvertXtSurface(xt_get_node(b.surface[static_cast<std::size_t>(i)]), &sr));
    if (!parts.support[i]) return false;
    if (sr) r[i] = -r[i];
    parts.supportReversed[i] = sr != 0;
  }
  int spineReversed = 0;
  parts.spine = ConvertXtCurve(xt_get_node(b.spine), &spineReversed, true, false, 0, 0);
  parts.spineReversed = spineReversed != 0;
  return parts.spine != nullptr;
}

// A rolling ball touches both supports at its radius from the spine. Damage that moves a support
// or the spine away leaves the contacts off the radius all along the spine, and so does a support
// that the ball touches where our blends do not reach (the far side of a blend's tube, which the
// file's offsets of blends name). Each point of such a blend costs a search of a whole support:
// it is kept for its face, and noted, so that no curve is refined onto it (IsOnXtBlendWithoutBall).
// Spine ends may roll off a support, so a blend that holds the ball at one of its inner samples
// holds it.
constexpr double kBallSlack = 0.01;  // of the radius
bool HoldsBall(const QxgBlendXt& blend) {
  const QxgInterval range = blend.GetBlendSpine()->GetInterval();
  if (!(range.Length() < kQxgUnboundedCurve)) return true;
  auto touches = [&](double u) {
    for (int side = 0; side < 2; ++side) {
      const double radius = std::abs(blend.GetBlendRadius(side));
      QxgVector3d contact, centre;
      if (!blend.ContactOn(u, side, contact, centre) ||
          !(std::abs((contact - centre).Length() - radius) <= kBallSlack * radius))
        return false;
    }
    return true;
  };
  for (const double at : {0.5, 0.25, 0.75})
    if (touches(range.start + at * range.Length())) return true;
  return false;
}

// A blend whose range is (0, 0): a blend shrunk to its spine, which stands as a ring curve for
// the blends built on it.
const XtBlendedEdge* DegenerateBlend(XtPtr index) {
  const XtBlendedEdge* b = XtGet<XtBlendedEdge>(index);
  return b != nullptr && b->range[0] == 0.0 && b->range[1] == 0.0 ? b : nullptr;
}

// A blend of type 'E' rolling on degenerate blends: each degenerate support gives its spine as
// the ring curve on its side; the other support is converted as usual. Radii as stored.
QxgSurface* ConvertXtBlendOfBlends(const XtBlendedEdge& b, int& reversed) {
  reversed = SenseIsMinus(b.sense);
  double r[2] = {b.range[0], b.range[1]};
  QxSmartPtr<QxgCurve> ring[2];
  std::array<QxgSurface*, 2> kept{};  // the supports of the last degenerate support
  bool any = false;
  for (int i = 0; i < 2; ++i) {
    const XtBlendedEdge* degenerate = DegenerateBlend(b.surface[static_cast<std::size_t>(i)]);
    if (degenerate == nullptr) continue;
    any = true;
    ring[i] = ConvertXtCurveCopy(xt_get_node(degenerate->spine), nullptr, true, false, 0, 0);
    if (!ring[i]) return nullptr;
    for (int k = 0; k < 2; ++k)
      kept[static_cast<std::size_t>(k)] =
          ConvertXtSurface(xt_get_node(degenerate->surface[static_cast<std::size_t>(k)]), nullptr);
  }
  if (!any) return nullptr;
  BlendParts parts;
  const bool onRing[2] = {static_cast<bool>(ring[0]), static_cast<bool>(ring[1])};
  if (!ConvertBlendParts(b, onRing, r, parts)) return nullptr;
  QxgSurface* s = nullptr;
  if (QxgBlendXt::Create(parts.support[0].Get(), parts.support[1].Get(), parts.spine, r[0], r[1], 1,
                         ring[0].Get(), ring[1].Get(), &kept, s) != 0)
    return nullptr;
  if (!parts.spineReversed) s->Reverse(0);
  // A ring curve's place records no reversed value of its own.
  static_cast<QxgBlendXt*>(s)->SetReversedValues(parts.supportReversed[0], parts.supportReversed[1],
                                                 parts.spineReversed);
  return s;
}

// The blend node whose definition a blend node shares, or the node itself.
std::uint64_t FirstOfSameBlends(XtPtr blend) {
  const std::uint32_t* first = Body().sameBlends.Find(static_cast<std::uint32_t>(blend));
  return first != nullptr ? *first : blend;
}

// Whether two support nodes make surfaces of one definition: equal in every field that their
// conversion reads, senses included. Only elementary surfaces and B-splines, whose conversion
// reads nothing but their own fields, blends found to share one definition when they were made,
// and offsets of these are compared.
bool SameXtSupport(XtPtr a, XtPtr b) {
  for (int depth = 0; depth < kMaxNesting; ++depth) {
    if (a == b) return true;
    const xt_node* na = xt_get_node(a);
    const xt_node* nb = xt_get_node(b);
    if (na == nullptr || nb == nullptr || na->data == nullptr || nb->data == nullptr ||
        na->type != nb->type ||
        static_cast<const XtSurfaceHeader*>(na->data)->sense !=
            static_cast<const XtSurfaceHeader*>(nb->data)->sense)
      return false;
    if (const auto* oa = XtAs<XtOffsetSurf>(na)) {
      const auto* ob = XtAs<XtOffsetSurf>(nb);
      if (!(oa->offset == ob->offset) || !(oa->scale == ob->scale)) return false;
      a = oa->surface;
      b = ob->surface;
      continue;
    }
    if (XtAs<XtBlendedEdge>(na) != nullptr) return FirstOfSameBlends(a) == FirstOfSameBlends(b);
    if (const auto* sa = XtAs<XtBSurface>(na)) {
      const XtNurbsSurf* ua = XtGet<XtNurbsSurf>(sa->nurbs);
      const XtNurbsSurf* ub = XtGet<XtNurbsSurf>(XtAs<XtBSurface>(nb)->nurbs);
      if (ua == nullptr || ub == nullptr || ua->n_u_knots != ub->n_u_knots || ua->n_v_knots != ub->n_v_knots)
        return false;
    } else if (XtAs<XtPlane>(na) == nullptr && XtAs<XtCylinder>(na) == nullptr &&
               XtAs<XtCone>(na) == nullptr && XtAs<XtSphere>(na) == nullptr && XtAs<XtTorus>(na) == nullptr) {
      return false;
    }
    return AreXtNodesGeometricallyEqual(a, b, nullptr);
  }
  return false;
}

// How many blends of other definitions on one spine node a blend is compared with.
constexpr std::size_t kBlendsPerSpine = 16;

// A blend made before in the body whose definition equals that of `b` on `spine`: the same
// kind, radii and spine, and supports of one definition.
const XtBodyState::MadeBlend* SameXtBlend(const XtBlendedEdge& b, const QxgCurve* spine) {
  const std::vector<XtBodyState::MadeBlend>* made =
      Body().blendsBySpine.Find(static_cast<std::uint32_t>(b.spine));
  if (made == nullptr) return nullptr;
  for (const XtBodyState::MadeBlend& m : *made) {
    const XtBlendedEdge* e = XtGet<XtBlendedEdge>(m.index);
    if (e != nullptr && e->type == b.type && e->range[0] == b.range[0] && e->range[1] == b.range[1] &&
        m.blend->GetBlendSpine() == spine && SameXtSupport(e->surface[0], b.surface[0]) &&
        SameXtSupport(e->surface[1], b.surface[1]))
      return &m;
  }
  return nullptr;
}

QxgSurface* MakeBlend(const XtBlendedEdge& b, int& reversed) {
  if (b.type == 'E' && (DegenerateBlend(b.surface[0]) != nullptr || DegenerateBlend(b.surface[1]) != nullptr))
    return ConvertXtBlendOfBlends(b, reversed);
  reversed = SenseIsMinus(b.sense);
  if (b.range[0] == 0.0 || b.range[1] == 0.0) return nullptr;
  const double scale = Session().lengthScale;
  double r[2] = {b.range[0] * scale, b.range[1] * scale};
  BlendParts parts;
  const bool onRing[2] = {false, false};
  if (!ConvertBlendParts(b, onRing, r, parts)) return nullptr;
  // A blend of the same definition as one made before is made on that one's supports, and its
  // contacts are that one's: the fit of them is made once.
  const XtBodyState::MadeBlend* same = SameXtBlend(b, parts.spine);
  if (same != nullptr) {
    parts.support[0] = same->support[0];
    parts.support[1] = same->support[1];
  }
  QxgSurface* s = nullptr;
  if (QxgBlendXt::Create(parts.support[0].Get(), parts.support[1].Get(), parts.spine, r[0], r[1], 1, nullptr,
                         nullptr, nullptr, s) != 0)
    return nullptr;
  if (same != nullptr) {
    if (static_cast<QxgBlendXt*>(s)->ShareFit(static_cast<const QxgBlendXt&>(*same->blend)))
      Body().sameBlends[static_cast<std::uint32_t>(b.index)] = same->index;
  } else {
    std::vector<XtBodyState::MadeBlend>& made = Body().blendsBySpine[static_cast<std::uint32_t>(b.spine)];
    if (made.size() < kBlendsPerSpine)
      made.push_back({static_cast<std::uint32_t>(b.index),
                      QxSmartPtr<QxgSurface>(s),
                      {parts.support[0], parts.support[1]}});
  }
  if (!HoldsBall(static_cast<const QxgBlendXt&>(*s))) Body().blendsWithoutBall.Insert(b.index);
  if (!parts.spineReversed) s->Reverse(0);
  static_cast<QxgBlendXt*>(s)->SetReversedValues(parts.supportReversed[0], parts.supportReversed[1],
                                                 parts.spineReversed);
  return s;
}

}  // namespace

bool IsOnXtBlendWithoutBall(XtPtr surface) {
  // Offsets of offsets are followed as far as the conversion's own nesting goes.
  for (int depth = 0; depth < kMaxNesting; ++depth) {
    if (const auto* bound = XtGet<XtBlendBound>(surface)) {
      surface = bound->blend;
    } else if (const auto* offset = XtGet<XtOffsetSurf>(surface)) {
      surface = offset->surface;
    } else {
      return XtGet<XtBlendedEdge>(surface) != nullptr &&
             Body().blendsWithoutBall.Contains(static_cast<std::uint32_t>(surface));
    }
  }
  return false;
}

namespace {

QxgSurface* MakeBlendBound(const XtBlendBound& b, int& reversed) {
  if (b.boundary != 0 && b.boundary != 1) return nullptr;
  int blendReversed = 0;
  QxSmartPtr<QxgSurface> blend(ConvertXtSurfaceCopy(xt_get_node(b.blend), &blendReversed));
  reversed = blendReversed;
  auto* kernelBlend = dynamic_cast<QxgBlendXt*>(blend.Get());
  if (kernelBlend == nullptr) return nullptr;
  QxgSurface* s = nullptr;
  if (const int status = kernelBlend->GetBoundarySurface(b.boundary, s); status != 0) {
    QxgReportError(status, u"xtreadsurf2", 1383, 0);
    return nullptr;
  }
  return s;
}

QxgSurface* MakeBsplineSurf(const XtBsplineSurf& b) {
  const int dim = b.vertex_dimension;
  const XtBsplineVertices* v = XtGet<XtBsplineVertices>(b.bspline_vertices);
  const XtKnotVector* rows = XtGet<XtKnotVector>(b.row_knots);
  const XtKnotVector* cols = XtGet<XtKnotVector>(b.col_knots);
  if ((dim != 2 && dim != 3) || v == nullptr || rows == nullptr || cols == nullptr) return nullptr;
  if (b.row_count <= 0 || b.col_count <= 0 || b.u_order < 1 || b.v_order < 1) return nullptr;
  const std::uint64_t count =
      static_cast<std::uint64_t>(b.row_count) * static_cast<std::uint64_t>(b.col_count);
  if (count * static_cast<std::uint64_t>(dim) != v->vertices.size()) return nullptr;
  std::vector<QxgVector3d> poles;
  poles.reserve(count);
  for (std::uint64_t k = 0; k < count; ++k) {
    const double* x = v->vertices.data() + k * static_cast<std::uint64_t>(dim);
    poles.push_back({x[0], x[1], dim == 3 ? x[2] : 0.0});
  }
  std::vector<double> ck, rk;
  std::vector<int> cm, rm;
  DistinctXtKnots(cols->knot, ck, cm);
  DistinctXtKnots(rows->knot, rk, rm);
  QxgSurface* s = nullptr;
  if (QxgSurface::CreateBSplineSurfaceXt(poles, {}, ck, rk, cm, rm, b.u_order - 1, b.v_order - 1, false,
                                         false, s) != 0)
    return nullptr;
  s->Update();
  s->SetForm(4);
  return s;
}

QxgSurface* ConvertXtBezierPatch(const XtBezierSurf& bz, const XtBasicPatch& patch) {
  const int uo = bz.u_order, vo = bz.v_order;
  if (uo < 1 || vo < 1 || patch.bezier_vertices.size() / 3 != static_cast<std::size_t>(uo) * vo)
    return nullptr;
  std::vector<QxgVector3d> poles(static_cast<std::size_t>(uo) * vo);
  for (int i = 0; i < uo; ++i)
    for (int j = 0; j < vo; ++j) {
      const double* x = patch.bezier_vertices.data() + 3 * static_cast<std::size_t>(uo * j + i);
      poles[static_cast<std::size_t>(i * vo + j)] = {x[0], x[1], x[2]};
    }
  QxgSurface* s = nullptr;
  if (QxgSurface::CreateBSplineSurfaceXt(poles, {}, {0.0, patch.u_length}, {0.0, patch.v_length}, {uo, uo},
                                         {vo, vo}, uo - 1, vo - 1, false, false, s) != 0)
    return nullptr;
  s->SetForm(4);
  return s;
}

QxgSurface* ConvertXtPatchTree(const XtBezierSurf& bz, std::uint32_t index, int depth) {
  if (depth > kMaxNesting) return nullptr;
  const xt_node* node = xt_get_node(index);
  if (const XtBasicPatch* patch = XtAs<XtBasicPatch>(node)) return ConvertXtBezierPatch(bz, *patch);
  const XtSuperPatch* sp = XtAs<XtSuperPatch>(node);
  if (sp == nullptr || sp->last != sp->first + 1) return nullptr;
  QxSmartPtr<QxgSurface> first(ConvertXtPatchTree(bz, static_cast<std::uint32_t>(sp->first), depth + 1));
  QxSmartPtr<QxgSurface> second(ConvertXtPatchTree(bz, static_cast<std::uint32_t>(sp->last), depth + 1));
  if (!first || !second) return nullptr;
  QxgSurface* joined = nullptr;
  if (first->Join(*second, sp->split_dir == 'U', joined) != 0 || joined == nullptr) return nullptr;
  joined->SetForm(4);
  return joined;
}

QxgSurface* MakeCps(const XtCps& c, int& reversed) {
  reversed = SenseIsMinus(c.sense);
  if (c.bspline != 0) return ConvertXtSurfaceCopy(xt_get_node(c.bspline), nullptr);
  const XtBezierSurf* bz = XtGet<XtBezierSurf>(c.bezier);
  if (bz == nullptr || bz->patch.size() != 1) return nullptr;
  return ConvertXtPatchTree(*bz, static_cast<std::uint32_t>(bz->patch[0]), 0);
}

QxgSurface* MakeParasurf(const XtParasurf& p, int& reversed) {
  int inner = 0;
  QxgSurface* s = ConvertXtSurfaceCopy(xt_get_node(p.cps), &inner);
  reversed = inner;
  if (SenseIsMinus(p.sense)) reversed = !reversed;
  return s;
}

// The new surface of a node, or null; `reversed` tells whether it runs against the node's sense.
QxgSurface* Dispatch(const xt_node* record, int& reversed) {
  if (auto* n = XtAs<XtPlane>(record)) return MakePlane(*n, reversed);
  if (auto* n = XtAs<XtBSurface>(record)) return MakeBSurface(*n, reversed);
  if (auto* n = XtAs<XtSphere>(record)) return MakeSphere(*n, reversed);
  if (auto* n = XtAs<XtCylinder>(record)) return MakeCylinder(*n, reversed);
  if (auto* n = XtAs<XtCone>(record)) return MakeCone(*n, reversed);
  if (auto* n = XtAs<XtTorus>(record)) return MakeTorus(*n, reversed);
  if (auto* n = XtAs<XtBlendedEdge>(record)) return MakeBlend(*n, reversed);
  if (auto* n = XtAs<XtBlendBound>(record)) return MakeBlendBound(*n, reversed);
  if (auto* n = XtAs<XtOffsetSurf>(record)) return MakeOffset(*n, reversed);
  if (auto* n = XtAs<XtSweptSurf>(record)) return MakeSwept(*n, reversed);
  if (auto* n = XtAs<XtSpunSurf>(record)) return MakeSpun(*n, reversed);
  if (auto* n = XtAs<XtCps>(record)) return MakeCps(*n, reversed);
  if (auto* n = XtAs<XtBsplineSurf>(record)) return MakeBsplineSurf(*n);
  if (auto* n = XtAs<XtParasurf>(record)) return MakeParasurf(*n, reversed);
  return nullptr;  // PE_SURF and every other type: no surface
}

}  // namespace

int CompleteXtAxisPair(QxgVector3d& axis, QxgVector3d& reference) {
  const double n = axis.Length();
  if (!(n >= kShortAxis) || !std::isfinite(n)) return -1;
  axis = axis / n;
  if (!(reference.Length() >= kShortAxis) || !std::isfinite(reference.Length())) {
    const QxgVector3d candidates[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    bool found = false;
    for (const auto& c : candidates) {
      reference = axis.Cross(c);
      if (reference.Length() >= kShortCross) {
        found = true;
        break;
      }
    }
    if (!found) return -1;
  }
  reference = reference / reference.Length();
  return 0;
}

void ComputeXtKnotRange(const std::vector<int>& multiplicities, const std::vector<double>& knots, int degree,
                        double& start, double& end) {
  start = knots.empty() ? 0.0 : knots.front();
  end = knots.empty() ? 0.0 : knots.back();
  const std::size_t n = std::min(knots.size(), multiplicities.size());
  long long sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += multiplicities[i];
    if (sum > degree) {
      start = knots[i];
      break;
    }
  }
  sum = 0;
  for (std::size_t i = n; i-- > 0;) {
    sum += multiplicities[i];
    if (sum > degree) {
      end = knots[i];
      break;
    }
  }
}

QxgSurface* ConvertXtSurface(const xt_node* record, int* reversed) {
  if (record == nullptr || record->data == nullptr) return nullptr;
  const std::uint32_t index = record->data->index;
  XtBodyState& body = Body();
  QxgSurface* cached = nullptr;
  if (bool cachedReversed = false; LookupXtSurface(index, cached, cachedReversed)) {
    if (reversed && cached) *reversed = cachedReversed ? 1 : 0;
    return cached;
  }
  XtNestingGuard guard(body.surfacesInProgress, index);
  if (!guard.Ok()) return nullptr;  // a surface built on itself
  int rev = 0;
  QxSmartPtr<QxgSurface> made(Dispatch(record, rev));
  if (made) (void)QxSourceForQxg::Attach(made.Get(), static_cast<int>(index));
  ReportXtConversionStatistic("SURFACE", *record, made.Get() != nullptr);
  // The true flag is cached whatever the first caller asked for.
  CacheXtSurface(index, made.Get(), rev != 0);
  if (reversed && made) *reversed = rev != 0 ? 1 : 0;
  return made.Get();
}

void FitXtSurfaceDataRange(const xt_node* record, QxFace& face) {
  const QxgSurface* surface = face.GetSurface();
  if (surface == nullptr) return;
  const XtBSurface* nurbs = nullptr;
  if (XtAs<XtBSurface>(record) != nullptr && surface->IsKindOf(QxClassId::kBSplineSurface)) {
    nurbs = XtAs<XtBSurface>(record);
  } else if (const XtOffsetSurf* offset = XtAs<XtOffsetSurf>(record)) {
    const auto* kernelOffset = dynamic_cast<const QxgOffsetSurface*>(surface);
    if (kernelOffset != nullptr && kernelOffset->Base().IsKindOf(QxClassId::kBSplineSurface))
      nurbs = XtGet<XtBSurface>(offset->surface);
  }
  const XtSurfaceData* data = nurbs ? XtGet<XtSurfaceData>(nurbs->data) : nullptr;
  if (data == nullptr) return;
  for (int k = 0; k < 2; ++k)
    if (IsNullReal(data->intervals[k][0]) || IsNullReal(data->intervals[k][1])) return;
  double box[4];
  surface->GetParameterBox(box);
  double fitted[4] = {box[0], box[1], box[2], box[3]};
  bool beyond = false;
  for (int k = 0; k < 2; ++k) {  // u, then v; IsPeriodic takes 1 for u and 0 for v
    if (surface->IsPeriodic(k == 0 ? 1 : 0)) continue;
    fitted[k] = data->intervals[k][0];
    fitted[k + 2] = data->intervals[k][1];
    beyond = beyond || fitted[k] < box[k] || fitted[k + 2] > box[k + 2];
  }
  if (!beyond) return;
  // The surface is shared through the cache: the face takes its own copy with the wider box.
  QxSmartPtr<QxgSurface> own(surface->Copy());
  if (own && own->SetParameterBox(fitted) == 0) face.SetSurface(own.Get());
}

namespace {
// Points of each edge that tell how far an offset face reaches over its base's box.
constexpr int kReachSamples = 32;
// Box growth below this fraction of the box's width is rounding, not reach.
constexpr double kReachRounding = 1e-9;
// The widest extension searched, in box widths: near a collapsed side of the base a short way
// on the surface is a long way in its parameters.
constexpr int kReachDoublings = 6;  // 1, 2, 4, ... 32 widths

// Whether the base collapses to one point along a side of its box (side 0..3 as the box's
// entries: u low, v low, u high, v high), as a triangular patch does at its apex.
bool CollapsedSide(const QxgSurface& base, const double box[4], int side) {
  const bool uSide = side % 2 == 0;
  QxgVector3d first, p;
  for (int i = 0; i <= 8; ++i) {
    const double w = uSide ? box[1] + (box[3] - box[1]) * i / 8 : box[0] + (box[2] - box[0]) * i / 8;
    if (base.EvaluatePoint(uSide ? box[side] : w, uSide ? w : box[side], 0, p) != 0) return false;
    if (i == 0) first = p;
    if (!((p - first).Length() <= 1e-12 * std::max(1.0, first.Length()))) return false;
  }
  return true;
}

// The offset on its base's extension, `widths` box widths beyond every side that is bounded, not
// periodic and not collapsed (past a collapsed side the base runs back over itself), as widened
// box entries; which sides are widened.
struct OffsetExtension {
  const QxgOffsetSurface& offset;
  double box[4];
  bool widened[4] = {false, false, false, false};
  std::vector<QxSmartPtr<QxgSurface>> wider;  // by doubling

  explicit OffsetExtension(const QxgOffsetSurface& o) : offset(o) {
    o.GetParameterBox(box);
    for (int side = 0; side < 4; ++side) {
      const int d = side % 2;  // 0: u, 1: v; IsPeriodic takes 1 for u and 0 for v
      widened[side] = !o.IsPeriodic(d == 0 ? 1 : 0) && box[d + 2] - box[d] < kQxgUnbounded * 0.5 &&
                      !CollapsedSide(o.Base(), box, side);
    }
  }
  const QxgSurface* Wider(int doubling) {
    while (static_cast<int>(wider.size()) <= doubling) {
      const double widths = std::ldexp(1.0, static_cast<int>(wider.size()));
      double w[4];
      for (int side = 0; side < 4; ++side) {
        const double width = box[side % 2 + 2] - box[side % 2];
        w[side] = box[side] + (widened[side] ? (side < 2 ? -widths : widths) * width : 0.0);
      }
      QxSmartPtr<QxgSurface> s(offset.Copy());
      if (!s || s->SetParameterBox(w) != 0) return nullptr;
      wider.push_back(s);
    }
    return wider[static_cast<std::size_t>(doubling)].Get();
  }
  // Whether a foot on the extension of `doubling` lies on one of its widened sides.
  bool Held(int doubling, double u, double v) {
    double w[4];
    Wider(doubling)->GetParameterBox(w);
    const double at[4] = {u, v, u, v};
    for (int side = 0; side < 4; ++side)
      if (widened[side] && std::abs(at[side] - w[side]) <= kReachRounding * (w[side % 2 + 2] - w[side % 2]))
        return true;
    return false;
  }
  // The foot of p on the narrowest extension whose sides do not hold it: followed from the last
  // foot where p lies on the surface there, else searched for.
  bool Foot(const QxgVector3d& p, double& u, double& v) {
    if (followed) {
      QxgSurfaceSolution f;
      if (Wider(level)->ProjectPointFrom(p, u, v, kPointTolerance, f) == 0 && f.distance <= kPointTolerance &&
          !Held(level, f.u, f.v)) {
        u = f.u;
        v = f.v;
        return true;
      }
    }
    for (level = 0; level < kReachDoublings; ++level) {
      const QxgSurface* s = Wider(level);
      std::vector<QxgSurfaceSolution> feet;
      if (s == nullptr || s->ProjectPoint(p, kPointTolerance, feet) != 0 || feet.empty())
        return followed = false;
      u = feet.front().u;
      v = feet.front().v;
      if (!Held(level, u, v)) break;
    }
    level = std::min(level, kReachDoublings - 1);
    return followed = true;
  }
  bool followed = false;  // u and v of Foot hold the last foot
  int level = 0;          // on this extension
};

// The last foot of an edge's points on the surface as it stands.
struct NearFoot {
  QxgSurfaceSolution foot;
  bool followed = false;
};

// Whether p lies within `tolerance` of the surface within its box, its foot followed from the
// last one: such a point tells no reach, and most edges lie so.
bool OnSurface(const QxgSurface& surface, const QxgVector3d& p, double tolerance, NearFoot& near) {
  QxgSurfaceSolution f;
  if (near.followed && surface.ProjectPointFrom(p, near.foot.u, near.foot.v, kPointTolerance, f) == 0 &&
      f.distance <= tolerance) {
    near.foot = f;
    return true;
  }
  std::vector<QxgSurfaceSolution> feet;
  near.followed = surface.ProjectPoint(p, kPointTolerance, feet) == 0 && !feet.empty();
  if (near.followed) near.foot = feet.front();
  return near.followed && near.foot.distance <= tolerance;
}

void Include(double u, double v, double reach[4]) {
  reach[0] = std::min(reach[0], u);
  reach[1] = std::min(reach[1], v);
  reach[2] = std::max(reach[2], u);
  reach[3] = std::max(reach[3], v);
}
}  // namespace

void FitXtOffsetFaceReach(QxFace& face) {
  const auto* offset = dynamic_cast<const QxgOffsetSurface*>(face.GetSurface());
  if (offset == nullptr || !offset->Base().IsKindOf(QxClassId::kBSplineSurface)) return;
  OffsetExtension extension(*offset);
  NearFoot near;
  double reach[4];
  std::copy(extension.box, extension.box + 4, reach);
  for (const auto& loop : face.GetLoops())
    for (const auto& coedge : loop->GetCoEdges()) {
      const QxEdge* edge = coedge->GetEdge();
      const QxgCurve* curve = edge ? edge->GetCurve() : nullptr;
      // A parameter-space curve tells its reach as it stands; an edge's curve by its feet.
      const QxgCurve* uv = coedge->GetCurve();
      const QxgCurve* sampled = curve ? curve : uv;
      if (sampled == nullptr) continue;
      const QxgInterval range = curve ? edge->GetInterval() : uv->GetInterval();
      // Within the edge's tolerance of the surface as it stands, a point tells no reach.
      const double tolerance = std::max(kPointTolerance, edge ? edge->GetTolerance() : 0.0);
      double u = 0.0, v = 0.0;
      extension.followed = false;
      near.followed = false;
      for (int k = 0; k <= kReachSamples; ++k) {
        QxgVector3d p;
        const double t = range.start + (range.end - range.start) * k / kReachSamples;
        if (sampled->EvaluatePoint(t, kPointTolerance, p) != 0) continue;
        if (curve == nullptr)
          Include(p.x, p.y, reach);
        else if (!OnSurface(*offset, p, tolerance, near) && extension.Foot(p, u, v))
          Include(u, v, reach);
      }
    }
  const double* box = extension.box;
  bool beyond = false;
  for (int d = 0; d < 2; ++d) {
    const double rounding = kReachRounding * (box[d + 2] - box[d]);
    beyond = beyond || reach[d] < box[d] - rounding || reach[d + 2] > box[d + 2] + rounding;
  }
  if (!beyond) return;
  // The surface is shared through the cache: the face takes its own copy with the wider box.
  QxSmartPtr<QxgSurface> own(offset->Copy());
  if (own && own->SetParameterBox(reach) == 0) face.SetSurface(own.Get());
}

QxgCurve* GetXtBlendBoundaryCurve(const xt_node* record, int side) {
  const auto* blend = dynamic_cast<const QxgBlendXt*>(ConvertXtSurface(record, nullptr));
  return blend != nullptr ? blend->GetBoundaryCurve(side) : nullptr;
}

QxgSurface* ConvertXtSurfaceCopy(const xt_node* record, int* reversed) {
  QxgSurface* s = ConvertXtSurface(record, reversed);
  return s ? s->Copy() : nullptr;
}

}  // namespace xtconv
