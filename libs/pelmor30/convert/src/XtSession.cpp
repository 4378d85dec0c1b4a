// The conversion session and its driver: the root node of the store becomes the root
// occurrence of a model file, with assemblies, instances and bodies below it.
#include <cmath>
#include <string>

#include "XtConvertState.h"
#include "base/IoAndProgress.h"
#include "base/MessageTexts.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "kernel/QxModel.h"
#include "kernel/QxReading.h"
#include "kernel/QxTransformation.h"
#include "testing/convert/TestHooks.h"

namespace xtconv {

// The static is built on the first call, so the debug switches are read from the environment names
// once, at that moment, and keep those values for the rest of the process.
XtConvertState& ConvertState() {
  static XtConvertState state{.debug = XtDebugSwitches(XtEnvironmentNames())};
  return state;
}

namespace {

// Tells three cases apart. False means that nothing is recorded for the index; true with an object
// is a hit; true with a null object means that an earlier attempt was recorded without a result,
// so the caller need not try again. On a miss `reversed` keeps the caller's value, while `object`
// is null.
template <class T>
bool LookupXtCached(const XtIndexMap<XtCached<T>>& cache, std::uint32_t index, T*& object, bool& reversed) {
  object = nullptr;
  const XtCached<T>* found = cache.Find(index);
  if (found == nullptr) return false;
  object = found->object.Get();
  reversed = object != nullptr && found->reversed;
  return true;
}

// Caching an index again replaces its entry. A null `object` may be stored too, and LookupXtCached
// then answers true with a null object and `reversed` false.
template <class T>
void CacheXtObject(XtIndexMap<XtCached<T>>& cache, std::uint32_t index, T* object, bool reversed) {
  XtCached<T>& entry = cache[index];
  entry.object = object;  // an earlier object gives its reference back
  entry.reversed = reversed;
}

}  // namespace

bool LookupXtSurface(std::uint32_t index, QxgSurface*& surface, bool& reversed) {
  return LookupXtCached(Body().surfaces, index, surface, reversed);
}
void CacheXtSurface(std::uint32_t index, QxgSurface* surface, bool reversed) {
  CacheXtObject(Body().surfaces, index, surface, reversed);
}
bool LookupXtCurve(std::uint32_t index, QxgCurve*& curve, bool& reversed) {
  return LookupXtCached(Body().curves, index, curve, reversed);
}
void CacheXtCurve(std::uint32_t index, QxgCurve* curve, bool reversed) {
  CacheXtObject(Body().curves, index, curve, reversed);
}
int ClearXtSurfaceCache() {
  Body().surfaces.Clear();
  return 0;
}
int ClearXtCurveCache() {
  Body().curves.Clear();
  return 0;
}

// Drops what is keyed by node index, along with the nesting depth and the current face surface. An
// index has a meaning within one store, so an entry that outlived its store would hand the
// geometry of one file to a node of the next. PelmorInitializer calls this around a conversion and
// EndXtSession calls it once more.
void ClearBodyCaches() {
  XtBodyState& b = Body();
  (void)ClearXtSurfaceCache();
  (void)ClearXtCurveCache();
  b.surfacesInProgress.Clear();
  b.curvesInProgress.Clear();
  b.topology.Clear();
  b.equalities.Clear();
  b.blendsWithoutBall.Clear();
  b.blendsBySpine.Clear();
  b.sameBlends.Clear();
  b.depth = 0;
  b.faceSurface = nullptr;
  // NoteXtFaceStyle switches the common style off as soon as two faces differ, and this reset
  // switches it on again. Without it, later bodies would get no common style after one mixed body.
  ResetXtCommonFaceStyle();
}

namespace {

// Makes one UTF-16 unit of each byte. The step through unsigned char keeps bytes above 0x7F from
// being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9. Null gives an empty text.
std::u16string WidenXtText(const char* text) {
  std::u16string out;
  for (const char* p = text ? text : ""; *p; ++p)
    out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

// Sends a message of the table: its text as the format of the arguments.
template <class... Args>
void SendXtNumberedMessage(XtMessage message, Args... args) {
  const XtMessageRow& row = RowOf(message);
  char16_t id[kMessageCodeSize];
  // For BadVertexLoop the id becomes "XT:R:-1006:219" and the text key "RPARASOLID:219". The width
  // of two is a minimum, so longer numbers are not cut.
  FormatMessageCode(id, u"%s:%02d:%02d", u"XT:R", row.hostCode, row.number);
  const std::u16string key = u"RPARASOLID:" + WidenXtText(std::to_string(row.number).c_str());
  const std::u16string fallback = WidenXtText(row.text);
  const char16_t* text = GetTranslatedText(key.c_str(), fallback.c_str());
  const S_io_and_progress& io = CurrentIoAndProgress();
  // The row's level picks the callback. If the host has not set that one, the message is dropped
  // and the conversion goes on.
  if (IoMessageFunction f = row.error ? io.error : io.warning) f(id, text, args...);
}

}  // namespace

void SendXtMessage(XtMessage message) {
  SendXtNumberedMessage(message);
}

// The arguments must match the row's format in order and type: %d, %d, %s, %d, %s. That is why the
// index and the type are cast to int and the names widened to the format's character type. The
// widened names are locals because their pointers must stay valid until the callback returns.
void SendXtTypeMismatch(std::uint64_t index, int expected, const xt_node& found) {
  const std::u16string expectedName = WidenXtText(xt_get_node_type_name(expected));
  const std::u16string foundName = WidenXtText(found.type_name);
  SendXtNumberedMessage(XtMessage::InconsistentNodeType, static_cast<int>(index), expected,
                        expectedName.c_str(), static_cast<int>(found.type), foundName.c_str());
}

namespace {

constexpr int kModellerTransmit = 6;
constexpr int kUnitSourceTransmit = 54;
// Equal to kNoStyle in the attribute code, which compares the result of MakeXtStyle with it; the
// two must change together.
constexpr std::uint16_t kXtNoStyle = 0xFFFF;

using XtPartCache = decltype(XtConversionCaches::parts);
XtConversionCaches& ConversionCaches() {
  return ConvertState().conversion;
}

// The part cache, null outside a conversion.
XtPartCache* GetXtPartCache() {
  XtConversionCaches& c = ConversionCaches();
  // The count is above zero while a PelmorInitializer lives, so prototypes cannot be stored
  // outside a conversion, where nothing would clear them.
  return c.initializers > 0 ? &c.parts : nullptr;
}

// Refuses an assembly that is already being converted (one that contains itself) and nesting
// beyond kMaxNesting.
class XtAssemblyGuard {
 public:
  explicit XtAssemblyGuard(std::uint32_t index) : index_(index) {
    auto& inProgress = ConversionCaches().assembliesInProgress;
    // The count is tested first, so a refusal for depth inserts nothing. Insert reports false for
    // an index already in the set, which is how an assembly that contains itself is caught.
    ok_ = inProgress.GetCount() < static_cast<std::uint32_t>(kMaxNesting) && inProgress.Insert(index).second;
  }
  ~XtAssemblyGuard() {
    // A refused guard must leave the set alone. For assembly A inside A the entry belongs to the
    // outer guard, and removing it here would let the next inner instance of A recurse again.
    if (ok_) ConversionCaches().assembliesInProgress.Remove(index_);
  }
  XtAssemblyGuard(const XtAssemblyGuard&) = delete;
  XtAssemblyGuard& operator=(const XtAssemblyGuard&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::uint32_t index_;
  bool ok_;
};

// The product information is copied from the session's model file, so ConvertXtRoot must set that
// file before an occurrence is made. Without a model the occurrence gets null information.
QxProductOccurrence* NewOccurrence() {
  QxModelFile* model = Session().modelFile;
  auto* info = model ? new QxProductInformationGeneric(model->GetProductInformation()) : nullptr;
  return new QxProductOccurrence(info);
}

QxPartDefinition& GetXtPartDefinition(QxProductOccurrence& occurrence) {
  if (occurrence.GetPartDefinition() == nullptr) occurrence.SetPartDefinition(new QxPartDefinition());
  return *occurrence.GetPartDefinition();
}

// The part definition is created when there is an item to put in it, so an occurrence whose body
// gave nothing stays without one.
void AddXtBodies(QxProductOccurrence& occurrence, const xt_node* body) {
  QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(body, 0, 0));
  if (item) (void)GetXtPartDefinition(occurrence).AddItem(item.Get());
}

// An instance's placement: false without a transformation.
bool GetXtInstancePlacement(const XtInstance& instance, QxgAxis2Placement& placement, bool& mirrored,
                            double& scale) {
  const XtTransform* t = XtGet<XtTransform>(instance.transform);
  if (t == nullptr || t->flag == 0) return false;
  // Flag bits choose the parts that count: 1 translation, 2 rotation, 4 scale. With flag 5 the
  // rotation field is ignored and the axes stay the unit vectors; without bit 4 the scale is 1.0
  // whatever the field holds.
  scale = (t->flag & 4) ? t->scale : 1.0;
  QxgVector3d origin{0, 0, 0};
  // The offset is brought to model units and also multiplied by the scale. With a modelUnitFactor
  // of 1 and a scale of 2, a translation of 3 gives an origin of 6.
  if (t->flag & 1) origin = Vec(t->translation_vector) * (Session().modelUnitFactor * scale);
  QxgVector3d rows[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  if (t->flag & 2)
    for (int i = 0; i < 3; ++i)
      rows[i] = Vec(t->rotation[static_cast<std::size_t>(i)]);
  placement.Set(origin, rows[0], rows[1], false);
  // The placement takes just the first two axes, so a reflection has to be passed separately. For
  // rows (1,0,0), (0,1,0), (0,0,-1) the cross product is (0,0,1) and its dot product with the
  // third row is -1, hence mirrored.
  mirrored = rows[0].Cross(rows[1]).Dot(rows[2]) < 0;
  return true;
}

QxProductOccurrence* ConvertXtAssembly(const XtAssembly& assembly);

// Returns the prototype that an instance of `part` refers to, converting the part at its first use
// and taking it from the cache later. Null tells the caller to make no child: the part could not
// be converted, or it is a body of one instance that has already been put into `assembly` itself.
// The result is borrowed; the cache holds the reference.
QxProductOccurrence* FindOrMakeXtPrototype(const XtInstance& instance, const xt_node* part,
                                           QxProductOccurrence& assembly) {
  const std::uint32_t index = part->data->index;
  XtPartCache* cache = GetXtPartCache();
  if (cache == nullptr) return nullptr;
  if (const QxSmartPtr<QxProductOccurrence>* found = cache->Find(index)) return found->Get();
  QxSmartPtr<QxProductOccurrence> prototype;
  if (const XtAssembly* a = XtAs<XtAssembly>(part)) {
    prototype = ConvertXtAssembly(*a);
  } else if (XtAs<XtBody>(part) != nullptr) {
    // The two links join the instances of one part. If both are 0 this instance has no neighbour,
    // and a separate prototype would serve one child.
    const bool shared = instance.next_of_part != 0 || instance.prev_of_part != 0;
    if (!shared) {
      // A body of one instance goes into the assembly's own part, placed by a coordinate system.
      QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(part, 0, 0));
      if (!item) return nullptr;
      QxgAxis2Placement placement;
      bool mirrored = false;
      double scale = 1.0;
      // Without a transformation, or without a context to hold the coordinate system, the item
      // keeps no location and stays where its own geometry puts it.
      if (GetXtInstancePlacement(instance, placement, mirrored, scale) && QxCurrentContext != nullptr) {
        auto* system = new QxCoordinateSystem();
        system->SetTransformation(new QxAxisTransformation(placement, mirrored, scale));
        // Holds a reference across the call, so that the new system is released at the end of the
        // block if the table does not keep it. The location below is taken from the table at the
        // returned index, not from this pointer.
        QxSmartPtr<QxCoordinateSystem> hold(system);
        const int at = QxCurrentContext->AddCoordinateSystem(system, 1e-12);
        const auto& table = QxCurrentContext->GetCoordinateSystems();
        if (at >= 0 && static_cast<std::size_t>(at) < table.size())
          item->SetLocation(table[static_cast<std::size_t>(at)].Get());
      }
      // No child occurrence exists in this branch, so the names and attributes of the instance go
      // to the item.
      ApplyXtAttributes(instance.index, item.Get());
      (void)GetXtPartDefinition(assembly).AddItem(item.Get());
      return nullptr;
    }
    // A shared body gets a prototype even if its conversion yields no item; the empty prototype is
    // cached and instanced like another.
    prototype = NewOccurrence();
    prototype->GetFlags().Set(QxOccurrenceFlags::kPrototype | QxOccurrenceFlags::kPlacedInstance);
    AddXtBodies(*prototype, part);
  }
  // Failures are not cached. An assembly refused because it is still in progress, or nested too
  // deep at this point, may still be converted when it is met again elsewhere.
  if (!prototype) return nullptr;
  SetXtDefaultGraphics(*prototype, index);
  ApplyXtNames(index, prototype.Get(), true);
  (*cache)[index] = prototype;
  return prototype.Get();
}

// Converts the instances of an assembly into children that refer to prototypes, recursing through
// FindOrMakeXtPrototype for assemblies below it. Returns null when the guard refuses the assembly.
// The caller takes over the reference to the result.
QxProductOccurrence* ConvertXtAssembly(const XtAssembly& assembly) {
  const XtAssemblyGuard guard(assembly.index);
  if (!guard.Ok()) return nullptr;
  QxSmartPtr<QxProductOccurrence> occurrence(NewOccurrence());
  for (const XtInstance* instance :
       XtRing<XtInstance>::Collect(assembly.sub_instance, [&](const XtInstance& i) {
         // The instances may be linked in a closed ring. A link back to the first one is turned
         // into 0, the end of the list, so the first instance is not taken twice.
         return i.next_in_part == assembly.sub_instance ? XtPtr{0} : i.next_in_part;
       })) {
    // A cancelled conversion keeps the children made so far and returns a partial occurrence; the
    // callers do not get a null for it.
    if (IsXtConversionCancelled()) break;
    const xt_node* part = xt_get_node(instance->part);
    if (part == nullptr || part->data == nullptr) continue;
    QxProductOccurrence* prototype = FindOrMakeXtPrototype(*instance, part, *occurrence);
    // Also the normal path for a body of one instance, which is already in this occurrence's part.
    if (prototype == nullptr) continue;
    prototype->GetFlags().Set(QxOccurrenceFlags::kPrototype | QxOccurrenceFlags::kPlacedInstance);
    QxgAxis2Placement placement;
    bool mirrored = false;
    double scale = 1.0;
    const bool placed = GetXtInstancePlacement(*instance, placement, mirrored, scale);
    QxSmartPtr<QxProductOccurrence> child(NewOccurrence());
    (void)child->SetPrototype(prototype, true, true);
    child->GetFlags().Set(QxOccurrenceFlags::kPlacedInstance);
    // A child gets a location in either case; without a transformation it is the identity.
    child->SetLocation(placed ? new QxAxisTransformation(placement, mirrored, scale)
                              : new QxAxisTransformation());
    (void)occurrence->AddChild(child.Get());
    SetXtDefaultGraphics(*child, instance->index);
    ApplyXtAttributes(instance->index, child.Get());
  }
  ApplyXtAttributes(assembly.index, occurrence.Get());
  return occurrence.HandOver();
}

// Gathers the listed parts under one container: an assembly becomes a prototype with one child
// instance, a body goes into the container's own part. `size` and `resolution` are reset for each
// entry, so the last entry visited decides them, and a node of another type there leaves 0.0. An
// empty list leaves the caller's values untouched.
QxProductOccurrence* ConvertXtPartList(std::span<const std::uint32_t> entries, std::uint32_t count,
                                       double& size, double& resolution, bool partBlock) {
  QxSmartPtr<QxProductOccurrence> container(NewOccurrence());
  // The stored count may exceed the entries present; the smaller of the two bounds the loop.
  const std::size_t n = std::min<std::size_t>(count, entries.size());
  for (std::size_t i = 0; i < n && !IsXtConversionCancelled(); ++i) {
    const xt_node* node = xt_get_node(entries[i]);
    size = resolution = 0.0;
    if (const XtAssembly* a = XtAs<XtAssembly>(node)) {
      size = a->res_size;
      resolution = a->res_linear;
      QxSmartPtr<QxProductOccurrence> occ(ConvertXtAssembly(*a));
      // A refused assembly gives a null occurrence here. ApplyXtNames returns at once on a null
      // entity, so the test can follow it.
      ApplyXtNames(a->index, occ.Get(), true);
      if (!occ) continue;
      occ->GetFlags().Set(QxOccurrenceFlags::kPrototype | QxOccurrenceFlags::kPlacedInstance);
      QxSmartPtr<QxProductOccurrence> child(NewOccurrence());
      (void)child->SetPrototype(occ.Get(), true, true);
      child->GetFlags().Set(QxOccurrenceFlags::kPlacedInstance);
      SetXtDefaultGraphics(*child, a->index);
      // A pointer list with one assembly needs no container, so its instance becomes the root
      // directly. A part block keeps the container, because ConvertXtRoot gives that occurrence
      // the block's own identifier and name.
      if (!partBlock && n == 1) return child.HandOver();
      (void)container->AddChild(child.Get());
    } else if (const XtBody* b = XtAs<XtBody>(node)) {
      size = b->res_size;
      resolution = b->res_linear;
      AddXtBodies(*container, node);
    }
  }
  return container.HandOver();
}

QxProductOccurrence* ConvertXtPointerList(const XtPointerLisBlock& list, double& size, double& resolution) {
  // A negative count must become 0 before the cast: -1 would turn into 4294967295, and the limit
  // in ConvertXtPartList would then let through the whole array.
  return ConvertXtPartList(list.entries, static_cast<std::uint32_t>(std::max(0, list.n_entries)), size,
                           resolution, false);
}
QxProductOccurrence* ConvertXtPartXmtBlock(const XtPartXmtBlock& block, double& size, double& resolution) {
  return ConvertXtPartList(block.entries, block.n_entries, size, resolution, true);
}

}  // namespace

// Gives 0.0 outside a conversion, since ConvertXtToModel clears the model file when it ends.
double GetXtModelTolerance() {
  QxModelFile* model = Session().modelFile;
  return model != nullptr ? model->GetTolerance() : 0.0;
}
// Points into the session state: a write through it sets the layer of the graphics records that
// faces, edges and bodies get afterwards.
std::uint16_t* GetXtSessionLayer() {
  return &Session().layer;
}

void StepXtFaceProgress() {
  XtSessionState& s = Session();
  if (s.units == nullptr || s.faceTotal <= 0) return;
  const int before = s.faceCounter++;
  const double span = static_cast<double>(s.units->progressLast) - s.units->progressFirst;
  // Uses the count before this face, so the first face reports progressFirst. With a range of 10
  // to 60 and 200 faces, face 101 gives 10 + 50 * 100 / 200 = 35 and face 200 gives 59.75, cut to
  // 59.
  const int position =
      static_cast<int>(s.units->progressFirst + span * (static_cast<double>(before) / s.faceTotal));
  if (ProgressPositionFunction f = CurrentIoAndProgress().progress.position) f(position);
}

std::uint16_t MakeXtStyle(double red, double green, double blue, bool hasColour, std::uint8_t transparency,
                          std::uint8_t flags) {
  if (QxCurrentContext == nullptr) return kXtNoStyle;
  // Stands for a style without colour. A face with translucency but no colour gets such a style,
  // and the red, green and blue arguments are then ignored.
  std::uint32_t colour = 0xFFFFFFFF;
  if (hasColour) {
    const int at = QxCurrentContext->GetColorTable().FindOrAdd(
        QxRgbColor(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)));
    colour = static_cast<std::uint32_t>(at);
  }
  const QxGraphicsStyle style(colour, 0, QxGraphicsStyle::GetDefaultLinePattern(), 1.0, transparency, flags);
  return static_cast<std::uint16_t>(QxCurrentContext->GetStyleTable().FindOrAdd(style, 0) & 0xFFFF);
}

// The three report functions do nothing unless SetXtLoadReport has supplied a report, so the
// converters can call them without a test of their own.
void ReportXtBodyRead(int kind, int count, int faces) {
  if (QxLoadReport* r = Session().report) r->AddReadBody(kind, count, faces);
}
void ReportXtBodyConverted(int madeKind, int readKind, int count, int faces) {
  if (QxLoadReport* r = Session().report) r->AddConvertedBody(madeKind, readKind, count, faces);
}
void ReportXtBodyLost(int kind, int count) {
  if (QxLoadReport* r = Session().report) r->AddLostBody(kind, count);
}

namespace {

// The session's state without the store: the cancel test back on the default stop flag.
void ResetXtSessionState() {
  xt_free_store();
  XtSessionState& s = Session();
  s.cancel = &DefaultIoAndProgressStatus().stopRequest;
  // The read mode is the session's: a conversion after it is a plain one until the next begins.
  s.oneBodyPerFace = false;
  s.keepParsedData = false;
  s.layer = 0xFFFF;
  // The slots remember the node index of each definition already found, and Matches then compares
  // indices without reading the identifier text. An index from the old store would match unrelated
  // attributes in the next one, so the slots must be emptied with it.
  s.attribDefs = {};
}

void StartXtFaceProgress(const XtConversionUnits* units) {
  XtSessionState& s = Session();
  // The total is read from the store, so the nodes must be loaded by now. `units` is kept by
  // pointer and must stay valid while faces are being converted.
  s.faceTotal = xt_get_face_count();
  s.units = units;
  s.faceCounter = 0;
}

// The caches of one conversion: they exist while it runs, and its end destroys them whatever
// other initializer still lives (the prototypes are then held by their instances' children).
class PelmorInitializer {
 public:
  PelmorInitializer() {
    // An initializer made while another lives joins its caches instead of emptying them.
    if (ConversionCaches().initializers++ == 0) Clear();
  }
  ~PelmorInitializer() {
    // If an outer initializer remains, the count stays above zero and the cache is still usable,
    // but empty: parts met later are converted again.
    --ConversionCaches().initializers;
    Clear();
  }
  PelmorInitializer(const PelmorInitializer&) = delete;
  PelmorInitializer& operator=(const PelmorInitializer&) = delete;

