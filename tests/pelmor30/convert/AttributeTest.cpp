// Attributes: colours, translucency, densities and names reach the converted body's model, an
// attribute is found by its whole identifier, attributes short of fields or values count as
// absent, and damaged chains (cycles, definitions of the wrong type) end without harm.
#include <gtest/gtest.h>

#include <cstdarg>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AttributeFixtures.h"
#include "CapturedConversion.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "kernel/topology/QxBrep.h"
#include "support/TestSupport.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

using convtest::AttributeNodes;
using convtest::OneFaceBody;

// The text of the last node-type message, its format followed by its arguments.
std::u16string& MismatchText() {
  // Static because RecordMismatch is passed as a plain function and has no object to write to. The
  // Converted constructor clears it, so it holds the last mismatch of the latest conversion.
  static std::u16string text;
  return text;
}
// Widens char by char, which is right for ASCII; it is used here for decimal digits.
std::u16string Wide(const std::string& text) {
  return {text.begin(), text.end()};
}
void RecordMismatch(const char16_t* id, const char16_t* format, va_list args) {
  // Other messages carry other arguments, and reading those with the types below would be
  // undefined, so the id is checked before args is touched.
  if (id == nullptr || std::u16string(id) != u"XT:R:-1011:221") return;
  // Arguments must be taken in the order and with the types of the format: node, expected type and
  // name, found type and name. Separate declarations fix that order, which operands of one
  // expression would not.
  const int node = va_arg(args, int), expected = va_arg(args, int);
  const std::u16string expectedName = va_arg(args, const char16_t*);
  const int found = va_arg(args, int);
  const std::u16string foundName = va_arg(args, const char16_t*);
  MismatchText() = std::u16string(format) + u"|" + Wide(std::to_string(node)) + u"|" +
                   Wide(std::to_string(expected)) + u"|" + expectedName + u"|" + Wide(std::to_string(found)) +
                   u"|" + foundName;
}

// The body's model as converted, with the messages sent meanwhile.
class Converted {
 public:
  // Reads the bytes and converts node 1, where OneFaceBody puts the BODY. The capture is set up
  // before the read, so messages of both steps are seen, and it ends with the constructor. If the
  // read fails, item_ stays null and the accessors report a missing name, face, style or density.
  explicit Converted(const std::string& bytes, const QxReadParameters* parameters = nullptr) {
    MismatchText().clear();
    convtest::CapturedConversion conversion(parameters, RecordMismatch);
    read_ = convtest::ReadTransmitBytes(bytes);
    if (read_ == 0) item_ = ConvertXtBodyList(xt_get_node(1), 0, 0);
  }
  int ReadStatus() const { return read_; }
  const QxRepresentationItem* Item() const { return item_.Get(); }
  std::u16string Name() const {
    const QxWideString name = item_ ? item_->GetName() : QxWideString();
    // A string must not be built from a null pointer, so a name without text becomes an empty one.
    return name.Text() ? name.Text() : u"";
  }
  // The one face of the model.
  const QxFace* Face() const {
    const auto* model = QxDynamicCast<const QxBrepModel>(item_.Get());
    if (model == nullptr || model->GetBrepData() == nullptr) return nullptr;
    QxTArray<QxFace*> faces;
    model->GetBrepData()->GetFaces(faces);
    // Null also when there are several faces, so a test cannot pick one of them by accident.
    return faces.GetCount() == 1 ? faces[0] : nullptr;
  }
  // The style of the model's record (0xFFFF when none).
  int Style() const {
    const QxGraphics* g = item_ ? item_->FindGraphics() : nullptr;
    return g ? g->style : 0xFFFF;
  }
  std::optional<double> Density() const {
    const QxGraphics* g = item_ ? item_->FindGraphics() : nullptr;
    // A negative index means that the record has no physical property. Otherwise it points into a
    // table of the current context, so the test's QxScopedContext must still be alive.
    if (!g || g->physicalProperty < 0) return std::nullopt;
    return QxCurrentContext->GetPhysicalPropertyTable().Get(g->physicalProperty)->GetDensity();
  }
  int Messages(const char16_t* id) const { return convtest::CapturedConversion::Count(id); }

 private:
  int read_ = 0;
  QxSmartPtr<QxRepresentationItem> item_;
};

// Follows two tables: the style gives a colour index, and the index gives the colour. A style may
// exist without a colour, as with translucency alone; its index is then 0xFFFFFFFF and must not be
// looked up.
std::optional<QxRgbColor> StyleColour(int style) {
  const QxGraphicsStyle* s = QxCurrentContext->GetStyleTable().Get(style);
  if (s == nullptr || s->GetColorIndex() == 0xFFFFFFFF) return std::nullopt;
  return *QxCurrentContext->GetColorTable().Get(static_cast<int>(s->GetColorIndex()));
}

