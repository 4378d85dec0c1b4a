// Attributes of transmit-file nodes: chains of ATTRIBUTE nodes (passing through GROUP and
// MEMBER_OF_GROUP) whose ATTRIB_DEF is named by an ATT_DEF_ID text. The few system attributes
// the conversion understands become kernel styles, names, densities and modeller attributes.
//
// An attribute whose `fields` or values are fewer than its meaning needs counts as absent, and
// every walk ends at a node it has already met.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <unordered_set>

#include "XtConvertState.h"
#include "base/TString.h"
#include "kernel/QxContext.h"
#include "kernel/QxItems.h"
#include "kernel/topology/QxBrep.h"

namespace xtconv {
namespace {

constexpr const char* kSlotIdentifiers[] = {
    "SDL/TYSA_COLOUR", "SDL/TYSA_COLOUR_2", "SDL/TYSA_DENSITY",           "SDL/TYSA_TRANSLUCENCY",
    "SDL/TYSA_NAME",   "SDL/TYSA_UNAME",    "M5KT/COORDINATESYSTEM_AXES",
};
constexpr std::string_view kBridgePrefix = "M5KT_BRIDGE/";
constexpr char16_t kBridgeTitle[] = u"M5KT_BRIDGE_";
constexpr char16_t kSourceTitle[] = u"SOURCE_MODELING_KERNEL";
constexpr char16_t kSourceValue[] = u"PARASOLID";

// Density units that keep the value as it is; any other text is refused.
constexpr std::string_view kDensityUnits[] = {"KG/CU M ", "G/CM3"};
constexpr double kDensityWithoutUnits = 1000.0;  // the value is divided by it

constexpr std::uint16_t kNoStyle = 0xFFFF;
constexpr std::uint16_t kNoStyleYet = 0xFFFE;

enum NodeType : std::uint32_t {
  kAssembly = 10,
  kInstance = 11,
  kBody = 12,
  kShell = 13,
  kFace = 14,
  kLoop = 15,
  kEdge = 16,
  kFin = 17,
  kVertex = 18,
  kRegion = 19,
  kPoint = 29,
  kGroup = 90,
  kMemberOfGroup = 91,
};

// Surface types whose colour is read, and the curve types that carry names. CURVE_DATA and
// NURBS_CURVE are named among the latter too, but their layouts hold no attribute field.
constexpr std::uint32_t kSurfaceTypes[] = {50, 51, 52, 53, 54, 56, 59, 60, 67, 68, 120, 124};
constexpr std::uint32_t kNamedCurveTypes[] = {130, 133, 134, 137};

template <std::size_t N>
bool OneOf(std::uint32_t type, const std::uint32_t (&types)[N]) {
  return std::find(std::begin(types), std::end(types), type) != std::end(types);
}
bool IsTopology(std::uint32_t type) {
  return type >= kShell && type <= kRegion;
}

std::uint64_t* Slot(XtAttribSlot slot) {
  return &Session().attribDefs[static_cast<std::size_t>(slot)];
}
const char* Identifier(XtAttribSlot slot) {
  return kSlotIdentifiers[static_cast<std::size_t>(slot)];
}

// The text of a span that the store ends with a NUL (cut at an earlier NUL).
std::string_view TextOf(std::span<char> text) {
  const auto end = std::find(text.begin(), text.end(), '\0');
  return {text.data(), static_cast<std::size_t>(end - text.begin())};
}

// Calls `visit` for each ATTRIBUTE of the chain from `head` until it answers false.
template <class Visit>
void WalkXtAttributes(XtPtr head, Visit visit) {
  std::unordered_set<XtPtr> seen;
  for (XtPtr index = head; index != 0 && seen.insert(index).second;) {
    const xt_node* record = xt_get_node(index);
    if (const XtAttribute* a = XtAs<XtAttribute>(record)) {
      if (!visit(*a)) return;
      index = a->next;
    } else if (const XtGroup* g = XtAs<XtGroup>(record)) {
      index = g->next;
    } else if (const XtMemberOfGroup* m = XtAs<XtMemberOfGroup>(record)) {
      index = m->next;
    } else {
      return;
    }
  }
}

// The identifier text of an attribute's definition, or null.
const XtAttDefId* DefinitionId(const XtAttribute& attribute, const XtAttribDef** definition) {
  const XtAttribDef* def = GetXtAttribDef(attribute.definition, nullptr);
  if (definition != nullptr) *definition = def;
  return def != nullptr ? GetXtAttDefId(def->identifier, nullptr) : nullptr;
}

// The value node that field `i` of an attribute names, as T.
template <class T>
const T* FieldValue(const XtAttribute* attribute, std::size_t i) {
  if (attribute == nullptr || i >= attribute->fields.size()) return nullptr;
  return XtGet<T>(attribute->fields[i]);
}
// The first `count` reals of the first value node, or null when there are fewer.
const double* FirstReals(const XtAttribute* attribute, std::size_t count) {
  const XtRealValues* values = FieldValue<XtRealValues>(attribute, 0);
  return values != nullptr && values->values.size() >= count ? values->values.data() : nullptr;
}

// Whether an attribute's definition is the one asked for; the slot remembers the definition.
bool Matches(const XtAttribute& attribute, const char* identifier, std::uint64_t* slot) {
  if (slot != nullptr && *slot != 0) return attribute.definition == *slot;
  const XtAttribDef* definition = nullptr;
  const XtAttDefId* id = DefinitionId(attribute, &definition);
  if (id == nullptr || TextOf(id->string) != identifier) return false;
  if (slot != nullptr) *slot = definition->index;
  return true;
}

const XtAttribute* FindOnNode(XtPtr index, XtAttribSlot slot) {
  return FindXtAttribute(GetXtAttributeHead(xt_get_node(index)), Identifier(slot), Slot(slot), true);
}

bool ReadColour(XtPtr index, XtAttribSlot slot, double (&rgb)[3]) {
  const double* values = FirstReals(FindOnNode(index, slot), 3);
  if (values == nullptr) return false;
  std::copy(values, values + 3, rgb);
  return true;
}

// The part of a name before (firstPart) or after the first "__"; the whole name without one.
template <class Char>
std::basic_string<Char> SplitName(std::basic_string<Char> name, bool firstPart) {
  const Char separator[] = {Char('_'), Char('_'), Char(0)};
  if (name.size() < 2) return name;
  const auto at = name.find(separator);
  if (at == std::basic_string<Char>::npos) return name;
  return firstPart ? name.substr(0, at) : name.substr(at + 2);
}

// The UNAME of a node: false when there is none; `suppressed` when its first value is 0.
bool ReadUname(XtPtr head, std::u16string& name, bool& suppressed) {
  const XtAttribute* a =
      FindXtAttribute(head, Identifier(XtAttribSlot::Uname), Slot(XtAttribSlot::Uname), true);
  if (a == nullptr) return false;
  if (a->fields.empty()) return false;  // too few fields: absent
  if (a->fields[0] == 0) {
    suppressed = true;
    return true;
  }
  const xt_node* value = xt_get_node(a->fields[0]);
  if (const XtUnicodeValues* u = XtAs<XtUnicodeValues>(value)) {
    for (char16_t unit : u->values) {
      if (unit == 0) break;
      name += unit;
    }
  } else if (const XtCharValues* c = XtAs<XtCharValues>(value)) {
    const QxWideString text = QxWideString::FromAutodetectedText(std::string(TextOf(c->values)).c_str());
    if (text.Text() != nullptr) name = text.Text();
  }
  return true;
}

// The NAME of a node (its first attribute with a value), 8-bit, or empty.
std::string ReadName(XtPtr head) {
  std::string name;
  WalkXtAttributes(head, [&](const XtAttribute& a) {
    if (!Matches(a, Identifier(XtAttribSlot::Name), Slot(XtAttribSlot::Name))) return true;
    if (a.fields.empty() || a.fields[0] == 0) return true;
    if (const XtCharValues* c = XtGet<XtCharValues>(a.fields[0])) name = TextOf(c->values);
    return false;
  });
  return name;
}

}  // namespace

const XtAttribute* FindXtAttribute(XtPtr head, const char* identifier, std::uint64_t* slot, bool firstOnly) {
  if (head == 0 || identifier == nullptr) return nullptr;
  const XtAttribute* match = nullptr;
  WalkXtAttributes(head, [&](const XtAttribute& a) {
    if (!Matches(a, identifier, slot)) return true;
    match = &a;
    return !firstOnly;
  });
  return match;
}

const XtAttribDef* GetXtAttribDef(XtPtr index, const xt_node** record) {
  return GetXtTypedNode<XtAttribDef>(index, record);
}
const XtAttDefId* GetXtAttDefId(XtPtr index, const xt_node** record) {
  return GetXtTypedNode<XtAttDefId>(index, record);
}

XtPtr GetXtAttributeHead(const xt_node* record) {
  if (record == nullptr || record->data == nullptr) return 0;
  const xt_node_data* data = record->data;
  switch (record->type) {
    case kAssembly:
      return static_cast<const XtAssembly*>(data)->attributes_groups;
    case kInstance:
      return static_cast<const XtInstance*>(data)->attributes_groups;
    case kBody:
      return static_cast<const XtBody*>(data)->attributes_groups;
    case kShell:
      return static_cast<const XtShell*>(data)->attributes_groups;
    case kFace:
      return static_cast<const XtFace*>(data)->attributes_groups;
    case kLoop:
      return static_cast<const XtLoop*>(data)->attributes_groups;
    case kEdge:
      return static_cast<const XtEdge*>(data)->attributes_groups;
    case kFin:
      return static_cast<const XtFin*>(data)->attributes_group;
    case kVertex:
      return static_cast<const XtVertex*>(data)->attributes_groups;
    case kRegion:
      return static_cast<const XtRegion*>(data)->attributes_groups;
    case kPoint:
      return static_cast<const XtPoint*>(data)->attributes_groups;
    case kGroup:
      return static_cast<const XtGroup*>(data)->attributes_groups;
    default:
      if (OneOf(record->type, kSurfaceTypes))
        return static_cast<const XtSurfaceHeader*>(data)->attributes_groups;
      if (OneOf(record->type, kNamedCurveTypes))
        return static_cast<const XtCurveHeader*>(data)->attributes_groups;
      return 0;
  }
}

bool GetXtTranslucency(XtPtr index, double& translucency) {
  const xt_node* record = xt_get_node(index);
  if (record == nullptr || record->type != kFace) return false;
  const double* value = FirstReals(FindOnNode(index, XtAttribSlot::Translucency), 1);
  if (value == nullptr) return false;
  translucency = std::clamp(*value, 0.0, 1.0);
  return true;
}

bool GetXtColour(XtPtr index, double& red, double& green, double& blue, double& alpha) {
  alpha = 1.0;
  if (double translucency = 0.0; GetXtTranslucency(index, translucency)) alpha = 1.0 - translucency;
  const xt_node* record = xt_get_node(index);
  if (record == nullptr) return false;
  const std::uint32_t type = record->type;
  if (type != kBody && type != kFace && type != kEdge && !OneOf(type, kSurfaceTypes)) return false;
  double rgb[3];
  if (!ReadColour(index, XtAttribSlot::Colour, rgb)) return false;
  red = rgb[0];
  green = rgb[1];
  blue = rgb[2];
  return true;
}

std::uint16_t MakeXtNodeStyle(XtPtr index) {
  double red = -1.0, green = -1.0, blue = -1.0, alpha = -1.0;
  const bool hasColour = GetXtColour(index, red, green, blue, alpha);
  const bool notOpaque = alpha != 1.0;
  if (!hasColour && !notOpaque) return kNoStyle;
  return MakeXtStyle(red, green, blue, hasColour, static_cast<std::uint8_t>(alpha * 255.0),
                     notOpaque ? 1 : 0);
}

bool GetXtDensity(XtPtr index, double& density) {
  const xt_node* record = xt_get_node(index);
  if (record == nullptr || record->type != kBody) return false;
  const XtAttribute* a = FindOnNode(index, XtAttribSlot::Density);
  const double* value = FirstReals(a, 1);
  if (value == nullptr) return false;
  density = *value;
  // A second value that names no text node (none, or a node of another type) is no units text.
  const XtCharValues* units = a->fields.size() < 2 ? nullptr : XtGet<XtCharValues>(a->fields[1]);
  if (units == nullptr) {
    density /= kDensityWithoutUnits;
    return true;
  }
  const std::string_view text = TextOf(units->values);
  for (std::string_view known : kDensityUnits)
    if (std::equal(text.begin(), text.end(), known.begin(), known.end(),
                   [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) == y; }))
      return true;
  SendXtMessage(XtMessage::UnknownDensityUnits);
  return false;
}

