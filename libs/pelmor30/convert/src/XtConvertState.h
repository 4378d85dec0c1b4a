// Shared state and small helpers of the transmit-file conversion: its process-wide state in one
// struct (the session, the body being made with its caches and topology map, the caches of one
// conversion and the debug switches), and guarded walks over node rings.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "XtMessages.h"
#include "base/IoAndProgress.h"
#include "convert/XtConvert.h"
#include "kernel/QxEntity.h"
#include "kernel/QxObject.h"
#include "kernel/QxTHashMap.h"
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

// The conversion's tables by XT index (or by index pair, or by kernel object): chained maps that
// grow with the largest body and are cleared in time proportional to their entries.
inline constexpr std::uint32_t kXtTableBuckets = 61;
inline constexpr int kXtTableBlock = 64;
template <class K, class V, class Hash = QxIndexHash>
struct XtTable : QxTHashMap<K, V, Hash> {
  XtTable() : QxTHashMap<K, V, Hash>(kXtTableBuckets, kXtTableBlock, QxHashTableSize::Grows) {}
};
template <class V>
using XtIndexMap = XtTable<std::uint32_t, V>;
using XtIndexSet = XtIndexMap<QxNoValue>;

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
  // XT indexes of the ATTRIB_DEF nodes of the system attributes, found by name (0: not yet).
  std::array<std::uint64_t, 8> attribDefs{};
};

// Everything that lives for one body: caches, the topology map and the face being made.
struct XtBodyState {
  XtIndexMap<XtCached<QxgSurface>> surfaces;
  XtIndexMap<XtCached<QxgCurve>> curves;
  XtIndexSet surfacesInProgress, curvesInProgress;
  int depth = 0;
  // Topology node index -> the kernel object made for it (owned by the B-rep).
  XtIndexMap<QxMemoryManageableObject*> topology;
  // Kernel object -> the index it was last mapped under, so that forgetting an object costs one
  // look-up instead of a scan of the map. Entries whose index now maps to another object are
  // stale and ignored; the table restarts whenever the map was emptied.
  XtTable<const QxMemoryManageableObject*, std::uint32_t, QxPointerHash> topologyIndexes;
  QxBrepData* brep = nullptr;          // the B-rep being filled (not counted)
  QxgSurface* faceSurface = nullptr;   // the surface of the face being made (not counted)
  std::uint32_t faceSurfaceIndex = 0;  // its node
  bool faceOnBlend = false;
  bool topologyOnly = false;
  int lostFaces = 0;
  // Answers of the geometry comparison per index pair (first index in the high half).
  XtTable<std::uint64_t, bool> equalities;
  // The surface nodes of the faces on both sides of the edge whose curve is being made.
  std::uint32_t edgeSideSurfaces[2] = {0, 0};
  // While set, intersection curves take neither the blend-boundary route nor the cache.
  bool skipBlendBoundRoute = false;
  // The rolling-ball blend nodes made whose supports do not hold the ball.
  XtIndexSet blendsWithoutBall;
  // The rolling-ball blends made, by spine node, so that a later blend of equal definition is
  // made on the same supports and shares the fit of its contacts.
  struct MadeBlend {
    std::uint32_t index = 0;  // the blend's node
    QxSmartPtr<QxgSurface> blend, support[2];
  };
  XtIndexMap<std::vector<MadeBlend>> blendsBySpine;
  // Blend node -> the node of the blend made before whose definition it shares.
  XtIndexMap<std::uint32_t> sameBlends;
  // The style shared by every face made so far (0xFFFE before the first face);
  // `commonFaceStyleOn` drops when two faces differ.
  bool commonFaceStyleOn = true;
  int commonFaceStyle = 0xFFFE;
};

// The caches of one conversion (from its PelmorInitializer to the end of it). The part cache
// (XtPartCache) holds the occurrence made for each part node (the `part` of an INSTANCE), so that
// a part instanced several times anywhere in the file is converted once; the assemblies being
// converted live beside it.
struct XtConversionCaches {
  int initializers = 0;  // living PelmorInitializer objects
  XtIndexMap<QxSmartPtr<QxProductOccurrence>> parts;
  XtIndexSet assembliesInProgress;
};

