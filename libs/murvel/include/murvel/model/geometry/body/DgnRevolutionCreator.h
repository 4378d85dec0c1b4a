// Surfaces and solids of revolution: a profile (the first boundary) turned about the axis of
// the rule arcs that follow it, one revolved face per profile curve off the axis, and a planar
// face at each end of the sweep when the profile is closed and the turn is not whole.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "dgn/DgnElements.h"
#include "kernel/QxItems.h"
#include "murvel/model/geometry/surface/DgnPlanarFaceCreator.h"
#include "murvel/model/geometry/topology/DgnEdgeToCoEdgeHandler.h"
#include "murvel/model/geometry/wireframe/DgnWireframeCreator.h"

namespace murvel::model::geometry::body {

using FaceList = std::vector<QxSmartPtr<QxFace>>;

// The line the profile turns about and how far: the axis runs through `point` along `direction`
// (the normal of the first rule arc, not normalised); `sweep` is in degrees, right-handed.
struct DgnRevolutionAxis {
  QxgVector3d point;
  QxgVector3d direction;
  double sweep = 0.0;
};

class DgnRevolutionCreator : public utils::DgnPerFileLoggerHolder {
 public:
  static constexpr double kFullTurn = 360.0;         // degrees
  static constexpr double kFullTurnTolerance = 0.1;  // degrees
  static constexpr double kRevolvedFaceTolerance = 0.001;

  DgnRevolutionCreator(utils::DgnPerFileLogger* logger, bool solid)
      : DgnPerFileLoggerHolder(logger),
        solid_(solid),
        handler_(std::make_shared<topology::DgnEdgeToCoEdgeHandler>()),
        planar_(std::make_unique<surface::DgnPlanarFaceCreator>(logger, handler_)) {}

  // The B-rep model of the revolution; it may come with a failure when a curve could not be
  // revolved (the caller keeps no item of a failed element).
  DgnError Create(const DgnElementList& children, std::uint32_t perBoundary,
                  QxSmartPtr<QxRepresentationItem>& item);
  // The sweep that Create would find, with nothing counted or reported; false when it finds none.
  static bool FindSweepQuietly(const DgnElementList& children, std::uint32_t perBoundary, double& sweep);

  // The first `perBoundary` children, and the runs of rule elements after them.
  DgnError SplitElements(const DgnElementList& children, std::uint32_t perBoundary, DgnElementList& profile,
                         std::vector<DgnElementList>& districts) const;
  // The axis of the first district's arc, and the sweeps of every district's first arc summed.
  DgnError FindAxisAndAngle(const std::vector<DgnElementList>& districts, DgnRevolutionAxis& axis) const;
  DgnError CreateFaces(const DgnElementList& profile, const DgnRevolutionAxis& axis, FaceList& faces) const;
  // The kernel curves of the profile in order, each segment of a line string or shape running
  // from one point to the next. Every element is tried; the result is the last failure.
  DgnError CreateProfileCurves(const DgnElementList& profile, wireframe::CurveList& curves) const;
  DgnError AddArcCurve(const DGNElemArc& arc, wireframe::CurveList& curves) const;
  DgnError AddBSplineCurves(const DGNElemBSplineCurveHeader& header, wireframe::CurveList& curves) const;
  DgnError AddInterpolationCurves(const DGNElemMultiPoint& element, wireframe::CurveList& curves) const;
  DgnError AddLineSegment(const DGNPoint& first, const DGNPoint& second, wireframe::CurveList& curves) const;
  DgnError IsCurveOnAxis(const QxgCurve& curve, const DgnRevolutionAxis& axis, bool& onAxis) const;
  DgnError CreateExtremityFaces(const DgnElementList& profile, const wireframe::CurveList& curves,
                                const DgnRevolutionAxis& axis, FaceList& faces) const;
  bool NeedsExtremityFaces(double sweep, const wireframe::EdgeList& edges) const;
  DgnError CreateSectionExtremityFace(const wireframe::EdgeList& edges, QxSmartPtr<QxFace>& face) const;
  DgnError CreateRotatedExtremityFace(const DgnElementList& profile, const DgnRevolutionAxis& axis,
                                      QxSmartPtr<QxFace>& face) const;

 private:
  DgnError AddElementCurves(const DGNElemCore& element, wireframe::CurveList& curves) const;
  DgnError AddPolylineCurves(const DGNElemMultiPoint& element, wireframe::CurveList& curves) const;

  bool solid_;
  // Set for the sphere test: a rule element that is not an arc is then not reported.
  bool quiet_ = false;
  std::shared_ptr<topology::DgnEdgeToCoEdgeHandler> handler_;
  std::unique_ptr<surface::DgnPlanarFaceCreator> planar_;
};

}  // namespace murvel::model::geometry::body