 private:
  static void Clear() {
    XtConversionCaches& c = ConversionCaches();
    c.parts.Clear();
    c.assembliesInProgress.Clear();
    ClearBodyCaches();
  }
};

// The default graphics record for a root that has none. A record that only holds a name (the
// kernel keeps names there) has no identifier yet and takes the default one, name kept.
void GiveXtRootGraphics(QxProductOccurrence& root, std::uint32_t index) {
  const QxGraphics* graphics = root.FindGraphics();
  if (graphics == nullptr || graphics->id == 0) SetXtDefaultGraphics(root, index);
}

// Adds the bodies of a BODY root to a new occurrence; null when none converted.
QxSmartPtr<QxProductOccurrence> ConvertXtBodyRoot(const xt_node* root) {
  QxSmartPtr<QxProductOccurrence> occurrence(NewOccurrence());
  QxSmartPtr<QxRepresentationItem> item(ConvertXtBodyList(root, 0, 0));
  if (!item) return occurrence;
  (void)GetXtPartDefinition(*occurrence).AddItem(item.Get());
  GiveXtRootGraphics(*occurrence, root->data->index);
  ApplyXtNames(root->data->index, occurrence.Get(), true);
  return occurrence;
}

}  // namespace

}  // namespace xtconv

using namespace xtconv;