std::uint64_t* GetXtCoordinateSystemAxesSlot() {
  return Slot(XtAttribSlot::CoordinateSystemAxes);
}

void ApplyXtSecondColour(XtPtr index, QxEntity* entity) {
  const xt_node* record = xt_get_node(index);
  if (entity == nullptr || record == nullptr) return;
  if (record->type != kAssembly && record->type != kInstance && record->type != kBody) return;
  double rgb[3];
  if (!ReadColour(index, XtAttribSlot::Colour2, rgb)) return;
  entity->SetSecondColor(
      QxRgbColor(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2])), false,
      true);
}

void ApplyXtBridgeAttributes(XtPtr index, QxEntity* entity) {
  const xt_node* record = xt_get_node(index);
  if (entity == nullptr || record == nullptr) return;
  const std::uint32_t type = record->type;
  if (type != kAssembly && type != kInstance && type != kBody && !IsTopology(type)) return;
  WalkXtAttributes(GetXtAttributeHead(record), [&](const XtAttribute& a) {
    const XtAttDefId* id = DefinitionId(a, nullptr);
    const std::string_view text = id != nullptr ? TextOf(id->string) : std::string_view{};
    if (!text.starts_with(kBridgePrefix) || a.fields.empty()) return true;
    const XtCharValues* value = XtGet<XtCharValues>(a.fields[0]);
    if (value == nullptr) return true;
    const std::string suffix(text.substr(kBridgePrefix.size()));
    const QxWideString converted(suffix.c_str());  // from the ANSI code page; may hold no text
    const char16_t* tail = converted.Text() != nullptr ? converted.Text() : u"";
    const QxWideString title((std::u16string(kBridgeTitle) + tail).c_str());
    QxSingleModellerAttribute single(title);
    single.SetValue(QxWideString(std::string(TextOf(value->values)).c_str()));
    auto* attribute = new QxModellerAttribute();
    attribute->AddSingleAttribute(single);
    entity->AddModellerAttribute(attribute);
    return true;
  });
}