// Which debug statistics are sent: every name once ("VEXO_DEBUG_STATISTICS"), every report
// ("..._VERBOSE"), or the names that begin with a given prefix ("..._<prefix>").
class XtDebugStatisticsSettings {
 public:
  explicit XtDebugStatisticsSettings(const std::vector<std::string>& variables);
  // Whether a statistic of this name is sent now (a first report in report-all mode is noted).
  bool Passes(std::string_view name);

 private:
  void Consider(std::string_view name);

  bool reportAll_ = false;
  bool verbose_ = false;
  std::vector<std::string> prefixes_;
  std::vector<std::string> reported_;  // sorted
};

// The debug switches, set by the environment's variable names when the library is loaded.
struct XtDebugSwitches {
  explicit XtDebugSwitches(const std::vector<std::string>& variables);

  bool curveStatistics;
  bool debugStatistics;
  bool unitTests;
  bool insideUnitTest = false;
  XtDebugStatisticsSettings settings;
};
// The names of the process's environment variables.
std::vector<std::string> XtEnvironmentNames();

// The process-wide state of the conversion; one conversion runs at a time.
struct XtConvertState {
  XtSessionState session;
  XtBodyState body;
  XtConversionCaches conversion;
  XtDebugSwitches debug;
};
XtConvertState& ConvertState();

inline XtSessionState& Session() {
  return ConvertState().session;
}
inline XtBodyState& Body() {
  return ConvertState().body;
}
void ClearBodyCaches();

// The surface and curve caches (XtSurfaceCache, XtCurveCache) are the `surfaces` and `curves` of
// XtBodyState: tables that grow with the body, one counted reference per entry, so that an
// entry overwritten or cleared gives its object back. Shared within one body only.
// The cached object of a node and whether it runs against the node's sense; false when the node
// has not been converted yet (a failed conversion is cached as null).
bool LookupXtSurface(std::uint32_t index, QxgSurface*& surface, bool& reversed);
void CacheXtSurface(std::uint32_t index, QxgSurface* surface, bool reversed);
bool LookupXtCurve(std::uint32_t index, QxgCurve*& curve, bool& reversed);
void CacheXtCurve(std::uint32_t index, QxgCurve* curve, bool reversed);
// Empty a cache, giving back its references. 0.
int ClearXtSurfaceCache();
int ClearXtCurveCache();

// Sends one of the conversion's messages (XtMessages.h) to the host.
void SendXtMessage(XtMessage message);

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
  XtNestingGuard(XtIndexSet& inProgress, std::uint32_t index) : set_(inProgress), index_(index) {
    ok_ = Body().depth < kMaxNesting && set_.Insert(index).second;
    if (ok_) ++Body().depth;
  }
  ~XtNestingGuard() {
    if (ok_) {
      set_.Remove(index_);
      --Body().depth;
    }
  }
  XtNestingGuard(const XtNestingGuard&) = delete;
  XtNestingGuard& operator=(const XtNestingGuard&) = delete;
  bool Ok() const { return ok_; }

 private:
  XtIndexSet& set_;
  std::uint32_t index_;
  bool ok_;
};

// ---- surfaces (xtreadsurf2) ----
// The cached kernel surface of a surface node (borrowed), and whether it runs against the
// node's sense.
QxgSurface* ConvertXtSurface(const xt_node* record, int* reversed);
QxgSurface* ConvertXtSurfaceCopy(const xt_node* record, int* reversed);
// The boundary curve on `side` (0: v = 0, 1: v = 1) of the blend a surface node converts to, as a
// new curve owned by the caller; null when the node converts to no blend.
QxgCurve* GetXtBlendBoundaryCurve(const xt_node* record, int side);
// Whether a converted surface node is, or is a boundary or an offset of, a rolling-ball blend
// whose supports do not hold its ball. Points on such a blend cost a search of a whole support
// each, so a curve that would be refined onto it takes the file's chart instead.
bool IsOnXtBlendWithoutBall(XtPtr surface);
// Widens the box of a face's NURBS surface (also under an offset) to the node's stored surface
// data where that reaches beyond it, in the directions that are not periodic.
void FitXtSurfaceDataRange(const xt_node* record, QxFace& face);
// Widens the box of a face on an offset of a B-spline to where the face's edges reach on the
// offset of the base's natural extension, on a copy of its own.
void FitXtOffsetFaceReach(QxFace& face);
// Normalises N and completes a reference direction X; -1 when N is too short or X cannot be had.
int CompleteXtAxisPair(QxgVector3d& axis, QxgVector3d& reference);
// The range over which a B-spline of these distinct knots and multiplicities is defined.
void ComputeXtKnotRange(const std::vector<int>& multiplicities, const std::vector<double>& knots, int degree,
                        double& start, double& end);