// Returns the status of the store, yet sets the session fields whatever that status is. The load
// report and the stop flag are left alone, so the host may supply them before or after this call.
int BeginXtSession(const QxReadParameters* parameters) {
  const int status = xt_init_store();
  XtSessionState& s = Session();
  s.faceTotal = 0;
  s.units = nullptr;
  s.layer = 0xFFFF;
  s.attribDefs = {};
  (void)MakeXtStyle(1.0, 1.0, 1.0, true, 255, 0);  // the white style hosts expect to find
  // Null parameters mean a plain read with both options off.
  s.oneBodyPerFace = parameters != nullptr && parameters->mode == QxReadParameters::kOneBodyPerFace;
  s.keepParsedData = parameters != nullptr && parameters->keepParsedData != 0;
  return status;
}

// The report is borrowed and must live until EndXtSession or a later call replaces it. Null turns
// reporting off.
int SetXtLoadReport(QxLoadReport* report) {
  Session().report = report;
  return 0;
}

// Returns 65535 without a context. A null block changes nothing and still returns 0. The block
// itself is copied, but `stopRequest` remains a pointer to the host's flag, which must stay valid
// until EndXtSession.
int SetXtIoAndProgress(const S_io_and_progress* block) {
  if (QxCurrentContext == nullptr) return 65535;
  if (block != nullptr) {
    S_io_and_progress copy = *block;
    CurrentIoAndProgress() = copy;
    QxCurrentContext->SetIoAndProgress(&CurrentIoAndProgress());
    Session().cancel = CurrentIoAndProgress().stopRequest;
  }
  return 0;
}