void ApplyXtNames(XtPtr index, QxEntity* entity, bool firstPart) {
  const xt_node* record = xt_get_node(index);
  if (entity == nullptr || record == nullptr) return;
  const XtPtr head = GetXtAttributeHead(record);
  if (head == 0) return;
  std::u16string uname;
  bool suppressed = false;
  if (ReadUname(head, uname, suppressed) && suppressed) return;
  if (!uname.empty()) {
    entity->SetName(QxWideString(SplitName(uname, firstPart).c_str()));
    return;
  }
  const std::string name = ReadName(head);
  if (!name.empty()) entity->SetName(QxWideString(SplitName(name, firstPart).c_str()));
}

void ApplyXtAttributes(XtPtr index, QxEntity* entity) {
  ApplyXtBridgeAttributes(index, entity);
  ApplyXtNames(index, entity, true);
}

void MarkXtSource(QxEntity* entity) {
  if (entity == nullptr) return;
  auto* attribute = new QxModellerAttribute(QxWideString(kSourceTitle));
  QxSingleModellerAttribute single{QxWideString(kSourceTitle)};
  single.SetValue(QxWideString(kSourceValue));
  attribute->AddSingleAttribute(single);
  entity->AddModellerAttribute(attribute);
}

void SetXtDefaultGraphics(QxEntity& entity, std::uint32_t id) {
  QxGraphics graphics;
  graphics.id = static_cast<std::int32_t>(id);
  graphics.secondId = -1;
  entity.SetGraphics(graphics);
}