TEST(ConvertAttributes, NamesSplitAtTheirFirstDoubleUnderscore) {
  QxScopedContext context;
  struct Case {
    const char* what;
    const char* uname;  // null: none
    bool unameSuppressed;
    const char* name;  // null: none
    std::u16string expected;
  };
  const Case cases[] = {
      {"a UNAME gives a body the part after __", "Bolt__M8", false, "Other", u"M8"},
      {"__x gives x to a body", "__x", false, nullptr, u"x"},
      {"a UNAME without __ is the whole name", "Bolt", false, nullptr, u"Bolt"},
      {"a UNAME whose first value is 0 suppresses NAME", nullptr, true, "Nut", u""},
      {"NAME when there is no UNAME", nullptr, false, "Nut__A", u"A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttributeNodes a;
    std::vector<AttributeNodes::Attribute> chain;
    // Braced lists are evaluated left to right, so the definition takes nodes 100 and 101 and the
    // text 102. Chain numbers its own nodes after all of these.
    if (c.uname) chain.push_back({a.Definition("SDL/TYSA_UNAME"), {a.Chars(c.uname)}});
    // The attribute has one field, but its pointer is 0. That still counts as a UNAME and hides
    // "Nut", unlike a UNAME with no fields at all, which the last test covers.
    if (c.unameSuppressed) chain.push_back({a.Definition("SDL/TYSA_UNAME"), {0}});
    if (c.name) chain.push_back({a.Definition("SDL/TYSA_NAME"), {a.Chars(c.name)}});
    const int head = a.Chain(1, chain);
    const Converted converted(OneFaceBody(true, {head, 0}, a));
    ASSERT_EQ(converted.ReadStatus(), 0);
    ASSERT_NE(converted.Item(), nullptr);
    EXPECT_EQ(converted.Name(), c.expected);
  }
  // A wide UNAME.
  AttributeNodes a;
  // The same split applied to a text of 16-bit units, with non-ASCII letters on both sides of the
  // underscores.
  const int head = a.Chain(1, {{a.Definition("SDL/TYSA_UNAME"), {a.Unicode(u"R\u00f6hre__\u00c4")}}});
  const Converted converted(OneFaceBody(false, {head, 0}, a));
  EXPECT_EQ(converted.Name(), u"\u00c4");
}

TEST(ConvertAttributes, FaceColourAndTranslucencyStyleASheet) {
  QxScopedContext context;
  struct Case {
    const char* what;
    bool colourTwoFirst;         // "SDL/TYSA_COLOUR_2" ahead of the colour on the face
    std::vector<double> colour;  // empty: none
    std::optional<double> translucency;
    bool styled;
    int transparency;  // of the style, when styled
  };
  const Case cases[] = {
      {"a colour", false, {0.25, 0.5, 0.75}, std::nullopt, true, 255},
      {"a second colour ahead does not take the colour's place",
       true,
       {0.25, 0.5, 0.75},
       std::nullopt,
       true,
       255},
      {"too few values: no colour", false, {0.25, 0.5}, std::nullopt, false, 0},
      {"translucency above 1 is clamped", false, {}, 1.3, true, 0},
      {"translucency below 0 is opaque", false, {}, -0.2, false, 0},
      {"translucency 0.5 with a colour", false, {0.25, 0.5, 0.75}, 0.5, true, 127},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttributeNodes a;
    std::vector<AttributeNodes::Attribute> chain;
    // This name begins with the whole of "SDL/TYSA_COLOUR". A lookup that compared just the prefix
    // would stop here and return red.
    if (c.colourTwoFirst) chain.push_back({a.Definition("SDL/TYSA_COLOUR_2"), {a.Reals({1, 0, 0})}});
    // Reals takes an initializer list, so the values are spelt out and the case's vector
    // contributes its size alone. A case with other values needs its own branch here and its own
    // expected colour below.
    if (c.colour.size() == 3)
      chain.push_back({a.Definition("SDL/TYSA_COLOUR"), {a.Reals({0.25, 0.5, 0.75})}});
    if (c.colour.size() == 2) chain.push_back({a.Definition("SDL/TYSA_COLOUR"), {a.Reals({0.25, 0.5})}});
    if (c.translucency)
      chain.push_back({a.Definition("SDL/TYSA_TRANSLUCENCY"), {a.Reals({*c.translucency})}});
    // Node 4 is the FACE (base + 3 with base 1), and the chain hangs on its attribute pointer.
    const int head = a.Chain(4, chain);
    const Converted converted(OneFaceBody(false, {0, head}, a));
    ASSERT_NE(converted.Item(), nullptr);
    // The face itself carries the style, with the FACE's node id.
    const QxFace* face = converted.Face();
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->FindGraphics(), nullptr);
    EXPECT_EQ(face->FindGraphics()->id, 4);
    // The face has a record with its node id even when unstyled; just the style is then 0xFFFF.
    // When styled, the model shares the face's style.
    EXPECT_EQ(face->FindGraphics()->style, c.styled ? converted.Style() : 0xFFFF);
    if (!c.styled) {
      EXPECT_EQ(converted.Style(), 0xFFFF);
      // Without a style there is nothing to look up in the table.
      continue;
    }
    ASSERT_NE(converted.Style(), 0xFFFF);
    const QxGraphicsStyle* style = QxCurrentContext->GetStyleTable().Get(converted.Style());
    // 255 is opaque and 0 fully translucent: 0.5 gives 255 * 0.5 = 127.5, cut to 127, and 1.3 is
    // clamped to 1 and gives 0.
    EXPECT_EQ(style->GetTransparency(), c.transparency);
    // The flag tells a style with translucency from one with a colour alone.
    EXPECT_EQ(style->GetFlags(), c.translucency ? 1 : 0);
    const auto colour = StyleColour(converted.Style());
    EXPECT_EQ(colour.has_value(), !c.colour.empty());
    if (colour) {
      // Exact comparison works because 0.25, 0.5 and 0.75 have no rounding error in float or
      // double.
      EXPECT_EQ(*colour, QxRgbColor(0.25f, 0.5f, 0.75f));
    }
  }
}

