/*
 * Turns points, edges and DGN element data into kernel items, matrices and placements, and labels
 * kernel entities with their element's name and ids. The item makers return 0 or an error code and
 * assign their output only once everything has succeeded, so a failure leaves the caller's item as
 * it was. The matrix helpers fill the caller's object and return it. An arc's placement runs
 * through them: quaternion to rotation, rotation and centre to matrix, matrix to axis placement.
 */
#include "murvel/utils/MurvelTools.h"

#include <numbers>
#include <string>

#include "dgn/DGNElemCore.h"
#include "dgn/DgnElements.h"
#include "dgn/DgnRecords.h"
#include "kernel/geometry/QxgCurve.h"
#include "murvel/plugin/HostMessages.h"
#include "murvel/utils/Problems.h"
#include "src/plugin/PluginState.h"

namespace murvel::utils::MurvelTools {
namespace {

constexpr const char16_t* kSourcePath = u"murvel/utils/MurvelTools.cpp";
constexpr int kEmptyEdge = 200;
// Where a failing edge is recorded (kept stable for whoever reads the kernel's error record).
constexpr int kLineEdge = 155, kLineEmptyEdge = 171, kLineAddItem = 173, kLineSingleEdge = 181;

// The shared wide name of an element type (see PluginState::typeNames).
QxWideString WideTypeName(const TString& name) {
  auto& names = detail::State().typeNames;
  std::string key(name.View());
  if (const auto found = names.find(key); found != names.end()) return found->second;
  QxWideString wide(name);
  // Once the table is full, further names are still converted on each call but no longer stored.
  if (names.size() < detail::kMaxSharedTypeNames) names.emplace(std::move(key), wide);
  return wide;
}

}  // namespace

int CreateLineSegmentItem(const double p1[3], const double p2[3], QxSmartPtr<QxRepresentationItem>& item) {
  QxgCurve* made = nullptr;
  int status = QxgCurve::CreateLineThroughPoints(QxgVector3d(p1), QxgVector3d(p2), 3, made);
  // Takes hold of the curve before the status check, so that the early returns release it too.
  QxSmartPtr<QxgCurve> line(made);
  if (status != 0 || !line) {
    SendNotice(Notice::LineSegmentNotCreated);
    // A status of 0 without a curve becomes 1, so the caller never sees success without an item.
    return status != 0 ? status : 1;
  }
  const QxgInterval interval(0.0, 1.0);
  QxSmartPtr<QxRepresentationItem> madeItem;
  status = QxCreateCurveItem(line.Get(), &interval, 0, madeItem);
  if (status != 0) {
    SendNotice(Notice::LineSegmentCurveNotCreated);
    return status;
  }
  item = madeItem;
  return 0;
}

int CreateCurveItemFromEdge(const QxSmartPtr<QxEdge>& edge, QxSmartPtr<QxRepresentationItem>& item) {
  // Not recorded here, unlike a failed curve item; CreateCurveItemFromEdges tests for null edges
  // itself so that it can record them.
  if (!edge) return kEmptyEdge;
  QxgCurve* curve = edge->GetCurve();
  const QxgInterval interval = curve ? curve->GetInterval() : QxgInterval();
  QxSmartPtr<QxRepresentationItem> made;
  const int status = QxCreateCurveItem(curve, &interval, 0, made);
  if (status != 0) {
    QxgReportError(status, kSourcePath, kLineEdge, 0);
    return status;
  }
  item = made;
  return 0;
}

int CreateCurveItemFromEdges(const std::vector<QxSmartPtr<QxEdge>>& edges,
                             QxSmartPtr<QxRepresentationItem>& item) {
  // Success with nothing made: item keeps its former value, so a result of 0 does not prove that
  // it was set.
  if (edges.empty()) return 0;
  if (edges.size() == 1) {
    if (!edges.front()) {
      QxgReportError(kEmptyEdge, kSourcePath, kLineSingleEdge, 0);
      return kEmptyEdge;
    }
    // A single edge gives a plain curve item, not a set of one. Its failure is recorded twice,
    // under the line of the edge and then under this one.
    const int status = CreateCurveItemFromEdge(edges.front(), item);
    if (status != 0) QxgReportError(status, kSourcePath, kLineSingleEdge, 0);
    return status;
  }
  QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
  if (!set) return kEmptyEdge;
  for (const QxSmartPtr<QxEdge>& edge : edges) {
    if (!edge) {
      QxgReportError(kEmptyEdge, kSourcePath, kLineEmptyEdge, 0);
      return kEmptyEdge;
    }
    QxSmartPtr<QxRepresentationItem> part;
    // No second record is made here, because the call has already recorded its failure. The parts
    // gathered so far go with the set.
    if (const int status = CreateCurveItemFromEdge(edge, part); status != 0) return status;
    if (const int status = set->AddItem(part.Get()); status != 0) {
      QxgReportError(status, kSourcePath, kLineAddItem, 0);
      return status;
    }
  }
  item = QxSmartPtr<QxRepresentationItem>(set);
  return 0;
}

double* RotatePoint(double out[3], const QxMatrix& m, const double p[3]) {
  // Copying the point first lets out and p be the same array. The translation in m[12] to m[14] is
  // not added: (1, 0, 0) gives m[0], m[1], m[2].
  const double x = p[0], y = p[1], z = p[2];
  for (int i = 0; i < 3; ++i)
    out[i] = x * m[i] + y * m[4 + i] + z * m[8 + i];
  return out;
}

void QuaternionToRotation(const double q[4], double r[9]) {
  // The scalar part comes first, and q must have unit length, since nothing is normalised here. A
  // quarter turn about z has w = z = 0.7071, so r[1] = 1 and r[3] = -1: the first three values are
  // the turned x axis.
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  r[0] = w * w + x * x - y * y - z * z;
  r[1] = 2.0 * (x * y + w * z);
  r[2] = 2.0 * (x * z - w * y);
  r[3] = 2.0 * (x * y - w * z);
  r[4] = w * w - x * x + y * y - z * z;
  r[5] = 2.0 * (y * z + w * x);
  r[6] = 2.0 * (x * z + w * y);
  r[7] = 2.0 * (y * z - w * x);
  r[8] = w * w - x * x - y * y + z * z;
}

QxMatrix& MatrixFromQuaternion(QxMatrix& out, const double q[4], const double origin[3]) {
  double r[9];
  QuaternionToRotation(q, r);
  // The transposed rotation, and 4.0 as the last value, as stored files expect.
  const double values[16] = {r[0], r[3], r[6], 0.0, r[1],      r[4],      r[7],      0.0,
                             r[2], r[5], r[8], 0.0, origin[0], origin[1], origin[2], 4.0};
  out = QxMatrix(values);
  return out;
}

QxMatrix& MatrixFromRotationAndOrigin(QxMatrix& out, const double rot[9], const DGNPoint& origin) {
  // Here the origin is the fourth value of each row, whereas the flat array in
  // MatrixFromQuaternion holds it at 12 to 14.
  const QxMatrix::Rows rows{{rot[0], rot[1], rot[2], origin.x, rot[3], rot[4], rot[5], origin.y, rot[6],
                             rot[7], rot[8], origin.z, 0.0, 0.0, 0.0, 1.0}};
  out = QxMatrix(rows);
  return out;
}

QxMatrix& MatrixFrom3x4(QxMatrix& out, const double values[12]) {
  QxMatrix::Rows rows{};
  for (int i = 0; i < 12; ++i)
    rows.values[i] = values[i];
  // The twelve inputs fill the first three rows; with the zeros from the initialisation this
  // completes the last row as 0, 0, 0, 1.
  rows.values[15] = 1.0;
  out = QxMatrix(rows);
  return out;
}

double* ToKernelPoint(double out[3], const DGNPoint& point) {
  out[0] = point.x;
  out[1] = point.y;
  out[2] = point.z;
  return out;
}

QxgAxis2Placement ArcPlacement(const DGNElemArc& arc) {
  double centre[3];
  ToKernelPoint(centre, arc.origin);
  QxMatrix matrix;
  MatrixFromQuaternion(matrix, arc.quaternion.data(), centre);
  QxgAxis2Placement placement;
  QxMatrixToAxisPlacement(matrix, placement, nullptr, true);
  return placement;
}

double ToRadians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

void SetEntityNameAndIds(QxEntity& entity, const DGNElemCore& element) {
  QxGraphics* graphics = entity.GetGraphics();
  // An entity without a graphics record is left unlabelled.
  if (graphics == nullptr) return;
  const TString name = element.GetTypeName();
  graphics->name = name.IsEmpty() ? QxWideString() : WideTypeName(name);
  graphics->id = element.elementOrdinal;
  // An id of -1 means none, and secondId then keeps its value. Otherwise the low 32 bits are kept:
  // 0x100000005 would give 5.
  if (element.elementHeader.elementId != -1) {
    graphics->secondId = static_cast<std::uint32_t>(element.elementHeader.elementId & 0xFFFFFFFF);
  }
}

}  // namespace murvel::utils::MurvelTools
