// B-rep topology: vertices, edges, coedges, loops, faces, shells and connexes.
//
// Orientation: a coedge runs with its edge when its edge orientation is set (SetOrientation,
// ComputeOrientation), and with its parameter-space curve when its curve orientation is set
// (GetOrientation). A loop runs with the face on its left seen from outside the body; a face's
// sense tells whether outside is the side its surface's normal points to. Partner and owner
// links are not counted; a coedge leaves its partner ring when it is destroyed. Every topology
// object is an entity: it may carry a graphics record, a name and modeller attributes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/QxEntity.h"
#include "kernel/QxObject.h"
#include "kernel/QxTArray.h"
#include "kernel/QxValues.h"
#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgSurface.h"

class QxLoop;
class QxFace;
class QxShell;

class QxVertex : public QxEntity {
  QX_CLASS(QxVertex, QxClassId::kVertex, QxEntity)

 public:
  explicit QxVertex(const QxgVector3d& point, double tolerance = 0.0)
      : point_(point), tolerance_(tolerance) {}
  QxVertex(const double point[3], double tolerance) : QxVertex(QxgVector3d(point), tolerance) {}
  const QxgVector3d& GetPoint() const { return point_; }
  void GetPoint(double out[3]) const {
    out[0] = point_.x;
    out[1] = point_.y;
    out[2] = point_.z;
  }
  void SetPoint(const QxgVector3d& point) { point_ = point; }
  double GetTolerance() const { return tolerance_; }
  void SetTolerance(double tolerance) { tolerance_ = tolerance; }

 private:
  QxgVector3d point_;
  double tolerance_;
};

// A curve between two vertices. No curve and one vertex: a degenerate edge; no vertices: a
// ring edge. An empty interval means the curve's own.
class QxEdge : public QxEntity {
  QX_CLASS(QxEdge, 1000005, QxEntity)

 public:
  QxEdge() = default;
  QxEdge(QxVertex* start, QxVertex* end, QxgCurve* curve, const QxgInterval& interval = {})
      : start_(start), end_(end), curve_(curve), interval_(interval) {}

  QxgCurve* GetCurve() const { return curve_.Get(); }
  void SetCurve(QxgCurve* curve) { curve_ = curve; }
  QxVertex* GetStartVertex() const { return start_.Get(); }
  QxVertex* GetEndVertex() const { return end_.Get(); }
  void SetStartVertex(QxVertex* v) { start_ = v; }
  void SetEndVertex(QxVertex* v) { end_ = v; }
  // The interval in use: the edge's own, else the curve's.
  QxgInterval GetInterval() const;
  void SetInterval(const QxgInterval& interval) { interval_ = interval; }
  double GetTolerance() const { return tolerance_; }
  void SetTolerance(double tolerance) { tolerance_ = tolerance; }
  bool IsRing() const { return start_.Get() == nullptr && end_.Get() == nullptr; }

 private:
  QxSmartPtr<QxVertex> start_, end_;
  QxSmartPtr<QxgCurve> curve_;
  QxgInterval interval_;
  double tolerance_ = 0.0;
};

class QxCoEdge : public QxEntity {
  QX_CLASS(QxCoEdge, 1000006, QxEntity)

 public:
  QxCoEdge() = default;
  explicit QxCoEdge(QxEdge* edge, bool withEdge = true) : edge_(edge), with_edge_(withEdge) {}
  ~QxCoEdge() override;
  QxCoEdge(const QxCoEdge&) = delete;
  QxCoEdge& operator=(const QxCoEdge&) = delete;

  int SetEdge(QxEdge* edge);
  QxEdge* GetEdge() const { return edge_.Get(); }
  // Whether the coedge runs with its edge.
  void SetOrientation(bool withEdge) { with_edge_ = withEdge; }
  bool ComputeOrientation() const { return with_edge_; }
  // The parameter-space curve on the face's surface, and whether the coedge runs along it.
  void SetUVCurve(QxgCurve* curve) { uv_ = curve; }
  QxgCurve* GetCurve() const { return uv_.Get(); }
  void SetCurveOrientation(bool withCurve) { with_curve_ = withCurve; }
  bool GetOrientation() const { return with_curve_; }

  // Vertices in the coedge's direction: its own when set, else its edge's.
  QxVertex* GetStartVertex() const;
  QxVertex* GetEndVertex() const;
  void SetStartVertex(QxVertex* v) { start_ = v; }
  void SetEndVertex(QxVertex* v) { end_ = v; }

  // Joins `other`'s partner ring and shares its edge.
  void AddPartner(QxCoEdge* other);
  QxCoEdge* GetPartner() const { return partner_ == this ? nullptr : partner_; }
  QxLoop* GetLoop() const { return loop_; }
  void Reverse();

 private:
  friend class QxLoop;
  void LeaveRing();

  QxSmartPtr<QxEdge> edge_;
  QxSmartPtr<QxgCurve> uv_;
  QxSmartPtr<QxVertex> start_, end_;
  bool with_edge_ = true;
  bool with_curve_ = true;
  QxCoEdge* partner_ = this;  // the next coedge of the ring, uncounted
  QxLoop* loop_ = nullptr;    // uncounted
};