TEST(ConvertAttributes, WithOneBodyPerFaceEachModelTakesItsFacesStyle) {
  QxScopedContext context;
  QxReadParameters parameters;
  parameters.mode = QxReadParameters::kOneBodyPerFace;
  AttributeNodes a;
  const int head = a.Chain(4, {{a.Definition("SDL/TYSA_COLOUR"), {a.Reals({0.25, 0.5, 0.75})}}});
  const Converted converted(OneFaceBody(true, {0, head}, a), &parameters);
  ASSERT_NE(converted.Item(), nullptr);
  // Not the kind a solid has without this mode, which the density test shows as 1000026.
  EXPECT_EQ(converted.Item()->GetKind(), 1000058);
  EXPECT_EQ(converted.Item()->FindGraphics()->id, 4);  // the FACE
  EXPECT_EQ(StyleColour(converted.Style()), QxRgbColor(0.25f, 0.5f, 0.75f));
}

TEST(ConvertAttributes, AnEdgeColourGoesToItsFirstCoedge) {
  QxScopedContext context;
  AttributeNodes a;
  const int head = a.Chain(17, {{a.Definition("SDL/TYSA_COLOUR"), {a.Reals({1, 0.5, 0})}},
                                {a.Definition("SDL/TYSA_NAME"), {a.Chars("Rim__R")}}});
  // Any edge value from 0 up makes the fixture bound the face by one ring edge. This needs a
  // sheet, since a solid ignores the field.
  const Converted converted(OneFaceBody(false, {.edge = head}, a));
  const QxFace* face = converted.Face();
  ASSERT_NE(face, nullptr);
  ASSERT_EQ(face->GetLoops().GetCount(), 1u);
  const QxCoEdge* coedge = face->GetLoops()[0]->GetCoEdges()[0].Get();
  ASSERT_NE(coedge->FindGraphics(), nullptr);
  EXPECT_EQ(StyleColour(coedge->FindGraphics()->style), QxRgbColor(1.0f, 0.5f, 0.0f));
  const QxEdge* edge = coedge->GetEdge();
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->FindGraphics()->id, 8);  // the EDGE's node id
  // The colour sits on the coedge, while the edge keeps its id and name but no style.
  EXPECT_EQ(edge->FindGraphics()->style, 0xFFFF);
  EXPECT_EQ(std::u16string(edge->GetName().Text()), u"Rim");  // topology takes the part before "__"
}

