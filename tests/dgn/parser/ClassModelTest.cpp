// The class model, the factory, the error texts and the small conversions of the file level.
#include <gtest/gtest.h>

#include <cstring>

#include "DgnTestFiles.h"
#include "dgn/DGNModel.h"
#include "dgn/DgnElements.h"
#include "dgn/DgnGlobalProperty.h"
#include "dgn/DgnProperty.h"
#include "dgn/DgnSmartGeometry.h"

namespace {

TEST(DgnErrors, TextsByFullCodeThenByNumber) {
  const struct {
    std::uint32_t code;
    const char* text;
  } cases[] = {
      {0x1a000012, "Unzip Error No File Found"}, {0xFFFFFFFF, "Unmanaged error code"},
      {0x1a000069, "Failed to build geometry"},  {0x1a000066, "Bad tree contruction"},
      {kEndOfArchive, "End of archive"},         {kDgnUnsupported2D, "Unsupported 2D drawing DGN file"}};
  for (const auto& c : cases)
    EXPECT_STREQ(DgnError(c.code).GetMessage(), c.text) << std::hex << c.code;
  EXPECT_FALSE(DgnError(0xFFFFFFFF).IsOk());
}

TEST(DgnClassModel, KindTestsFollowTheBases) {
  DGNElemLine line(true, true);
  DGNElemEllipse ellipse(true, true);
  DGNGlobalPropertyCompressedParasolid parasolid;
  DGNGlobalPropertyHeader header;
  DGNExtendedColors colours;
  const struct {
    const DgnObject* object;
    std::vector<std::int32_t> kinds;
  } cases[] = {{&line, {20, 25, 14, 0}},
               {&ellipse, {15, 5, 14, 0}},
               {&parasolid, {55, 54, 53, 14, 0}},
               {&header, {57, 14, 0}},
               {&colours, {52, 59, 54, 53, 14, 0}}};
  for (const auto& c : cases) {
    for (std::int32_t id = -1; id < 70; ++id) {
      const bool expected = std::find(c.kinds.begin(), c.kinds.end(), id) != c.kinds.end();
      EXPECT_EQ(c.object->IsKindOf(id), expected) << c.object->GetClassName() << " " << id;
    }
    EXPECT_EQ(c.object->GetClassId(), c.kinds.front());
    EXPECT_STREQ(c.object->GetClassName(), DgnClassName(c.kinds.front()));
  }
  DGNPropertyGeometry property;
  DGNSmartGeometryInterface& smart = property;
  EXPECT_EQ(smart.GetClassId(), DgnClass::DGNPropertyGeometry);
  EXPECT_TRUE(smart.IsKindOf(47));
  EXPECT_TRUE(smart.IsKindOf(60));
  EXPECT_STREQ(smart.GetClassName(), "DGNPropertyGeometry");
  EXPECT_EQ(DgnCast<DGNSmartGeometryInterface>(static_cast<DGNElemCore*>(&property)), &smart);
  EXPECT_EQ(DgnCast<DGNSmartGeometryInterface>(static_cast<DGNElemCore*>(&line)), nullptr);
  EXPECT_EQ(DgnCast<DGNElemArc>(static_cast<DGNElemCore*>(&ellipse)), &ellipse);
  DGNModel model;
  EXPECT_FALSE(model.IsKindOf(DgnClass::DGNElemCore));
}

TEST(DgnClassModel, FactoryByTypeLevelAndVersion) {
  // The factory's answers, made by each storage kind.
  V7File v7(testsupport::dgn::Bytes(16, 0), false);
  DgnLaolaStorage v8;
  const struct {
    std::uint32_t version;
    std::int32_t type;
    std::uint32_t level;
    std::int32_t classId;
    bool parseBody;
    bool display;
    std::uint32_t headerWords;
  } cases[] = {
      {8, 5, 1, DgnClass::DGNElemColorTable, true, false, 0},
      {7, 5, 9, DgnClass::DGNElemReferenceFile, true, true, 0},
      {8, 5, 9, DgnClass::DGNElemReferenceFile, true, false, 0},
      {8, 5, 3, DgnClass::DGNElemCore, false, true, 0},
      {8, 66, 20, DgnClass::DGNElemApplication, false, false, 0},
      {7, 66, 20, DgnClass::DGNElemCore, true, true, 0},
      {7, 66, 24, DgnClass::DGNElemTagSet, true, true, 0},
      {8, 12, 0, DgnClass::DGNElemComplexHeader, true, true, 19},
      {7, 14, 0, DgnClass::DGNElemComplexHeader, true, true, 19},
      {8, 27, 0, DgnClass::DGNElemBSplineCurveHeader, true, true, 20},
      {8, 24, 0, DgnClass::DGNElemBSplineSurfaceHeader, true, true, 20},
      {8, 28, 0, DgnClass::DGNElemKnotWeight, true, false, 0},
      {8, 39, 0, DgnClass::DGNElemSmartGeometry, true, false, 0},
      {8, 20, 0, DgnClass::DGNElemCore, false, true, 0},
      {8, 21, 0, DgnClass::DGNElemMultiPoint, true, true, 0},
      {7, 100, 0, DgnClass::DGNElemReferenceFile, true, false, 0},
      {8, 1, 0, DgnClass::DGNElemCellLibrary, false, false, 0},
      {7, 1, 0, DgnClass::DGNElemCellLibrary, true, false, 0},
      {8, 37, 0, DgnClass::DGNElemTagValue, false, true, 0},
      {8, 0, 0, DgnClass::DGNElemCore, false, false, 0},
      {8, 200, 0, DgnClass::DGNElemCore, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "V" << c.version << " type " << c.type << " level " << c.level);
    DgnFileStorage& storage = c.version == 7 ? static_cast<DgnFileStorage&>(*v7.storage) : v8;
    DgnElementPtr element;
    ASSERT_TRUE(storage.CreateElement(c.type, c.level, element).IsOk());
    ASSERT_TRUE(element);
    EXPECT_EQ(element->GetClassId(), c.classId);
    EXPECT_EQ(element->parseBody, c.parseBody);
    EXPECT_EQ(element->hasDisplayHeader, c.display);
    if (const auto* header = DgnCast<DGNElemHeader>(element.get())) {
      EXPECT_EQ(header->headerWords, c.headerWords);
    }
  }
  DgnElementPtr none;
  EXPECT_EQ(v8.CreateElement(128, 0, none).GetCode(), kDgnInvalidEntityType);
  EXPECT_FALSE(none);
}

TEST(DgnClassModel, SmallConversions) {
  TString key;
  EXPECT_TRUE(TDgnFile::FormatModelKey(0xFFFFFF, key).IsOk());
  EXPECT_EQ(key, "#ffffff");
  EXPECT_EQ(TDgnFile::FormatModelKey(0x1000000, key).GetCode(), kInvalidValue);
  EXPECT_TRUE(key.IsEmpty());
  std::uint64_t id = 7;
  EXPECT_TRUE(TDgnFile::ParseModelKey(TString("Dgn-Md/#00002a/Dgn^G/#000001"), id).IsOk());
  EXPECT_EQ(id, 42u);
  EXPECT_EQ(TDgnFile::ParseModelKey(TString("a/#12345"), id).GetCode(), kInvalidValue);
  for (const char* key : {"#zzzzzz", "#00002A", "#12zzzz", "#+12345", "# 12345"}) {
    id = 7;
    EXPECT_EQ(TDgnFile::ParseModelKey(TString(key), id).GetCode(), kInvalidValue) << key;
    EXPECT_EQ(id, 0u) << key;
  }
  EXPECT_STREQ(TDgnFile::GetVersionName(3), "DGN bad version");
  EXPECT_STREQ(TDgnFile::GetVersionName(0), "DGN unknown version");

  EXPECT_EQ(DGNElemCore::GetV8LinkageSize(0x00, 3), 6u);
  EXPECT_EQ(DGNElemCore::GetV8LinkageSize(0x52, 3), 22u);
  DGNElemCore element(true, true);
  EXPECT_DOUBLE_EQ(DGNElemCore::GetCellScaleFactor(element, 8, 0.0), 0.4294967296);
  EXPECT_DOUBLE_EQ(DGNElemCore::GetCellScaleFactor(element, 7, 1e10), 1e8);
  element.SetV7Properties(0x0800);
  EXPECT_FALSE(element.IsThreeD());
  EXPECT_EQ(element.GetTypeName(), "0");

  DGNElemTCB tcb(true, false);
  const struct {
    const char* label;
    double millimetres;
  } units[] = {{" MM", 1.0}, {"Mm", 1.0}, {"mil", 0.0254}, {"xx", -1.0}, {"\"", 25.4}, {"sm", 1609347.0}};
  for (const auto& u : units) {
    tcb.SetMasterUnitFromLabel(u.label);
    EXPECT_EQ(tcb.masterUnitMM, u.millimetres) << u.label;
  }

  const struct {
    const char* value;
    std::array<std::uint8_t, 3> rgb;
  } colours[] = {{"(10,20,30)", {10, 20, 30}}, {"(300,20,30)", {255, 20, 30}}, {"( 7,8 ,9)", {7, 8, 9}},
                 {"(10,20)", {255, 255, 255}}, {"10,20,30", {255, 255, 255}},  {"(1,2,3)x", {255, 255, 255}},
                 {"()", {255, 255, 255}},      {"(,,)", {255, 255, 255}},      {"(-2,0,0)", {254, 0, 0}}};
  for (const auto& c : colours)
    EXPECT_EQ(DGNExtendedColors::ParseColorValue(c.value), c.rgb) << c.value;
}

TEST(DgnArchiveReads, StringFormsAndAlignment) {
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* text;
  } cases[] = {{{0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}, "AB"},
               {{0xFF, 0xFE, 0x41, 0x00, 0x42}, "AB"},
               {{0xFF, 0xFE, 0x41, 0x00, 0xE9}, "A\xC3\xA9"},
               {{0xFF, 0xFE, 0x01, 0x00, 0x41, 0x42}, "AB"},
               {{0xFF, 0xFE, 0x41, 0x00, 0x00, 0x00, 0x42, 0x00}, "A"},
               {{0x41, 0x00, 0x42, 0x43}, "A"},
               {{0x63, 0x61, 0x66, 0xE9}, "caf\xC3\xA9"}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = c.bytes;
    DgnArchive archive(TMemFile::Create(bytes.size(), bytes.data(), false));
    TString text;
    ASSERT_TRUE(archive.ReadStringAttribute(nullptr, text, static_cast<std::uint32_t>(bytes.size())).IsOk());
    EXPECT_EQ(text, c.text);
  }
  std::vector<std::uint8_t> bytes(32, 0x41);
  DgnArchive archive(TMemFile::Create(bytes.size(), bytes.data(), false));
  TString text;
  EXPECT_EQ(archive.ReadString(nullptr, text, 40).GetCode(), kInvalidValue);  // more than there is
  EXPECT_TRUE(archive.Skip(13).IsOk());
  std::uint64_t padding = 99;
  EXPECT_TRUE(archive.DoAlignment(nullptr, 10, 8, padding).IsOk());
  EXPECT_EQ(padding, 5u);
  EXPECT_EQ(archive.GetPosition(), 18u);
  EXPECT_TRUE(archive.DoAlignment(nullptr, 10, 8, padding).IsOk());
  EXPECT_EQ(padding, 0u);
  std::uint8_t out[20];
  EXPECT_EQ(archive.ReadBytes(20, out).GetCode(), kEndOfArchive);  // 14 left
}

TEST(DgnArchiveReads, BufferWrittenToAFileThatCannotBeMade) {
  DGNPropertyGeometry property;
  std::memcpy(property.Grow(3), "abc", 3);
  testsupport::ScratchFolder scratch;
  const TString missing((scratch.Path() / "no" / "such" / "file").string().c_str());
  EXPECT_EQ(property.WriteBufferToFile(missing).GetCode(), kCantOpenFile);
  const TString path((scratch.Path() / "buffer").string().c_str());
  EXPECT_TRUE(property.WriteBufferToFile(path).IsOk());
  EXPECT_EQ(testsupport::ReadWholeFile(path.CStr()), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

}  // namespace
