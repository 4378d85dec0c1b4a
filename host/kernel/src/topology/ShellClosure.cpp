// Whether a shell is closed, and the orientation of faces left to the kernel. Faces that share
// an edge are closed along it; faces that share none (revolved ones) close where their free
// boundaries meet within kMatchTolerance; boundaries that collapse to a point (poles, apexes)
// close by themselves. Faces left to the kernel take their sense from their loops, then turn so
// that neighbours run opposite ways along what they share, then all turn outwards.
#include "kernel/topology/QxBrep.h"
#include "kernel/topology/QxFaceIntegrals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <numeric>
#include <unordered_map>

namespace {
constexpr double kMatchTolerance = 0.001;
constexpr int kSamples = 5;

// Points along a coedge in its direction: from its edge's curve, else its parameter-space curve.
bool Sample(const QxCoEdge& co, std::vector<QxgVector3d>& out) {
  out.clear();
  const QxEdge* edge = co.GetEdge();
  if (edge != nullptr && edge->GetCurve() != nullptr) {
    const QxgInterval r = edge->GetInterval();
    if (r.IsEmpty()) return false;
    for (int i = 0; i < kSamples; ++i) {
      const double f = static_cast<double>(i) / (kSamples - 1);
      QxgVector3d p;
      if (edge->GetCurve()->EvaluatePoint(r.start + (co.ComputeOrientation() ? f : 1 - f) * r.Length(), 0,
                                          p) != 0)
        return false;
      out.push_back(p);
    }
    return true;
  }
  const QxgCurve* uv = co.GetCurve();
  const QxLoop* loop = co.GetLoop();
  const QxFace* face = loop ? loop->GetFace() : nullptr;
  if (uv != nullptr && face != nullptr && face->GetSurface() != nullptr) {
    const QxgInterval r = uv->GetInterval();
    for (int i = 0; i < kSamples; ++i) {
      const double f = static_cast<double>(i) / (kSamples - 1);
      QxgVector3d q, p;
      if (uv->EvaluatePoint(r.start + (co.GetOrientation() ? f : 1 - f) * r.Length(), 0, q) != 0 ||
          face->GetSurface()->EvaluatePoint(q.x, q.y, 0, p) != 0)
        return false;
      out.push_back(p);
    }
    return true;
  }
  if (edge != nullptr && edge->GetStartVertex() != nullptr) {
    out.assign(kSamples, edge->GetStartVertex()->GetPoint());  // a degenerate edge
    return true;
  }
  return false;
}

bool Collapsed(const std::vector<QxgVector3d>& s) {
  for (const auto& p : s)
    if ((p - s.front()).Length() > kMatchTolerance) return false;
  return true;
}

// 1 when b runs back along a, -1 when along it in the same direction, 0 when they do not meet.
int Meet(const std::vector<QxgVector3d>& a, const std::vector<QxgVector3d>& b) {
  bool opposite = true, same = true;
  for (size_t i = 0; i < a.size(); ++i) {
    opposite = opposite && (a[i] - b[a.size() - 1 - i]).Length() <= kMatchTolerance;
    same = same && (a[i] - b[i]).Length() <= kMatchTolerance;
  }
  return opposite ? 1 : same ? -1 : 0;
}

// The four edges of a face without loops close by collapsing or by meeting the opposite one.
bool LooplessFaceClosed(const QxFace& face) {
  const QxgSurface* s = face.GetSurface();
  if (s == nullptr) return false;
  const QxgBoundingBox2d b = face.GetParameterBox();
  if (b.IsEmpty()) return false;
  auto line = [&](bool alongU, double fixed) {
    std::vector<QxgVector3d> pts;
    for (int i = 0; i < kSamples; ++i) {
      const double f = static_cast<double>(i) / (kSamples - 1);
      QxgVector3d p;
      const double u = alongU ? b.umin + f * (b.umax - b.umin) : fixed;
      const double v = alongU ? fixed : b.vmin + f * (b.vmax - b.vmin);
      if (s->EvaluatePoint(u, v, 0, p) != 0) return std::vector<QxgVector3d>{};
      pts.push_back(p);
    }
    return pts;
  };
  const auto low = line(true, b.vmin), high = line(true, b.vmax);
  const auto left = line(false, b.umin), right = line(false, b.umax);
  if (low.empty() || high.empty() || left.empty() || right.empty()) return false;
  const bool vClosed = (Collapsed(low) && Collapsed(high)) || Meet(low, high) == -1;
  const bool uClosed = (Collapsed(left) && Collapsed(right)) || Meet(left, right) == -1;
  return vClosed && uClosed;
}

struct Use {
  QxCoEdge* coedge;
  size_t face;
  std::vector<QxgVector3d> samples;
  bool matched = false;
};

// For each pair of coedges that close each other: the two faces and whether they run opposite.
struct Link {
  size_t a, b;
  bool consistent;
};

// Cells twice the tolerance wide: two points within it lie in the same or adjacent cells, with
// room for the rounding of the division.
constexpr double kCell = 2 * kMatchTolerance;
using Cell = std::array<std::int64_t, 3>;
struct CellHash {
  // Mixed in unsigned arithmetic, which wraps: cells far out overflow a signed product.
  size_t operator()(const Cell& c) const {
    const auto u = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
    return std::hash<std::uint64_t>()(u(c[0]) * 73856093u ^ u(c[1]) * 19349663u ^ u(c[2]) * 83492791u);
  }
};

bool CellOf(const QxgVector3d& p, Cell& out) {
  const double q[3] = {p.x / kCell, p.y / kCell, p.z / kCell};
  for (int k = 0; k < 3; ++k) {
    if (!(std::abs(q[k]) < 1e15)) return false;  // beyond the grid: compared directly instead
    out[static_cast<size_t>(k)] = static_cast<std::int64_t>(std::floor(q[k]));
  }
  return true;
}

// Pairs the uses left unmatched: each, in order, with the first later one that meets it. A use
// meets only one whose first point lies near its own first or last point, so the candidates
// come from a grid of first points and the work is linear in the number of uses. The grid is
// one sorted array: the three cells of a column are adjacent in it, and uses that follow each
// other along a boundary look near the same place, so the look-ups stay in the cache.
size_t MatchFreeBoundaries(std::vector<Use>& uses, std::vector<Link>& links) {
  size_t comparisons = 0;
  std::vector<std::pair<Cell, size_t>> grid;
  std::vector<size_t> offGrid;
  for (size_t i = 0; i < uses.size(); ++i) {
    Cell c;
    if (uses[i].matched) continue;
    if (CellOf(uses[i].samples.front(), c))
      grid.emplace_back(c, i);
    else
      offGrid.push_back(i);
  }
  std::sort(grid.begin(), grid.end());
  const auto byCell = [](const std::pair<Cell, size_t>& entry, const Cell& cell) {
    return entry.first < cell;
  };
  std::vector<size_t> candidates;
  for (size_t i = 0; i < uses.size(); ++i) {
    if (uses[i].matched) continue;
    candidates = offGrid;
    for (const QxgVector3d& end : {uses[i].samples.front(), uses[i].samples.back()}) {
      Cell c;
      if (!CellOf(end, c)) {
        candidates.resize(uses.size());  // an end beyond the grid: every use is a candidate
        std::iota(candidates.begin(), candidates.end(), size_t{0});
        break;
      }
      for (std::int64_t dx = -1; dx <= 1; ++dx)
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
          const Cell last{c[0] + dx, c[1] + dy, c[2] + 1};
          for (auto it =
                   std::lower_bound(grid.begin(), grid.end(), Cell{c[0] + dx, c[1] + dy, c[2] - 1}, byCell);
               it != grid.end() && !(last < it->first); ++it)
            candidates.push_back(it->second);
        }
    }
    std::sort(candidates.begin(), candidates.end());
    for (size_t j : candidates) {
      if (j <= i || uses[j].matched) continue;
      ++comparisons;
      const int m = Meet(uses[i].samples, uses[j].samples);
      if (m == 0) continue;
      uses[i].matched = uses[j].matched = true;
      links.push_back({uses[i].face, uses[j].face, m == 1});
      break;
    }
  }
  return comparisons;
}

