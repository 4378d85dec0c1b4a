// The rolling-ball blend between two supports along a spine (class 15039), its boundary
// surfaces (class 15071) and the intersection curve of two surfaces (class 14308).
//
// Blend parameters: u is the spine's; v runs 0 to 1 along the arc, centred on the spine point,
// from the contact point on the first support (or ring curve) to the one on the second.
#pragma once

#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgSurface.h"

#include <array>
#include <memory>
#include <vector>

namespace kgeom {
class HermiteTrack;
}

class QxgBlendXt : public QxgSurface {
  QX_CLASS(QxgBlendXt, QxClassId::kRollingBallBlend, QxgSurface)

 public:
  // Supports may be null where a ring curve stands in for them; the spine is required.
  // `kept` is an optional pair of curves kept with the blend for its caller.
  static int Create(QxgSurface* support1, QxgSurface* support2, QxgCurve* spine, double r1, double r2,
                    int flag, QxgCurve* ring1, QxgCurve* ring2, void* kept, QxgSurface*& out);
  QxgSurface* Copy() const override;
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override;
  // Reversing swaps the sides: v becomes 1 - v, which turns the normal.
  int Reverse(int = 0) override {
    swapped_ = !swapped_;
    ForgetGrid();
    return 0;
  }
  bool IsReversed(int = 0) const override { return swapped_; }

  const QxgCurve* GetBlendSpine() const override { return spine_.Get(); }
  // u is the spine's parameter. An intersection spine places its chart points at equal steps of
  // it, where the transmit file measures its parameter along the curve, so the file's p-curves
  // on such a blend name other points than they do there.
  bool KeepsFinPCurves() const override {
    return !(spine_ && spine_->IsKindOf(QxClassId::kIntersectionCurve));
  }
  double GetBlendRadius(int side = 0) const override { return side == 0 ? r1_ : r2_; }
  // A new curve on the blend along its side on support 0 (the first; v = 0 unless the blend is
  // reversed) or 1, of class 14310 with a linear law.
  QxgCurve* GetBoundaryCurve(int side) const;
  QxgCurve* GetBlendBoundary(int side) const override { return GetBoundaryCurve(side); }
  // The surface that cuts the blend's boundary out of its support (class 15071): boundary 0 lies
  // on the second support, boundary 1 on the first, whether or not the blend is reversed.
  int GetBoundarySurface(int boundary, QxgSurface*& out) const;
  // The contact point on support 0 (the first) or 1 and the spine point, at spine parameter u.
  bool ContactOn(double u, int support, QxgVector3d& contact, QxgVector3d& centre) const;
  // The same with their derivatives in u up to `order` (1 or 2): contact[k] and centre[k] are the
  // k-th derivatives.
  bool ContactRatesOn(double u, int support, int order, QxgVector3d contact[3], QxgVector3d centre[3]) const;
  // The chart points a boundary curve was fitted to; kept for the caller's checks.
  void SetData(const std::vector<QxgVector3d>& points) { chart_ = points; }
  const std::vector<QxgVector3d>& GetData() const { return chart_; }
  // The fit of the contacts depends on the supports and the spine alone, which do not change:
  // there is nothing to bring up to date.
  int Update() { return 0; }
  const QxgSurface* Support(int side) const { return side == 0 ? support1_.Get() : support2_.Get(); }
  // Takes the fit of `other` where it is made on the same support, spine and ring objects with
  // the same radii, on which alone the fit depends; whether it did.
  bool ShareFit(const QxgBlendXt& other);
  // Whether the first support, the second and the spine ran against their own senses when the
  // blend was made; recorded for callers (the radii and the blend's turn already allow for them).
  void SetReversedValues(bool support1, bool support2, bool spine) {
    reversed_values_ = {support1, support2, spine};
  }
  std::array<bool, 3> GetReversedValues() const { return reversed_values_; }

 protected:
  QxgBlendXt() = default;
  QxgBlendXt(const QxgBlendXt&) = default;
  void ApplyTransform(const QxMatrix& map) override;
  int SamplesU() const override;
  int SamplesV() const override { return 6; }

