// Faces the design-file conversion asks the kernel to build: planar faces from edges, planar,
// swept and cylindrical side faces, revolved faces, whole spheres and the lateral faces of
// cones and cylinders. Each answers 0 and the face in `out`, or non-zero for bad input.
#pragma once

#include "kernel/topology/QxTopology.h"

#include <vector>

// A planar face bounded by `edges` in order: the plane comes from the edges; `normal` (any
// length, possibly oblique) only chooses which side is outside. One coedge per edge, on the
// given edge objects, each running so that the loop is continuous.
int QxCreatePlanarFace(const std::vector<QxEdge*>& edges, const QxgVector3d& normal, QxSmartPtr<QxFace>& out);
int QxCreatePlanarFace(const std::vector<QxSmartPtr<QxEdge>>& edges, const QxgVector3d& normal,
                       QxSmartPtr<QxFace>& out);
// A face without loops on the plane through `point` with normal `normal`.
int QxCreatePlanarSideFace(const QxgVector3d& point, const QxgVector3d& normal, QxSmartPtr<QxFace>& out);
// The face C(t) + v d, v in [0, 1], over the curve's interval; without loops.
int QxCreateBSplineSideFace(QxgCurve* curve, const QxgVector3d& direction, QxSmartPtr<QxFace>& out);

// A profile curve and whether the face runs with it.
struct QxRevolvedProfile {
  QxgCurve* curve = nullptr;
  unsigned char sense = 1;
};
// The profile turned about the axis by `sweepDegrees` (signed, right-handed): a bounded face
// whose loop follows the profile, the two arcs its ends describe, and the turned profile.
// Ends on the axis make poles (no arc there).
int QxCreateRevolvedFace(const QxRevolvedProfile& profile, const QxgVector3d& axisPoint,
                         const QxgVector3d& axisDirection, double tolerance, double sweepDegrees,
                         QxSmartPtr<QxFace>& out);
// A whole sphere: x along the first axis, y along the second.
int QxCreateRevolutionBody(const QxgVector3d& firstAxis, const QxgVector3d& secondAxis,
                           const QxgVector3d& centre, double radius, QxSmartPtr<QxFace>& out);

// Cone and cylinder faces. The axis runs from the second centre to the first; radius1 belongs
// to the second centre and radius2 to the first. Angles in radians, counter-clockwise about the
// axis from the reference direction; the start may exceed the end.
struct QxConeRecord {
  double referenceDirection[3];
  double centre1[3];
  double centre2[3];
  double radius1;
  double radius2;
  double startAngle;
  double endAngle;
};

class QxConeFaceBuilder {
 public:
  QxConeFaceBuilder() = default;
  virtual ~QxConeFaceBuilder() = default;
  // Appends the lateral face (no end discs) to `faces`.
  virtual int BuildFaces(std::vector<QxSmartPtr<QxFace>>& faces, const QxConeRecord& record);
  int CreateFace(QxSmartPtr<QxFace>& out, const QxConeRecord& record);

  unsigned char orientation = 1;  // 1: outside is away from the axis
  unsigned char reversed = 0;     // turns the face once more

 protected:
  virtual bool IsCylinder() const { return false; }
};

class QxCylinderFaceBuilder : public QxConeFaceBuilder {
 protected:
  bool IsCylinder() const override { return true; }
};
