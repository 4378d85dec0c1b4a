// Transmit-file bodies to kernel B-rep data: regions to connexes, shells, faces, loops, fins
// to coedges sharing edges and vertices, and edge curves trimmed to their vertices.
//
// Direction conventions: a FIN's `vertex` is where the fin ends, and a '+' fin runs with its
// edge's curve. So an edge runs from V2 (the vertex of its fin's `other`) to V1 (the vertex of
// its own `fin`), and its curve is trimmed to [u(V2), u(V1)].
#include <cmath>

#include "XtConvertState.h"
#include "base/IoAndProgress.h"
#include "base/MessageTexts.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "kernel/QxReading.h"

namespace xtconv {
namespace {

constexpr int kConverted = 0, kFailed = 1, kSkipped = 2;
constexpr std::uint32_t kMeshType = 201;

bool Cancelled() {
  return IsXtConversionCancelled();
}

void SurfaceFailed() {
  SendXtMessage(true, -1011, 202, "Error in surface creation\n");
}

// Makes one face: surface, sense and loops. `forward` tells the orientation for the shell.
int MakeFace(QxFace& face, const XtFace& node, bool& forward) {
  auto& body = Body();
  body.faceSurface = nullptr;
  const xt_node* surfaceNode = xt_get_node(node.surface);
  if (surfaceNode == nullptr) return kFailed;
  if (surfaceNode->type == kMeshType) return kSkipped;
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
    body.faceSurface = s;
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
      continue;
    }
    ForgetXtLoop(*loop);
    if (r == kFailed) {
      SurfaceFailed();
      return kFailed;
    }
  }
  (void)face.Update();
  return kConverted;
}

int MakeFaceGuarded(QxFace& face, const XtFace& node, bool& forward) {
  const int r = MakeFace(face, node, forward);
  Body().faceSurface = nullptr;
  return r;
}

// The faces of one shell added to `shell`; `count` the faces met (failed ones included).
int ConvertShellFaces(QxShell& shell, const XtShell& node, int& count, int& made) {
  count = 0;
  const XtPtr firstIndex = node.face != 0 ? node.face : node.front_face;
  const XtFace* first = XtGet<XtFace>(firstIndex);
  if (first == nullptr) return kFailed;
  if (FindXtTopology<QxFace>(first->index) != nullptr) return kFailed;
  const bool ring = node.face != 0;
  auto faces = XtRing<XtFace>::Collect(firstIndex, [&](const XtFace& f) {
    const XtPtr next = ring ? f.next : f.next_front;
    return ring && next == node.face ? XtPtr{0} : next;
  });
  bool failed = false;
  for (const XtFace* f : faces) {
    if (Cancelled()) break;
    QxSmartPtr<QxFace> face(new QxFace());
    bool forward = true;
    const int r = MakeFaceGuarded(*face, *f, forward);
    if (r == kSkipped) continue;
    ++count;
    if (r == kConverted) {
      (void)shell.AddFace(face.Get(), forward ? 1 : 0);
      MapXtTopology(f->index, face.Get());
      ++made;
    } else {
      failed = true;
      ForgetXtFace(*face);
    }
  }
  if (failed) shell.SetClosed(false);
  return kConverted;
}

// The shells of a region as shells of `connex`; false when none was converted.
bool ConvertRegionShells(QxConnex& connex, const XtRegion& region, int& met, int& made) {
  auto shells = XtRing<XtShell>::Collect(
      region.shell, [&](const XtShell& s) { return s.next == region.shell ? XtPtr{0} : s.next; });
  bool any = false;
  for (const XtShell* s : shells) {
    if (Cancelled()) break;
    QxSmartPtr<QxShell> shell(new QxShell(region.type == 'S'));
    int count = 0;
    if (ConvertShellFaces(*shell, *s, count, made) == kConverted) {
      (void)connex.AddShell(shell.Get());
      any = true;
    }
    met += count;
  }
  return any;
}

// The regions of a body that it owns, in ring order.
std::vector<const XtRegion*> BodyRegions(const XtBody& body) {
  std::vector<const XtRegion*> out;
  for (const XtRegion* r : XtRing<XtRegion>::Collect(body.region, [&](const XtRegion& region) {
         return region.next == body.region ? XtPtr{0} : region.next;
       })) {
    if (r->owner != 0 && r->owner != body.index) break;
    out.push_back(r);
  }
  return out;
}

