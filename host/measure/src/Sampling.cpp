#include "measure/Sampling.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <map>

namespace measure {

namespace {

constexpr double kProjectionTolerance = 1e-10;
// How far from a similarity's L^T L = s^2 I rounding may take a placement, relative to s^2.
constexpr double kSimilarityRounding = 1e-12;
// A foot followed from the previous point's that lies this near its point (in the body's own
// units) is the nearest foot: no other part of the surface comes that close.
constexpr double kFollowDistance = 1e-7;
constexpr QxgVector3d kNoPoint{NAN, NAN, NAN};

double Step(const QxgInterval& range, int i, int count) {
  return i == count - 1 ? range.end : range.start + range.Length() * i / (count - 1);
}

bool Bounded(const QxgInterval& range) {
  return !range.IsEmpty() && std::abs(range.start) < kQxgUnboundedCurve * 0.5 &&
         std::abs(range.end) < kQxgUnboundedCurve * 0.5;
}

QxMatrix Scaled(const QxMatrix& map, double k) {
  QxMatrix s;
  for (int c = 0; c < 3; ++c)
    s.SetColumn(c, QxgVector3d(c == 0, c == 1, c == 2) * k);
  return map * s;
}

// The points a coedge's parameter-space curve traces on its face's surface, from the edge's
// start to its end.
std::vector<QxgVector3d> SampleOnSurface(const QxCoEdge& coedge, const QxgSurface& surface,
                                         const QxMatrix& map) {
  std::vector<QxgVector3d> points;
  const QxgCurve& uv = *coedge.GetCurve();
  const QxgInterval range = uv.GetInterval();
  if (!Bounded(range)) return points;
  for (int i = 0; i < kCurveSamples; ++i) {
    QxgVector3d q, p;
    const bool ok = uv.EvaluatePoint(Step(range, i, kCurveSamples), 0.0, q) == 0 &&
                    surface.EvaluatePoint(q.x, q.y, 0.0, p) == 0;
    points.push_back(ok ? map.Apply(p) : kNoPoint);
  }
  // The curve runs with the edge when the coedge runs the same way along both.
  if (coedge.GetOrientation() != coedge.ComputeOrientation()) std::reverse(points.begin(), points.end());
  return points;
}

// A coedge that can stand in for an edge without a curve: one with a parameter-space curve on
// a face with a surface.
struct Stand {
  const QxCoEdge* coedge = nullptr;
  const QxgSurface* surface = nullptr;
};

// Gaps measured before, to be scaled by `ratio`, or (without `known`) gaps to measure and note.
struct GapSource {
  const std::vector<double>* known = nullptr;
  double ratio = 1.0;
  std::vector<double>* noted = nullptr;
};

class BrepSampler {
 public:
  BrepSampler(const QxBrepData& data, const QxMatrix& map, GapSource gaps = {})
      : data_(data),
        map_(map),
        stretch_(LargestStretch(map)),
        mirrored_(map.Determinant() < 0),
        gaps_(gaps) {}

  SampledBrep Run() {
    QxTArray<QxFace*> faces;
    data_.GetFaces(faces);
    // Edges and vertices first, so that every gap can be measured against finished points.
    for (const QxFace* face : faces)
      for (const auto& loop : face->GetLoops())
        for (const auto& coedge : loop->GetCoEdges())
          if (coedge->GetEdge()) NoteEdge(*coedge, face->GetSurface());
    for (std::size_t i = 0; i < edge_list_.size(); ++i)
      out_.edges.push_back(Edge(*edge_list_[i], stands_[i]));
    for (const QxFace* face : faces)
      out_.faces.push_back(Face(*face));
    return std::move(out_);
  }

 private:
  double Tolerance(double own) const { return std::max(own, data_.GetTolerance()) * stretch_; }

  void NoteEdge(const QxCoEdge& coedge, const QxgSurface* surface) {
    const QxEdge* edge = coedge.GetEdge();
    auto [at, added] = edges_.emplace(edge, edge_list_.size());
    if (added) {
      edge_list_.push_back(edge);
      stands_.emplace_back();
    }
    Stand& stand = stands_[at->second];
    if (!stand.coedge && coedge.GetCurve() && surface) stand = {&coedge, surface};
  }