 private:
  // The spine point and the two contact points at spine parameter u, with their first and
  // second derivatives in u.
  struct Contact {
    double u = 0;
    QxgVector3d centre, q[2];
    QxgVector3d dc[2], dq[2][2];
    double fu[2] = {0, 0}, fv[2] = {0, 0};    // the feet on the supports (fu the parameter on a ring)
    double dfu[2] = {0, 0}, dfv[2] = {0, 0};  // the feet's rates
  };
  // The contacts along u are fitted once, shared by the blend's copies (the curves on a blend
  // and its boundary surfaces hold copies), and every point is the fit's: see Blend.cpp.
  struct ContactFit;
  ContactFit& Fit() const;
  // The fitted contacts at u, with derivatives up to `order`; false where there are none.
  bool Fitted(double u, int order, Contact& out) const;
  // The exact contacts at u, for the fit: the spine point, the feet found on the supports and
  // their rates; false where the spine or a support gives none.
  bool Exact(double u, Contact& out) const;
  // The spine point and the feet at u, followed from `seed` when given, without their rates.
  bool Located(double u, const Contact* seed, Contact& out) const;
  bool Differenced(Contact& c) const;
  // Whether the foot on a side lies at the ball's radius, to well within the followed feet's slack.
  bool AtRadius(int side, const Contact& c) const;
  // A break's feet that the search found away from the ball's radius, followed from a break beside.
  void FollowFromBreak(Contact& out) const;
  bool FootOn(int side, const Contact* seed, Contact& out) const;
  // The contact on a support found by searching its whole range, and settled.
  bool SearchedFoot(int side, const QxgSurface& support, Contact& out) const;
  // In place of a followed foot in `out` that does not hold the ball, the searched one; the
  // followed one, settled, where the searches inside its coarse span missed too often (Blend.cpp).
  bool SearchedUnlessMissed(int side, const QxgSurface& support, Contact& out) const;
  // The contact in `out` settled from (u, v) onto a stationary point of the distance from the
  // centre, which need not be a minimum; whether it lies at the ball's radius and moved there.
  bool StationaryFoot(int side, const QxgSurface& support, double u, double v, Contact& out) const;
  // Whether the foot in `c` on a side lies at the ball's centre, to the slack of its radius: then
  // no minimum of the distance is the contact.
  bool OnSupport(const Contact& c, int side) const;
  // On a support that is itself a rolling-ball blend, the contact in `out` moved from the foot
  // found onto the support's cross-section circle through the centre, past the arc's ends where
  // need be (with `onlyAtRadius`, only where it lies at the ball's radius); whether it moved.
  bool OnSection(int side, const QxgSurface& support, const Contact* seed, Contact& out,
                 bool onlyAtRadius) const;
  // Where the foot on a support is followed from, at u, from the contacts `near` (u or v).
  double Start(const QxgSurface& support, const Contact& near, int side, double u, bool alongU) const;
  // The contacts' derivatives in u from the contact conditions, the spine's being set.
  bool Rates(Contact& c) const;
  // How near the spine point a contact lies with the arc taken as the chord.
  double Coincident() const;
  // The point at v on the arc between the contacts.
  void ArcPoint(const Contact& contact, double v, QxgVector3d& p) const;
  // The point and its first and second derivatives, from the contacts' rates; false where the
  // arc's plane is undefined.
  bool ArcJet(const Contact& contact, double v, QxgVector3d* s) const;
  void Point(double u, double v, QxgVector3d& p) const;

  mutable std::shared_ptr<ContactFit> fit_;
  QxSmartPtr<QxgSurface> support1_, support2_;
  QxSmartPtr<QxgCurve> spine_, ring1_, ring2_;
  double r1_ = 0, r2_ = 0;
  bool swapped_ = false;
  std::array<bool, 3> reversed_values_{};
  std::vector<QxgVector3d> chart_;
};

// Where a blend meets one of its supports: the surface swept by the ball's radius from the
// contact point towards the spine, so that it cuts the support across along the blend's
// boundary. u is the blend's; v runs from the contact (0) to the spine point (1), -1 to 1.
class QxgBlendBoundarySurface : public QxgSurface {
  QX_CLASS(QxgBlendBoundarySurface, QxClassId::kBlendBoundarySurface, QxgSurface)

 public:
  // `blend` must be a QxgBlendXt.
  QxgBlendBoundarySurface(QxSmartPtr<QxgSurface> blend, int boundary);
  QxgSurface* Copy() const override;
  void Evaluate(double u, double v, int order, QxgVector3d* s) const override;
  int GetBoundary() const { return boundary_; }

 protected:
  void ApplyTransform(const QxMatrix& map) override;

 private:
  QxSmartPtr<QxgSurface> blend_;
  int boundary_;
};

// One end of an intersection curve: a point, its kind (0 help point, 1 terminator, 2 limit,
// 3 boundary) and, for a terminator, which surface ends it.
class QxgIntersectionCurveLimit : public QxgMemoryObject {
 public:
  double point[3] = {0, 0, 0};
  std::uint32_t limitKind = 2;
  std::uint32_t terminatorKind = 0;
  QxgCountedObject* object = nullptr;
};

