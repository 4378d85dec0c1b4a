// Area and volume contribution of a trimmed face, by boundary integrals in its surface's
// parameter space. The kernel orients shells with it; the host measures bodies with it.
#pragma once

#include "kernel/topology/QxTopology.h"

#include <array>
#include <compare>
#include <map>
#include <vector>

struct QxFaceIntegrals {
  double area = 0.0;
  // The flux of (x - centre) / 3 through the face towards its outside: summed over a closed
  // shell, the enclosed volume (positive when the faces point outwards).
  double volume = 0.0;
  // +1 when the loops run counter-clockwise in parameter space (the face on their left seen
  // from the side the surface's parameters make its normal), -1 when clockwise, 0 without loops.
  int loopSign = 0;
};

// Whether a surface's own normal runs against the one its parameters give (Su x Sv): a reversed
// surface keeps its parameters, except a blend, whose reversal swaps its sides (v to 1 - v) and
// so turns Su x Sv itself.
bool QxIsNormalTurned(const QxgSurface& surface);

// The points and first derivatives of edge curves at the parameters that the integrals take
// along them, kept for the edge's other face: integrating a whole body, each edge's curve is
// evaluated once. An entry goes with its second use, and the table is emptied when it holds
// kLimit, which bounds it.
struct QxEdgeNodes {
  struct Key {
    const QxgCurve* curve;
    double start, end;
    int panels;
    // NOLINTNEXTLINE(modernize-use-nullptr): the check takes the defaulted comparison's own 0 for a pointer
    auto operator<=>(const Key&) const = default;
  };
  static constexpr std::size_t kLimit = 2048;
  // By parameter, from the interval's start.
  std::map<Key, std::vector<std::array<QxgVector3d, 2>>> entries;
};

// Integrates the face mapped by `map` (x' = L x + t; a mirror does not turn the volume's sign).
// Seams, poles, ring edges and faces without loops are handled; coedges without a
// parameter-space curve are followed by inverting their edge's points onto the surface.
// Answers 0, or non-zero when the face has no surface or its boundary cannot be followed.
// `shared`, when given, keeps the edges' nodes for the other faces of the same body.
int QxIntegrateFace(const QxFace& face, const QxMatrix& map, const QxgVector3d& centre, QxFaceIntegrals& out,
                    QxEdgeNodes* shared = nullptr);

// The face's loopSign alone (as QxIntegrateFace gives it), without integrating over a plane: there
// the loops' vector area decides it. Answers 0, or non-zero where QxIntegrateFace would fail.
int QxLoopSign(const QxFace& face, int& sign);

// The loops of a face in its surface's parameter space, lifted to be continuous across seams:
// for each loop points along it in order (first to last coedge) and its winding in u and v,
// in whole periods. For tests and orientation decisions.
struct QxParameterLoop {
  std::vector<std::array<double, 2>> points;
  int windingU = 0, windingV = 0;
};
int QxGetParameterLoops(const QxFace& face, std::vector<QxParameterLoop>& out);
