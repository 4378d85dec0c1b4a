// Shared state and small helpers of the transmit-file conversion: the session, the per-body
// caches of surfaces and curves, the topology map, and guarded walks over node rings.
#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "convert/XtConvert.h"
#include "kernel/QxObject.h"
#include "kernel/QxValues.h"
#include "kernel/geometry/QxgCurve.h"
#include "kernel/geometry/QxgSurface.h"
#include "kernel/topology/QxBrep.h"
#include "transmit/XtNodes.h"

namespace xtconv {

// Tolerances of the conversion, in kernel lengths.
inline constexpr double kPointTolerance = 5e-9;
inline constexpr double kBrepTolerance = 1e-8;
// Nesting beyond this depth (surfaces on surfaces, patch trees, assemblies) is taken as damage.
inline constexpr int kMaxNesting = 64;

inline bool IsNullReal(double value) {
  return value == kXtNullReal;
}
// A tolerance field that gives a tolerance: neither the null real nor 0.
inline bool GivesTolerance(double value) {
  return !IsNullReal(value) && value != 0.0 && std::isfinite(value);
}
inline QxgVector3d Vec(const XtVec3& v) {
  return {v[0], v[1], v[2]};
}
inline std::uint32_t IndexOf(const xt_node_data* data) {
  return data ? data->index : 0u;
}

// A cached conversion result: the object (null when the conversion failed) and whether the
// kernel object runs against the node's sense.
template <class T>
struct XtCached {
  QxSmartPtr<T> object;
  bool reversed = false;
};

struct XtSessionState {
  double lengthScale = 1.0;
  double modelUnitFactor = 1.0;
  QxModelFile* modelFile = nullptr;
  bool oneBodyPerFace = false;
  bool keepParsedData = false;
  QxLoadReport* report = nullptr;
  const std::int32_t* cancel = nullptr;
  int faceTotal = 0, faceCounter = 0;
  const XtConversionUnits* units = nullptr;
  std::uint16_t layer = 0xFFFF;
};

// Everything that lives for one body: caches, the topology map and the face being made.
struct XtBodyState {
  std::unordered_map<std::uint32_t, XtCached<QxgSurface>> surfaces;
  std::unordered_map<std::uint32_t, XtCached<QxgCurve>> curves;
  std::unordered_set<std::uint32_t> surfacesInProgress, curvesInProgress;
  int depth = 0;
  // Topology node index -> the kernel object made for it (owned by the B-rep).
  std::unordered_map<std::uint32_t, QxMemoryManageableObject*> topology;
  QxBrepData* brep = nullptr;          // the B-rep being filled (not counted)
  QxgSurface* faceSurface = nullptr;   // the surface of the face being made (not counted)
  std::uint32_t faceSurfaceIndex = 0;  // its node
  bool faceOnBlend = false;
  bool topologyOnly = false;
  int lostFaces = 0;
};

XtSessionState& Session();
XtBodyState& Body();
void ClearBodyCaches();

// Sends one numbered conversion message (key "RPARASOLID:<number>") to the host.
void SendXtMessage(bool error, int hostCode, int number, const char* defaultText);

// A walk over a ring of nodes that ends at 0, at a node of another type, or at any node
// already met in this walk (so damaged rings end).
template <class T>
class XtRing {
 public:
  // `next` gives the index after a node.
  template <class Next>
  static std::vector<const T*> Collect(XtPtr first, Next next, std::size_t limit = 1u << 26) {
    std::vector<const T*> out;
    std::unordered_set<XtPtr> seen;
    for (XtPtr index = first; index != 0 && out.size() < limit;) {
      const T* node = XtGet<T>(index);
      if (node == nullptr || !seen.insert(index).second) break;
      out.push_back(node);
      index = next(*node);
    }
    return out;
  }
};

// Recursion guard of one conversion of a node: refuses a node already in progress and nesting
// beyond kMaxNesting.
class XtNestingGuard {
 public:
  XtNestingGuard(std::unordered_set<std::uint32_t>& inProgress, std::uint32_t index)
      : set_(inProgress), index_(index) {
    ok_ = Body().depth < kMaxNesting && set_.insert(index).second;
    if (ok_) ++Body().depth;
  }
  ~XtNestingGuard() {
    if (ok_) {
      set_.erase(index_);
      --Body().depth;
    }
  }
  XtNestingGuard(const XtNestingGuard&) = delete;
  XtNestingGuard& operator=(const XtNestingGuard&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::unordered_set<std::uint32_t>& set_;
  std::uint32_t index_;
  bool ok_;
};

// ---- surfaces (xtreadsurf2) ----
// The cached kernel surface of a surface node (borrowed), and whether it runs against the
// node's sense.
QxgSurface* ConvertXtSurface(const xt_node* record, int* reversed);
QxgSurface* ConvertXtSurfaceCopy(const xt_node* record, int* reversed);
// Normalises N and completes a reference direction X; -1 when N is too short or X cannot be had.
int CompleteXtAxisPair(QxgVector3d& axis, QxgVector3d& reference);
// The range over which a B-spline of these distinct knots and multiplicities is defined.
void ComputeXtKnotRange(const std::vector<int>& multiplicities, const std::vector<double>& knots, int degree,
                        double& start, double& end);

// ---- curves (xtreadcurve2) ----
QxgCurve* ConvertXtCurve(const xt_node* record, int* reversed, bool useCache, bool bounded, double t0,
                         double t1);
// As ConvertXtCurve, a copy the caller may change (owned by the caller: count 0).
QxgCurve* ConvertXtCurveCopy(const xt_node* record, int* reversed, bool useCache, bool bounded, double t0,
                             double t1);
// The parameter-space B-spline of a B_CURVE (2-D form) or its 3-D curve.
QxgCurve* ConvertXtBCurve(const xt_node* record, int form, int* reversed, bool bounded, double t0, double t1,
                          bool applyInterval);
// The first and second vertex of an edge: the `vertex` of its fin and of that fin's other.
bool GetXtEdgeVertices(const XtEdge& edge, const XtVertex*& first, const XtVertex*& second, bool swap);

// ---- topology below the face (xtreadedge2) ----
QxgCurve* ConvertXtEdgeCurve(const XtEdge& edge, int* reversed, bool swap);
// The topology map of the body being made: node index -> kernel object (owned by the B-rep).
void MapXtTopology(std::uint32_t index, QxMemoryManageableObject* object);
template <class T>
T* FindXtTopology(std::uint32_t index) {
  auto& map = Body().topology;
  auto it = map.find(index);
  return it == map.end() ? nullptr : QxDynamicCast<T>(it->second);
}
// Removes a discarded loop's or face's objects (coedges, edges, vertices) from the map.
void ForgetXtLoop(const QxLoop& loop);
void ForgetXtFace(const QxFace& face);
// Fills a kernel loop from a LOOP's fins; 0 when at least one fin converted.
int ConvertXtLoop(QxLoop& loop, const XtLoop& node);

}  // namespace xtconv
