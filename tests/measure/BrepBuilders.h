// Hand-built B-reps with known areas and volumes: the fixtures of the measuring tests.
#pragma once

#include "kernel/topology/QxBrep.h"

#include <map>
#include <utility>

// Builds one closed shell face by face; edges between the same two vertices are shared.
class ShellBuilder {
 public:
  ShellBuilder();
  int Vertex(const QxgVector3d& p);
  // A coedge from vertex a to b along a straight edge (shared with the coedge from b to a).
  QxSmartPtr<QxCoEdge> Line(int a, int b);
  // A coedge along an edge with its own curve; `withEdge` tells the direction of travel.
  QxSmartPtr<QxCoEdge> Along(QxEdge* edge, bool withEdge, QxgCurve* uv = nullptr, bool withCurve = true);
  // A face of `surface` with one loop of the given coedges.
  QxFace* Face(QxgSurface* surface, std::initializer_list<QxSmartPtr<QxCoEdge>> loop, bool sense = true);
  // A planar face on the polygon of vertices, outward normal x cross y.
  QxFace* Polygon(std::initializer_list<int> vertices, const QxgVector3d& x, const QxgVector3d& y);
  QxBrepData* Finish(bool closed = true);

 private:
  QxSmartPtr<QxBrepData> data_;
  QxSmartPtr<QxShell> shell_;
  std::vector<QxSmartPtr<QxVertex>> vertices_;
  std::map<std::pair<int, int>, QxSmartPtr<QxEdge>> edges_;
};

QxgAxis2Placement Frame(const QxgVector3d& origin, const QxgVector3d& x, const QxgVector3d& z);
QxEdge* CircleEdge(const QxgAxis2Placement& frame, double radius, QxVertex* v = nullptr);
QxgCurve* UVSegment(double u0, double v0, double u1, double v1);

QxSmartPtr<QxBrepData> MakeBox(double a, double b, double c);
// With p-curves, the returning seam's may be given a period ahead, where the loop's first use of
// the seam lies.
QxSmartPtr<QxBrepData> MakeCylinder(double r, double h, bool withUVCurves, bool seamWindowAhead = false);
QxSmartPtr<QxBrepData> MakeCone(double r, double h);
QxSmartPtr<QxBrepData> MakeSphere(
    double r,
    int form);  // 0 loopless, 1 seam with p-curves, 2 two caps, 3 two halves split through the poles
QxSmartPtr<QxBrepData> MakeTorus(double major, double minor);
// The torus as a patch bounded in parameter space and the face round it, whose only loop is
// the patch's hole.
QxSmartPtr<QxBrepData> MakeTorusWithPatch(double major, double minor);
// The torus cut by the rings at latitudes v0 < v1 (radians, either may lie on the seam at pi):
// the band between them and the rest, each bounded by the two circles without p-curves.
QxSmartPtr<QxBrepData> MakeTorusBands(double major, double minor, double v0, double v1);
// The same cut by the meridians at longitudes u0 < u1: the band between them and the rest.
QxSmartPtr<QxBrepData> MakeTorusMeridianBands(double major, double minor, double u0, double u1);
// A block [0,a]x[0,b]x[0,c] with its edge along z at (a, b) rounded with radius rho.
QxSmartPtr<QxBrepData> MakeFilletedBlock(double a, double b, double c, double rho);
