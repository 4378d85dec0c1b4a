// Attributes: colours, translucency, densities and names reach the converted body's model, an
// attribute is found by its whole identifier, attributes short of fields or values count as
// absent, and damaged chains (cycles, definitions of the wrong type) end without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/topology/QxBrep.h"
#include "support/TestSupport.h"
#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

// Attribute nodes numbered from 100, written after the body.
class AttributeNodes {
 public:
  // ATT_DEF_ID and ATTRIB_DEF of `identifier`; the ATTRIB_DEF's index.
  int Definition(const std::string& identifier) {
    const int id = next_++, def = next_++;
    e_.Type(79).Int(static_cast<int>(identifier.size())).Pointer(id).Text(identifier);
    // next, identifier, type id, eight actions, field names, 14 legal owners, one field type
    e_.Type(80).Int(1).Pointer(def).Pointer(0).Pointer(id).Int(8001);
    for (int i = 0; i < 8; ++i)
      e_.Byte(0);
    e_.Pointer(0);
    for (int i = 0; i < 14; ++i)
      e_.Logical(true);
    e_.Byte(3);
    return def;
  }
  // A definition whose identifier pointer names the definition itself (a node of the wrong type).
  int BrokenDefinition() {
    const int def = next_++;
    e_.Type(80).Int(1).Pointer(def).Pointer(0).Pointer(def).Int(8001);
    for (int i = 0; i < 8; ++i)
      e_.Byte(0);
    e_.Pointer(0);
    for (int i = 0; i < 14; ++i)
      e_.Logical(true);
    e_.Byte(3);
    return def;
  }
  int Reals(std::initializer_list<double> values) {
    const int index = next_++;
    e_.Type(83).Int(static_cast<int>(values.size())).Pointer(index);
    for (double v : values)
      e_.Real(v);
    return index;
  }
  int Chars(const std::string& text) {
    const int index = next_++;
    e_.Type(84).Int(static_cast<int>(text.size())).Pointer(index).Text(text);
    return index;
  }
  int Unicode(const std::u16string& text) {
    const int index = next_++;
    e_.Type(98).Int(static_cast<int>(text.size())).Pointer(index);
    for (char16_t unit : text)
      e_.Short(unit);
    return index;
  }
  struct Attribute {
    int definition;
    std::vector<int> fields;
  };
  // A chain of ATTRIBUTE nodes owned by `owner`; its head. With `cycle` the last one leads
  // back to the first.
  int Chain(int owner, const std::vector<Attribute>& chain, bool cycle = false) {
    const int first = next_;
    next_ += static_cast<int>(chain.size());
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const int index = first + static_cast<int>(i);
      const int following = i + 1 < chain.size() ? index + 1 : (cycle ? first : 0);
      e_.Type(81).Int(static_cast<int>(chain[i].fields.size())).Pointer(index).Int(index);
      e_.Pointer(chain[i].definition).Pointer(owner).Pointer(following).Pointer(i == 0 ? 0 : index - 1);
      e_.Pointer(0).Pointer(0);
      for (int f : chain[i].fields)
        e_.Pointer(f);
    }
    return first;
  }
  const std::string& Bytes() const { return e_.Bytes(); }

 private:
  Encoder e_{Layout::Text};
  int next_ = 100;
};

struct Heads {
  int body = 0, face = 0;
};

