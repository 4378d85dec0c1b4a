/*
 * Builds a smooth composite curve through a list of points by Akima interpolation.
 * CreateSegmentDefinitions computes chord lengths and directions, derives slopes at the inner
 * points and turns neighbouring slopes into one cubic per segment; Create then makes kernel curves
 * from the cubics and joins them. The first two and last two points merely influence slopes: the
 * curve spans the third point to the third from last.
 */
#include "murvel/model/geometry/wireframe/DgnInterpolationCurveCreator.h"

#include <cmath>

namespace murvel::model::geometry::wireframe {
namespace {

constexpr std::size_t kLeastPoints = 6;
constexpr int kTooFewPoints = 20;
// Stands in for the length of a chord between equal points.
constexpr double kZeroChord = 0.0001;

QxgVector3d At(const DGNPoint& p) {
  return {p.x, p.y, p.z};
}

// Coefficients from the constant term up, as the kernel takes them.
std::vector<double> Ascending(const std::array<double, 4>& c) {
  return {c[3], c[2], c[1], c[0]};
}

}  // namespace

// Weights d2 and d3, the chords next to the point, by how much the chords on the opposite side
// change, so the steadier side wins. For 0, 0, 1, 3 the weights are w1 = 2 and w2 = 0, and the
// slope is 0.
double DgnInterpolationCurveCreator::ComputeAkimaSlope(double d1, double d2, double d3, double d4) {
  const double w1 = std::fabs(d4 - d3);
  const double w2 = std::fabs(d2 - d1);
  // When neither side changes, the weighted formula would be 0 / 0, so the mean is taken.
  if (w1 == 0.0 && w2 == 0.0) return (d2 + d3) * 0.5;
  return (w2 * d3 + w1 * d2) / (w2 + w1);
}

int DgnInterpolationCurveCreator::ComputeCubicCoefficients(std::array<double, 4>& c, double p0, double p1,
                                                           double t0, double t1, double length) const {
  if (length == 0.0) {
    Count(Problem::PolynomialDefinitionWithNullLengthSegment);
    return -1;
  }
  const double delta = p1 - p0;
  // Highest power first, with the parameter running from 0 to length. p0 = 0, p1 = 1, zero slopes
  // and length 1 give {-2, 3, 0, 0}, which reaches 1 with slope 0 at the end.
  c[3] = p0;
  c[2] = t0;
  c[1] = (delta * 3.0 / length - (t0 + t0) - t1) / length;
  c[0] = (t0 + t1 - (delta + delta) / length) / (length * length);
  return 0;
}

int DgnInterpolationCurveCreator::CreateSegmentDefinitions(
    const DGNElemMultiPoint& element, std::vector<DgnPolynomialSegment>& segments) const {
  const std::vector<DGNPoint>& p = element.points;
  const std::size_t n = p.size();
  if (n < kLeastPoints) {
    Count(Problem::InterpolationCurveDefinitionWithTooFewPoints);
    return kTooFewPoints;
  }
  std::vector<double> length(n - 1);
  std::vector<QxgVector3d> chord(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const QxgVector3d d = At(p[i + 1]) - At(p[i]);
    length[i] = std::sqrt(((d.x * d.x + 0.0) + d.y * d.y) + d.z * d.z);
    if (length[i] == 0.0) {
      // ComputeCubicCoefficients rejects a zero length, and the segment would then be left out.
      length[i] = kZeroChord;
    } else {
      chord[i] = d / length[i];
    }
  }
  std::vector<QxgVector3d> slope(n);
  // The slope at point i reads chords i - 2 to i + 1, so the two points at either end get none. A
  // segment needs slopes at both its ends, so n points give at most n - 5 segments: 6 points give
  // one, 8 give three.
  for (std::size_t i = 2; i + 2 < n; ++i) {
    for (int k = 0; k < 3; ++k)
      slope[i][k] = ComputeAkimaSlope(chord[i - 2][k], chord[i - 1][k], chord[i][k], chord[i + 1][k]);
  }
  for (std::size_t i = 2; i + 3 < n; ++i) {
    DgnPolynomialSegment segment{};
    segment.length = length[i];
    std::array<double, 4>* coordinates[3] = {&segment.x, &segment.y, &segment.z};
    const QxgVector3d a = At(p[i]), b = At(p[i + 1]);
    bool made = true;
    for (int k = 0; k < 3 && made; ++k)
      made =
          ComputeCubicCoefficients(*coordinates[k], a[k], b[k], slope[i][k], slope[i + 1][k], length[i]) == 0;
    if (made) segments.push_back(segment);
  }
  return 0;
}

DgnError DgnInterpolationCurveCreator::Create(const DGNElemMultiPoint& element,
                                              QxSmartPtr<QxgCurve>& curve) const {
  std::vector<DgnPolynomialSegment> segments;
  if (CreateSegmentDefinitions(element, segments) != 0) return kDgnFailedToBuildGeometry;
  std::vector<QxSmartPtr<QxgCurve>> pieces;
  pieces.reserve(segments.size());
  for (const DgnPolynomialSegment& segment : segments) {
    QxgCurve* piece = nullptr;
    if (QxgCurve::CreatePolynomial(segment.length, Ascending(segment.x), Ascending(segment.y),
                                   Ascending(segment.z), 3, piece) != 0 ||
        !piece) {
      Count(Problem::InterpolationCurveSegmentCreationFailure);
      continue;
    }
    pieces.emplace_back(piece);
  }
  // These are borrowed pointers: pieces owns the curves and has to stay alive until
  // CreateComposite has returned.
  std::vector<QxgCurve*> array;
  array.reserve(pieces.size());
  for (const QxSmartPtr<QxgCurve>& piece : pieces)
    array.push_back(piece.Get());
  QxgCurve* composite = nullptr;
  if (QxgCurve::CreateComposite(array, 3, composite) != 0) {
    Count(Problem::CompositeCurveCreationFailure);
    return kDgnFailedToBuildGeometry;
  }
  if (composite) curve = composite;
  return kSuccess;
}

}  // namespace murvel::model::geometry::wireframe
