// Transmit-file bodies to kernel B-rep data: regions to connexes, shells, faces, loops, fins
// to coedges sharing edges and vertices, and edge curves trimmed to their vertices.
//
// Direction conventions: a FIN's `vertex` is where the fin ends, and a '+' fin runs with its
// edge's curve. So an edge runs from V2 (the vertex of its fin's `other`) to V1 (the vertex of
// its own `fin`), and its curve is trimmed to [u(V2), u(V1)].
#include <cmath>
#include <span>
#include <unordered_set>

#include "XtConvertState.h"
#include "base/IoAndProgress.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "kernel/QxReading.h"
#include "kernel/QxTransformation.h"
#include "transmit/XtIo.h"
#include "xtreadfacet.h"

namespace xtconv {

std::vector<const XtRegion*> XtOwnedRegions(const XtBody& body) {
  std::vector<const XtRegion*> out;
  for (const XtRegion* r : XtRing<XtRegion>::Collect(body.region, [&](const XtRegion& region) {
         return region.next == body.region ? XtPtr{0} : region.next;
       })) {
    if (r->owner != 0 && r->owner != body.index) break;
    out.push_back(r);
  }
  return out;
}
std::vector<const XtShell*> XtRegionShells(const XtRegion& region) {
  return XtRing<XtShell>::Collect(
      region.shell, [&](const XtShell& s) { return s.next == region.shell ? XtPtr{0} : s.next; });
}
std::vector<const XtFace*> XtShellFaces(const XtShell& shell) {
  return XtRing<XtFace>::Collect(shell.face,
                                 [&](const XtFace& f) { return f.next == shell.face ? XtPtr{0} : f.next; });
}

namespace {
// Additional data of an edge holding the curve item of a curve it was first given.
constexpr int kEdgeCurveItemType = 2012;
}  // namespace

void ClearXtTopologyMap() {
  Body().topology.Clear();
}

void AttachXtEdgeCurveItem(QxEdge& edge, QxgCurve* curve) {
  if (curve == nullptr || !curve->IsKindOf(QxClassId::kCurve)) return;
  QxSmartPtr<QxCurveItem> item(new QxCurveItem(curve, 0));
  auto* entry = new QxAdditionalDataEntry(kEdgeCurveItemType, item.HandOver(), true, true);
  if (edge.AddAdditionalData(entry) != 0) delete entry;
}

int GetXtEdgeFaces(const XtEdge& edge, const XtFace*& first, const XtFace*& second) {
  auto faceOf = [](const XtFin* fin) -> const XtFace* {
    const XtLoop* loop = fin ? XtGet<XtLoop>(fin->loop) : nullptr;
    return loop ? XtGet<XtFace>(loop->face) : nullptr;
  };
  const XtFin* fin = XtGet<XtFin>(edge.fin);
  first = faceOf(fin);
  second = fin ? faceOf(XtGet<XtFin>(fin->other)) : nullptr;
  return 0;
}

namespace {

constexpr int kConverted = 0, kFailed = 1, kSkipped = 2;
constexpr std::uint32_t kMeshType = 201;
constexpr int kTransmitBrepKind = 14;
constexpr int kSolidModelKind = 1000026, kSheetModelKind = 1000028, kOneFaceModelKind = 1000058;
constexpr int kFacetedSheetKind = 1000030;
constexpr std::uint32_t kSolidBody = 1, kWireBody = 2, kSheetBody = 3;
// Two directions closer than this sine are taken as parallel.
constexpr double kParallelSine = 1e-12;
constexpr const char* kAxesAttribute = "M5KT/COORDINATESYSTEM_AXES";
// Mesh data is announced by the BODY from this schema on.
constexpr int kMeshPointerSchema = 26105;

bool Cancelled() {
  return IsXtConversionCancelled();
}

void SurfaceFailed() {
  SendXtMessage(XtMessage::SurfaceCreationFailed);
}

// True when both sides of the face lie in void regions, as every face of a sheet does.
bool HasVoidOnBothSides(const XtFace& face) {
  auto isVoid = [](XtPtr shellIndex) {
    const XtShell* shell = XtGet<XtShell>(shellIndex);
    const XtRegion* region = shell != nullptr ? XtGet<XtRegion>(shell->region) : nullptr;
    return region != nullptr && region->type == 'V';
  };
  return isVoid(face.shell) && (face.front_shell == 0 || isVoid(face.front_shell));
}

// Makes one face: surface, sense and loops. `forward` tells the orientation for the shell.
int MakeFaceSteps(QxFace& face, const XtFace& node, bool& forward) {
  auto& body = Body();
  face.SetTolerance(GetXtFaceTolerance(node));
  const xt_node* surfaceNode = xt_get_node(node.surface);
  // A face that names no surface at all carries no geometry. Between two void regions it only
  // closes a sheet over the same edges as the faces beside it, and nothing is lost without it;
  // bounding a solid region it leaves a hole, and a surface that names a missing node is damage.
  if (surfaceNode == nullptr) return node.surface == 0 && HasVoidOnBothSides(node) ? kSkipped : kFailed;
  if (surfaceNode->type == kMeshType) return kSkipped;  // faceted faces go to the tessellation
  body.faceSurfaceIndex = static_cast<std::uint32_t>(node.surface);
  body.faceOnBlend = xt_is_blended_edge(surfaceNode) != 0;
  int reversed = 0;
  if (!body.topologyOnly) {
    QxgSurface* s = ConvertXtSurface(surfaceNode, &reversed);
    if (QxgIsAborted()) return kFailed;
    if (s == nullptr) {
      SurfaceFailed();
      return kFailed;
    }
    face.SetSurface(s);
    FitXtSurfaceDataRange(surfaceNode, face);
    body.faceSurface = face.GetSurface();
  }
  forward = (node.sense != '-') != (reversed != 0);
  std::vector<const XtLoop*> loops = XtRing<XtLoop>::Collect(
      node.loop, [&](const XtLoop& l) { return l.next == node.loop ? XtPtr{0} : l.next; });
  for (const XtLoop* l : loops) {
    if (Cancelled()) break;
    QxSmartPtr<QxLoop> loop(new QxLoop());
    const int r = ConvertXtLoop(*loop, *l);
    if (r == kConverted) {
      (void)face.AddLoop(loop.Get());
      // Set once the loop is in its face, so that it records the face's sense and turns nothing.
      loop->SetOrientationCode(forward ? 1 : 0);
      ApplyXtAttributes(l->index, loop.Get());
      continue;
    }
    ForgetXtLoopTopology(*loop);
    if (r == kFailed) {
      SurfaceFailed();
      return kFailed;
    }
  }
  if (face.GetLoops().GetCount() == 1) face.SetLoopWord(0);
  if (QxgSurface* cached = face.GetSurface()) {
    FitXtOffsetFaceReach(face);
    if (face.GetLoops().GetCount() > 0) ShiftXtSeamToFirstVertex(&face);
    if (body.faceOnBlend && FitXtBlendFaceRange(&face, cached) != 0) return kFailed;
    FitXtPeriodicWindow(&face);
  }
  DecorateXtFace(face, node);
  (void)face.Update();
  return kConverted;
}

// The face maker: the current face's surface, its node and blend flag hold only while the face
// is made, so that nothing of it reaches later edges or wire bodies.
int st_PelmorMakeFace(QxFace& face, const XtFace& node, bool& forward);

// The face maker as the unit-test hook runs it: entity the face, argument the FACE index, flags
// the orientation out.
int MakeFaceInHook(void* face, int index, std::uint8_t* forwardOut) {
  const XtFace* node = XtGet<XtFace>(static_cast<std::uint32_t>(index));
  bool forward = true;
  const int r = node ? st_PelmorMakeFace(*static_cast<QxFace*>(face), *node, forward) : kFailed;
  if (forwardOut != nullptr) *forwardOut = forward ? 1 : 0;
  return r;
}
bool FaceNotMade(const int* result, void*, int, std::uint8_t*) {
  return *result != kConverted;
}

int st_PelmorMakeFace(QxFace& face, const XtFace& node, bool& forward) {
  if (AreXtUnitTestsOn() && !IsInsideXtUnitTest()) {
    int index = static_cast<int>(node.index);
    std::uint8_t forwardOut = 1;
    const int r =
        RunUnitTestHook("st_PelmorMakeFace", &MakeFaceInHook, &FaceNotMade, &face, &index, &forwardOut);
    forward = forwardOut != 0;
    return r;
  }
  LeaveXtUnitTest();
  auto& body = Body();
  QxgStartOperation(-1.0);
  StepXtFaceProgress();
  body.faceSurface = nullptr;
  const int r = MakeFaceSteps(face, node, forward);
  body.faceSurface = nullptr;
  body.faceSurfaceIndex = 0;
  body.faceOnBlend = false;
  QxgStopOperation();
  return r;
}

void ReportFaceFailure() {
  if (AreXtDebugStatisticsOn()) ReportXtStatistic("READER_XT_FACE_FAILURE");
}

// The faces of one shell added to `shell`; `count` the faces met (failed ones included, 0 for a
// refused shell). `tried` holds the faces of the body already met: a sheet lists each face in
// the shells of both its sides, and a face is made (or fails) once, from the first of them.
int ConvertXtShellFaces(QxShell& shell, const XtShell& node, int& count, int& made,
                        std::unordered_set<std::uint32_t>& tried) {
  count = 0;
  const XtPtr firstIndex = node.face != 0 ? node.face : node.front_face;
  const XtFace* first = XtGet<XtFace>(firstIndex);
  if (first == nullptr) return kFailed;
  // A face already made belongs to a shell met before.
  if (FindXtTopology<QxMemoryManageableObject>(first->index) != nullptr ||
      (first->front_shell != 0 &&
       FindXtTopology<QxMemoryManageableObject>(static_cast<std::uint32_t>(first->front_shell)) != nullptr))
    return kFailed;
  const bool ring = node.face != 0;
  auto faces = XtRing<XtFace>::Collect(firstIndex, [&](const XtFace& f) {
    const XtPtr next = ring ? f.next : f.next_front;
    return ring && next == node.face ? XtPtr{0} : next;
  });
  bool failed = false;
  int attempted = 0;
  for (const XtFace* f : faces) {
    if (Cancelled()) break;
    if (!tried.insert(f->index).second) continue;
    ++attempted;
    QxSmartPtr<QxFace> face(new QxFace());
    bool forward = true;
    const int r = st_PelmorMakeFace(*face, *f, forward);
    if (r == kSkipped) continue;
    ++count;
    if (r == kConverted) {
      (void)shell.AddFace(face.Get(), forward ? 1 : 0);
      MapXtTopology(f->index, face.Get());
      ++made;
    } else {
      ReportFaceFailure();
      failed = true;
      ForgetXtFaceTopology(*face);
    }
  }
  // Every face was met from the other side already: the shell adds nothing, like a refused one.
  if (attempted == 0) return kFailed;
  if (failed) shell.SetClosed(false);
  ApplyXtAttributes(node.index, &shell);
  return kConverted;
}

// The shells of a region as shells of `connex`; false when none was converted.
bool ConvertXtRegionShells(QxConnex& connex, const XtRegion& region, int& met, int& made,
                           std::unordered_set<std::uint32_t>& tried) {
  bool any = false;
  for (const XtShell* s : XtRegionShells(region)) {
    if (Cancelled()) break;
    QxSmartPtr<QxShell> shell(new QxShell(region.type == 'S'));
    int count = 0;
    if (ConvertXtShellFaces(*shell, *s, count, made, tried) == kConverted) {
      (void)connex.AddShell(shell.Get());
      any = true;
    }
    met += count;
  }
  if (any) ApplyXtAttributes(region.index, &connex);
  return any;
}

// The faces of the body's own regions with a surface node: MESH faces and the others. -1
// (kernel error 200) for a body without region.
int CountXtBodyFaces(const XtBody& body, int& exactFaces, int& meshFaces) {
  exactFaces = meshFaces = 0;
  const xt_node* region = nullptr;
  if (xt_get_body_region(xt_get_node(body.index), &region) != 0) {
    (void)QxgReportError(200, u"xtreadbody2", 4604, 0);
    return -1;
  }
  for (const XtRegion* r : XtOwnedRegions(body))
    for (const XtShell* shell : XtRegionShells(*r))
      for (const XtFace* face : XtShellFaces(*shell)) {
        const xt_node* surface = xt_get_node(face->surface);
        if (surface == nullptr) continue;
        ++(surface->type == kMeshType ? meshFaces : exactFaces);
      }
  return 0;
}

// New B-rep data, current for the faces made next.
QxBrepData* NewBrep() {
  QxBrepData* brep = QxBrepData::Create(nullptr, kTransmitBrepKind);
  if (brep == nullptr) return nullptr;
  brep->SetTolerance(kBrepTolerance);
  Body().brep = brep;
  return brep;
}

// Releases B-rep data that no model took; it stops being the current one.
void LeaveXtCurrentBrep(const QxBrepData* data);
void DropBrep(QxSmartPtr<QxBrepData>& brep) {
  LeaveXtCurrentBrep(brep.Get());
  brep = nullptr;
}

// B-rep data of the solid ('S') or void ('V') regions of a body; null without faces.
QxBrepData* BuildXtBrep(const XtBody& body, char regionType, int& met, int& made) {
  met = made = 0;
  QxSmartPtr<QxBrepData> brep(NewBrep());
  if (!brep) return nullptr;
  MarkXtSource(brep.Get());
  ApplyXtBridgeAttributes(body.index, brep.Get());
  ClearXtTopologyMap();
  std::unordered_set<std::uint32_t> tried;
  if (body.region == 0 && body.shell != 0) {
    const XtShell* s = XtGet<XtShell>(body.shell);
    QxSmartPtr<QxConnex> connex(new QxConnex());
    QxSmartPtr<QxShell> shell(new QxShell(regionType == 'S'));
    int count = 0;
    if (s != nullptr && ConvertXtShellFaces(*shell, *s, count, made, tried) == kConverted) {
      (void)connex->AddShell(shell.Get());
      (void)brep->AddConnex(connex.Get());
    }
    met += count;
  } else {
    const auto regions = XtOwnedRegions(body);
    if (regions.empty()) {
      DropBrep(brep);
      return nullptr;
    }
    for (const XtRegion* r : regions) {
      if (Cancelled()) break;
      if (r->type != static_cast<std::uint8_t>(regionType)) continue;
      QxSmartPtr<QxConnex> connex(new QxConnex());
      if (ConvertXtRegionShells(*connex, *r, met, made, tried)) (void)brep->AddConnex(connex.Get());
    }
  }
  ClearXtTopologyMap();
  if (brep->GetFaceCount() == 0) {
    DropBrep(brep);
    return nullptr;
  }
  if (regionType == 'S') CheckXtBlendNormals(brep.Get());
  return brep.HandOver();
}

QxBrepData* BuildXtSolidBrep(const XtBody& body, int& met, int& made) {
  return BuildXtBrep(body, 'S', met, made);
}
QxBrepData* BuildXtSheetBrep(const XtBody& body, int& met, int& made) {
  return BuildXtBrep(body, 'V', met, made);
}

double UnitScale() {
  return GetXtModelUnitFactor() / GetXtLengthScale();
}

// B-rep data handed to a model (or released) stops being the current one, so that nothing reads
// it after the model has gone.
void LeaveXtCurrentBrep(const QxBrepData* data) {
  if (Body().brep == data) Body().brep = nullptr;
}

QxRepresentationItem* BrepModel(QxBrepData* data, int kind) {
  QxSmartPtr<QxBrepData> hold(data);
  LeaveXtCurrentBrep(data);
  data->SetUnitScale(UnitScale());
  QxBrepModel* model = nullptr;
  if (data->CreateBrepModel(kind, model) != 0) return nullptr;
  return model;
}

// The first item alone, then a set of all of them from the second on.
class ItemCollector {
 public:
  void Add(QxRepresentationItem* made) {
    QxSmartPtr<QxRepresentationItem> item(made);
    if (!item) return;
    if (!first_) {
      first_ = item;
      return;
    }
    if (!set_) {
      set_ = new QxRepresentationItemSet();
      (void)set_->AddItem(first_.Get());
    }
    (void)set_->AddItem(item.Get());
  }
  QxRepresentationItem* Result() {
    if (set_) return set_.HandOver();
    return first_.HandOver();
  }