// The statistic "XTREAD_<kind>_<type name>" of a curve or surface node just converted, with
// "_FAILURE" when nothing was made; only when both the curve statistics and the debug
// statistics are on. A type without a name gives an empty name.
void ReportXtConversionStatistic(const char* kind, const xt_node& record, bool made);

// ---- curves (xtreadcurve2) ----
QxgCurve* ConvertXtCurve(const xt_node* record, int* reversed, bool useCache, bool bounded, double t0,
                         double t1);
// As ConvertXtCurve, a copy the caller may change (owned by the caller: count 0).
QxgCurve* ConvertXtCurveCopy(const xt_node* record, int* reversed, bool useCache, bool bounded, double t0,
                             double t1);
// The parameter-space B-spline of a B_CURVE (2-D form) or its 3-D curve.
QxgCurve* ConvertXtBCurve(const xt_node* record, int form, int* reversed, bool bounded, double t0, double t1,
                          bool applyInterval);
// The parameter range of a NURBS_CURVE from its knots; -1 when they cannot be had.
int GetXtNurbsCurveRange(const XtNurbsCurve& nurbs, double& start, double& end);
// ConvertXtBCurve with its interval applied: the entry of the fin curves.
QxgCurve* ConvertXtBCurveBounded(const xt_node* record, int form, int* reversed, bool bounded, double t0,
                                 double t1);
// The first and second vertex of an edge: the `vertex` of its fin and of that fin's other.
bool GetXtEdgeVertices(const XtEdge& edge, const XtVertex*& first, const XtVertex*& second, bool swap);
// Where the surface of the face being made is kept (null while no face is made).
QxgSurface** GetXtCurrentFaceSurfaceSlot();
// The parameters (u, v, 0) of the nearest foot of a point on a surface, and its distance in
// `value` when given; -1 when there is none.
int ProjectXtPointOnSurface(const double point[3], const QxgSurface* surface, double tolerance, double out[3],
                            double* value);

// ---- knot vectors (xtknots) ----
// The distinct knots and multiplicities of a NURBS direction (its KNOT_SET and KNOT_MULT nodes),
// checked against the declared count; false for a missing or short node or a multiplicity below 1.
bool ReadXtKnots(XtPtr knotsIndex, XtPtr multIndex, std::int32_t count, std::vector<double>& knots,
                 std::vector<int>& mult);
// The distinct knots and multiplicities of a plain knot vector of the old patch-based family:
// values closer than 1e-12 join.
void DistinctXtKnots(std::span<const double> values, std::vector<double>& knots, std::vector<int>& mult);

// ---- face parameter windows (xtrange2) ----
// Moves a periodic surface's seam to the face's first vertex.
void ShiftXtSeamToFirstVertex(QxFace* face);
// The range of a face on a rolling-ball blend from its boundary curves and cross-section circles,
// and parameter-space lines for its boundary curves; `cached` is the surface of the face's node.
// 1 when such a line cannot be made (the face fails), else 0.
int FitXtBlendFaceRange(QxFace* face, QxgSurface* cached);
// Moves the window of a periodic surface by whole periods over the face's parameter-space curves.
void FitXtPeriodicWindow(QxFace* face);
// Turns blend faces whose normals disagree with their neighbours' (a finished solid).
void CheckXtBlendNormals(QxBrepData* brep);

// ---- geometry equality, charts and limits (xtequal2) ----
// XtMessage::InconsistentNodeType: a pointer names a node of another type than its field
// expects (sent by the session's one message sender, as SendXtMessage).
void SendXtTypeMismatch(std::uint64_t index, int expected, const xt_node& found);
// The typed data of a node; null when there is none, and after XtMessage::InconsistentNodeType
// when the node has another type. `record` receives the record when given.
template <class T>
const T* GetXtTypedNode(std::uint64_t index, const xt_node** record) {
  const xt_node* found = xt_get_node(index);
  if (record != nullptr) *record = found;
  if (found == nullptr || found->data == nullptr) return nullptr;
  if (found->type != static_cast<std::uint32_t>(T::kType)) {
    SendXtTypeMismatch(index, T::kType, *found);
    return nullptr;
  }
  return static_cast<const T*>(found->data);
}
// The typed data of a CHART or LIMIT node, as GetXtTypedNode.
const XtChart* GetXtChart(std::uint64_t index, const xt_node** record);
const XtLimit* GetXtLimit(std::uint64_t index, const xt_node** record);
// Whether two curve or surface nodes describe the same geometry, field by field and exactly.
// `reversed` (when given) is set, never cleared, when two blends meet their supports crosswise.
bool AreXtNodesGeometricallyEqual(std::uint64_t a, std::uint64_t b, bool* reversed);

