// Piecewise Hermite fits built by halving spans until their midpoints agree with the exact
// function; see HermiteTrack.h.
#include "src/geometry/HermiteTrack.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kgeom {

namespace {
// Weights that turn a derivative's error at a span's midpoint into the error of the points near
// it: a cubic span's error odd about its midpoint, K s^2 (1 - s)^2 (s - 1/2) for s across it,
// peaks at an eighth of its derivative's there times the span's length.
constexpr double kRateWeight = 1.0 / 8;
constexpr double kCurvatureWeight = 1.0 / 64;

// The coefficients in s across a span h long (s from 0 to 1) of one coordinate between samples
// p and q (value, first and second derivative at stride n), and the polynomial's degree.
int Coefficients(const double* p, const double* q, int n, int i, int sampleOrder, double h, double c[6]) {
  const double p0 = p[i], p1 = q[i], v0 = h * p[n + i], v1 = h * q[n + i];
  c[0] = p0;
  c[1] = v0;
  if (sampleOrder < 2) {
    c[2] = 3 * (p1 - p0) - 2 * v0 - v1;
    c[3] = 2 * (p0 - p1) + v0 + v1;
    return 3;
  }
  c[2] = 0.5 * h * h * p[2 * n + i];
  const double d = p1 - p0 - c[1] - c[2], e = v1 - c[1] - 2 * c[2], f = h * h * q[2 * n + i] - 2 * c[2];
  c[3] = 10 * d - 4 * e + 0.5 * f;
  c[4] = -15 * d + 7 * e - f;
  c[5] = 6 * d - 3 * e + 0.5 * f;
  return 5;
}

// Most coefficients a coordinate's polynomial on a span has (a quintic's).
constexpr int kTerms = 6;

// The coefficients of every coordinate (kTerms each, coordinate by coordinate) of the span h
// long between samples p and q; the polynomials' degree.
int SpanCoefficients(const double* p, const double* q, int n, int sampleOrder, double h, double* c) {
  int degree = 0;
  for (int i = 0; i < n; ++i)
    degree = Coefficients(p, q, n, i, sampleOrder, h, c + static_cast<std::ptrdiff_t>(kTerms) * i);
  return degree;
}

// Derivatives up to `order` (0 to 2) at s of a span h long in t, from its coefficients; only the
// orders asked for are computed, and the degree is fixed for each of a span's kinds (cubic and
// quintic), so that Horner's rule runs unrolled.
template <int Order, int Degree>
void EvaluatePolynomials(const double* c, int n, double h, double s, double* out) {
  for (int i = 0; i < n; ++i, c += kTerms) {
    double f0 = 0, f1 = 0, f2 = 0;  // Horner for the value and its first two derivatives in s
    for (int j = Degree; j >= 0; --j) {
      if constexpr (Order >= 2) f2 = f2 * s + f1;
      if constexpr (Order >= 1) f1 = f1 * s + f0;
      f0 = f0 * s + c[j];
    }
    out[i] = f0;
    if constexpr (Order >= 1) out[n + i] = f1 / h;
    if constexpr (Order >= 2) out[2 * n + i] = 2 * f2 / (h * h);
  }
}

template <int Degree>
void EvaluatePolynomials(const double* c, int n, double h, double s, int order, double* out) {
  if (order <= 0) {
    EvaluatePolynomials<0, Degree>(c, n, h, s, out);
  } else if (order == 1) {
    EvaluatePolynomials<1, Degree>(c, n, h, s, out);
  } else {
    EvaluatePolynomials<2, Degree>(c, n, h, s, out);
  }
}

void EvaluatePolynomials(const double* c, int n, int degree, double h, double s, int order, double* out) {
  if (degree == 5) {
    EvaluatePolynomials<5>(c, n, h, s, order, out);
  } else {
    EvaluatePolynomials<3>(c, n, h, s, order, out);
  }
}

// The largest distance of a group of three coordinates of `fit` from `exact`.
double Distance(const double* fit, const double* exact, int n) {
  double worst = 0;
  for (int g = 0; g < n; g += 3) {
    double sum = 0;
    for (int i = g; i < std::min(n, g + 3); ++i)
      sum += (fit[i] - exact[i]) * (fit[i] - exact[i]);
    worst = std::max(worst, std::sqrt(sum));
  }
  return worst;
}

// The fit's error at a span's midpoint, in the function's units (NaN where a sample is not finite).
double Deviation(const double* fit, const double* exact, int n, int sampleOrder, double h) {
  double e = std::max(Distance(fit, exact, n), kRateWeight * h * Distance(fit + n, exact + n, n));
  const std::ptrdiff_t second = 2 * static_cast<std::ptrdiff_t>(n);
  if (sampleOrder >= 2) e = std::max(e, kCurvatureWeight * h * h * Distance(fit + second, exact + second, n));
  return std::isfinite(e) ? e : NAN;
}

// A span kept without being within the tolerance (its midpoint has no exact sample, or the cap
// was hit) is bounded by the exact points it was built from: its ends and, where it has one,
// its midpoint's sample. Its reach is the larger of the distance between its ends and that of
// the midpoint's sample from the nearer end; where the hull of its Bezier points strays farther
// than kStrayReach reaches from its ends, wild derivatives there would carry it far from every
// exact point. Such a span is made a cubic whose end tangents are shortened until each group's
// inner Bezier points lie within one reach of its ends, so that it lies there too.
constexpr double kStrayReach = 4;

double Reach(const double* p, const double* q, const double* middle, int n) {
  double reach = Distance(p, q, n);
  if (middle != nullptr) reach = std::max(reach, std::min(Distance(middle, p, n), Distance(middle, q, n)));
  return reach;
}

bool Strays(const double* p, const double* q, int n, int sampleOrder, double h, double reach) {
  for (int g = 0; g < n; g += 3) {
    double poles[6][3] = {};
    int degree = 0;
    for (int i = g; i < std::min(n, g + 3); ++i) {
      double c[6];
      degree = Coefficients(p, q, n, i, sampleOrder, h, c);
      // Power to Bernstein: pole k = sum over j <= k of C(k, j) / C(degree, j) c_j.
      for (int k = 0; k <= degree; ++k) {
        double pole = 0, ratio = 1;  // C(k, j) / C(degree, j), from j = 0
        for (int j = 0; j <= k; ++j) {
          pole += ratio * c[j];
          ratio *= static_cast<double>(k - j) / (degree - j);
        }
        poles[k][i - g] = pole;
      }
    }
    for (int k = 1; k < degree; ++k) {
      const double* x = poles[k];
      double fromP = 0, fromQ = 0;
      for (int i = g; i < std::min(n, g + 3); ++i) {
        fromP += (x[i - g] - p[i]) * (x[i - g] - p[i]);
        fromQ += (x[i - g] - q[i]) * (x[i - g] - q[i]);
      }
      if (!(std::sqrt(std::min(fromP, fromQ)) <= kStrayReach * reach)) return true;
    }
  }
  return false;
}

// The samples of a straying span's bounded cubic: values kept, first derivatives shortened so
// that h |v| / 3 <= its reach in every group, second derivatives dropped.
void Bounded(const double* p, const double* q, int n, double h, double reach, double* p2, double* q2) {
  for (const auto& [from, to] : {std::pair{p, p2}, std::pair{q, q2}}) {
    double longest = 0;
    for (int g = 0; g < n; g += 3) {
      double sum = 0;
      for (int i = g; i < std::min(n, g + 3); ++i)
        sum += from[n + i] * from[n + i];
      longest = std::max(longest, std::sqrt(sum));
    }
    const double scale = h * longest > 3 * reach ? 3 * reach / (h * longest) : 1.0;
    for (int i = 0; i < n; ++i) {
      to[i] = from[i];
      to[n + i] = scale * from[n + i];
      to[2 * n + i] = 0;
    }
  }
}

double Wrap(double t, double t0, double t1) {
  const double period = t1 - t0;
  const double x = t - period * std::floor((t - t0) / period);
  return x < t1 ? x : t0;
}
}  // namespace