 private:
  QxSmartPtr<QxRepresentationItem> first_;
  QxSmartPtr<QxRepresentationItemSet> set_;
};

// One B-rep model of a single face per face of the body; a set when there are several. MESH
// faces belong to the tessellated half and are neither met nor converted here.
QxRepresentationItem* ConvertXtFacesAsBodies(const XtBody& body, int& met, int& converted) {
  met = converted = 0;
  ItemCollector items;
  for (const XtRegion* region : XtOwnedRegions(body))
    for (const XtShell* shell : XtRegionShells(*region))
      for (const XtFace* f : XtShellFaces(*shell)) {
        if (Cancelled()) break;
        QxSmartPtr<QxBrepData> data(NewBrep());
        if (!data) continue;
        MarkXtSource(data.Get());
        QxSmartPtr<QxConnex> connex(new QxConnex());
        QxSmartPtr<QxShell> kernelShell(new QxShell(false));
        QxSmartPtr<QxFace> face(new QxFace());
        ResetXtCommonFaceStyle();
        bool forward = true;
        const int r = st_PelmorMakeFace(*face, *f, forward);
        ClearXtTopologyMap();
        if (r == kSkipped) {
          DropBrep(data);
          continue;
        }
        ++met;
        QxBrepModel* made = nullptr;
        if (r == kConverted) {
          (void)kernelShell->AddFace(face.Get(), forward ? 1 : 0);
          (void)connex->AddShell(kernelShell.Get());
          (void)data->AddConnex(connex.Get());
          if (data->CreateBrepModel(kOneFaceModelKind, made) != 0) made = nullptr;
        }
        LeaveXtCurrentBrep(data.Get());
        if (made == nullptr) {
          ReportFaceFailure();
          DropBrep(data);
          continue;
        }
        made->SetUnitScale(UnitScale());
        DecorateXtFaceModel(*made, *f);
        ++converted;
        items.Add(made);
      }
  ClearXtTopologyMap();
  return items.Result();
}

QxRepresentationItem* ConvertXtBodyFacesSeparately(const XtBody& body) {
  int met = 0, converted = 0;
  QxRepresentationItem* item = ConvertXtFacesAsBodies(body, met, converted);
  const int kind = body.type == kSolidBody ? kReportSolid : kReportSheet;
  Body().lostFaces = met - converted;
  ReportXtBodyRead(kind, 1, met);
  ReportXtBodyConverted(kReportOneFace, kind, converted, -1);
  if (converted < met) ReportXtBodyLost(kind, met - converted);
  return item;
}

// A sheet made of one loopless face on a PLANE, shared by the two void regions on its sides:
// the plane itself, in model units.
QxRepresentationItem* ConvertXtUnboundedPlaneBody(const XtBody& body) {
  const XtRegion* first = XtGet<XtRegion>(body.region);
  const XtRegion* second = first ? XtGet<XtRegion>(first->next) : nullptr;
  if (second == nullptr || second == first || (second->next != 0 && second->next != body.region))
    return nullptr;
  if (first->type != 'V' || second->type != 'V') return nullptr;
  const XtShell* a = XtGet<XtShell>(first->shell);
  const XtShell* b = XtGet<XtShell>(second->shell);
  if (a == nullptr || b == nullptr || a->next != 0 || b->next != 0) return nullptr;
  if (a->face != b->front_face || b->face != a->front_face) return nullptr;
  const XtFace* face = XtGet<XtFace>(a->face != 0 ? a->face : a->front_face);
  if (face == nullptr || face->next != 0 || face->loop != 0) return nullptr;
  const xt_node* surfaceNode = xt_get_node(face->surface);
  if (xt_is_plane(surfaceNode) == 0) return nullptr;
  int reversed = 0;
  QxSmartPtr<QxgSurface> plane(ConvertXtSurfaceCopy(surfaceNode, &reversed));
  if (!plane || !plane->IsKindOf(QxClassId::kPlane)) return nullptr;
  QxMatrix scale;
  scale.SetScale(UnitScale());
  if (plane->Transform(scale) != 0) return nullptr;
  return new QxSurfaceItem(plane.Get());
}

// The axes of an isolated point's coordinate system: the first and second vector of the
// attribute's first value, or the identity axes when they are absent or parallel.
void CoordinateSystemAxes(const XtAttribute& attribute, QxgVector3d& x, QxgVector3d& y) {
  x = {1, 0, 0};
  y = {0, 1, 0};
  if (attribute.fields.empty()) return;
  std::span<const double> values;
  if (const XtRealValues* reals = XtGet<XtRealValues>(attribute.fields[0]))
    values = reals->values;
  else if (const XtVectorValues* vectors = XtGet<XtVectorValues>(attribute.fields[0]))
    values = {vectors->values.data()->data(), vectors->values.size() * 3};
  if (values.size() < 6) return;
  const QxgVector3d u{values[0], values[1], values[2]}, w{values[3], values[4], values[5]};
  const double lengths = u.Length() * w.Length();
  if (!std::isfinite(lengths) || u.Cross(w).Length() <= kParallelSine * lengths) return;
  x = u;
  y = w;
}

// An isolated point of a wire body: a coordinate system when the BODY names its axes, else a
// point.
QxRepresentationItem* WirePoint(const XtBody& body, const XtPoint& point, double k) {
  const QxgVector3d p{point.x * k, point.y * k, point.z * k};
  QxSmartPtr<QxRepresentationItem> item;
  if (const XtAttribute* axes = FindXtAttribute(GetXtAttributeHead(xt_get_node(body.index)), kAxesAttribute,
                                                GetXtCoordinateSystemAxesSlot(), true)) {
    QxgVector3d x, y;
    CoordinateSystemAxes(*axes, x, y);
    QxgAxis2Placement placement;
    (void)placement.Set(p, x, y, false);
    item = new QxCoordinateSystem(new QxAxisTransformation(placement, false, 1.0));
  } else {
    item = new QxPoint(p.x, p.y, p.z);
  }
  if (!item->HasGraphics()) {
    QxGraphics graphics;
    graphics.layer = *GetXtSessionLayer();
    graphics.id = static_cast<std::int32_t>(point.index);
    item->SetGraphics(graphics);
  }
  ApplyXtNames(body.index, item.Get(), false);
  return item.HandOver();
}

// A wire edge's curve item, in the edge's colour.
QxRepresentationItem* WireCurve(const XtBody& body, const XtEdge& edge, QxgCurve& curve) {
  QxSmartPtr<QxRepresentationItem> item(new QxCurveItem(&curve, 0));
  MarkXtSource(item.Get());
  QxGraphics graphics;
  if (GetXtEdgeColourGraphics(edge.index, static_cast<std::int32_t>(edge.curve), graphics))
    item->SetGraphics(graphics);
  ApplyXtNames(body.index, item.Get(), false);
  return item.HandOver();
}

// A wire body: its isolated vertices as points and its edges as curve items, in model units.
QxRepresentationItem* ConvertXtWireBody(const XtBody& body, double factor) {
  Body().brep = nullptr;
  const double scale = GetXtLengthScale();
  ClearXtTopologyMap();
  QxMatrix toModel;
  toModel.SetScale(factor);
  ItemCollector items;
  for (const XtRegion* region : XtOwnedRegions(body)) {
    if (Cancelled()) break;
    for (const XtShell* shell : XtRegionShells(*region)) {
      if (Cancelled()) break;
      if (shell->vertex != 0) {
        ReportXtBodyRead(kReportWireItem, 1, -1);
        const XtVertex* v = XtGet<XtVertex>(shell->vertex);
        if (const XtPoint* p = v ? XtGet<XtPoint>(v->point) : nullptr) {
          ReportXtBodyConverted(kReportWireItem, kReportWireItem, 1, -1);
          items.Add(WirePoint(body, *p, scale * factor));
        }
      }
      for (const XtEdge* edge : XtRing<XtEdge>::Collect(
               shell->edge, [&](const XtEdge& e) { return e.next == shell->edge ? XtPtr{0} : e.next; })) {
        if (Cancelled()) break;
        if (edge->curve == 0) continue;
        int reversed = 0;
        QxSmartPtr<QxgCurve> curve(ConvertXtEdgeCurve(*edge, &reversed, nullptr, false));
        ReportXtBodyRead(kReportWireEdge, 1, -1);
        if (!curve) continue;
        // The edge runs against its curve: the item follows the edge.
        if (reversed != 0 && curve->Reverse() != 0) continue;
        if (curve->Transform(toModel) != 0) continue;
        ReportXtBodyConverted(kReportWireItem, kReportWireItem, 1, -1);
        items.Add(WireCurve(body, *edge, *curve));
      }
    }
  }
  ClearXtTopologyMap();
  return items.Result();
}

bool HasMeshData(const XtBody& body) {
  return xt_get_schema_version() >= kMeshPointerSchema && (body.m1 != 0 || body.m2 != 0);
}

// ---- kept parsed data ----

// Output of the transmit writer routed into the KvParsedData made last, for one save.
class KernelWriteScope {
 public:
  KernelWriteScope() { osd_SetWriteFunction(&WriteToKernel); }
  ~KernelWriteScope() { osd_SetWriteFunction(nullptr); }
  KernelWriteScope(const KernelWriteScope&) = delete;
  KernelWriteScope& operator=(const KernelWriteScope&) = delete;

