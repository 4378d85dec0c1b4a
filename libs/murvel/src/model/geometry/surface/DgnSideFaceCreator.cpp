/*
 * Builds the side faces of an extrusion from records of four edges, each face bounded by its own
 * loop. CreateSideFaces obtains the records, CreateSideFace chooses a plane, a swept B-spline or a
 * cylinder by the class of the generating element, and AddSideFaceLoop then bounds the surface
 * with the record's edges. Neighbouring records share a side edge, and handler_ links the coedges
 * that the two faces put on it, so one handler must serve all faces that are to be joined.
 */
#include "murvel/model/geometry/surface/DgnSideFaceCreator.h"

#include <cmath>

#include "kernel/topology/QxFaceBuilders.h"
#include "murvel/model/geometry/topology/DgnNormalFromLoopComputer.h"
#include "murvel/utils/MurvelTools.h"

namespace murvel::model::geometry::surface {
namespace {

// Compared with squared lengths, so vectors up to a length of 1e-12 count as zero.
constexpr double kZeroSquared = 1e-24;
// Beyond this |Z x e| the extrusion is oblique to the arc's plane: a right cylinder would miss
// the arc's own edges.
constexpr double kObliqueBound = 0.001;

// Start and End do not test for null; the edge and its vertex must exist before the call.
QxgVector3d Start(const QxSmartPtr<QxEdge>& edge) {
  return edge->GetStartVertex()->GetPoint();
}
QxgVector3d End(const QxSmartPtr<QxEdge>& edge) {
  return edge->GetEndVertex()->GetPoint();
}

}  // namespace

DgnError DgnSideFaceCreator::CreateSideFaces(const wireframe::ElementEdgeList& generating,
                                             const wireframe::EdgeList& projected,
                                             std::vector<QxSmartPtr<QxFace>>& faces) const {
  std::vector<curve::DgnSideFaceEdges> records;
  DGN_TRY(edges_.CreateSideEdges(generating, projected, records));
  DgnError result = kSuccess;
  for (const curve::DgnSideFaceEdges& record : records) {
    QxSmartPtr<QxFace> face;
    // One failed face does not stop the others. The last error is returned while faces still
    // receives each face that worked, so an error does not mean an empty list.
    if (DgnError made = CreateSideFace(record, face); !made.IsOk()) {
      result = made;
    } else if (face) {
      faces.push_back(std::move(face));
    }
  }
  return result;
}

DgnError DgnSideFaceCreator::CreateSideFace(const curve::DgnSideFaceEdges& record,
                                            QxSmartPtr<QxFace>& face) const {
  if (!record.generating) {
    Count(Problem::NullGeneratingEdgeForSideFace);
    return kNullPointer;
  }
  const DGNElemCore* element = record.generating->element.get();
  QxSmartPtr<QxFace> made;
  // This value remains for an element class that has no branch below.
  DgnError result = kDgnNotImplementedGeometry;
  // An edge without a source element is treated like a straight one.
  if (!element || element->IsKindOf(DgnClass::DGNElemMultiPoint)) {
    result = CreatePlanarSideFace(record, made);
  } else if (element->IsKindOf(DgnClass::DGNElemBSplineCurveHeader)) {
    result = CreateBSplineSideFace(record, made);
  } else if (element->IsKindOf(DgnClass::DGNElemArc)) {
    result = CreateCylindricalSideFace(record, made);
  }
  if (!result.IsOk() || !made) return result;
  // A face without its loop would enter the model unbounded.
  DGN_TRY(AddSideFaceLoop(record, made));
  // The output is set only once the loop is in place, so a failed loop leaves the caller's face as
  // it was.
  face = made;
  return kSuccess;
}

// The face builders and the loop builder call this first, because they follow the edge and vertex
// pointers directly.
DgnError DgnSideFaceCreator::CheckSideFaceEdges(const curve::DgnSideFaceEdges& record) const {
  if (!record.generating) {
    Count(Problem::NullSideFaceEdgesRecord);
    return kNullPointer;
  }
  const QxSmartPtr<QxEdge>& generating = record.generating->edge;
  if (!generating) {
    Count(Problem::NullSideFaceGeneratingEdge);
    return kNullPointer;
  }
  if (!generating->GetStartVertex()) {
    Count(Problem::NullStartVertexForGeneratingEdgeOfSideFace);
    return kNullPointer;
  }
  if (!generating->GetEndVertex()) {
    Count(Problem::NullEndVertexForGeneratingEdgeOfSideFace);
    return kNullPointer;
  }
  if (!record.nextSide) {
    Count(Problem::NullNextSideEdgeForSideFace);
    return kNullPointer;
  }
  if (!record.nextSide->GetStartVertex()) {
    Count(Problem::NullStartVertexForNextSideEdgeOfSideFace);
    return kNullPointer;
  }
  if (!record.nextSide->GetEndVertex()) {
    Count(Problem::NullEndVertexForNextSideEdgeOfSideFace);
    return kNullPointer;
  }
  if (!record.projected) {
    Count(Problem::NullProjectedEdgeForSideFace);
    return kNullPointer;
  }
  if (!record.previousSide) return kNullPointer;
  return kSuccess;
}

DgnError DgnSideFaceCreator::CreatePlanarSideFace(const curve::DgnSideFaceEdges& record,
                                                  QxSmartPtr<QxFace>& face) const {
  DGN_TRY(CheckSideFaceEdges(record));
  const QxSmartPtr<QxEdge>& generating = record.generating->edge;
  // orientation_ turns the normal round by reversing u. With the edge along (1, 0, 0) and the side
  // along (0, 0, 1), u x v is (0, -1, 0) when it is set and (0, 1, 0) when it is not.
  const QxgVector3d u =
      orientation_ ? End(generating) - Start(generating) : Start(generating) - End(generating);
  const QxgVector3d v = End(record.nextSide) - Start(record.nextSide);
  QxgVector3d n;
  // The cross product vanishes when an edge has no length or the side runs parallel to the
  // generating edge; no plane is defined then.
  if (!topology::NormalizeVector3d(u.Cross(v), n, nullptr, kZeroSquared)) {
    Count(Problem::FailureToNormalizeNormalVectorOfPlanarSideFace);
    return kDgnFailedToBuildGeometry;
  }
  face.Reset();
  if (QxCreatePlanarSideFace(Start(generating), n, face) != 0) {
    Count(Problem::PlanarSideFaceCreationFailure);
    return kDgnFailedToBuildGeometry;
  }
  return kSuccess;
}

DgnError DgnSideFaceCreator::CreateBSplineSideFace(const curve::DgnSideFaceEdges& record,
                                                   QxSmartPtr<QxFace>& face) const {
  DGN_TRY(CheckSideFaceEdges(record));
  const QxSmartPtr<QxEdge>& generating = record.generating->edge;
  // The sweep vector is the way from the start of the generating edge to the start of its
  // projected copy, so it carries both direction and length.
  const QxgVector3d d = Start(record.projected) - Start(generating);
  face.Reset();
  if (QxCreateBSplineSideFace(generating->GetCurve(), d, face) != 0) {
    Count(Problem::BSplineFaceCreationFailure);
    return kDgnFailedToBuildGeometry;
  }
  return kSuccess;
}

DgnError DgnSideFaceCreator::GeneratingArc(const curve::DgnSideFaceEdges& record,
                                           const DGNElemArc*& arc) const {
  const DGNElemCore* element = record.generating->element.get();
  if (!element) {
    Count(Problem::NullGeneratingElementForSideFaceOfExtrusion);
    return kNullPointer;
  }
  // The cast result is tested because the caller uses arc without a test of its own.
  arc = dynamic_cast<const DGNElemArc*>(element);
  if (!arc) {
    Count(Problem::UnexpectedNonArcElementForCreatingCylindricalSideFace);
    return kNullPointer;
  }
  return kSuccess;
}

DgnError DgnSideFaceCreator::ArcAxes(const DGNElemArc& arc, QxgVector3d& x, QxgVector3d& z) const {
  const QxgAxis2Placement placement = utils::MurvelTools::ArcPlacement(arc);
  if (!topology::NormalizeVector3d(placement.xAxis, x, nullptr, kZeroSquared)) {
    Count(Problem::FailureToNormalizeXVectorOfRotationMatrix);
    return kDgnFailedToBuildGeometry;
  }
  if (!topology::NormalizeVector3d(placement.zAxis, z, nullptr, kZeroSquared)) {
    Count(Problem::FailureToNormalizeZVectorOfRotationMatrix);
    return kDgnFailedToBuildGeometry;
  }
  return kSuccess;
}

DgnError DgnSideFaceCreator::CreateCylindricalSideFace(const curve::DgnSideFaceEdges& record,
                                                       QxSmartPtr<QxFace>& face) const {
  DGN_TRY(CheckSideFaceEdges(record));
  const DGNElemArc* arc = nullptr;
  DGN_TRY(GeneratingArc(record, arc));
  QxgVector3d x, z;
  DGN_TRY(ArcAxes(*arc, x, z));
  double centre[3];
  utils::MurvelTools::ToKernelPoint(centre, arc->origin);
  const QxgVector3d c(centre);
  double s = utils::MurvelTools::ToRadians(arc->startAngle);
  // The sweep is added in the arc's own unit before the conversion. A negative sweep makes t
  // smaller than s, and reversed records that below.
  double t = utils::MurvelTools::ToRadians(arc->startAngle + arc->sweepAngle);
  const double a = arc->primaryAxis, b = arc->secondaryAxis;
  const QxgVector3d d = Start(record.projected) - Start(record.generating->edge);
  QxgVector3d e;
  const QxgVector3d zero;
  topology::NormalizeVector3d(d, e, &zero, kZeroSquared);
  // For unit vectors this length is the sine of the angle between them, so the bound is about 0.06
  // degrees. It is also near 0 when e points against z, which is why h can be negative further
  // down.
  if (z.Cross(e).Length() > kObliqueBound) return CreateBSplineSideFace(record, face);
  // An ellipse is only counted here and then built with radius a. For a = 10 and b = 9.5 the ratio
  // differs from 1 by about 0.053, which is compared with ellipseTolerance_.
  if (std::fabs(1.0 - a / b) > ellipseTolerance_) {
    Count(Problem::UnsupportedEllipticalFaceApproximatedByCylindricalFace);
  }
  face.Reset();
  double h = z.Dot(d);
  bool reversed = arc->sweepAngle < 0;
  // When the sweep runs against z, the axis from c to top points the other way, and the same arc
  // is measured with opposite signs about it. Angles of 30 and 90 degrees become -30 and -90, and
  // the face sense flips with them.
  if (h < 0) {
    h = -h;
    s = -s;
    t = -t;
    reversed = !reversed;
  }
  // e already points along the sweep, so h must be positive here. For d = (0, 0, -5) and z = (0,
  // 0, 1), h turns from -5 to 5 and top is c + (0, 0, -5), on the projected side.
  const QxgVector3d top = c + e * h;
  const QxConeRecord cylinder{{x.x, x.y, x.z}, {top.x, top.y, top.z}, {c.x, c.y, c.z}, a, a, s, t};
  QxCylinderFaceBuilder builder;
  builder.reversed = reversed ? 1 : 0;
  if (builder.CreateFace(face, cylinder) != 0) {
    Count(Problem::CylindricalFaceCreationFailure);
    return kDgnFailedToBuildGeometry;
  }
  return kSuccess;
}

DgnError DgnSideFaceCreator::AddSideFaceLoop(const curve::DgnSideFaceEdges& record,
                                             const QxSmartPtr<QxFace>& face) const {
  QxSmartPtr<QxLoop> loop;
  if (DgnError result = CreateSideFaceLoop(record, loop); !result.IsOk()) {
    Count(Problem::LoopCreationFailureForSideFace);
    return result;
  }
  if (!loop) {
    Count(Problem::NullLoopForSideFace);
    return kNullPointer;
  }
  if (face->AddLoop(loop.Get()) != 0) {
    Count(Problem::FailureToAddLoopToSideFace);
    return kDgnFailedToBuildGeometry;
  }
  return kSuccess;
}

DgnError DgnSideFaceCreator::CreateSideFaceLoop(const curve::DgnSideFaceEdges& record,
                                                QxSmartPtr<QxLoop>& loop) const {
  DGN_TRY(CheckSideFaceEdges(record));
  // The four uses form one closed walk: along the generating edge, up the next side edge, back
  // along the projected edge and down the previous side edge. Side edges run from generating to
  // projected, so the last two need the reverse sense. Changing the order or a flag breaks the
  // chain.
  const std::pair<const QxSmartPtr<QxEdge>*, bool> uses[4] = {{&record.generating->edge, true},
                                                              {&record.nextSide, true},
                                                              {&record.projected, false},
                                                              {&record.previousSide, false}};
  loop = new QxLoop(0);
  if (!handler_) {
    Count(Problem::UnexpectedErrorWhileCreatingSideFaceLoop);
    return kNullPointer;
  }
  for (const auto& [edge, withEdge] : uses) {
    QxSmartPtr<QxCoEdge> coedge(new QxCoEdge());
    if (coedge->SetEdge(edge->Get()) != 0) {
      Count(Problem::SideFaceCoedgeEdgeNotSet);
      return kDgnFailedToBuildGeometry;
    }
    // A shared side edge comes here twice, forward as nextSide of one face and backward as
    // previousSide of its neighbour. The second call makes the two coedges partners.
    handler_->RegisterCoEdge(*edge, coedge);
    coedge->SetOrientation(withEdge);
    if (loop->AddCoEdge(coedge.Get()) != 0) {
      Count(Problem::SideFaceCoedgeNotAdded);
      return kDgnFailedToBuildGeometry;
    }
  }
  return kSuccess;
}

}  // namespace murvel::model::geometry::surface