struct HermiteTrack::Span {
  enum State : char { kUnbuilt, kBuilt, kHole };
  State state = kUnbuilt;
  std::vector<double> at;      // node parameters, increasing, from the span's start to its end
  std::vector<double> values;  // 3 N per node: value, first and second derivative
  std::vector<double> reach;   // per interval between nodes: a straying span's reach, else NaN
  // Each piece's polynomials (between consecutive nodes), kTerms per coordinate, and their degree,
  // made once from the nodes' values (a straying piece's bounded), so that an evaluation is
  // Horner's rule alone.
  std::vector<double> coefficients;
  std::vector<int> degrees;

  void Polynomials(int n, int sampleOrder) {
    const auto size = static_cast<size_t>(3 * n), terms = static_cast<size_t>(kTerms * n);
    coefficients.assign((at.size() - 1) * terms, 0.0);
    degrees.assign(at.size() - 1, 0);
    for (size_t j = 0; j + 1 < at.size(); ++j) {
      const double h = at[j + 1] - at[j];
      const double* p = values.data() + j * size;
      const double* q = values.data() + (j + 1) * size;
      int order = sampleOrder;
      double p2[kStride], q2[kStride];
      if (!std::isnan(reach[j])) {
        Bounded(p, q, n, h, reach[j], p2, q2);
        p = p2;
        q = q2;
        order = 1;
      }
      degrees[j] = SpanCoefficients(p, q, n, order, h, coefficients.data() + j * terms);
    }
  }
};