// Lets go of the host's report and stop flag, frees the store and empties the caches that refer to
// its nodes. The host may release the report and the flag after this call, not before.
int EndXtSession() {
  XtSessionState& s = Session();
  s.faceTotal = 0;
  s.units = nullptr;
  ResetXtSessionState();
  s.report = nullptr;
  ClearBodyCaches();
  return 0;
}

double GetXtLengthScale() {
  return Session().lengthScale;
}
double GetXtModelUnitFactor() {
  return Session().modelUnitFactor;
}
bool IsXtOneBodyPerFace() {
  return Session().oneBodyPerFace;
}
bool IsXtKeepParsedData() {
  return Session().keepParsedData;
}
// The stop flag of the host block that SetXtIoAndProgress took (the slot of CurrentIoAndProgress),
// until the session ends and puts the default one back.
bool IsXtConversionCancelled() {
  const std::int32_t* flag = Session().cancel;
  // A null flag counts as not cancelled.
  return flag != nullptr && *flag != 0;
}
// Sets the two factors by the same formulas as ConvertXtRoot, so that geometry can be converted
// without a model; keep both places in step.
void SetXtUnitsForTest(double lengthUnit, double modelUnit) {
  Session().lengthScale = 1000.0 / lengthUnit;
  Session().modelUnitFactor = 1000.0 / modelUnit;
}

