// Small functions that the structure classes and the geometry conversion share: curve items from
// segments and edges, rotations and kernel matrices from DGN rotations, and the identity of a
// kernel entity taken from its element.
#pragma once

#include <vector>

#include "kernel/QxItems.h"
#include "kernel/QxValues.h"
#include "kernel/topology/QxTopology.h"

class DGNElemArc;
class DGNElemCore;
class DGNPoint;

namespace murvel::utils::MurvelTools {

// Kernel statuses: 0 for success.
int CreateLineSegmentItem(const double p1[3], const double p2[3], QxSmartPtr<QxRepresentationItem>& item);
int CreateCurveItemFromEdge(const QxSmartPtr<QxEdge>& edge, QxSmartPtr<QxRepresentationItem>& item);
// Several edges give one set; an empty or failing edge stops with its status (200 for an
// empty edge) and hands out nothing.
int CreateCurveItemFromEdges(const std::vector<QxSmartPtr<QxEdge>>& edges,
                             QxSmartPtr<QxRepresentationItem>& item);

// The rotation part only: out[i] = p0 m(i) + p1 m(4 + i) + p2 m(8 + i).
double* RotatePoint(double out[3], const QxMatrix& matrix, const double p[3]);
// q = (w, x, y, z), not normalised; r holds the images of the three axes.
void QuaternionToRotation(const double q[4], double r[9]);
QxMatrix& MatrixFromQuaternion(QxMatrix& out, const double q[4], const double origin[3]);
// rot row by row, origin as the translation.
QxMatrix& MatrixFromRotationAndOrigin(QxMatrix& out, const double rot[9], const DGNPoint& origin);
// Three rows of four: rotation and translation.
QxMatrix& MatrixFrom3x4(QxMatrix& out, const double values[12]);
double* ToKernelPoint(double out[3], const DGNPoint& point);
// The placement of an arc's ellipse: its centre, and its axes from its quaternion.
QxgAxis2Placement ArcPlacement(const DGNElemArc& arc);
// Degrees to radians, multiplying first as stored angles expect.
double ToRadians(double degrees);
// Name (the element's type name) and ids (ordinal; element id) of the entity's graphics.
void SetEntityNameAndIds(QxEntity& entity, const DGNElemCore& element);

}  // namespace murvel::utils::MurvelTools