QxBrepData* NewBrep() {
  QxBrepData* brep = QxBrepData::Create(nullptr, 14);
  if (brep == nullptr) return nullptr;
  brep->SetTolerance(kBrepTolerance);
  Body().brep = brep;
  return brep;
}

// B-rep data of the solid ('S') or void ('V') regions of a body; null without faces.
QxBrepData* BuildBrep(const XtBody& body, char regionType, int& met, int& made) {
  met = made = 0;
  QxSmartPtr<QxBrepData> brep(NewBrep());
  if (!brep) return nullptr;
  Body().topology.clear();
  if (body.region == 0 && body.shell != 0) {
    const XtShell* s = XtGet<XtShell>(body.shell);
    QxSmartPtr<QxConnex> connex(new QxConnex());
    QxSmartPtr<QxShell> shell(new QxShell(regionType == 'S'));
    int count = 0;
    if (s != nullptr && ConvertShellFaces(*shell, *s, count, made) == kConverted) {
      (void)connex->AddShell(shell.Get());
      (void)brep->AddConnex(connex.Get());
    }
    met += count;
  } else {
    const auto regions = BodyRegions(body);
    if (regions.empty()) return nullptr;
    for (const XtRegion* r : regions) {
      if (Cancelled()) break;
      if (r->type != static_cast<std::uint8_t>(regionType)) continue;
      QxSmartPtr<QxConnex> connex(new QxConnex());
      if (ConvertRegionShells(*connex, *r, met, made)) (void)brep->AddConnex(connex.Get());
    }
  }
  Body().topology.clear();
  if (brep->GetFaceCount() == 0) return nullptr;
  return brep.HandOver();
}

QxRepresentationItem* BrepModel(QxBrepData* data, int kind) {
  QxSmartPtr<QxBrepData> hold(data);
  data->SetUnitScale(Session().modelUnitFactor / Session().lengthScale);
  QxBrepModel* model = nullptr;
  if (data->CreateBrepModel(kind, model) != 0) return nullptr;
  return model;
}

void ReportRead(int kind, int count, int faces) {
  if (auto* r = Session().report) r->AddReadBody(kind, count, faces);
}
void ReportConverted(int made, int read, int count, int faces) {
  if (auto* r = Session().report) r->AddConvertedBody(made, read, count, faces);
}
void ReportLost(int kind, int count) {
  if (auto* r = Session().report) r->AddLostBody(kind, count);
}

QxRepresentationItem* ConvertSolid(const XtBody& body, bool general) {
  int met = 0, made = 0;
  QxBrepData* data = BuildBrep(body, 'S', met, made);
  if (data == nullptr && general) return nullptr;
  ReportRead(0, 1, met);
  Body().lostFaces = met - made;
  if (data == nullptr) {
    ReportLost(0, 1);
    return nullptr;
  }
  ReportConverted(0, 0, 1, made);
  if (made < met) ReportLost(0, 1);
  return BrepModel(data, 1000026);
}

QxRepresentationItem* ConvertSheet(const XtBody& body) {
  int met = 0, made = 0;
  QxBrepData* data = BuildBrep(body, 'V', met, made);
  Body().lostFaces = met - made;
  if (data == nullptr) {
    if (met == 1) {
      ReportRead(2, 1, -1);
      ReportLost(2, 1);
    } else {
      ReportRead(1, 1, met);
      ReportLost(1, 1);
    }
    return nullptr;
  }
  if (data->GetFaceCount() == 1) {
    ReportRead(2, 1, -1);
    ReportConverted(2, 2, 1, -1);
    QxSmartPtr<QxBrepData> hold(data);
    QxBrepModel* model = nullptr;
    if (data->CreateBrepModel(1000058, model) != 0) return nullptr;
    model->SetUnitScale(Session().modelUnitFactor / Session().lengthScale);
    return model;
  }
  ReportRead(1, 1, met);
  ReportConverted(1, 1, 1, made);
  if (made < met) ReportLost(1, 1);
  return BrepModel(data, 1000028);
}