namespace {

// Folds one face's style into the body's common face style.
void NoteXtFaceStyle(int style) {
  XtBodyState& body = Body();
  if (!body.commonFaceStyleOn) return;
  if (body.commonFaceStyle == kNoStyleYet) {
    body.commonFaceStyle = style;
  } else if (body.commonFaceStyle != style) {
    body.commonFaceStyleOn = false;
    body.commonFaceStyle = kNoStyleYet;
  }
}

}  // namespace

void DecorateXtFace(QxFace& face, const XtFace& node) {
  const std::uint16_t style = MakeXtNodeStyle(node.index);
  if (style == kNoStyle) {
    SetXtDefaultGraphics(face, node.index);
  } else {
    QxGraphics graphics;
    graphics.layer = *GetXtSessionLayer();
    graphics.style = style;
    graphics.id = static_cast<std::int32_t>(node.index);
    graphics.secondId = -1;
    face.SetGraphics(graphics);
  }
  if (face.GetName().Text() == nullptr) ApplyXtNames(node.index, &face, false);
  face.GetGraphics()->id = node.node_id;
  NoteXtFaceStyle(style);
  ApplyXtBridgeAttributes(node.index, &face);
}

bool GetXtEdgeColourGraphics(XtPtr edge, std::int32_t id, QxGraphics& graphics) {
  double red = 0, green = 0, blue = 0, alpha = 0;
  if (!GetXtColour(edge, red, green, blue, alpha)) return false;
  graphics.layer = *GetXtSessionLayer();
  graphics.style = MakeXtStyle(red, green, blue, true, 0xFF, 0);
  graphics.id = id;
  graphics.secondId = -1;
  return true;
}