bool Collect(const QxTArray<QxSmartPtr<QxFace>>& faces, std::vector<Use>& uses, std::vector<Link>& links,
             size_t& comparisons) {
  bool closed = true;
  for (size_t f = 0; f < faces.GetCount(); ++f) {
    const QxFace& face = *faces[static_cast<std::uint32_t>(f)];
    if (face.GetLoops().IsEmpty()) closed = closed && LooplessFaceClosed(face);
    for (const auto& loop : face.GetLoops())
      for (const auto& co : loop->GetCoEdges()) {
        Use u{co.Get(), f, {}};
        if (!Sample(*co, u.samples)) {
          closed = false;
          continue;
        }
        u.matched = Collapsed(u.samples);
        uses.push_back(std::move(u));
      }
  }
  // Shared edges first, then geometry for what is left.
  std::map<const QxEdge*, std::vector<size_t>> byEdge;
  for (size_t i = 0; i < uses.size(); ++i)
    if (!uses[i].matched && uses[i].coedge->GetEdge()) byEdge[uses[i].coedge->GetEdge()].push_back(i);
  for (auto& [edge, list] : byEdge)
    if (list.size() == 2) {
      Use &a = uses[list[0]], &b = uses[list[1]];
      a.matched = b.matched = true;
      links.push_back({a.face, b.face, a.coedge->ComputeOrientation() != b.coedge->ComputeOrientation()});
    }
  comparisons = MatchFreeBoundaries(uses, links);
  for (const Use& u : uses)
    closed = closed && u.matched;
  return closed;
}