 private:
  static std::size_t WriteToKernel(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
    return QxWriteParsedData(data, size, count, stream);
  }
};

// The body's transmit text (its attributes left out) for the host. Null when the save failed,
// which is reported; the body is converted all the same, with its geometry.
QxSmartPtr<KvParsedData> KeepParsedBody(const XtBody& body) {
  QxSmartPtr<KvParsedData> kept(new KvParsedData());
  int status = 0;
  {
    KernelWriteScope output;
    xt_clear_preamble();
    xt_mark_reachable_nodes(static_cast<int>(body.index), 1);
    status = xt_get_status() < 0 ? xt_get_status() : xt_save(kXtText, "", 1);
  }
  if (status != 0) {
    SendXtMessage(XtMessage::ParsedEntitiesNotKept);
    Body().topologyOnly = false;  // without the text the host cannot rebuild the geometry
    return {};
  }
  kept->SetXtIndex(static_cast<int>(body.index));
  return kept;
}

// Hands the kept text over to the B-rep data as additional data 2013.
void AttachKept(QxBrepData& data, QxSmartPtr<KvParsedData>& kept) {
  if (!kept) return;
  KvParsedData* object = kept.HandOver();
  auto* entry = new QxAdditionalDataEntry(KvParsedData::kAdditionalDataType, object, true, true);
  if (data.AddAdditionalData(entry) != 0) delete entry;
}

// ---- bodies by type ----

QxRepresentationItem* ConvertXtSolidBody(const XtBody& body, QxSmartPtr<KvParsedData>& kept, bool general) {
  ResetXtCommonFaceStyle();
  int met = 0, made = 0;
  QxBrepData* data = BuildXtSolidBrep(body, met, made);
  if (data == nullptr && general) return nullptr;
  ReportXtBodyRead(kReportSolid, 1, met);
  Body().lostFaces = met - made;
  if (data == nullptr) {
    ReportXtBodyLost(kReportSolid, 1);
    return nullptr;
  }
  ReportXtBodyConverted(kReportSolid, kReportSolid, 1, made);
  if (made < met) ReportXtBodyLost(kReportSolid, 1);
  AttachKept(*data, kept);
  return BrepModel(data, kSolidModelKind);
}

QxRepresentationItem* ConvertXtSheetBody(const XtBody& body, QxSmartPtr<KvParsedData>& kept) {
  ResetXtCommonFaceStyle();
  if (QxRepresentationItem* plane = ConvertXtUnboundedPlaneBody(body)) {
    ReportXtBodyRead(kReportUnboundedPlane, 1, -1);
    ReportXtBodyConverted(kReportUnboundedPlane, kReportUnboundedPlane, 1, -1);
    return plane;
  }
  int met = 0, made = 0;
  QxBrepData* data = BuildXtSheetBrep(body, met, made);
  Body().lostFaces = met - made;
  if (data == nullptr) {
    if (met == 1) {
      ReportXtBodyRead(kReportOneFace, 1, -1);
      ReportXtBodyLost(kReportOneFace, 1);
    } else {
      ReportXtBodyRead(kReportSheet, 1, met);
      ReportXtBodyLost(kReportSheet, 1);
    }
    return nullptr;
  }
  AttachKept(*data, kept);
  if (data->GetFaceCount() == 1) {
    ReportXtBodyRead(kReportOneFace, 1, -1);
    ReportXtBodyConverted(kReportOneFace, kReportOneFace, 1, -1);
    // One face left of several is a loss too, reported as for any other sheet.
    if (made < met) ReportXtBodyLost(kReportSheet, 1);
    QxSmartPtr<QxBrepData> hold(data);
    LeaveXtCurrentBrep(data);
    QxBrepModel* model = nullptr;
    if (data->CreateBrepModel(kOneFaceModelKind, model) != 0) return nullptr;
    model->SetUnitScale(UnitScale());
    return model;
  }
  ReportXtBodyRead(kReportSheet, 1, met);
  ReportXtBodyConverted(kReportSheet, kReportSheet, 1, made);
  if (made < met) ReportXtBodyLost(kReportSheet, 1);
  return BrepModel(data, kSheetModelKind);
}

QxRepresentationItem* ConvertXtWireBodyNode(const XtBody& body) {
  QxRepresentationItem* item = ConvertXtWireBody(body, UnitScale());
  ClearBodyCaches();
  return item;
}

QxRepresentationItem* ConvertXtFacetedBody(const XtBody& body) {
  QxPolyBrepModel* model = ConvertXtMeshBody(body);
  if (model != nullptr && body.type == kSheetBody) model->SetKind(kFacetedSheetKind);
  return model;
}

// The exact or the mesh half of a body, or the whole body when neither is asked for.
enum class BodyHalf { Whole, Mesh, Exact };

QxRepresentationItem* ConvertXtBody(const XtBody& body, bool isChild, BodyHalf half);

// A body of exact and MESH faces as a set of its tessellated half and its exact half.
QxRepresentationItem* ConvertXtMixedBody(const XtBody& body, bool isChild) {
  QxSmartPtr<QxRepresentationItemSet> set(new QxRepresentationItemSet());
  for (BodyHalf half : {BodyHalf::Mesh, BodyHalf::Exact}) {
    // Each half takes the body's decorations as a whole body would.
    QxSmartPtr<QxRepresentationItem> item(DecorateXtBody(body, ConvertXtBody(body, isChild, half)));
    if (item) (void)set->AddItem(item.Get());
  }
  return set.HandOver();
}

QxRepresentationItem* ConvertXtBody(const XtBody& body, bool isChild, BodyHalf half) {
  // Only the keep-parsed-data path below sets it, for this body alone.
  Body().topologyOnly = false;
  int exactFaces = 0, meshFaces = 0;
  const bool counted = half == BodyHalf::Whole && CountXtBodyFaces(body, exactFaces, meshFaces) == 0;
  if (half == BodyHalf::Whole && counted && exactFaces > 0 && meshFaces > 0)
    return ConvertXtMixedBody(body, isChild);
  ClearBodyCaches();
  if (body.child != 0) return nullptr;
  if (XtGet<XtBody>(body.owner) != nullptr) isChild = true;
  Body().lostFaces = 0;
  if (half == BodyHalf::Mesh) return ConvertXtFacetedBody(body);
  // Mesh data, or faces that are all MESH faces; a body with only exact faces keeps the exact route.
  const bool onlyExact = counted && exactFaces > 0 && meshFaces == 0;
  const bool onlyMesh = counted && meshFaces > 0 && exactFaces == 0;
  // One model per face is for exact faces: a body of facets alone is one tessellated model, as
  // the faceted half of a mixed body is.
  if (Session().oneBodyPerFace && body.type != kWireBody && !onlyMesh)
    return ConvertXtBodyFacesSeparately(body);
  if (half == BodyHalf::Whole && !onlyExact && (HasMeshData(body) || onlyMesh))
    return ConvertXtFacetedBody(body);

  QxSmartPtr<KvParsedData> kept;
  if (IsXtKeepParsedData() && !isChild) {
    Body().topologyOnly = true;
    kept = KeepParsedBody(body);
  }
  switch (body.type) {
    case kWireBody:
      return ConvertXtWireBodyNode(body);
    case kSolidBody:
      return ConvertXtSolidBody(body, kept, false);
    case kSheetBody:
      return ConvertXtSheetBody(body, kept);
    default:
      if (QxRepresentationItem* solid = ConvertXtSolidBody(body, kept, true)) return solid;
      if (QxRepresentationItem* sheet = ConvertXtSheetBody(body, kept)) return sheet;
      return ConvertXtWireBodyNode(body);
  }
}

}  // namespace

// The caches of one body (surfaces, curves, topology map, common face style) around its
// conversion and decoration: empty when it begins and again when it ends, so that nothing is
// shared between bodies.
class PelmorPKMapInitializer {
 public:
  PelmorPKMapInitializer() { ClearBodyCaches(); }
  ~PelmorPKMapInitializer() { ClearBodyCaches(); }
  PelmorPKMapInitializer(const PelmorPKMapInitializer&) = delete;
  PelmorPKMapInitializer& operator=(const PelmorPKMapInitializer&) = delete;
};

}  // namespace xtconv