void DecorateXtEdge(QxCoEdge& coedge, QxEdge& edge, const XtEdge& node) {
  // The edge's colour goes to the coedge of its first fin.
  QxGraphics graphics;
  if (GetXtEdgeColourGraphics(node.index, static_cast<std::int32_t>(node.index), graphics))
    coedge.SetGraphics(graphics);
  if (!edge.HasGraphics()) SetXtDefaultGraphics(edge, node.index);
  edge.GetGraphics()->id = node.node_id;
  ApplyXtAttributes(node.index, &edge);
}

namespace {

constexpr int kSolidKind = 1000026, kSheetKind = 1000028, kOneFaceKind = 1000058;
constexpr int kFacetedKind = 1000029, kFacetedSheetKind = 1000030;
constexpr std::uint32_t kSolidBodyType = 1, kWireBodyType = 2;

// A record of the session layer and `style`, flags 1, no physical property, with both ids.
void SetXtStyledGraphics(QxEntity& entity, std::uint16_t style, std::uint32_t id) {
  QxGraphics graphics;
  graphics.layer = *GetXtSessionLayer();
  graphics.style = style;
  graphics.id = static_cast<std::int32_t>(id);
  graphics.secondId = static_cast<std::int32_t>(id);
  entity.SetGraphics(graphics);
}

// The density of a solid's BODY as the model's physical property; false without a context.
bool ApplyXtDensity(const XtBody& body, QxRepresentationItem& model) {
  double density = 0.0;
  if (!GetXtDensity(body.index, density)) return true;
  if (QxCurrentContext == nullptr) return false;
  const int property = QxCurrentContext->GetPhysicalPropertyTable().Add(QxPhysicalProperty(density));
  if (property == -1) return true;
  if (!model.HasGraphics()) SetXtDefaultGraphics(model, 0);
  model.GetGraphics()->physicalProperty = property;
  return true;
}

// The body's index as the identifier of the item's graphics record.
void SetXtBodyIdentifier(const XtBody& body, QxRepresentationItem& item) {
  if (!item.HasGraphics()) SetXtDefaultGraphics(item, body.index);
  item.GetGraphics()->id = static_cast<std::int32_t>(body.index);
}

}  // namespace

void ResetXtCommonFaceStyle() {
  Body().commonFaceStyleOn = true;
  Body().commonFaceStyle = kNoStyleYet;
}

QxRepresentationItem* DecorateXtBody(const XtBody& body, QxRepresentationItem* item) {
  if (item == nullptr) return nullptr;
  QxSmartPtr<QxRepresentationItem> hold(item);
  const int kind = item->GetKind();
  const bool solid = kind == kSolidKind || (kind == kFacetedKind && body.type == kSolidBodyType);
  const bool sheet = kind == kSheetKind || kind == kOneFaceKind;
  const bool faceted = kind == kFacetedKind || kind == kFacetedSheetKind;
  if (body.type == kWireBodyType) {
    SetXtBodyIdentifier(body, *item);
  } else if (IsXtOneBodyPerFace()) {
    ApplyXtNames(body.index, item, false);
  } else if (solid || sheet || faceted) {
    if (solid && !ApplyXtDensity(body, *item)) return nullptr;
    const XtBodyState& state = Body();
    if (sheet && state.commonFaceStyleOn && state.commonFaceStyle < kNoStyleYet)
      SetXtStyledGraphics(*item, static_cast<std::uint16_t>(state.commonFaceStyle), body.index);
    ApplyXtNames(body.index, item, false);
    if (!faceted) SetXtBodyIdentifier(body, *item);
  } else {
    return hold.HandOver();  // an unbounded plane or the set of a mixed body's halves
  }
  ApplyXtSecondColour(body.index, item);
  return hold.HandOver();
}

void DecorateXtFaceModel(QxRepresentationItem& model, const XtFace& face) {
  const std::uint16_t style = MakeXtNodeStyle(face.index);
  if (style < kNoStyleYet) SetXtStyledGraphics(model, style, face.index);
}

}  // namespace xtconv