class QxLoop : public QxEntity {
  QX_CLASS(QxLoop, 1000007, QxEntity)

 public:
  // Orientation 1: as given; 0: reversed when added to a face; 2: the kernel decides. The code
  // is read only by QxFace::AddLoop; after that the byte is free for the loop's sense.
  explicit QxLoop(int orientation = 1) : orientation_(orientation) {}
  ~QxLoop() override;
  QxLoop(const QxLoop&) = delete;
  QxLoop& operator=(const QxLoop&) = delete;

  int AddCoEdge(QxCoEdge* coedge);
  const QxTArray<QxSmartPtr<QxCoEdge>>& GetCoEdges() const { return coedges_; }
  QxFace* GetFace() const { return face_; }
  int GetOrientationCode() const { return orientation_; }
  void SetOrientationCode(int code) { orientation_ = code; }
  // Turns the loop: the coedges in reverse order, each running the other way.
  void Reverse();

 private:
  friend class QxFace;
  QxTArray<QxSmartPtr<QxCoEdge>> coedges_;
  int orientation_;
  QxFace* face_ = nullptr;  // uncounted
};

class QxFace : public QxEntity {
  QX_CLASS(QxFace, 1000008, QxEntity)

 public:
  QxFace() = default;
  ~QxFace() override;
  QxFace(const QxFace&) = delete;
  QxFace& operator=(const QxFace&) = delete;

  void SetSurface(QxgSurface* surface) { surface_ = surface; }
  QxgSurface* GetSurface() const { return surface_.Get(); }
  int AddLoop(QxLoop* loop);
  const QxTArray<QxSmartPtr<QxLoop>>& GetLoops() const { return loops_; }
  // Every coedge of every loop, in order.
  void GetCoEdges(QxTArray<QxCoEdge*>& out) const;
  // Whether outside is where the surface's normal points.
  bool GetSense() const { return sense_; }
  void SetSense(bool sense) { sense_ = sense; }
  // A face without loops covers this box of its surface.
  void SetParameterBox(const QxgBoundingBox2d& box) { box_ = box; }
  QxgBoundingBox2d GetParameterBox() const;
  // Brings the face up to date after its surface or loops changed. The face caches nothing
  // (its shell orients what was left to the kernel), so there is nothing to do.
  int Update() { return 0; }
  // Turns the face: every loop reversed and the sense flipped.
  void Reverse();
  QxShell* GetShell() const { return shell_; }
  double GetTolerance() const { return tolerance_; }
  void SetTolerance(double tolerance) { tolerance_ = tolerance; }
  // A word the kernel keeps per face; a converter that knows a face has a single loop sets it
  // to 0. Nothing in this kernel reads it.
  std::uint16_t GetLoopWord() const { return loop_word_; }
  void SetLoopWord(std::uint16_t word) { loop_word_ = word; }

 private:
  friend class QxShell;
  QxSmartPtr<QxgSurface> surface_;
  QxTArray<QxSmartPtr<QxLoop>> loops_;
  QxgBoundingBox2d box_;
  double tolerance_ = 0.0;
  std::uint16_t loop_word_ = 1;
  bool sense_ = true;
  QxShell* shell_ = nullptr;  // uncounted
};

class QxShell : public QxEntity {
  QX_CLASS(QxShell, 1000009, QxEntity)

 public:
  explicit QxShell(bool closed = false) : closed_(closed) {}
  ~QxShell() override;
  QxShell(const QxShell&) = delete;
  QxShell& operator=(const QxShell&) = delete;

  // Orientation 1: the face's sense as it is; 0: reversed; 2: the kernel decides.
  int AddFace(QxFace* face, int orientation = 1);
  const QxTArray<QxSmartPtr<QxFace>>& GetFaces() const { return faces_; }
  // Decides whether the shell is closed: every edge used twice (a seam twice in one face), and
  // free boundaries that meet geometrically within 0.001; seams and poles count as closed.
  // Faces whose orientation was left to the kernel are then oriented outwards.
  int ComputeClosed();
  bool IsClosed() const { return closed_; }
  void SetClosed(bool closed) { closed_ = closed; }
  // How many pairs of free boundaries the last ComputeClosed compared point by point: a
  // measure of its work, which stays proportional to the number of boundaries.
  std::size_t GetBoundaryComparisons() const { return comparisons_; }

 private:
  QxTArray<QxSmartPtr<QxFace>> faces_;
  std::vector<bool> decide_;  // per face: orientation left to the kernel
  bool closed_;
  std::size_t comparisons_ = 0;
};

class QxConnex : public QxEntity {
  QX_CLASS(QxConnex, 1000010, QxEntity)

 public:
  int AddShell(QxShell* shell);
  const QxTArray<QxSmartPtr<QxShell>>& GetShells() const { return shells_; }

 private:
  QxTArray<QxSmartPtr<QxShell>> shells_;
};

// Whether a face's surface must keep its seam where it is; the stand-in kernel lets every seam
// move, so it answers false.
inline bool QxKernelImport4780(const QxFace*) {
  return false;
}