QxRepresentationItem* ConvertXtBodyList(const xt_node* record, int, int) {
  const XtBody* body = XtAs<XtBody>(record);
  if (body == nullptr) return nullptr;
  if (body->child == 0) {
    const xtconv::PelmorPKMapInitializer caches;
    return xtconv::DecorateXtBody(*body, xtconv::ConvertXtBody(*body, false, xtconv::BodyHalf::Whole));
  }
  QxSmartPtr<QxRepresentationItem> first;
  QxSmartPtr<QxRepresentationItemSet> set;
  for (const XtBody* child : xtconv::XtRing<XtBody>::Collect(
           body->child, [&](const XtBody& b) { return b.next == body->child ? XtPtr{0} : b.next; })) {
    if (xtconv::Cancelled()) break;
    QxSmartPtr<QxRepresentationItem> item;
    {
      const xtconv::PelmorPKMapInitializer caches;
      item = xtconv::DecorateXtBody(*child, xtconv::ConvertXtBody(*child, true, xtconv::BodyHalf::Whole));
    }
    if (!item) continue;
    if (!first) {
      first = item;
      continue;
    }
    if (!set) {
      set = new QxRepresentationItemSet();
      (void)set->AddItem(first.Get());
    }
    (void)set->AddItem(item.Get());
  }
  if (set) return set.HandOver();
  return first.HandOver();
}

int GetXtLastBodyLostFaces() {
  return xtconv::Body().lostFaces;
}
