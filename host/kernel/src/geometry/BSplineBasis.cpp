#include "src/geometry/BSplineBasis.h"

#include <algorithm>
#include <cmath>

namespace kgeom {

namespace {
constexpr int kMaxDegree = 15;

double Binomial(int n, int k) {
  double r = 1.0;
  for (int i = 1; i <= k; ++i)
    r = r * (n - k + i) / i;
  return r;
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

void KnotVector::Basis(int span, double t, int order, double out[kMaxDerivative + 1][16]) const {
  // The triangular scheme of the derivative recurrence; degree is below 16.
  const int p = degree;
  double ndu[16][16], left[16], right[16], a[2][16];
  ndu[0][0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = t - knots[static_cast<size_t>(span + 1 - j)];
    right[j] = knots[static_cast<size_t>(span + j)] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      ndu[j][r] = right[r + 1] + left[j - r];
      const double temp = ndu[j][r] != 0.0 ? ndu[r][j - 1] / ndu[j][r] : 0.0;
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
  for (int j = 0; j <= p; ++j)
    out[0][j] = ndu[j][p];
  for (int k = 1; k <= order; ++k)
    for (int j = 0; j <= p; ++j)
      out[k][j] = 0.0;
  for (int r = 0; r <= p; ++r) {
    int s1 = 0, s2 = 1;
    a[0][0] = 1.0;
    for (int k = 1; k <= std::min(order, p); ++k) {
      double d = 0.0;
      const int rk = r - k, pk = p - k;
      if (r >= k) {
        a[s2][0] = ndu[pk + 1][rk] != 0.0 ? a[s1][0] / ndu[pk + 1][rk] : 0.0;
        d = a[s2][0] * ndu[rk][pk];
      }
      const int j1 = rk >= -1 ? 1 : -rk;
      const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
      for (int j = j1; j <= j2; ++j) {
        a[s2][j] = ndu[pk + 1][rk + j] != 0.0 ? (a[s1][j] - a[s1][j - 1]) / ndu[pk + 1][rk + j] : 0.0;
        d += a[s2][j] * ndu[rk + j][pk];
      }
      if (r <= pk) {
        a[s2][k] = ndu[pk + 1][r] != 0.0 ? -a[s1][k - 1] / ndu[pk + 1][r] : 0.0;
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
  double N[kMaxDerivative + 1][16];
  kv.Basis(span, t, order, N);
  Vec4 h[kMaxDerivative + 1] = {Vec4::Zero(), Vec4::Zero(), Vec4::Zero()};
  for (int k = 0; k <= order; ++k) {
    for (int j = 0; j <= kv.degree; ++j)
      h[k] += N[k][j] * data.poles[static_cast<size_t>(span - kv.degree + j)];
  }
  Dehomogenise(h, order, d);
}

void EvaluateSurface(const BSplineSurfaceData& data, double u, double v, int order, Vec3* s) {
  if (data.periodicU) u = WrapPeriodic(u, data.u.Start(), data.u.End() - data.u.Start());
  if (data.periodicV) v = WrapPeriodic(v, data.v.Start(), data.v.End() - data.v.Start());
  const int su = data.u.FindSpan(u), sv = data.v.FindSpan(v);
  double Nu[kMaxDerivative + 1][16], Nv[kMaxDerivative + 1][16];
  data.u.Basis(su, u, order, Nu);
  data.v.Basis(sv, v, order, Nv);
  // Homogeneous partials H[k][l] = d^(k+l) / du^k dv^l, k + l <= order.
  Vec4 H[kMaxDerivative + 1][kMaxDerivative + 1];
  for (auto& row : H)
    for (auto& e : row)
      e.setZero();
  // The sums along v of each pole column, per v derivative, serve every u derivative.
  Vec4 columns[kMaxDerivative + 1][16];
  for (int l = 0; l <= order; ++l)
    for (int i = 0; i <= data.u.degree; ++i) {
      const size_t c = static_cast<size_t>(su - data.u.degree + i);
      Vec4 col = Vec4::Zero();
      for (int j = 0; j <= data.v.degree; ++j)
        col += Nv[l][j] *
               data.poles[c * static_cast<size_t>(data.rows) + static_cast<size_t>(sv - data.v.degree + j)];
      columns[l][i] = col;
    }
  for (int k = 0; k <= order; ++k)
    for (int l = 0; l + k <= order; ++l) {
      Vec4 acc = Vec4::Zero();
      for (int i = 0; i <= data.u.degree; ++i)
        acc += Nu[k][i] * columns[l][i];
      H[k][l] = acc;
    }
  // Rational partials (Piegl and Tiller's quotient rule for surfaces).
  Vec3 S[kMaxDerivative + 1][kMaxDerivative + 1];
  for (auto& row : S)
    for (auto& e : row)
      e.setZero();
  for (int k = 0; k <= order; ++k)
    for (int l = 0; l + k <= order; ++l) {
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
  s[0] = S[0][0];
  if (order >= 1) {
    s[1] = S[1][0];
    s[2] = S[0][1];
  }
  if (order >= 2) {
    s[3] = S[2][0];
    s[4] = S[1][1];
    s[5] = S[0][2];
  }
}

}  // namespace kgeom