struct HermiteTrack::Fit {
  HermiteTrackOptions options;
  std::vector<double> breaks;
  std::vector<Span> spans;
  // The samples at the breaks, 3 N each, once taken: one per break, or where the function is
  // not smooth across them, two (2 j as span j - 1's end, 2 j + 1 as span j's start).
  std::vector<double> ends;
  enum : char { kUnsampled, kSampled, kFailed };
  std::vector<char> endState;
  Report report;

  int Stride() const { return 3 * options.dimension; }
  // The sample at break j for coarse span `span`, taken the first time; null where the exact
  // function fails there.
  const double* End(size_t j, size_t span, SampleFunction exact);
};

const double* HermiteTrack::Fit::End(size_t j, size_t span, SampleFunction exact) {
  size_t key = j;
  if (!options.smoothAtBreaks) {
    key = 2 * j + (j == span ? 1 : 0);
  } else if (options.periodic && j + 1 == breaks.size()) {
    key = 0;
  }
  double* sample = ends.data() + key * static_cast<size_t>(Stride());
  if (endState[key] == kUnsampled) {
    std::fill(sample, sample + Stride(), 0.0);
    ++report.samples;
    bool finite = exact(breaks[j], sample, span);
    for (int k = 0; finite && k < Stride(); ++k)
      finite = std::isfinite(sample[k]);
    endState[key] = finite ? kSampled : kFailed;
  }
  return endState[key] == kSampled ? sample : nullptr;
}

HermiteTrack::HermiteTrack(std::vector<double> breaks, const HermiteTrackOptions& options) {
  if (breaks.size() < 2 || options.dimension < 1 || options.dimension > kMaxDimension || options.order < 1 ||
      options.order > 2)
    return;
  for (size_t i = 0; i + 1 < breaks.size(); ++i)
    if (!(breaks[i] < breaks[i + 1])) return;
  fit_ = std::make_shared<Fit>();
  fit_->options = options;
  fit_->options.samplesPerSpan = std::max(options.samplesPerSpan, 3);
  fit_->spans.resize(breaks.size() - 1);
  const size_t ends = options.smoothAtBreaks ? breaks.size() : 2 * breaks.size();
  fit_->ends.assign(ends * static_cast<size_t>(fit_->Stride()), 0.0);
  fit_->endState.assign(ends, Fit::kUnsampled);
  fit_->breaks = std::move(breaks);
}

double HermiteTrack::Tolerance() const {
  return fit_ ? fit_->options.tolerance : 0.0;
}

HermiteTrack::Report HermiteTrack::Built() const {
  return fit_ ? fit_->report : Report{};
}