// One B-rep model of a single face per face of the body; a set when there are several.
QxRepresentationItem* ConvertFacesAsBodies(const XtBody& body, int& met, int& converted) {
  met = converted = 0;
  QxSmartPtr<QxRepresentationItem> first;
  QxSmartPtr<QxRepresentationItemSet> set;
  for (const XtRegion* region : BodyRegions(body))
    for (const XtShell* shell : XtRing<XtShell>::Collect(
             region->shell, [&](const XtShell& x) { return x.next == region->shell ? XtPtr{0} : x.next; }))
      for (const XtFace* f : XtRing<XtFace>::Collect(
               shell->face, [&](const XtFace& x) { return x.next == shell->face ? XtPtr{0} : x.next; })) {
        if (Cancelled()) break;
        ++met;
        QxSmartPtr<QxBrepData> data(NewBrep());
        QxSmartPtr<QxConnex> connex(new QxConnex());
        QxSmartPtr<QxShell> kernelShell(new QxShell(false));
        QxSmartPtr<QxFace> face(new QxFace());
        bool forward = true;
        const int r = MakeFaceGuarded(*face, *f, forward);
        Body().topology.clear();
        if (r != kConverted) continue;
        (void)kernelShell->AddFace(face.Get(), forward ? 1 : 0);
        (void)connex->AddShell(kernelShell.Get());
        (void)data->AddConnex(connex.Get());
        QxBrepModel* made = nullptr;
        if (data->CreateBrepModel(1000058, made) != 0) continue;
        QxSmartPtr<QxRepresentationItem> model(made);
        made->SetUnitScale(Session().modelUnitFactor / Session().lengthScale);
        ++converted;
        if (!first) {
          first = model;
        } else {
          if (!set) {
            set = new QxRepresentationItemSet();
            (void)set->AddItem(first.Get());
          }
          (void)set->AddItem(model.Get());
        }
      }
  if (set) return set.HandOver();
  return first.HandOver();
}

QxRepresentationItem* ConvertBodyFacesSeparately(const XtBody& body) {
  int met = 0, converted = 0;
  QxRepresentationItem* item = ConvertFacesAsBodies(body, met, converted);
  const int kind = body.type == 1 ? 0 : 1;
  Body().lostFaces = met - converted;
  ReportRead(kind, 1, met);
  ReportConverted(2, kind, converted, -1);
  if (converted < met) ReportLost(kind, met - converted);
  return item;
}

bool HasMeshData(const XtBody& body) {
  return xt_get_schema_version() >= 26105 && (body.m1 != 0 || body.m2 != 0);
}

QxRepresentationItem* ConvertBody(const XtBody& body, bool isChild) {
  ClearBodyCaches();
  if (body.child != 0) return nullptr;
  if (XtGet<XtBody>(body.owner) != nullptr) isChild = true;
  (void)isChild;
  Body().lostFaces = 0;
  if (Session().oneBodyPerFace && body.type != 2) return ConvertBodyFacesSeparately(body);
  // Bodies with mesh data are not converted here yet.
  if (HasMeshData(body)) return nullptr;
  Body().topologyOnly = false;
  switch (body.type) {
    case 1:
      return ConvertSolid(body, false);
    case 3:
      return ConvertSheet(body);
    case 2:
      return nullptr;
    default: {
      if (QxRepresentationItem* solid = ConvertSolid(body, true)) return solid;
      return ConvertSheet(body);
    }
  }
}

}  // namespace

void SendXtMessage(bool error, int hostCode, int number, const char* defaultText) {
  char16_t id[kMessageCodeSize];
  FormatMessageCode(id, u"%s:%02d:%02d", u"XT:R", hostCode, number);
  std::u16string key = u"RPARASOLID:";
  for (char ch : std::to_string(number))
    key += static_cast<char16_t>(ch);
  std::u16string text;
  for (const char* p = defaultText; *p; ++p)
    text += static_cast<char16_t>(static_cast<unsigned char>(*p));
  const char16_t* translated = GetTranslatedText(key.c_str(), text.c_str());
  S_io_and_progress& io = CurrentIoAndProgress();
  IoMessageFunction f = error ? io.error : io.warning;
  if (f != nullptr) f(id, translated);
}

}  // namespace xtconv

QxRepresentationItem* ConvertXtBodyList(const xt_node* record, int, int) {
  const XtBody* body = XtAs<XtBody>(record);
  if (body == nullptr) return nullptr;
  if (body->child == 0) {
    QxRepresentationItem* item = xtconv::ConvertBody(*body, false);
    xtconv::ClearBodyCaches();
    return item;
  }
  QxSmartPtr<QxRepresentationItem> first;
  QxSmartPtr<QxRepresentationItemSet> set;
  for (const XtBody* child : xtconv::XtRing<XtBody>::Collect(
           body->child, [&](const XtBody& b) { return b.next == body->child ? XtPtr{0} : b.next; })) {
    if (xtconv::Cancelled()) break;
    QxSmartPtr<QxRepresentationItem> item(xtconv::ConvertBody(*child, true));
    xtconv::ClearBodyCaches();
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