// Schema 28101 without a base: BODY 1, REGION 2, SHELL 3, one loopless FACE 4 on SURFACE 5, a
// sphere of radius 0.01 for a solid, the plane z = 0 for a sheet.
std::string OneFaceBody(bool solid, Heads heads, const AttributeNodes& attributes) {
  Encoder e(Layout::Text);
  e.Preamble("SCH_2810100_28101");
  e.Type(12).Pointer(1).Int(50).Pointer(heads.body).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  e.Pointer(0).Pointer(0).Real(1000).Real(1e-8).Pointer(0).Pointer(0).Pointer(0).Byte(4).Pointer(0);
  e.Byte(solid ? 1 : 3).Byte(0);
  e.Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(2).Pointer(0).Pointer(0);
  e.Int(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0).Int(0);
  e.Type(19).Pointer(2).Int(2).Pointer(0).Pointer(1).Pointer(0).Pointer(0).Pointer(3).Char(solid ? 'S' : 'V');
  e.Pointer(1);
  e.Type(13).Pointer(3).Int(3).Pointer(0).Pointer(1).Pointer(0).Pointer(4).Pointer(0).Pointer(0).Pointer(2);
  e.Pointer(0);
  e.Type(14).Pointer(4).Int(4).Pointer(heads.face).Null().Pointer(0).Pointer(0).Pointer(0).Pointer(3);
  e.Pointer(5).Char('+').Pointer(0).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  e.Type(solid ? 53 : 50).Pointer(5).Int(5).Pointer(0).Pointer(4).Pointer(0).Pointer(0).Pointer(0).Char('+');
  if (solid) {
    for (double v : {0.0, 0.0, 0.0, 0.01, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0})
      e.Real(v);
  } else {
    for (double v : {0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0})
      e.Real(v);
  }
  e.Raw(attributes.Bytes());
  return e.Terminator().Bytes();
}

std::vector<std::u16string>& MessageIds() {
  static std::vector<std::u16string> ids;
  return ids;
}
int CaptureMessage(const char16_t* id, const char16_t*, ...) {
  MessageIds().emplace_back(id ? id : u"");
  return 0;
}

// The body's model as converted, with the messages sent meanwhile.
class Converted {
 public:
  explicit Converted(const std::string& bytes) {
    MessageIds().clear();
    BeginXtSession(nullptr);
    static std::int32_t stop = 0;
    S_io_and_progress io{};
    io.error = CaptureMessage;
    io.warning = CaptureMessage;
    io.stopRequest = &stop;
    SetXtIoAndProgress(&io);
    SetXtUnitsForTest(1000.0, 1.0);
    static testsupport::ScratchFolder scratch;
    const auto path = scratch.Path() / "attributes.x_t";
    std::ofstream(path, std::ios::binary) << bytes;
    std::FILE* stream = std::fopen(path.string().c_str(), "rb");
    read_ = stream != nullptr ? xt_read(stream, 0, 1) : -1000;
    if (read_ == 0) item_ = ConvertXtBodyList(xt_get_node(1), 0, 0);
    EndXtSession();
  }
  int ReadStatus() const { return read_; }
  const QxRepresentationItem* Item() const { return item_.Get(); }
  std::u16string Name() const {
    const QxWideString name = item_ ? item_->GetName() : QxWideString();
    return name.Text() ? name.Text() : u"";
  }
  // The style of the model's record (0xFFFF when none).
  int Style() const {
    const QxGraphics* g = item_ ? item_->FindGraphics() : nullptr;
    return g ? g->style : 0xFFFF;
  }
  std::optional<double> Density() const {
    const QxGraphics* g = item_ ? item_->FindGraphics() : nullptr;
    if (!g || g->physicalProperty < 0) return std::nullopt;
    return QxCurrentContext->GetPhysicalPropertyTable().Get(g->physicalProperty)->GetDensity();
  }
  int Messages(const char16_t* id) const {
    return static_cast<int>(std::count(MessageIds().begin(), MessageIds().end(), id));
  }