void HermiteTrack::Build(size_t index, SampleFunction exact) const {
  Fit& fit = *fit_;
  Span& span = fit.spans[index];
  ++fit.report.spans;
  const double* first = fit.End(index, index, exact);
  const double* last = fit.End(index + 1, index, exact);
  if (first == nullptr || last == nullptr) {
    span.state = Span::kHole;
    ++fit.report.holes;
    return;
  }
  const int n = fit.options.dimension, stride = fit.Stride(), sampleOrder = fit.options.order;
  const auto size = static_cast<size_t>(stride);
  // Every sample the build takes: the span's ends, then each midpoint checked.
  std::vector<double> at = {fit.breaks[index], fit.breaks[index + 1]};
  std::vector<double> values(first, first + stride);
  values.insert(values.end(), last, last + stride);
  struct Leaf {
    size_t left, right, middle;  // samples
    double error;                // at the middle, NaN where it has no exact sample
  };
  int taken = 2;
  auto probe = [&](size_t left, size_t right) {
    const double a = at[left], b = at[right], h = b - a, m = a + 0.5 * h;
    at.push_back(m);
    values.resize(values.size() + size, 0.0);
    double* exactAt = values.data() + (at.size() - 1) * size;
    ++taken;
    ++fit.report.samples;
    double c[kTerms * kMaxDimension], fitted[kStride];
    const int degree =
        SpanCoefficients(values.data() + left * size, values.data() + right * size, n, sampleOrder, h, c);
    EvaluatePolynomials(c, n, degree, h, 0.5, 2, fitted);
    const double error = exact(m, exactAt, index) ? Deviation(fitted, exactAt, n, sampleOrder, h) : NAN;
    return Leaf{left, right, at.size() - 1, error};
  };
  // Spans within the tolerance, or unchecked, are kept; the others wait in a heap, worst first.
  std::vector<Leaf> kept, open;
  auto worse = [](const Leaf& x, const Leaf& y) { return x.error < y.error; };
  auto sort = [&](const Leaf& leaf) {
    if (std::isnan(leaf.error)) {
      ++fit.report.unchecked;
      kept.push_back(leaf);
    } else if (leaf.error <= fit.options.tolerance) {
      kept.push_back(leaf);
    } else {
      open.push_back(leaf);
      std::push_heap(open.begin(), open.end(), worse);
    }
  };
  sort(probe(0, 1));
  while (!open.empty() && taken + 2 <= fit.options.samplesPerSpan) {
    std::pop_heap(open.begin(), open.end(), worse);
    const Leaf leaf = open.back();
    open.pop_back();
    // A span too short to halve in this precision is kept as it stands.
    if (!(at[leaf.middle] > at[leaf.left] && at[leaf.middle] < at[leaf.right])) {
      kept.push_back(leaf);
      continue;
    }
    sort(probe(leaf.left, leaf.middle));
    sort(probe(leaf.middle, leaf.right));
  }
  if (!open.empty()) ++fit.report.capped;
  kept.insert(kept.end(), open.begin(), open.end());
  std::sort(kept.begin(), kept.end(), [&](const Leaf& x, const Leaf& y) { return at[x.left] < at[y.left]; });
  for (const Leaf& leaf : kept) {
    if (!std::isnan(leaf.error)) fit.report.error = std::max(fit.report.error, leaf.error);
    const double* p = values.data() + leaf.left * size;
    const double* q = values.data() + leaf.right * size;
    const double reach =
        Reach(p, q, std::isnan(leaf.error) ? nullptr : values.data() + leaf.middle * size, n);
    // A span whose check point lies within its reach of the exact sample there is kept as it is.
    const bool strays = !(leaf.error <= fit.options.tolerance) && !(leaf.error <= reach) &&
                        Strays(p, q, n, sampleOrder, at[leaf.right] - at[leaf.left], reach);
    if (strays) ++fit.report.bounded;
    span.reach.push_back(strays ? reach : NAN);
    span.at.push_back(at[leaf.left]);
    span.values.insert(span.values.end(), values.begin() + static_cast<std::ptrdiff_t>(leaf.left * size),
                       values.begin() + static_cast<std::ptrdiff_t>((leaf.left + 1) * size));
  }
  span.at.push_back(at[1]);
  span.values.insert(span.values.end(), last, last + stride);
  span.Polynomials(n, sampleOrder);
  span.state = Span::kBuilt;
}