  std::optional<std::size_t> VertexIndex(const QxVertex* vertex) {
    if (!vertex) return std::nullopt;
    auto [at, added] = vertices_.emplace(vertex, out_.vertices.size());
    if (added) out_.vertices.push_back({map_.Apply(vertex->GetPoint()), Tolerance(vertex->GetTolerance())});
    return at->second;
  }

  SampledEdge Edge(const QxEdge& edge, const Stand& stand) {
    SampledEdge out;
    // A degenerate edge may name its one vertex at either end.
    const QxVertex* start = edge.GetStartVertex() ? edge.GetStartVertex() : edge.GetEndVertex();
    const QxVertex* end = edge.GetEndVertex() ? edge.GetEndVertex() : edge.GetStartVertex();
    out.start = VertexIndex(start);
    out.end = VertexIndex(end);
    out.tolerance = Tolerance(edge.GetTolerance());
    if (const QxgCurve* curve = edge.GetCurve()) {
      out.type = curve->GetClassName();
      out.points = SampleCurve(*curve, edge.GetInterval(), map_);
    } else if (stand.coedge) {
      out.points = SampleOnSurface(*stand.coedge, *stand.surface, map_);
      out.type =
          start && start == end && Collapsed(out.points, out.tolerance) ? "point" : "QxgCurveOnSurface";
    } else if (start && start == end) {
      out.type = "point";
      out.points.assign(kCurveSamples, out_.vertices[*out.start].point);
    }
    return out;
  }

  static bool Collapsed(const std::vector<QxgVector3d>& points, double tolerance) {
    for (const QxgVector3d& p : points)
      if (!((p - points.front()).Length() <= tolerance)) return false;
    return true;
  }

  SampledFace Face(const QxFace& face) {
    SampledFace out;
    const QxgSurface* surface = face.GetSurface();
    if (surface) out.type = surface->GetClassName();
    if (surface && face.GetLoops().IsEmpty())
      out.points = SampleSurface(*surface, face.GetParameterBox(), map_);
    // The gaps are measured on the surface as placed, so that they are lengths of the result.
    QxSmartPtr<QxgSurface> placed(surface && !gaps_.known ? surface->Copy() : nullptr);
    if (placed && placed->Transform(map_) != 0) placed = nullptr;
    for (const auto& loop : face.GetLoops()) {
      std::vector<SampledCoEdge> uses;
      for (const auto& coedge : loop->GetCoEdges()) {
        if (!coedge->GetEdge()) continue;
        const std::size_t index = edges_.at(coedge->GetEdge());
        uses.push_back(
            {index, coedge->ComputeOrientation() != mirrored_, NextGap(placed.Get(), out_.edges[index])});
      }
      if (mirrored_) std::reverse(uses.begin(), uses.end());
      out.loops.push_back(std::move(uses));
    }
    return out;
  }

  double NextGap(const QxgSurface* surface, const SampledEdge& edge) {
    if (gaps_.known) {
      const std::size_t at = next_gap_++;
      return at < gaps_.known->size() ? (*gaps_.known)[at] * gaps_.ratio : NAN;
    }
    const double gap = Gap(surface, edge);
    if (gaps_.noted) gaps_.noted->push_back(gap);
    return gap;
  }

  // The largest distance of the edge's points from the surface. Each point's foot is followed
  // from the previous one's where it lands on the point; else the whole surface is searched.
  double Gap(const QxgSurface* surface, const SampledEdge& edge) const {
    if (!surface || edge.points.empty()) return NAN;
    double gap = 0.0;
    std::vector<QxgSurfaceSolution> feet;
    QxgSurfaceSolution foot;
    bool followable = false;
    for (const QxgVector3d& p : edge.points) {
      if (!p.IsFinite()) return NAN;
      QxgSurfaceSolution next;
      if (!followable || surface->ProjectPointFrom(p, foot.u, foot.v, kProjectionTolerance, next) != 0 ||
          !(next.distance <= kFollowDistance * stretch_)) {
        if (surface->ProjectPoint(p, kProjectionTolerance, feet) != 0 || feet.empty()) return NAN;
        next = feet.front();
      }
      foot = next;
      followable = true;
      gap = std::max(gap, foot.distance);
    }
    return gap;
  }