// ---- bodies (xtreadbody2) ----
// The faces on the two sides of an edge: the face of its fin's loop and that of the other fin's
// loop (each null when a node on the way is missing). Always 0.
int GetXtEdgeFaces(const XtEdge& edge, const XtFace*& first, const XtFace*& second);
// Attaches a curve to an edge as a curve item in additional data 2012 (nothing for null).
void AttachXtEdgeCurveItem(QxEdge& edge, QxgCurve* curve);

// ---- topology below the face (xtreadedge2: the map and edge curves; xtreadfincurve2: fin curves;
// xtreadloop2: fins, edges, vertices and loops) ----
// What converting a fin or a loop gave.
constexpr int kConverted = 0, kFailed = 1, kSkipped = 2;
// Floors of an edge's and a vertex loop's tolerances, and how near an apex a vertex is snapped.
constexpr double kEdgeToleranceFloor = 5e-9;
constexpr double kVertexLoopToleranceFloor = 1e-8;
constexpr double kApexSnap = 5e-5;
// The vertex's point; false when it has none.
bool GetXtVertexPoint(const XtVertex& v, QxgVector3d& out);
// The curve of an edge trimmed to its vertices. When a blend boundary had to be made again,
// `kept` (when given) receives the first curve, owned by the caller (count 0).
QxgCurve* ConvertXtEdgeCurve(const XtEdge& edge, int* reversed, QxgCurve** kept, bool swap);
// A new curve on k's surface that runs as k does, its start moved by (du[0], dv[0]) in the
// surface's parameters and its end by (du[1], dv[1]), each move fading out towards the other end
// and carrying a point hardly farther in space than it carries its end; null when k gives no
// points.
QxgCurve* BendXtCurveOnSurface(const QxgCurveOnSurface& k, const double du[2], const double dv[2]);
// The fin's parameter-space curve on the coedge, trimmed to the fin's trim, and the coedge's
// orientation along it; an edge without a curve takes the fin's trace. 0, -1 when the fin's
// curve is not a trimmed 2-D B-spline on a surface, or a kernel error code.
int ConvertXtFinCurve(QxCoEdge& coedge, const XtFin& fin);
// The tolerance of a converted face: its own, but never below the current B-rep's.
double GetXtFaceTolerance(const XtFace& face);
// The topology map of the body being made: node index -> kernel object (owned by the B-rep).
void MapXtTopology(std::uint32_t index, QxMemoryManageableObject* object);
template <class T>
T* FindXtTopology(std::uint32_t index) {
  QxMemoryManageableObject* const* found = Body().topology.Find(index);
  return found == nullptr ? nullptr : QxDynamicCast<T>(*found);
}
// The straight segment of an edge from its second vertex (its fin's other's) to its first.
QxgCurve* MakeXtEdgeSegment(const XtEdge& edge);
// Notes the surfaces of the faces on both sides of a fin's edge for its intersection curves.
void SetXtEdgeSideSurfaces(const XtFin& fin);
// Removes a discarded coedge's, loop's or face's objects (coedges, edges, vertices) from the map.
void ForgetXtCoedgeTopology(const QxCoEdge* coedge);
void ForgetXtLoopTopology(const QxLoop& loop);
void ForgetXtFaceTopology(const QxFace& face);
// Fills a kernel loop from a LOOP's fins; 0 when at least one fin converted.
int ConvertXtLoop(QxLoop& loop, const XtLoop& node);

// ---- session services (XtSession) ----
double GetXtModelTolerance();
std::uint16_t* GetXtSessionLayer();
// Raises the per-face progress; called once per face by the face maker.
void StepXtFaceProgress();
// A display style in the kernel context's style table: 0xFFFF without a context.
std::uint16_t MakeXtStyle(double red, double green, double blue, bool hasColour, std::uint8_t transparency,
                          std::uint8_t flags);