bool HermiteTrack::Evaluate(double t, int order, double* out, SampleFunction exact) const {
  if (!fit_ || !std::isfinite(t)) return false;
  const Fit& fit = *fit_;
  const std::vector<double>& breaks = fit.breaks;
  const double x = fit.options.periodic ? Wrap(t, breaks.front(), breaks.back()) : t;
  const auto above = std::upper_bound(breaks.begin(), breaks.end(), x);
  const size_t index = std::min(static_cast<size_t>(std::max<std::ptrdiff_t>(above - breaks.begin() - 1, 0)),
                                fit.spans.size() - 1);
  if (fit.spans[index].state == Span::kUnbuilt) Build(index, exact);
  const Span& span = fit.spans[index];
  if (span.state != Span::kBuilt) return false;
  const auto node = std::upper_bound(span.at.begin(), span.at.end(), x);
  const size_t j = std::min(static_cast<size_t>(std::max<std::ptrdiff_t>(node - span.at.begin() - 1, 0)),
                            span.at.size() - 2);
  const double h = span.at[j + 1] - span.at[j];
  const int n = fit.options.dimension;
  const double* c = span.coefficients.data() + j * static_cast<size_t>(kTerms * n);
  const int degree = span.degrees[j];
  // Beyond a bounded track's ends the fit continues as its second-order Taylor polynomial from
  // the end, so that no continuation grows faster than its curvature there allows.
  const double s = (x - span.at[j]) / h, end = s < 0 ? 0.0 : 1.0;
  if (!fit.options.periodic && (s < 0 || s > 1)) {
    double e[kStride];
    EvaluatePolynomials(c, n, degree, h, end, 2, e);
    const double d = x - (span.at[j] + end * h);
    for (int i = 0; i < n; ++i) {
      out[i] = e[i] + d * e[n + i] + 0.5 * d * d * e[2 * n + i];
      if (order >= 1) out[n + i] = e[n + i] + d * e[2 * n + i];
      if (order >= 2) out[2 * n + i] = e[2 * n + i];
    }
    return true;
  }
  EvaluatePolynomials(c, n, degree, h, s, order, out);
  return true;
}

HermiteTrack HermiteTrack::Mapped(const double a[9], const double b[3], double stretch) const {
  HermiteTrack mapped;
  if (!fit_) return mapped;
  const Fit& fit = *fit_;
  const int n = fit.options.dimension;
  HermiteTrackOptions options = fit.options;
  options.tolerance *= stretch;
  if (n % 3 != 0) return HermiteTrack(fit.breaks, options);  // not points: built afresh
  mapped.fit_ = std::make_shared<Fit>(fit);
  Fit& to = *mapped.fit_;
  to.options = options;
  to.report.error *= stretch;
  // Each sample: its value takes the whole map, its derivatives the linear part alone.
  auto map = [&](double* sample) {
    for (int k = 0; k < 3; ++k)
      for (int g = 0; g < n; g += 3) {
        double* x = sample + static_cast<std::ptrdiff_t>(k * n + g);
        const double p[3] = {x[0], x[1], x[2]};
        for (int r = 0; r < 3; ++r) {
          const double* row = a + static_cast<std::ptrdiff_t>(3) * r;
          x[r] = row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + (k == 0 ? b[r] : 0.0);
        }
      }
  };
  const auto size = static_cast<size_t>(fit.Stride());
  for (Span& span : to.spans) {
    if (span.state != Span::kBuilt) continue;
    for (size_t j = 0; j < span.at.size(); ++j)
      map(span.values.data() + j * size);
    span.Polynomials(n, options.order);
  }
  for (size_t j = 0; j < to.endState.size(); ++j)
    if (to.endState[j] == Fit::kSampled) map(to.ends.data() + j * size);
  return mapped;
}

}  // namespace kgeom