// The sense that a face's own loops imply.
void SenseFromLoops(QxFace& face) {
  if (face.GetLoops().IsEmpty() || face.GetSurface() == nullptr) return;
  int sign = 0;
  if (QxLoopSign(face, sign) != 0 || sign == 0) return;
  face.SetSense((sign > 0) != QxIsNormalTurned(*face.GetSurface()));
}

// Multi-loop faces: the loop of largest extent is the outer one; the others run against it.
void OrientHoles(QxFace& face) {
  if (face.GetLoops().GetCount() < 2) return;
  std::vector<QxParameterLoop> loops;
  if (QxGetParameterLoops(face, loops) != 0) return;
  std::vector<double> areas;
  size_t outer = 0;
  for (size_t i = 0; i < loops.size(); ++i) {
    double a = 0;
    const auto& p = loops[i].points;
    for (size_t k = 0; k < p.size(); ++k) {
      const auto& q = p[(k + 1) % p.size()];
      a += p[k][0] * q[1] - q[0] * p[k][1];
    }
    if (loops[i].windingU != 0 || loops[i].windingV != 0) return;  // rings orient by their own order
    areas.push_back(0.5 * a);
    if (std::abs(areas[i]) > std::abs(areas[outer])) outer = i;
  }
  for (size_t i = 0; i < areas.size(); ++i)
    if (i != outer && (areas[i] > 0) == (areas[outer] > 0))
      face.GetLoops()[static_cast<std::uint32_t>(i)]->Reverse();
}
}  // namespace

int QxShell::ComputeClosed() {
  std::vector<Use> uses;
  std::vector<Link> links;
  bool anyDecided = false;
  for (size_t f = 0; f < faces_.GetCount(); ++f)
    if (f < decide_.size() && decide_[f]) {
      anyDecided = true;
      QxFace& face = *faces_[static_cast<std::uint32_t>(f)];
      OrientHoles(face);
      SenseFromLoops(face);
    }
  comparisons_ = 0;
  closed_ = !faces_.IsEmpty() && Collect(faces_, uses, links, comparisons_);
  if (!anyDecided) return 0;
  // Breadth first from the faces the caller fixed (or the first face): a neighbour running the
  // same way along a shared boundary turns.
  const size_t n = faces_.GetCount();
  std::vector<int> state(n, 0);  // 0 unvisited, 1 kept, -1 turned
  std::vector<std::vector<std::pair<size_t, bool>>> next(n);
  for (const Link& l : links)
    if (l.a != l.b) {
      next[l.a].push_back({l.b, l.consistent});
      next[l.b].push_back({l.a, l.consistent});
    }
  auto decided = [&](size_t f) { return f < decide_.size() && decide_[f]; };
  std::deque<size_t> queue;
  for (size_t f = 0; f < n; ++f)
    if (!decided(f)) {
      state[f] = 1;
      queue.push_back(f);
    }
  const bool anchored = !queue.empty();
  for (size_t start = 0; start < n; ++start) {
    if (state[start] != 0) continue;
    if (queue.empty()) {
      state[start] = 1;
      queue.push_back(start);
    }
    while (!queue.empty()) {
      const size_t f = queue.front();
      queue.pop_front();
      for (auto [g, consistent] : next[f]) {
        if (state[g] != 0) continue;
        const bool turn = consistent == (state[f] < 0);
        state[g] = turn ? -1 : 1;
        if (turn && decided(g)) faces_[static_cast<std::uint32_t>(g)]->Reverse();
        if (!decided(g)) state[g] = 1;
        queue.push_back(g);
      }
    }
  }
  // Without a fixed face, the closed shell's volume says whether everything points inwards.
  if (closed_ && !anchored) {
    double volume = 0;
    for (const auto& f : faces_) {
      QxFaceIntegrals fi;
      if (QxIntegrateFace(*f, QxMatrix(), {}, fi) != 0) return 0;
      volume += fi.volume;
    }
    if (volume < 0)
      for (auto& f : faces_)
        f->Reverse();
  }
  return 0;
}