// The curve where two surfaces meet, through chart points refined onto both surfaces. Chart
// point i sits at parameter base + scale i; between them the curve follows a cubic spline
// through the chart (periodic when the chart closes; its tangents limited where uneven spacing
// would make it turn back), and each point is brought onto both surfaces in the plane normal
// to the spline there. Evaluation reads a piecewise quintic Hermite fit of those refined points
// and their first two derivatives (in closed form from the surfaces' partials), built once per
// chart span when a point in it is first asked for and checked against the refined points to
// within kFitTolerance; copies share it. Where a chart point has no refined point, its spans
// give no point (as the refinement gave none there); where the surfaces do not meet, the fit
// follows the nearest feet's points as the refinement did, to its cap of samples per span, and
// a span whose refinements have missed a bound of times refines its further points by the
// joint Newton alone, giving none where that fails.
// Where they meet only past a rolling-ball blend's arc, on the circle the arc is part of, the
// refined points lie there. A 'T' end's span in which the refinement finds no point, as it
// finds none where the surfaces as evaluated come to touch without crossing, closes on the
// terminator along a quintic checked on both surfaces.
class QxgIntersectionCurve : public QxgCurve {
  QX_CLASS(QxgIntersectionCurve, QxClassId::kIntersectionCurve, QxgCurve)

 public:
  // `endTerminator`, `startTerminator`: the chart's last or first point is a 'T' end's, where the
  // surfaces touch.
  QxgIntersectionCurve(QxSmartPtr<QxgSurface> s1, QxSmartPtr<QxgSurface> s2, std::vector<QxgVector3d> chart,
                       double base, double scale, bool endTerminator = false, bool startTerminator = false);
  QxgCurve* Copy() const override;
  void Evaluate(double t, int order, QxgVector3d* d) const override;
  bool IsPeriodic() const override { return closed_; }
  // The curve a blend boundary route puts in its place, when set.
  void SetBaseCurve(QxgCurve* curve) { base_curve_ = curve; }
  QxgCurve* GetBaseCurve() const { return base_curve_.Get(); }
  // The chart points' parameters, in the curve's own parameter: the fit's pieces meet there.
  std::vector<double> ChartParameters() const;
  bool sense = true;
  double chordalError = 1.0, angularError = 1e-6;
  // The largest distance of the fit's points from the refined ones where it is checked, in
  // metres (a tenth of the transmit file's usual resolution); a moved copy's scales with its map.
  static constexpr double kFitTolerance = 1e-9;

 protected:
  QxgInterval Domain() const override;
  double NaturalPeriod() const override;
  int SampleCount() const override { return static_cast<int>(8 * chart_.size()); }
  // The chart spline, which lies within the chordal error of the curve: sampling for inversion
  // needs no refinement onto the surfaces.
  QxgVector3d SamplePoint(double t) const override;
  bool SampleDerivatives(double t, QxgVector3d d[3]) const override;
  double SampleDeviation() const override;
  void ApplyTransform(const QxMatrix& map) override;

