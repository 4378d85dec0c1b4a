// Kernel curves and edges of design-file boundary elements. Edges made by one creator share a
// vertex wherever their end points are exactly equal, so that the faces of one body meet.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "dgn/DgnElements.h"
#include "kernel/topology/QxTopology.h"
#include "murvel/model/geometry/wireframe/DgnElemArcReader.h"
#include "murvel/model/geometry/wireframe/DgnElemBSplineCurveReader.h"
#include "murvel/utils/DgnPerFileLogger.h"

namespace murvel::model::geometry::topology {
class DgnToleranceChecker;
}

namespace murvel::model::geometry::wireframe {

using EdgeList = std::vector<QxSmartPtr<QxEdge>>;

// One edge and the element it came from (none for a closing segment).
struct DgnElementEdge {
  QxSmartPtr<QxEdge> edge;
  DgnElementPtr element;
};
using ElementEdgeList = std::vector<DgnElementEdge>;

class DgnEdgesFromCurvesCreator {
 public:
  // An edge over the curve's own interval between the vertices of its end points.
  DgnError CreateEdge(const QxSmartPtr<QxgCurve>& curve, QxSmartPtr<QxEdge>& edge);
  // Every curve in order; the result is the code of the last failure.
  DgnError CreateEdges(const CurveList& curves, EdgeList& edges);
  QxSmartPtr<QxVertex> GetVertex(const QxgVector3d& point);

 private:
  // Exact comparison: only identical points share a vertex (0.0 and -0.0 are one value). A hash
  // keeps the look-up constant for line strings of many vertices.
  struct PointHash {
    std::size_t operator()(const QxgVector3d& p) const;
  };
  struct PointEqual {
    bool operator()(const QxgVector3d& a, const QxgVector3d& b) const {
      return a.x == b.x && a.y == b.y && a.z == b.z;
    }
  };
  std::unordered_map<QxgVector3d, QxSmartPtr<QxVertex>, PointHash, PointEqual> vertices_;
};

class DgnWireframeCreator : public utils::DgnPerFileLoggerHolder {
 public:
  DgnWireframeCreator(utils::DgnPerFileLogger* logger, const topology::DgnToleranceChecker* checker,
                      bool closing, std::shared_ptr<DgnEdgesFromCurvesCreator> edges)
      : DgnPerFileLoggerHolder(logger),
        arcs_(logger),
        bsplines_(logger),
        checker_(checker),
        closing_(closing),
        edges_(std::move(edges)) {}

  DgnError CreateElementCurves(const DGNElemCore& element, CurveList& curves) const;
  DgnError CreateNestedCurves(const DGNElemCore& element, CurveList& curves) const;
  DgnError CreateElementEdges(const DGNElemCore& element, EdgeList& edges) const;
  DgnError CreateElementEdgesWithSource(const DgnElementPtr& element, ElementEdgeList& edges) const;
  DgnError CreateEdgesWithSources(const DgnElementList& elements, ElementEdgeList& edges) const;
  // As CreateEdgesWithSources; a boundary of three edges is brought into order and, with the
  // closing flag, closed by a straight edge.
  DgnError CreateFaceEdgesWithSources(const DgnElementList& elements, ElementEdgeList& edges) const;
  DgnError CreateFaceEdges(const DgnElementList& elements, EdgeList& edges) const;
  DgnError CreateLineCurve(const QxgVector3d& start, const QxgVector3d& end,
                           QxSmartPtr<QxgCurve>& curve) const;

  DgnEdgesFromCurvesCreator& Edges() const { return *edges_; }

 private:
  DgnError CreatePolylineCurves(const DGNElemMultiPoint& element, CurveList& curves) const;
  DgnError CloseThreeEdges(ElementEdgeList& edges) const;

  DgnElemArcReader arcs_;
  DgnElemBSplineCurveReader bsplines_;
  const topology::DgnToleranceChecker* checker_;
  bool closing_;
  std::shared_ptr<DgnEdgesFromCurvesCreator> edges_;
};

}  // namespace murvel::model::geometry::wireframe