TEST(ConvertAttributes, SecondColourOfTheBody) {
  QxScopedContext context;
  AttributeNodes a;
  const int head = a.Chain(1, {{a.Definition("SDL/TYSA_COLOUR_2"), {a.Reals({0.5, 1.5, -1})}}});
  const Converted converted(OneFaceBody(true, {head, 0}, a));
  ASSERT_NE(converted.Item(), nullptr);
  ASSERT_NE(converted.Item()->GetSecondColor(), nullptr);
  // Each component is clamped to 0..1 by itself: 1.5 becomes 1, -1 becomes 0, and 0.5 stays.
  EXPECT_EQ(*converted.Item()->GetSecondColor(), QxRgbColor(0.5f, 1.0f, 0.0f));
}

TEST(ConvertAttributes, DensityByItsUnits) {
  QxScopedContext context;
  struct Case {
    const char* what;
    const char* units;  // null: no second value; "": a second value that is not a text
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"no units: divided by 1000", nullptr, 7.85},
      {"units that are no text node count as none", "", 7.85},
      {"kg per cubic metre, any case, with its blank", "kg/cu m ", 7850},
      {"grams per cubic centimetre", "G/CM3", 7850},
      {"kg per cubic metre without the blank is unknown", "KG/CU M", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttributeNodes a;
    std::vector<int> fields{a.Reals({7850})};
    // An empty string in the table asks for a second value of the wrong node type, so a node of
    // reals is written in place of a text.
    if (c.units) fields.push_back(*c.units ? a.Chars(c.units) : a.Reals({1}));
    const int head = a.Chain(1, {{a.Definition("SDL/TYSA_DENSITY"), fields}});
    const Converted converted(OneFaceBody(true, {head, 0}, a));
    ASSERT_NE(converted.Item(), nullptr);
    EXPECT_EQ(converted.Item()->GetKind(), 1000026);
    // The comparison is exact: 7850 / 1000 rounds to the same double as the literal 7.85.
    EXPECT_EQ(converted.Density(), c.expected);
    // An unknown unit loses the density and is reported once; absent or unreadable units fall back
    // silently to the division by 1000.
    EXPECT_EQ(converted.Messages(u"XT:R:-1099:201"), c.expected ? 0 : 1);
  }
}

TEST(ConvertAttributes, DamagedChainsEndAndLoseOnlyTheAttribute) {
  QxScopedContext context;
  {
    SCOPED_TRACE("a chain that comes back to its first attribute");
    AttributeNodes a;
    const int name = a.Definition("SDL/TYSA_NAME");
    // The second attribute points back to the first, so a walk that waits for a 0 pointer would
    // never end. The first match supplies the name.
    const int head = a.Chain(1, {{name, {a.Chars("A")}}, {name, {a.Chars("B")}}}, true);
    const Converted converted(OneFaceBody(true, {head, 0}, a));
    ASSERT_NE(converted.Item(), nullptr);
    EXPECT_EQ(converted.Name(), u"A");
  }
  {
    SCOPED_TRACE("a definition whose identifier is not an ATT_DEF_ID");
    AttributeNodes a;
    // The broken definition must be created first to become node 100, which the message below
    // names. The sound NAME comes after it, so the walk has to go on past the damage.
    const int head =
        a.Chain(1, {{a.BrokenDefinition(), {a.Chars("X")}}, {a.Definition("SDL/TYSA_NAME"), {a.Chars("N")}}});
    const Converted converted(OneFaceBody(true, {head, 0}, a));
    ASSERT_NE(converted.Item(), nullptr);
    EXPECT_EQ(converted.Name(), u"N");
    // At least one, because the chain may be searched for several attributes and meet the same
    // definition each time.
    EXPECT_GE(converted.Messages(u"XT:R:-1011:221"), 1);
    // The definition (node 100) names itself where its identifier should be.
    EXPECT_EQ(MismatchText(),
              u"Inconsistent node type for node %d, expected %d (%s) found %d "
              u"(%s)\n|100|79|ATT_DEF_ID|80|ATTRIB_DEF");
  }
  {
    SCOPED_TRACE("attributes without fields");
    AttributeNodes a;
    const int head = a.Chain(1, {{a.Definition("SDL/TYSA_UNAME"), {}},
                                 {a.Definition("SDL/TYSA_DENSITY"), {}},
                                 {a.Definition("SDL/TYSA_COLOUR_2"), {}},
                                 {a.Definition("SDL/TYSA_NAME"), {a.Chars("N")}}});
    const Converted converted(OneFaceBody(true, {head, 0}, a));
    ASSERT_NE(converted.Item(), nullptr);
    // A UNAME without fields counts as absent and does not suppress NAME.
    EXPECT_EQ(converted.Name(), u"N");
    EXPECT_EQ(converted.Density(), std::nullopt);
    EXPECT_EQ(converted.Item()->GetSecondColor(), nullptr);
  }
}

}  // namespace