 private:
  // The point on both surfaces in the plane normal to the chart at t, and its tangent.
  struct OnBothPoint {
    double t = 0;
    QxgVector3d point, tangent;
    double fu[2] = {0, 0}, fv[2] = {0, 0};  // its feet on the two surfaces
    double du[2] = {0, 0}, dv[2] = {0, 0};  // their rates in t along the curve (0 where unknown)
    QxgVector3d second;                     // the point's second derivative in t
    int span = -1;                          // the chart span it was refined in, when forced
    // Set where the curve runs where the surfaces do not meet (beyond a parameter box's edge):
    // the nearest feet lie apart, and points near it are followed without a new search.
    bool apart = false;
  };
  // The exact sample the fit is built from: the curve's point and its first two derivatives at
  // t (out[0..2], out[3..5], out[6..8]); false where the refinement finds none.
  bool Exact(double t, double* out, size_t span) const;
  void Fit(double tolerance);
  // The point on both surfaces at t and its first two derivatives.
  bool OnBoth(double t, QxgVector3d jet[3]) const;
  // The curve's point and derivatives at t: OnBoth's, bent onto a 'T' end's terminator near it.
  bool OnCurve(double t, QxgVector3d jet[3]) const;
  // Whether the 'T' end (0 the start, 1 the end) is bent onto its terminator, or its span closed
  // on it (kUnbent, kBent, kClosed); found when first asked for.
  char Bend(int end) const;
  // Bend's work, in the end's span: `at` the end's chart point, `next` its neighbour's.
  // `refined`: whether the refinement found the points the bend is checked at.
  bool Bent(int end, size_t at, size_t next, bool& refined) const;
  // Where it found none: the span is closed on the terminator (see closing_).
  void Close(int end, size_t at, size_t next) const;
  // The point at the chart point nearest t, found by a search of both surfaces the first time
  // it is asked for; null when none was found.
  const OnBothPoint* Anchor(double t) const;
  // Newton from the chart point at t; with `start`, each surface's foot is followed from the
  // one given instead of searched for, and the result must lie on both surfaces unless `start`
  // itself lay apart from them.
  bool Refine(double t, const OnBothPoint* start, OnBothPoint& out) const;
  // The second derivative of a refined point, in closed form from the surfaces' partials.
  void Second(double t, OnBothPoint& p) const;
  // Refine's two routes: Newton on both surfaces' parameters at once from the feet `seed`
  // (u1, v1, u2, v2), and, where that fails, Newton on the tangent planes of feet projected
  // afresh at each step (`searched`: the feet found for the chart point when there is no start).
  bool Joint(double t, const double seed[4], OnBothPoint& out) const;
  bool Projected(double t, const OnBothPoint* start, const QxgSurfaceSolution searched[2],
                 OnBothPoint& out) const;
  // Whether the chart span being sampled has spent its refinements that missed (see missed_),
  // and one more such refinement counted against it.
  bool Spent() const;
  void Missed() const;
  // Refine's routes again on past_, from the same seeds (a searched foot held at a blend's box
  // moved onto its whole circle), where they found no point on both surfaces within the arcs.
  bool PastArcs(double t, const OnBothPoint* start, const double seed[4],
                const QxgSurfaceSolution searched[2], OnBothPoint& out) const;
  // The foot of x on surface k, a blend, moved onto its section circle past the arc's ends where
  // the foot on the arc is held at an edge of the blend's box and one there lies nearer.
  void PastArc(size_t k, const QxgVector3d& x, QxgSurfaceSolution& foot) const;
  // The surfaces that Joint and Projected follow feet on: reach_, or past_ while PastArcs runs.
  const QxgSurface& Sheet(size_t k) const { return *(pastArcs_ ? past_[k] : reach_[k]); }
  // The chart spline at t: point and first two derivatives in t, and the third when asked.
  void Chart(double t, QxgVector3d d[3], QxgVector3d* third = nullptr) const;
  void Knots(bool endTerminator);
  void Tangents();
  // The span of the chart holding x, and its length in x.
  size_t Span(double x) const;
  double Spacing(size_t span) const;
  void Reach();
  void Extent();
  QxSmartPtr<QxgSurface> s1_, s2_;
  // The surfaces on which feet are followed: offsets with their boxes widened (see Reach).
  QxSmartPtr<QxgSurface> reach_[2];
  // The same with each rolling-ball blend's arc carried on along its section circle (see Reach).
  QxSmartPtr<QxgSurface> past_[2];
  mutable bool pastArcs_ = false;
  std::vector<QxgVector3d> chart_;
  std::vector<double> knots_;          // x of each chart point: its index, but at a 'T' end
  std::vector<QxgVector3d> tangents_;  // the chart spline's derivatives in x at its points
  double base_, scale_;
  double extent_ = 0;  // the diagonal of the chart's box
  bool closed_ = false;
  QxSmartPtr<QxgCurve> base_curve_;
  // The fit that evaluation reads, shared by copies; a moved copy maps it (see ApplyTransform).
  std::shared_ptr<const kgeom::HermiteTrack> track_;
  // The chart span whose sample the fit is taking (-1: none), so that a sample at a chart point
  // is the limit from inside that span.
  mutable int sampleSpan_ = -1;
  // Points met last: the fit's samples come in runs across a chart span, each near one before.
  static constexpr int kRecent = 8;
  mutable std::array<OnBothPoint, kRecent> recent_{};
  mutable int recentCount_ = 0, recentNext_ = 0;
  // The points at the chart points met so far (Anchor), by chart index.
  enum : char { kUnsearched, kFound, kNotFound };
  mutable std::vector<OnBothPoint> anchors_;
  mutable std::vector<char> anchored_;
  // By chart span, the refinements of its samples that spent their bound of iterations without
  // settling and ended farther from a surface than the chart lies from the curve; past a bound,
  // the span's samples are refined without the tangent planes (kMissedRefinements). Only the
  // span's own samples count, not the anchors at its chart points, which the spans beside it
  // share, so that no span depends on which was built before it.
  mutable std::vector<int> missed_;
  mutable bool anchoring_ = false;
  // Where the surfaces touch, at a 'T' end, they lie within the resolution of each other over a
  // stretch some microns wide, across which the refinement is ill-conditioned: its end may lie
  // that far from the file's terminator, which lies on both as well. Such an end's bend is the
  // terminator less the refined end, added over the end's chart span (start, end).
  bool terminator_[2] = {false, false};
  // Where the refinement finds no point there, the span is a quintic from the refined point at
  // its other end to the terminator: its coefficients in b across the span, b from 0 there.
  enum : char { kBendUnknown, kUnbent, kBent, kClosed };
  mutable char bent_[2] = {kBendUnknown, kBendUnknown};
  mutable QxgVector3d bend_[2];
  mutable std::array<std::array<QxgVector3d, 6>, 2> closing_{};
};