  const QxBrepData& data_;
  const QxMatrix map_;
  const double stretch_;
  const bool mirrored_;
  const GapSource gaps_;
  std::size_t next_gap_ = 0;
  std::map<const QxEdge*, std::size_t> edges_;
  std::vector<const QxEdge*> edge_list_;
  std::vector<Stand> stands_;
  std::map<const QxVertex*, std::size_t> vertices_;
  SampledBrep out_;
};

}  // namespace

std::vector<QxgVector3d> SampleCurve(const QxgCurve& curve, const QxgInterval& range, const QxMatrix& map) {
  std::vector<QxgVector3d> points;
  for (int i = 0; i < kCurveSamples; ++i) {
    QxgVector3d p;
    points.push_back(curve.EvaluatePoint(Step(range, i, kCurveSamples), 0.0, p) == 0 ? map.Apply(p)
                                                                                     : kNoPoint);
  }
  return points;
}

std::vector<QxgVector3d> SampleSurface(const QxgSurface& surface, const QxgBoundingBox2d& box,
                                       const QxMatrix& map) {
  std::vector<QxgVector3d> points;
  const QxgInterval u(box.umin, box.umax), v(box.vmin, box.vmax);
  if (!Bounded(u) || !Bounded(v)) return points;
  for (int i = 0; i < kSurfaceSamples; ++i)
    for (int j = 0; j < kSurfaceSamples; ++j) {
      QxgVector3d p;
      const bool ok =
          surface.EvaluatePoint(Step(u, i, kSurfaceSamples), Step(v, j, kSurfaceSamples), 0.0, p) == 0;
      points.push_back(ok ? map.Apply(p) : kNoPoint);
    }
  return points;
}

double LargestStretch(const QxMatrix& map) {
  Eigen::Matrix3d l;
  for (int c = 0; c < 3; ++c) {
    const QxgVector3d column = map.GetColumn(c);
    l.col(c) << column.x, column.y, column.z;
  }
  if (!l.allFinite()) return NAN;
  return Eigen::JacobiSVD<Eigen::Matrix3d>(l).singularValues()(0);
}

std::optional<double> SimilarityRatio(const QxMatrix& from, const QxMatrix& to) {
  // Both linear parts must be similarities: L^T L = s^2 I, to rounding.
  auto scale = [](const QxMatrix& map) -> std::optional<double> {
    QxgVector3d c[3];
    for (int k = 0; k < 3; ++k)
      c[k] = map.GetColumn(k);
    const double s2 = (c[0].Dot(c[0]) + c[1].Dot(c[1]) + c[2].Dot(c[2])) / 3;
    if (!(s2 > 0) || !std::isfinite(s2)) return std::nullopt;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (std::abs(c[i].Dot(c[j]) - (i == j ? s2 : 0.0)) > kSimilarityRounding * s2) return std::nullopt;
    return std::sqrt(s2);
  };
  const std::optional<double> a = scale(from), b = scale(to);
  if (!a || !b) return std::nullopt;
  return *b / *a;
}

SampledBrep BrepSamples::Of(const QxBrepModel& model, const QxMatrix& world) {
  const QxBrepData* data = model.GetBrepData();
  if (!data) return {};
  const QxMatrix map = Scaled(Scaled(world, model.GetUnitScale()), data->GetUnitScale());
  if (auto at = known_.find(data); at != known_.end())
    if (const std::optional<double> ratio = SimilarityRatio(at->second.map, map))
      return BrepSampler(*data, map, {&at->second.gaps, *ratio, nullptr}).Run();
  Known known{{}, map};
  SampledBrep out = BrepSampler(*data, map, {nullptr, 1.0, &known.gaps}).Run();
  known_.insert_or_assign(data, std::move(known));
  return out;
}

SampledBrep SampleBrepData(const QxBrepData& data, const QxMatrix& placement) {
  return BrepSampler(data, Scaled(placement, data.GetUnitScale())).Run();
}

SampledBrep SampleBrepModel(const QxBrepModel& model, const QxMatrix& world) {
  const QxBrepData* data = model.GetBrepData();
  return data ? SampleBrepData(*data, Scaled(world, model.GetUnitScale())) : SampledBrep{};
}

}  // namespace measure
