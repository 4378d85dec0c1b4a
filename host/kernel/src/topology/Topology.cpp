// Links between topological objects: counted downward, uncounted upward and between partners.
#include "kernel/topology/QxBrep.h"

#include <algorithm>

// The edge's own interval wins over the curve's; without a curve the empty one comes back.
QxgInterval QxEdge::GetInterval() const {
  if (!interval_.IsEmpty() || curve_.Get() == nullptr) return interval_;
  return curve_->GetInterval();
}

QxCoEdge::~QxCoEdge() {
  LeaveRing();
}

// Partners form a singly linked ring, and a coedge alone points at itself. Finding the predecessor
// means walking round: in A, B, C, removing B starts at C, stops at A and links A to C.
void QxCoEdge::LeaveRing() {
  if (partner_ == this) return;
  QxCoEdge* before = partner_;
  while (before->partner_ != this)
    before = before->partner_;
  before->partner_ = partner_;
  partner_ = this;
}

int QxCoEdge::SetEdge(QxEdge* edge) {
  edge_ = edge;
  return 0;
}

// A vertex set on the coedge itself takes precedence; otherwise the edge's vertices serve, swapped
// when the coedge runs against it.
QxVertex* QxCoEdge::GetStartVertex() const {
  if (start_) return start_.Get();
  if (!edge_) return nullptr;
  return with_edge_ ? edge_->GetStartVertex() : edge_->GetEndVertex();
}

QxVertex* QxCoEdge::GetEndVertex() const {
  if (end_) return end_.Get();
  if (!edge_) return nullptr;
  return with_edge_ ? edge_->GetEndVertex() : edge_->GetStartVertex();
}

void QxCoEdge::AddPartner(QxCoEdge* other) {
  if (other == nullptr || other == this) return;
  // Must come before partner_ is overwritten, or the old ring would still lead here. Joining C to
  // A in the ring A, B then gives A, C, B.
  LeaveRing();
  partner_ = other->partner_;
  other->partner_ = this;
  if (other->edge_) edge_ = other->edge_;
}

// The flags turn the vertices taken from the edge, the swap turns those set here, so start and end
// trade places in both cases.
void QxCoEdge::Reverse() {
  with_edge_ = !with_edge_;
  with_curve_ = !with_curve_;
  std::swap(start_, end_);
}

QxLoop::~QxLoop() {
  // Coedges are counted and may outlive the loop, while their link back is a plain pointer. One
  // since added to another loop keeps that link.
  for (auto& c : coedges_)
    if (c->loop_ == this) c->loop_ = nullptr;
}

int QxLoop::AddCoEdge(QxCoEdge* coedge) {
  if (coedge == nullptr) return 1;
  coedge->loop_ = this;
  coedges_.Add(QxSmartPtr<QxCoEdge>(coedge));
  return 0;
}

// Order and directions must change together for each end to keep meeting the next start: a, b, c
// becomes c, b, a, each reversed. A middle coedge stays in place but still turns.
void QxLoop::Reverse() {
  const std::uint32_t n = coedges_.GetCount();
  for (std::uint32_t i = 0; i < n / 2; ++i)
    std::swap(coedges_[i], coedges_[n - 1 - i]);
  for (auto& c : coedges_)
    c->Reverse();
}

QxFace::~QxFace() {
  // A failed face is destroyed with its coedges: their partners must not point at them.
  for (auto& loop : loops_)
    if (loop->face_ == this) loop->face_ = nullptr;
}

int QxFace::AddLoop(QxLoop* loop) {
  if (loop == nullptr) return 1;
  loop->face_ = this;
  // The code becomes 1 with the reversal, so a loop added again is not turned twice.
  if (loop->GetOrientationCode() == 0) {
    loop->Reverse();
    loop->SetOrientationCode(1);
  }
  loops_.Add(QxSmartPtr<QxLoop>(loop));
  return 0;
}

void QxFace::GetCoEdges(QxTArray<QxCoEdge*>& out) const {
  for (const auto& loop : loops_)
    for (const auto& c : loop->GetCoEdges())
      out.Add(c.Get());
}

QxgBoundingBox2d QxFace::GetParameterBox() const {
  if (!box_.IsEmpty() || !surface_) return box_;
  double b[4];
  surface_->GetParameterBox(b);
  return {b[0], b[1], b[2], b[3]};
}

// Loops and sense flip as one, which keeps the loops' direction consistent with the face normal.
// ComputeClosed relies on this to turn whole faces.
void QxFace::Reverse() {
  for (auto& loop : loops_)
    loop->Reverse();
  sense_ = !sense_;
}

QxShell::~QxShell() {
  for (auto& f : faces_)
    if (f->shell_ == this) f->shell_ = nullptr;
}

// Orientation 0 flips the sense, 2 leaves the decision to ComputeClosed, and other values keep the
// face as given. decide_ grows in step with faces_, since both are read by the same index.
int QxShell::AddFace(QxFace* face, int orientation) {
  if (face == nullptr) return 1;
  face->shell_ = this;
  if (orientation == 0) face->SetSense(!face->GetSense());
  faces_.Add(QxSmartPtr<QxFace>(face));
  decide_.push_back(orientation == 2);
  return 0;
}

int QxConnex::AddShell(QxShell* shell) {
  if (shell == nullptr) return 1;
  shells_.Add(QxSmartPtr<QxShell>(shell));
  return 0;
}

// ---- B-rep data ----

QxBrepData::~QxBrepData() = default;

// A given object is reused with its contents kept and only its kind replaced.
int QxBrepData::Create(QxBrepData* object, int kind, QxBrepData*& out) {
  QxBrepData* data = object != nullptr ? object : new QxBrepData(kind);
  if (data == nullptr) return 1;
  data->kind_ = kind;
  out = data;
  return 0;
}

QxBrepData* QxBrepData::Create(QxBrepData* object, int kind) {
  QxBrepData* out = nullptr;
  return Create(object, kind, out) == 0 ? out : nullptr;
}

int QxBrepData::AddConnex(QxConnex* connex) {
  if (connex == nullptr) return 1;
  connexes_.Add(QxSmartPtr<QxConnex>(connex));
  return 0;
}

int QxBrepData::GetFaceCount() const {
  int n = 0;
  for (const auto& c : connexes_)
    for (const auto& s : c->GetShells())
      n += static_cast<int>(s->GetFaces().GetCount());
  return n;
}

// Appends without clearing out, and the pointers are uncounted, so they last only as long as
// something else holds the faces.
void QxBrepData::GetFaces(QxTArray<QxFace*>& out) const {
  for (const auto& c : connexes_)
    for (const auto& s : c->GetShells())
      for (const auto& f : s->GetFaces())
        out.Add(f.Get());
}

int QxBrepData::CreateBrepModel(int kind, QxBrepModel*& out) {
  auto* model = new QxBrepModel(this);
  if (model == nullptr) return 1;
  model->SetKind(kind);
  out = model;
  return 0;
}

QxBrepModel* QxBrepData::CreateBrepModel(int kind) {
  QxBrepModel* out = nullptr;
  return CreateBrepModel(kind, out) == 0 ? out : nullptr;
}