 private:
  int read_ = 0;
  QxSmartPtr<QxRepresentationItem> item_;
};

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
    if (c.uname) chain.push_back({a.Definition("SDL/TYSA_UNAME"), {a.Chars(c.uname)}});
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
    if (c.colourTwoFirst) chain.push_back({a.Definition("SDL/TYSA_COLOUR_2"), {a.Reals({1, 0, 0})}});
    if (c.colour.size() == 3)
      chain.push_back({a.Definition("SDL/TYSA_COLOUR"), {a.Reals({0.25, 0.5, 0.75})}});
    if (c.colour.size() == 2) chain.push_back({a.Definition("SDL/TYSA_COLOUR"), {a.Reals({0.25, 0.5})}});
    if (c.translucency)
      chain.push_back({a.Definition("SDL/TYSA_TRANSLUCENCY"), {a.Reals({*c.translucency})}});
    const int head = a.Chain(4, chain);
    const Converted converted(OneFaceBody(false, {0, head}, a));
    ASSERT_NE(converted.Item(), nullptr);
    if (!c.styled) {
      EXPECT_EQ(converted.Style(), 0xFFFF);
      continue;
    }
    ASSERT_NE(converted.Style(), 0xFFFF);
    const QxGraphicsStyle* style = QxCurrentContext->GetStyleTable().Get(converted.Style());
    EXPECT_EQ(style->GetTransparency(), c.transparency);
    EXPECT_EQ(style->GetFlags(), c.translucency ? 1 : 0);
    const auto colour = StyleColour(converted.Style());
    EXPECT_EQ(colour.has_value(), !c.colour.empty());
    if (colour) {
      EXPECT_EQ(*colour, QxRgbColor(0.25f, 0.5f, 0.75f));
    }
  }
}

TEST(ConvertAttributes, SecondColourOfTheBody) {
  QxScopedContext context;
  AttributeNodes a;
  const int head = a.Chain(1, {{a.Definition("SDL/TYSA_COLOUR_2"), {a.Reals({0.5, 1.5, -1})}}});
  const Converted converted(OneFaceBody(true, {head, 0}, a));
  ASSERT_NE(converted.Item(), nullptr);
  ASSERT_NE(converted.Item()->GetSecondColor(), nullptr);
  EXPECT_EQ(*converted.Item()->GetSecondColor(), QxRgbColor(0.5f, 1.0f, 0.0f));
}

TEST(ConvertAttributes, DensityByItsUnits) {
  QxScopedContext context;
  struct Case {
    const char* what;
    const char* units;  // null: no second value
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"no units: divided by 1000", nullptr, 7.85},
      {"kg per cubic metre, any case, with its blank", "kg/cu m ", 7850},
      {"grams per cubic centimetre", "G/CM3", 7850},
      {"kg per cubic metre without the blank is unknown", "KG/CU M", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttributeNodes a;
    std::vector<int> fields{a.Reals({7850})};
    if (c.units) fields.push_back(a.Chars(c.units));
    const int head = a.Chain(1, {{a.Definition("SDL/TYSA_DENSITY"), fields}});
    const Converted converted(OneFaceBody(true, {head, 0}, a));
    ASSERT_NE(converted.Item(), nullptr);
    EXPECT_EQ(converted.Item()->GetKind(), 1000026);
    EXPECT_EQ(converted.Density(), c.expected);
    EXPECT_EQ(converted.Messages(u"XT:R:-1099:201"), c.expected ? 0 : 1);
  }
}

TEST(ConvertAttributes, DamagedChainsEndAndLoseOnlyTheAttribute) {
  QxScopedContext context;
  {
    SCOPED_TRACE("a chain that comes back to its first attribute");
    AttributeNodes a;
    const int name = a.Definition("SDL/TYSA_NAME");
    const int head = a.Chain(1, {{name, {a.Chars("A")}}, {name, {a.Chars("B")}}}, true);
    const Converted converted(OneFaceBody(true, {head, 0}, a));
    ASSERT_NE(converted.Item(), nullptr);
    EXPECT_EQ(converted.Name(), u"A");
  }
  {
    SCOPED_TRACE("a definition whose identifier is not an ATT_DEF_ID");
    AttributeNodes a;
    const int head =
        a.Chain(1, {{a.BrokenDefinition(), {a.Chars("X")}}, {a.Definition("SDL/TYSA_NAME"), {a.Chars("N")}}});
    const Converted converted(OneFaceBody(true, {head, 0}, a));
    ASSERT_NE(converted.Item(), nullptr);
    EXPECT_EQ(converted.Name(), u"N");
    EXPECT_GE(converted.Messages(u"XT:R:-1011:221"), 1);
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
    EXPECT_EQ(converted.Name(), u"N");
    EXPECT_EQ(converted.Density(), std::nullopt);
    EXPECT_EQ(converted.Item()->GetSecondColor(), nullptr);
  }
}

}  // namespace