// Body statistics for the report object (nothing without one), by the report's body kinds.
enum XtReportKind : int {
  kReportSolid = 0,
  kReportSheet = 1,           // a sheet or general body of several faces
  kReportOneFace = 2,         // a sheet of one face, and each model of one body per face
  kReportWireEdge = 5,        // an edge of a wire body, as read
  kReportWireItem = 6,        // an isolated point of a wire body, and each wire item made
  kReportUnboundedPlane = 8,  // a sheet of one unbounded plane
};
void ReportXtBodyRead(int kind, int count, int faces);
void ReportXtBodyConverted(int madeKind, int readKind, int count, int faces);
void ReportXtBodyLost(int kind, int count);

// ---- attributes (xtattrib) ----
// Slots of the attribute-definition cache.
enum class XtAttribSlot : int { Colour, Colour2, Density, Translucency, Name, Uname, CoordinateSystemAxes };
// The matching ATTRIBUTE of a node's attribute chain (head: its `attributes_groups`), or null.
const XtAttribute* FindXtAttribute(XtPtr head, const char* identifier, std::uint64_t* slot, bool firstOnly);
const XtAttribDef* GetXtAttribDef(XtPtr index, const xt_node** record);
const XtAttDefId* GetXtAttDefId(XtPtr index, const xt_node** record);
// The head of a node's attribute chain, or 0 for types without one.
XtPtr GetXtAttributeHead(const xt_node* record);
bool GetXtTranslucency(XtPtr index, double& translucency);
bool GetXtColour(XtPtr index, double& red, double& green, double& blue, double& alpha);
// The graphics of an edge in its colour (the session's layer, opaque) under the id `id`; false,
// with `graphics` untouched, when the edge has no colour.
bool GetXtEdgeColourGraphics(XtPtr edge, std::int32_t id, QxGraphics& graphics);
// The style of a node's colour and translucency; 0xFFFF for neither.
std::uint16_t MakeXtNodeStyle(XtPtr index);
bool GetXtDensity(XtPtr index, double& density);
std::uint64_t* GetXtCoordinateSystemAxesSlot();
// Decorations of kernel entities from the node's attributes (nothing for a null entity).
void ApplyXtSecondColour(XtPtr index, QxEntity* entity);
void ApplyXtBridgeAttributes(XtPtr index, QxEntity* entity);
void ApplyXtNames(XtPtr index, QxEntity* entity, bool firstPart);
void ApplyXtAttributes(XtPtr index, QxEntity* entity);
void MarkXtSource(QxEntity* entity);
// The default graphics record: layer and style 0xFFFF, flags 1, no physical property, no name,
// `id` and a second id of -1.
void SetXtDefaultGraphics(QxEntity& entity, std::uint32_t id);
// A converted face's graphics record (its style, the FACE's node id), name and bridge
// attributes; its style is folded into the body's common face style (reset for each body).
void DecorateXtFace(QxFace& face, const XtFace& node);
// A made edge's record (the EDGE's node id), names and bridge attributes, and the edge colour on
// the coedge of its first fin.
void DecorateXtEdge(QxCoEdge& coedge, QxEdge& edge, const XtEdge& node);
void ResetXtCommonFaceStyle();
// The style of the face of a one-face model (one body per face) as the model's record.
void DecorateXtFaceModel(QxRepresentationItem& model, const XtFace& face);
// What a converted body's representation item takes from its BODY: density, names, second
// colour, the sheet's common face style and the body's index as identifier. Returns `item`.
QxRepresentationItem* DecorateXtBody(const XtBody& body, QxRepresentationItem* item);

// ---- debug statistics (xtdebug; the reporting itself is declared in convert/XtConvert.h) ----
bool AreXtCurveStatisticsOn();  // XTREAD_STATS
bool AreXtDebugStatisticsOn();  // VEXO_DEBUG_STATISTICS
bool AreXtUnitTestsOn();        // VEXO_UNIT_TESTS
bool IsInsideXtUnitTest();
void LeaveXtUnitTest();
// The statistic through the information callback of the host block.
void ReportXtStatistic(const char* name, const char* secondName = nullptr, const double* value = nullptr);

}  // namespace xtconv
