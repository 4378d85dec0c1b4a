#include "src/geometry/BSplineBasis.h"

#include <algorithm>
#include <cmath>

namespace kgeom {

namespace {
// Binomial coefficients C(n, k) for n up to the highest derivative order.
constexpr double kBinomial[kMaxSurfaceOrder + 1][kMaxSurfaceOrder + 1] = {
    {1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};

double Binomial(int n, int k) {
  return kBinomial[n][k];
}
}  // namespace

int KnotVector::FindSpan(double t) const {
  const int n = PoleCount() - 1;
  const auto& U = knots;
  if (t >= U[static_cast<size_t>(n + 1)]) {
    int span = n;  // last non-empty span
    while (span > degree && U[static_cast<size_t>(span)] >= U[static_cast<size_t>(span + 1)])
      --span;
    return span;
  }
  if (t <= U[static_cast<size_t>(degree)]) {
    int span = degree;
    while (span < n && U[static_cast<size_t>(span + 1)] <= U[static_cast<size_t>(degree)])
      ++span;
    return span;
  }
  auto it = std::upper_bound(U.begin() + degree, U.begin() + n + 1, t);
  return static_cast<int>(it - U.begin()) - 1;
}

namespace {
// Unrolled in full where the degree is a constant. Clang does that by itself at -O2, and warns
// of a requested unrolling that a variable trip count prevents.
#if defined(__clang__)
#define KV_UNROLL
#else
#define KV_UNROLL _Pragma("GCC unroll 16")  // kBasisCount: a pragma takes only a literal
#endif

// The triangular scheme of the derivative recurrence (Piegl and Tiller). P > 0 fixes the degree
// at compile time, so that the common low degrees run unrolled; P = 0 takes p as given (up to kMaxDegree).
template <int P>
void BasisOfDegree(const double* knots, int p, int span, double t, int order, double out[][kBasisCount]) {
  if constexpr (P > 0) p = P;
  constexpr int kSize = P > 0 ? P + 1 : kBasisCount;
  double ndu[kSize][kSize], left[kSize], right[kSize], a[2][kSize];
  ndu[0][0] = 1.0;
  KV_UNROLL
  for (int j = 1; j <= p; ++j) {
    left[j] = t - knots[span + 1 - j];
    right[j] = knots[span + j] - t;
    double saved = 0.0;
    KV_UNROLL
    for (int r = 0; r < j; ++r) {
      ndu[j][r] = right[r + 1] + left[j - r];
      const double temp = ndu[j][r] != 0.0 ? ndu[r][j - 1] / ndu[j][r] : 0.0;
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  KV_UNROLL
  for (int j = 0; j <= p; ++j)
    out[0][j] = ndu[j][p];
  if (order < 1) return;
  for (int k = 1; k <= order; ++k)
    for (int j = 0; j <= p; ++j)
      out[k][j] = 0.0;
  // The derivatives divide by the knot differences of rows p - k + 1 of ndu's lower triangle:
  // their reciprocals, once each (0 for an empty span, as the quotient is then taken as 0).
  const int top = std::min(order, p);
  double inv[kSize][kSize];
  for (int k = 1; k <= top; ++k)
    for (int r = 0; r <= p - k; ++r)
      inv[p - k + 1][r] = ndu[p - k + 1][r] != 0.0 ? 1.0 / ndu[p - k + 1][r] : 0.0;
  KV_UNROLL
  for (int r = 0; r <= p; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    KV_UNROLL
    for (int k = 1; k <= top; ++k) {
      double d = 0.0;
      const int rk = r - k, pk = p - k;
      const double* scale = inv[pk + 1];
      if (r >= k) {
        a[s2][0] = a[s1][0] * scale[rk];
        d = a[s2][0] * ndu[rk][pk];
      }
      const int j1 = rk >= -1 ? 1 : -rk;
      const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
      KV_UNROLL
      for (int j = j1; j <= j2; ++j) {
        a[s2][j] = (a[s1][j] - a[s1][j - 1]) * scale[rk + j];
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][k] = -a[s1][k - 1] * scale[r];
        d += a[s2][k] * ndu[r][pk];
      }
      out[k][r] = d;
      std::swap(s1, s2);
    }
  }
  double factor = p;
  for (int k = 1; k <= order; ++k) {
    for (int j = 0; j <= p; ++j)
      out[k][j] *= factor;
    factor *= (p - k);
  }
}
}  // namespace

void KnotVector::Basis(int span, double t, int order, double out[][kBasisCount]) const {
  const double* U = knots.data();
  switch (degree) {
    case 1:
      return BasisOfDegree<1>(U, degree, span, t, order, out);
    case 2:
      return BasisOfDegree<2>(U, degree, span, t, order, out);
    case 3:
      return BasisOfDegree<3>(U, degree, span, t, order, out);
    case 5:
      return BasisOfDegree<5>(U, degree, span, t, order, out);
    default:
      return BasisOfDegree<0>(U, degree, span, t, order, out);
  }
}

bool KnotVector::IsValid() const {
  if (degree < 1 || degree > kMaxDegree) return false;
  if (knots.size() < static_cast<size_t>(2 * degree + 2)) return false;
  for (size_t i = 0; i < knots.size(); ++i) {
    if (!std::isfinite(knots[i])) return false;
    if (i > 0 && knots[i] < knots[i - 1]) return false;
  }
  return End() > Start();
}

std::vector<double> ExpandKnots(const std::vector<double>& distinct, const std::vector<int>& mult) {
  std::vector<double> out;
  for (size_t i = 0; i < distinct.size() && i < mult.size(); ++i)
    for (int k = 0; k < mult[i]; ++k)
      out.push_back(distinct[i]);
  return out;
}

double WrapPeriodic(double t, double start, double period) {
  if (!(period > 0.0)) return t;
  double r = std::fmod(t - start, period);
  if (r < 0) r += period;
  return start + r;
}

namespace {
// Rational derivatives from the homogeneous ones (the quotient rule, order <= 2).
void Dehomogenise(const Vec4* h, int order, Vec3* d) {
  const double w = h[0].w();
  d[0] = h[0].head<3>() / w;
  for (int k = 1; k <= order; ++k) {
    Vec3 v = h[k].head<3>();
    for (int i = 1; i <= k; ++i)
      v -= Binomial(k, i) * h[i].w() * d[k - i];
    d[k] = v / w;
  }
}
}  // namespace

void EvaluateCurve(const BSplineCurveData& data, double t, int order, Vec3* d) {
  const KnotVector& kv = data.knots;
  if (data.periodic) t = WrapPeriodic(t, kv.Start(), kv.End() - kv.Start());
  const int span = kv.FindSpan(t);
  double N[kMaxDerivative + 1][kBasisCount];
  kv.Basis(span, t, order, N);
  Vec4 h[kMaxDerivative + 1] = {Vec4::Zero(), Vec4::Zero(), Vec4::Zero()};
  for (int k = 0; k <= order; ++k) {
    for (int j = 0; j <= kv.degree; ++j)
      h[k] += N[k][j] * data.poles[static_cast<size_t>(span - kv.degree + j)];
  }
  Dehomogenise(h, order, d);
}

namespace {
// Index of the partial d^(k+l) / du^k dv^l in EvaluateSurface's output.
constexpr int PartialIndex(int k, int l) {
  return SurfacePartialCount(k + l - 1) + l;
}

using Partials = Vec4[kMaxSurfaceOrder + 1][kMaxSurfaceOrder + 1];

// Which partials d^(k+l) / du^k dv^l an evaluation gives: k <= ku, l <= kv and k + l <= total.
// A surface's own evaluation takes a triangle (all three equal); its extension beyond one side
// needs only the first partial across that side, with the higher ones along it.
struct PartialRange {
  int ku = 0, kv = 0, total = 0;
  bool Holds(int k, int l) const { return k <= ku && l <= kv && k + l <= total; }
};

// Homogeneous partials H[k][l] in `range`, from the basis functions and the (p + 1) x (q + 1)
// poles from `first` on (columns `rows` apart). P and Q > 0 fix the degrees at compile time, as
// in BasisOfDegree. Each partial is summed alike whatever the range.
template <int P, int Q>
void SumPoles(const Vec4* first, size_t rows, int p, int q, const PartialRange& range,
              const double Nu[][kBasisCount], const double Nv[][kBasisCount], Partials& H) {
  if constexpr (P > 0) p = P;
  if constexpr (Q > 0) q = Q;
  // The sums along v of each pole column, per v derivative, serve every u derivative.
  Vec4 columns[kMaxSurfaceOrder + 1][kBasisCount];
  KV_UNROLL
  for (int i = 0; i <= p; ++i) {
    const Vec4* column = first + static_cast<size_t>(i) * rows;
    for (int l = 0; l <= range.kv; ++l) {
      Vec4 col = Vec4::Zero();
      KV_UNROLL
      for (int j = 0; j <= q; ++j)
        col += Nv[l][j] * column[j];
      columns[l][i] = col;
    }
  }
  for (int k = 0; k <= range.ku; ++k)
    for (int l = 0; range.Holds(k, l); ++l) {
      Vec4 acc = Vec4::Zero();
      KV_UNROLL
      for (int i = 0; i <= p; ++i)
        acc += Nu[k][i] * columns[l][i];
      H[k][l] = acc;
    }
}

// The basis functions of a direction at t up to `order`, and their span; the memo keeps them.
// Rows below an order do not depend on it, so those kept for a higher one serve.
const double (*MemoBasis(const KnotVector& kv, BasisMemo& memo, double t, int order,
                         int& span))[kBasisCount] {
  if (!(memo.t == t && memo.order >= order)) {
    memo.span = kv.FindSpan(t);
    kv.Basis(memo.span, t, order, memo.N);
    memo.t = t;
    memo.order = order;
  }
  span = memo.span;
  return memo.N;
}

void HomogeneousPartials(const BSplineSurfaceData& data, double u, double v, const PartialRange& range,
                         Partials& H) {
  const int p = data.u.degree, q = data.v.degree;
  int su = 0, sv = 0;
  const double(*Nu)[kBasisCount] = MemoBasis(data.u, data.uBasis, u, range.ku, su);
  const double(*Nv)[kBasisCount] = MemoBasis(data.v, data.vBasis, v, range.kv, sv);
  const size_t rows = static_cast<size_t>(data.rows);
  const Vec4* first = data.poles.data() + static_cast<size_t>(su - p) * rows + static_cast<size_t>(sv - q);
  // Bicubic patches and cubic ruled surfaces are the common ones.
  if (p == 3 && q == 3) return SumPoles<3, 3>(first, rows, p, q, range, Nu, Nv, H);
  if (p == 3 && q == 1) return SumPoles<3, 1>(first, rows, p, q, range, Nu, Nv, H);
  if (p == 1 && q == 3) return SumPoles<1, 3>(first, rows, p, q, range, Nu, Nv, H);
  SumPoles<0, 0>(first, rows, p, q, range, Nu, Nv, H);
}

// The partials S[k][l] in `range` at (u, v).
void SurfacePartials(const BSplineSurfaceData& data, double u, double v, const PartialRange& range,
                     Vec3 S[][kMaxSurfaceOrder + 1]) {
  if (data.periodicU) u = WrapPeriodic(u, data.u.Start(), data.u.End() - data.u.Start());
  if (data.periodicV) v = WrapPeriodic(v, data.v.Start(), data.v.End() - data.v.Start());
  Partials H;
  HomogeneousPartials(data, u, v, range, H);
  if (!data.rational) {
    // Every weight is 1: the homogeneous partials are the partials.
    for (int k = 0; k <= range.ku; ++k)
      for (int l = 0; range.Holds(k, l); ++l)
        S[k][l] = H[k][l].head<3>();
    return;
  }
  // Rational partials (Piegl and Tiller's quotient rule for surfaces): each needs only those of
  // lower orders in both directions, which any range holds with it.
  for (int k = 0; k <= range.ku; ++k)
    for (int l = 0; range.Holds(k, l); ++l) {
      Vec3 v3 = H[k][l].head<3>();
      for (int j = 1; j <= l; ++j)
        v3 -= Binomial(l, j) * H[0][j].w() * S[k][l - j];
      for (int i = 1; i <= k; ++i) {
        v3 -= Binomial(k, i) * H[i][0].w() * S[k - i][l];
        Vec3 v2 = Vec3::Zero();
        for (int j = 1; j <= l; ++j)
          v2 += Binomial(l, j) * H[i][j].w() * S[k - i][l - j];
        v3 -= Binomial(k, i) * v2;
      }
      S[k][l] = v3 / H[0][0].w();
    }
}
}  // namespace

void EvaluateSurface(const BSplineSurfaceData& data, double u, double v, int order, Vec3* s) {
  Vec3 S[kMaxSurfaceOrder + 1][kMaxSurfaceOrder + 1];
  SurfacePartials(data, u, v, {order, order, order}, S);
  for (int k = 0; k <= order; ++k)
    for (int l = 0; l + k <= order; ++l)
      s[PartialIndex(k, l)] = S[k][l];
}

// Along a direction left by a, the extension is S + a S' there: from the partials s(i, j) (i u and
// j v derivatives) at the edge point, each partial is the sum of w(p, i) w(q, j) s(i, j), with
// w(0, 0) = 1, w(0, 1) = a, w(1, 1) = 1 along a direction left and w(p, p) = 1 along one inside
// (all others 0). So only the first partial across a side left is needed, with partials up to
// `order` along the other direction: s(1, order) beyond one side, s(1, 1) beyond a corner.
bool EvaluateSurfaceBeyond(const BSplineSurfaceData& data, double u, double v, int order, Vec3* out) {
  double at[2] = {u, v}, left[2] = {0.0, 0.0};
  bool beyond[2] = {false, false};
  const KnotVector* knots[2] = {&data.u, &data.v};
  const bool periodic[2] = {data.periodicU, data.periodicV};
  for (int d = 0; d < 2; ++d) {
    const double lo = knots[d]->Start(), hi = knots[d]->End();
    if (periodic[d] || (at[d] >= lo && at[d] <= hi)) continue;
    const double edge = at[d] < lo ? lo : hi;
    left[d] = at[d] - edge;
    at[d] = edge;
    beyond[d] = true;
  }
  if (!beyond[0] && !beyond[1]) return false;
  const int ku = beyond[0] ? 1 : order, kv = beyond[1] ? 1 : order;
  EdgePartials& edge = data.edge;
  if (edge.u != at[0] || edge.v != at[1] || edge.ku < ku || edge.kv < kv) {
    // The partials of a point do not depend on the range asked, so those kept stay valid.
    const bool same = edge.u == at[0] && edge.v == at[1];
    const PartialRange range{same ? std::max(ku, edge.ku) : ku, same ? std::max(kv, edge.kv) : kv,
                             2 * kMaxSurfaceOrder};
    SurfacePartials(data, at[0], at[1], range, edge.s);
    edge.u = at[0];
    edge.v = at[1];
    edge.ku = range.ku;
    edge.kv = range.kv;
  }
  // The nonzero weights w(p, i) of a direction, by rising i.
  struct Taps {
    int count = 0;
    int i[2] = {0, 0};
    double w[2] = {0.0, 0.0};
  };
  const auto taps = [&](int d, int p) {
    if (!beyond[d]) return Taps{1, {p, 0}, {1.0, 0.0}};
    if (p == 0) return Taps{2, {0, 1}, {1.0, left[d]}};
    return p == 1 ? Taps{1, {1, 0}, {1.0, 0.0}} : Taps{};
  };
  for (int n = 0; n <= order; ++n)
    for (int q = 0; q <= n; ++q) {
      const int p = n - q;
      const Taps tu = taps(0, p), tv = taps(1, q);
      Vec3 e = Vec3::Zero();
      for (int a = 0; a < tu.count; ++a)
        for (int b = 0; b < tv.count; ++b)
          e += (tu.w[a] * tv.w[b]) * edge.s[tu.i[a]][tv.i[b]];
      out[PartialIndex(p, q)] = e;
    }
  return true;
}

const std::vector<PatchBox>& SurfacePatchBoxes(const BSplineSurfaceData& data) {
  PatchBoxes& memo = data.patches;
  if (memo.made) return memo.boxes;
  const KnotVector &ku = data.u, &kv = data.v;
  const auto rows = static_cast<size_t>(data.rows);
  for (int i = ku.degree; i < ku.PoleCount(); ++i) {
    const double u0 = ku.knots[static_cast<size_t>(i)], u1 = ku.knots[static_cast<size_t>(i) + 1];
    if (!(u0 < u1)) continue;
    for (int j = kv.degree; j < kv.PoleCount(); ++j) {
      const double v0 = kv.knots[static_cast<size_t>(j)], v1 = kv.knots[static_cast<size_t>(j) + 1];
      if (!(v0 < v1)) continue;
      PatchBox patch{Eigen::AlignedBox3d(), u0, u1, v0, v1};
      for (int c = i - ku.degree; c <= i; ++c)
        for (int r = j - kv.degree; r <= j; ++r) {
          const Vec4& h = data.poles[static_cast<size_t>(c) * rows + static_cast<size_t>(r)];
          patch.box.extend(Vec3(h.head<3>() / h.w()));
        }
      memo.boxes.push_back(patch);
    }
  }
  memo.made = true;
  return memo.boxes;
}

}  // namespace kgeom