// Returns -1 when cancelled or when `model` is not the context's current file, 7 without a
// context, else 0. A 0 does not promise content: an empty store, or a root assembly that was
// refused, also gives 0, and the model's units are then not set.
static int ConvertXtRoot(QxModelFile* model, double lengthUnit, double modelUnit) {
  if (IsXtConversionCancelled()) return -1;
  XtSessionState& s = Session();
  // Both factors divide 1000 by the unit, so units of 1000 give 1.0 and units of 1 give 1000.0.
  // They must be set before the first node is converted, because placements read them.
  s.lengthScale = 1000.0 / lengthUnit;
  s.modelUnitFactor = 1000.0 / modelUnit;
  if (QxCurrentContext == nullptr) return 7;
  if (QxCurrentContext->GetCurrentModelFile() != model) return -1;
  // Must come before any occurrence is made: NewOccurrence copies the product information from
  // this file and GetXtModelTolerance reads its tolerance.
  s.modelFile = model;
  (void)model->Prepare();
  const xt_node* root = xt_get_node(1);
  if (root == nullptr) return 0;
  double size = 0.0, resolution = 0.0;
  QxSmartPtr<QxProductOccurrence> occurrence;
  if (const XtAssembly* a = XtAs<XtAssembly>(root)) {
    occurrence = ConvertXtAssembly(*a);
    if (!occurrence) return 0;
    GiveXtRootGraphics(*occurrence, a->index);
    ApplyXtNames(a->index, occurrence.Get(), true);
    size = a->res_size;
    resolution = a->res_linear;
  } else if (const XtBody* b = XtAs<XtBody>(root)) {
    occurrence = ConvertXtBodyRoot(root);
    size = b->res_size;
    resolution = b->res_linear;
  } else if (const XtPointerLisBlock* l = XtAs<XtPointerLisBlock>(root)) {
    occurrence = ConvertXtPointerList(*l, size, resolution);
  } else if (const XtPartXmtBlock* p = XtAs<XtPartXmtBlock>(root)) {
    occurrence = ConvertXtPartXmtBlock(*p, size, resolution);
    if (!occurrence) return 0;
    QxGraphics graphics;
    graphics.id = static_cast<std::int32_t>(p->index);
    graphics.secondId = -1;
    graphics.name = model->GetName();
    occurrence->SetGraphics(graphics);
    // The size box and resolution of a block of parts stay 0.0.
    size = resolution = 0.0;
  } else if (const XtWorld* w = XtAs<XtWorld>(root)) {
    // A world may hold an assembly, loose bodies or both. The bodies share one occurrence, `b`,
    // while the assembly becomes `a`.
    QxSmartPtr<QxProductOccurrence> a, b;
    if (const XtAssembly* as = XtGet<XtAssembly>(w->assembly)) {
      a = ConvertXtAssembly(*as);
      if (!a) return 0;
      GiveXtRootGraphics(*a, as->index);
      ApplyXtNames(as->index, a.Get(), true);
      size = as->res_size;
      resolution = as->res_linear;
    }
    if (XtGet<XtBody>(w->body) != nullptr) {
      b = NewOccurrence();
      for (const XtBody* body : XtRing<XtBody>::Collect(w->body, [](const XtBody& x) { return x.next; })) {
        AddXtBodies(*b, xt_get_node(body->index));
        if (body->next != 0) {
          size = body->res_size;
          resolution = body->res_linear;
        }
      }
    }
    // With both present, each is passed to the model here and `occurrence` stays null, so the
    // common call below is skipped.
    if (a && b) {
      (void)model->SetRootOccurrence(a.Get(), true);
      (void)model->SetRootOccurrence(b.Get(), true);
    } else {
      occurrence = a ? a : b;
    }
  }
  // A root of a type not handled above leaves `occurrence` null; the model then gets units but no
  // root, with a size and resolution of 0.0.
  if (occurrence) (void)model->SetRootOccurrence(occurrence.Get(), true);
  (void)model->SetUnits(new QxModellerInformation(kModellerTransmit, 0), model->GetName(), 0.001, resolution,
                        modelUnit, 1.0, 1e-5, size * 1000.0, QxProductInformation::GetDefault2135());
  model->GetProductInformation().SetUnitSource(kUnitSourceTransmit, true);
  return 0;
}

int ConvertXtToModel(QxModelFile* model, const XtConversionUnits* units) {
  // Declared first so that it is destroyed last, after the root has been handed to the model.
  // Without it GetXtPartCache gives null, and FindOrMakeXtPrototype would then skip each instance.
  PelmorInitializer caches;
  if (IsXtConversionCancelled() || units == nullptr) return -1;
  StartXtFaceProgress(units);
  const int result = ConvertXtRoot(model, units->lengthUnit, units->modelUnit);
  // The model file is the caller's and may go before the next conversion: no tolerance or
  // product information is taken from it after this one.
  Session().modelFile = nullptr;
  return result;
}
