// V8 design files made by the test writer: models and units, nesting, linkages, B-splines,
// smart geometry, association properties and damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "DgnTestFiles.h"
#include "dgn/DgnElements.h"
#include "dgn/DgnGlobalProperty.h"
#include "dgn/DgnProperty.h"
#include "dgn/DgnSmartGeometry.h"

using namespace testsupport::dgn;

namespace {

// V8 design files are assembled from records, written to a scratch folder and opened again, and
// the tests compare the resulting models and global elements with what went in. The small helpers
// append little pieces of bytes, from which the payloads of association properties are put
// together. Element records go into a model's blocks as a flat list, where a header's count says
// how many of the following records belong to it. Coordinates are stored as 10000 to a master
// unit, so an end point written as 3 is expected as 0.0003. Several tests place an intact record
// behind a damaged one, to show that reading goes on.
V8Record Line(std::vector<double> coordinates, std::uint64_t id = 0) {
  V8Record line(3);
  line.Id(id).Doubles(coordinates);
  return line;
}

// The bytes are written lowest first by shifting, whatever the byte order of the machine: 3
// becomes 03 00 00 00.
Bytes U32s(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (std::uint32_t value : values) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  return out;
}

void Add(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// The type decides how many bytes are written, so callers name it when the argument has another
// one: a loop counter passed without <double> would take the 4 bytes of an int where 8 are
// expected. The bytes are copied in the machine's own order.
template <class T>
void AddValue(Bytes& out, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  for (std::uint8_t byte : raw)
    out.push_back(byte);
}

TEST(DgnV8, ActiveModelUnitsAndStreamForms) {
  std::vector<V8Record> many;
  std::size_t bytes = 0;
  // The block grows past 200000 bytes, more than a 16-bit size can express.
  while (bytes < 200000) {
    many.push_back(Line({0, 0, 0, 10000, 0, 0}));
    bytes += many.back().Build().size();
  }
  V8FileWriter writer;
  writer.Model(0, "First").Model(1, "Second").DefaultModel(0).ActiveModel(1);
  writer.Elements(0, Join({Line({1, 2, 3, 4, 5, 6})}));
  // Model 1 is spread over two blocks in different stream forms. They must join in the order
  // written, so the line with id 7 comes first and the element count is 1 + many.size().
  writer.Elements(1, Join({Line({12345, 0, 0, 20000, 0, 0}, 7)}), StreamForm::kBare);
  writer.Elements(1, Join(many), StreamForm::kLongHeader);
  V8File file(writer.Build());
  ASSERT_TRUE(file.open.IsOk());
  ASSERT_TRUE(file.dgn->UpdateVersion().IsOk());
  EXPECT_STREQ(TDgnFile::GetVersionName(file.dgn->Version()), "DGN V8");
  const auto model = file.Active();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->id, 1);
  EXPECT_TRUE(model->active);
  EXPECT_FALSE(model->isDefault);
  ASSERT_EQ(model->elements.size(), 1 + many.size());
  const auto* line = DgnCast<DGNElemLine>(model->elements[0].get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->elementHeader.elementId, 7);
  ExpectPoint(line->points[0], 1.2345, 0, 0);
  ExpectPoint(line->points[1], 2, 0, 0);
  EXPECT_DOUBLE_EQ(model->masterUnitMM, 1.0);
  EXPECT_DOUBLE_EQ(model->GetUorToMasterScale(), 1000.0);
  EXPECT_EQ(model->modelHeader->GetName(), "Second");
  // The first model is read by name, and found again without reading.
  std::shared_ptr<DGNModel> first;
  ASSERT_TRUE(file.dgn->ReadDGNModel(TString("First"), first).IsOk());
  EXPECT_EQ(first->id, 0);
  EXPECT_TRUE(first->isDefault);
  EXPECT_EQ(first->elements.size(), 1u);
  std::shared_ptr<DGNModel> again;
  // The second request must return the same object, not an equal copy, so that users of one model
  // share it.
  ASSERT_TRUE(file.dgn->ReadDGNModel(TString("First"), again).IsOk());
  EXPECT_EQ(again, first);
  std::shared_ptr<DGNModel> none;
  // Model names are compared with their case, so "first" does not find "First".
  EXPECT_FALSE(file.dgn->ReadDGNModel(TString("first"), none).IsOk());
}

TEST(DgnV8, NestedChildrenAndLinkages) {
  V8Record cell(2);
  // The count of 4 takes in the chain, its two lines and the record of type 70. The last is not
  // kept but still uses up one of the four, so the cell ends with one child and the next line
  // stays at top level.
  cell.U32(4).U16(0).U16(0).Doubles({0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
  Bytes unknown(24, 0xAA);  // (2 x 3) x 2^2 - 2 bytes after the first two
  unknown[0] = 3;
  unknown[1] = 0x52;
  unknown[2] = 0x34;
  unknown[3] = 0x12;
  // The cell's name comes after two other linkages and is found only if both are stepped over by
  // their exact size. The second has a 3 in front: three 16-bit words after the first, 8 bytes in
  // all.
  cell.Linkage(unknown).Linkage({3, 0x00, 0x41, 0x00, 0x09, 0x00, 0x00, 0x00}).StringLinkage(1, "Cell", true);
  V8Record chain(12);
  // The chain's 2 takes the next two lines, leaving the cell's remaining count for the record of
  // type 70.
  chain.U32(2).U32(0);
  V8Record named = Line({0, 0, 0, 1, 1, 1});
  named.StringLinkage(1, "caf\xE9");
  V8Record unkeyed = Line({0, 0, 0, 4, 4, 4});  // a u16 count and UTF-16LE units, no key
  // The 7 gives a linkage of (1 + 7) x 2 = 16 bytes. Four are its head and two the count, which
  // leaves 10 bytes for the five characters of "B-107".
  unkeyed.Linkage({7, 0x10, 0xD2, 0x56, 5, 0, 'B', 0, '-', 0, '1', 0, '0', 0, '7', 0});
  V8Record cut = Line({0, 0, 0, 5, 5, 5});  // a count that passes its linkage
  // Six characters need 12 bytes and 10 are left. The name must come out empty, while the line and
  // its coordinates are kept.
  cut.Linkage({7, 0x10, 0xD2, 0x56, 6, 0, 'B', 0, '-', 0, '1', 0, '0', 0, '7', 0});
  V8Record strange(70);
  strange.U32(0);
  V8FileWriter writer;
  writer.Model(0, "Default")
      .Elements(0, Join({cell, chain, named, Line({0, 0, 0, 2, 2, 2}), strange, Line({0, 0, 0, 3, 3, 3}),
                         unkeyed, cut}));
  V8File file(writer.Build());
  const auto model = file.Active();
  ASSERT_TRUE(model);
  ASSERT_EQ(model->elements.size(), 4u);
  EXPECT_EQ(model->elements[2]->GetName(), "B-107");
  EXPECT_TRUE(model->elements[3]->GetName().IsEmpty());
  ExpectPoint(DgnCast<DGNElemLine>(model->elements[3].get())->points[1], 0.0005, 0.0005, 0.0005);
  const auto* parsedCell = DgnCast<DGNElemCellHeader>(model->elements[0].get());
  ASSERT_NE(parsedCell, nullptr);
  EXPECT_EQ(parsedCell->GetName(), "Cell");
  EXPECT_EQ(parsedCell->GetTypeName(), "Cell: Cell");
  ASSERT_EQ(parsedCell->children.size(), 1u);
  const auto* parsedChain = DgnCast<DGNElemComplexHeader>(parsedCell->children[0].get());
  ASSERT_NE(parsedChain, nullptr);
  ASSERT_EQ(parsedChain->children.size(), 2u);
  // The single byte E9 is converted to UTF-8, where the same letter takes the two bytes C3 A9.
  EXPECT_EQ(parsedChain->children[0]->GetName(), "caf\xC3\xA9");
  ExpectPoint(DgnCast<DGNElemLine>(model->elements[1].get())->points[1], 0.0003, 0.0003, 0.0003);
}

TEST(DgnV8, BSplineOrderAndTwoDimensionalPoints) {
  V8Record curve(27);
  // One following record belongs to the curve. The 2 is the order less 2, giving 4, and the next 4
  // is the number of poles.
  curve.U32(1).U32(2).U32(4).U32(0);
  V8Record poles(21);
  // With the properties set to 0 the poles are x, y pairs: eight doubles for four points. The
  // third pair, 30000 and 20000, reads as (3, 2, 0).
  poles.Properties(0).U32(4).U32(0).Doubles({0, 0, 10000, 20000, 30000, 20000, 40000, 0});
  V8FileWriter writer;
  writer.Model(0, "Default").Elements(0, Join({curve, poles}));
  V8File file(writer.Build());
  const auto model = file.Active();
  ASSERT_TRUE(model);
  const auto* parsed = DgnCast<DGNElemBSplineCurveHeader>(model->elements[0].get());
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->Order(), 4u);
  EXPECT_EQ(parsed->numPoles, 4u);
  const auto* row = DgnCast<DGNElemMultiPoint>(parsed->children[0].get());
  ASSERT_EQ(row->points.size(), 4u);
  ExpectPoint(row->points[2], 3, 2, 0);
}

TEST(DgnV8, PointStringsKeepTheirVerticesWithOrWithoutTheDroppedData) {
  V8Record full(22);
  // The eight doubles of 7.0 after the two vertices are the data that the parser drops. The name
  // stands behind them, so it is found only if they are passed over correctly.
  full.U32(2).U32(0).Doubles({0, 0, 0, 10000, 0, 0}).Doubles(std::vector<double>(8, 7.0));
  full.StringLinkage(1, "Full");
  V8Record bare(22);  // no per-vertex data, and the last record of its block
  // Nothing follows the vertices here, neither in the record nor in the block, so a parser that
  // took the extra data for granted would run off the end.
  bare.U32(2).U32(0).Doubles({0, 0, 0, 0, 20000, 0});
  V8FileWriter writer;
  writer.Model(0, "Default").Elements(0, Join({full, Line({0, 0, 0, 1, 1, 1}), bare}));
  V8File file(writer.Build());
  const auto model = file.Active();
  ASSERT_TRUE(model);
  ASSERT_EQ(model->elements.size(), 3u);
  const auto* first = DgnCast<DGNElemMultiPoint>(model->elements[0].get());
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->points.size(), 2u);
  ExpectPoint(first->points[1], 1, 0, 0);
  EXPECT_EQ(first->GetName(), "Full");
  const auto* last = DgnCast<DGNElemMultiPoint>(model->elements[2].get());
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(last->points.size(), 2u);
  ExpectPoint(last->points[1], 0, 2, 0);
}

// Makes record k of a chain. The first one holds the number of continuations (pieces - 1, while
// the V7 chain stores the full number), the marker, the declared total and its own length; the
// others hold their length and their sequence number. The sequence argument has no effect for k =
// 0.
V8Record SmartPiece(std::size_t k, std::size_t pieces, std::uint32_t total, std::size_t length,
                    std::uint32_t sequence) {
  V8Record record(38, 0, false);
  const Bytes data = testsupport::PatternBytes(length, static_cast<std::uint32_t>(k));
  if (k == 0) {
    record.U32(static_cast<std::uint32_t>(pieces - 1)).U32(0).Raw(Bytes(kSmartMarker, kSmartMarker + 8));
    record.U32(0).U32(total).U32(static_cast<std::uint32_t>(length));
  } else {
    record.U32(static_cast<std::uint32_t>(length)).U32(sequence);
  }
  return record.Raw(data);
}

TEST(DgnV8, SmartGeometryChains) {
  // As in V7, a total of 0 or 1000 must not win over the sum of the pieces, 157.
  for (const std::uint32_t total : {0u, 157u, 1000u}) {
    V8FileWriter writer;
    writer.Model(0, "Default")
        .Elements(0, Join({SmartPiece(0, 3, total, 100, 0), SmartPiece(1, 3, total, 50, 1),
                           SmartPiece(2, 3, total, 7, 2)}));
    V8File file(writer.Build());
    const auto model = file.Active();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->elements.size(), 3u);
    auto* owner = DgnCast<DGNSmartGeometryInterface>(model->elements[0].get());
    ASSERT_NE(owner, nullptr);
    // The cast goes to the interface, which other classes share, so the class id is needed to show
    // which one was made.
    EXPECT_EQ(owner->GetClassId(), DgnClass::DGNElemSmartGeometry);
    EXPECT_EQ(owner->size, 157u);
    EXPECT_EQ(Bytes(owner->data + 100, owner->data + 150), testsupport::PatternBytes(50, 1));
  }
  V8FileWriter writer;
  writer.Model(0, "Default")
      .Elements(0, Join({SmartPiece(0, 3, 0, 100, 0), SmartPiece(1, 3, 0, 50, 2), SmartPiece(2, 3, 0, 7, 2),
                         SmartPiece(0, 2, 0, 10, 0), SmartPiece(1, 2, 0, 20, 1)}));
  V8File file(writer.Build());
  // The status is dropped and just the model is required, unlike in Active(), because this test is
  // about what remains of a file with a broken chain. Its second piece says 2 where 1 is due.
  std::shared_ptr<DGNModel> model;
  (void)file.dgn->ReadDGNActiveModel(model);
  ASSERT_TRUE(model);
  EXPECT_FALSE(model->elements[0]->HasSmartGeometry());
  // The intact chain consists of the last two records, so its owner is the last element but one.
  const auto& last = model->elements[model->elements.size() - 2];
  ASSERT_TRUE(last->HasSmartGeometry());
  EXPECT_EQ(DgnCast<DGNSmartGeometryInterface>(last.get())->size, 30u);
}

Bytes ParasolidPayload(const std::vector<std::size_t>& bodies) {
  // Ten words stand in front, the last of them the number of bodies. A body is 186 filler bytes,
  // its length and its data, so lengths 10 and 0 inflate to 40 + 200 + 190 = 430 bytes.
  Bytes inflated = U32s({0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint32_t>(bodies.size())});
  for (std::size_t length : bodies) {
    inflated.resize(inflated.size() + 186, 0);
    Add(inflated, U32s({static_cast<std::uint32_t>(length)}));
    Add(inflated, testsupport::PatternBytes(length, 3));
  }
  // The inflated size is stored uncompressed in front of the deflated data.
  Bytes payload = U32s({3, static_cast<std::uint32_t>(inflated.size())});
  Add(payload, Deflate(inflated));
  return payload;
}

Bytes GeometryPayload() {
  Bytes payload;
  // The number of sub-properties that follow, which has to match the calls to sub below: types 9,
  // 3, 13, 24 and 34.
  AddValue<std::uint16_t>(payload, 5);
  auto sub = [&](std::uint16_t type, const Bytes& content) {
    AddValue<std::uint16_t>(payload, type);
    // The stored length includes its own four bytes. The points below have 1 + 4 + 24 = 29 bytes
    // of content, so 33 is written; the next sub-property starts after that.
    AddValue<std::uint32_t>(payload, static_cast<std::uint32_t>(content.size() + 4));
    Add(payload, content);
  };
  Bytes points = {0};
  AddValue<std::uint32_t>(points, 1);
  for (double c : {10000.0, 20000.0, 30000.0})
    AddValue(points, c);
  sub(9, points);
  // This type is not kept, so the test expects four properties from five. It is passed over by its
  // length, and the matrix behind it proves the length was used.
  sub(3, Bytes(16, 0));
  Bytes matrix;
  // Each value equals its position, so matrix[5] == 5.0 also checks the order.
  for (int i = 0; i < 12; ++i)
    AddValue<double>(matrix, i);
  sub(13, matrix);
  // The smart geometry starts with the same twelve doubles, then has the tag 77, the data length
  // 40, the data and two closing words.
  Bytes geometry = matrix;
  AddValue<std::uint32_t>(geometry, 77);
  AddValue<std::uint32_t>(geometry, 40);
  Add(geometry, testsupport::PatternBytes(40, 9));
  Add(geometry, U32s({0, 0}));
  sub(24, geometry);
  Bytes transformation = U32s({0});
  for (double c : {1.0, 2.0, 3.0, 4.0})
    AddValue(transformation, c);
  sub(34, transformation);
  return payload;
}

TEST(DgnV8, AssociationProperties) {
  // Four entries give three colours. The one without a Color is passed over, 300 is limited to
  // 255, and blanks around the numbers are accepted.
  const std::string xml =
      "<Colors><Entry Color=\"(10,20,30)\"/><Entry/><Entry Color=\"(300,20,30)\"/>"
      "<Entry Color=\"( 7,8 ,9)\"/></Colors>";
  Bytes colours = U32s({2});
  colours.insert(colours.end(), xml.begin(), xml.end());
  Bytes matrix;
  for (int i = 0; i < 12; ++i)
    AddValue<double>(matrix, i + 1);
  // Six properties give four elements, because the unknown id and the geometry with first argument
  // 2 are left out. For the same id that argument selects the class: 1 gives a matrix and 0 a
  // geometry.
  const Bytes record =
      AssociationRecord(0x1A, {PropertyRecord(0, kDgnPropertyExtendedColors, 3, colours),
                               PropertyRecord(0, 0x5801, 0, Bytes(10, 1)),
                               PropertyRecord(2, kDgnPropertyGeometry, 0, Bytes(12, 2)),
                               PropertyRecord(1, kDgnPropertyGeometry, 0, matrix),
                               PropertyRecord(0, kDgnPropertyParasolid, 0, ParasolidPayload({10, 0})),
                               PropertyRecord(0, kDgnPropertyGeometry, 0, GeometryPayload())});
  V8FileWriter writer;
  // The record is stored twice in a row, which makes 2 x 4 = 8 elements. The second copy is found
  // only if the first one ends exactly where its size says.
  writer.Model(0, "Default").NonModelAssociations(Join({record, record}));
  V8File file(writer.Build());
  const auto& global = file.dgn->GetGlobalElements();
  ASSERT_EQ(global.size(), 8u);
  const auto* colors = DgnCast<DGNExtendedColors>(global[0].get());
  ASSERT_NE(colors, nullptr);
  EXPECT_EQ(colors->elementHeader.elementId, 0x1A);
  EXPECT_EQ(colors->colors, (std::vector<std::uint8_t>{10, 20, 30, 255, 20, 30, 7, 8, 9}));
  std::uint8_t r = 0, g = 0, b = 0;
  EXPECT_TRUE(colors->GetColor(2, r, g, b).IsOk());
  EXPECT_EQ(r, 7);
  EXPECT_EQ(colors->GetColor(3, r, g, b).GetCode(), kIndexOutOfBounds);
  const auto* parsedMatrix = DgnCast<DGNGlobalPropertyMatrix>(global[1].get());
  ASSERT_NE(parsedMatrix, nullptr);
  // The index counts the properties as stored, including those left out: colours 0, two dropped
  // ones 1 and 2, matrix 3.
  EXPECT_EQ(parsedMatrix->index, 3u);
  EXPECT_EQ(parsedMatrix->matrix[11], 12.0);
  const auto* parasolid = DgnCast<DGNGlobalPropertyCompressedParasolid>(global[2].get());
  ASSERT_NE(parasolid, nullptr);
  ASSERT_EQ(parasolid->bodies.size(), 2u);
  EXPECT_EQ(parasolid->bodies[0].second, 10);
  // A body of length zero keeps its place in the list instead of being dropped.
  EXPECT_EQ(parasolid->bodies[1].second, 0);
  const auto* geometry = DgnCast<DGNGlobalPropertyGeometry>(global[3].get());
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(geometry->Type(), 106u);
  ASSERT_EQ(geometry->properties.size(), 4u);
  const auto* points = DgnCast<DGNPropertyPoints>(geometry->properties[0].get());
  ASSERT_NE(points, nullptr);
  ExpectPoint(points->points[0], 1, 2, 3);
  EXPECT_EQ(DgnCast<DGNPropertyMatrix>(geometry->properties[1].get())->matrix[5], 5.0);
  const auto* smart = DgnCast<DGNPropertyGeometry>(geometry->properties[2].get());
  ASSERT_NE(smart, nullptr);
  EXPECT_EQ(smart->tag, 77u);
  EXPECT_TRUE(smart->HasSmartGeometry());
  EXPECT_EQ(smart->size, 40u);
  EXPECT_TRUE(DgnCast<DGNSmartGeometryInterface>(geometry->properties[2].get()));
  EXPECT_EQ(DgnCast<DGNPropertyTransformation>(geometry->properties[3].get())->values,
            (std::vector<double>{1, 2, 3, 4}));
  EXPECT_TRUE(DgnCast<DGNExtendedColors>(global[4].get()));  // the second record reads alike
}

// A compressed payload whose body count passes its inflated bytes fails as a property; the
// element's later properties are still read.
TEST(DgnV8, AFailingPayloadCostsOnlyItsProperty) {
  Bytes inflated = U32s({0, 0, 0, 0, 0, 0, 0, 0, 0, 3});  // three bodies, one present
  inflated.resize(inflated.size() + 186, 0);
  Add(inflated, U32s({10}));
  Add(inflated, testsupport::PatternBytes(10, 3));
  Bytes payload = U32s({3, static_cast<std::uint32_t>(inflated.size())});
  Add(payload, Deflate(inflated));
  const Bytes record =
      AssociationRecord(0x1A, {PropertyRecord(0, kDgnPropertyParasolid, 0, payload),
                               PropertyRecord(0, kDgnPropertyGeometry, 0, GeometryPayload())});
  V8FileWriter writer;
  writer.Model(0, "Default").NonModelAssociations(record);
  V8File file(writer.Build());
  const auto& global = file.dgn->GetGlobalElements();
  // The compressed property leaves no element behind, so the geometry stored after it moves up to
  // index 0.
  ASSERT_EQ(global.size(), 1u);
  EXPECT_TRUE(DgnCast<DGNGlobalPropertyGeometry>(global[0].get()));
}

// The active model is not the default one, so that a model that failed would be seen to be
// replaced by the default.
TEST(DgnV8, DamagedRecordsCostOnlyThemselves) {
  V8Record claims(4);
  claims.U32(1000).U32(0).Doubles({0, 0, 0, 1, 1, 1});  // 1000 vertices in a record of two
  V8Record zeroLinkage = Line({0, 0, 0, 3, 0, 0});
  zeroLinkage.Linkage({0, 0, 0, 0});  // a linkage of size 0 ends the linkages, not the element
  V8FileWriter writer;
  writer.Model(0, "Default").Model(1, "Active").DefaultModel(0).ActiveModel(1);
  writer.Elements(0, Join({Line({0, 0, 0, 9, 0, 0})}));
  // Model 1 also gets an empty block, which must neither fail the model nor count as a damaged
  // record.
  writer.Elements(1, Join({Line({0, 0, 0, 1, 0, 0}), claims, Line({0, 0, 0, 2, 0, 0}), zeroLinkage}))
      .Elements(1, Bytes());
  V8File file(writer.Build());
  const auto model = file.Active();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->id, 1);
  EXPECT_TRUE(model->active);
  EXPECT_FALSE(model->isDefault);
  // The record with the false vertex count is the one counted. The line with the zero linkage is
  // kept as an element, so it does not add to the number.
  EXPECT_EQ(model->damagedRecords, 1u);
  ASSERT_EQ(model->elements.size(), 3u);
  ExpectPoint(DgnCast<DGNElemLine>(model->elements[1].get())->points[1], 0.0002, 0, 0);
  // Read by name, as a reference names it, the model is the same.
  std::shared_ptr<DGNModel> named;
  ASSERT_TRUE(file.dgn->ReadDGNModel(TString("Active"), named).IsOk());
  EXPECT_EQ(named, model);
}

// Blocks join the model their key names, and a path whose key is not one joins none.
TEST(DgnV8, BlocksJoinOnlyTheModelTheirKeyNames) {
  V8FileWriter writer;
  writer.Model(0, "Default").Elements(0, Join({Line({0, 0, 0, 1, 0, 0})}));
  // The first key is not a number at all. The other two would turn into 0, and so into model 0, if
  // the parser stopped at the Z or accepted fewer digits; their lines would then show up as extra
  // elements.
  for (const char* key : {"#zzzzzz", "#00000Z", "#0000"})
    writer.Stream(std::string("Dgn-Md/") + key + "/Dgn^G/$1", DgnStream(Join({Line({0, 0, 0, 2, 0, 0})})));
  V8File file(writer.Build());
  const auto model = file.Active();
  ASSERT_TRUE(model);
  ASSERT_EQ(model->elements.size(), 1u);
  ExpectPoint(DgnCast<DGNElemLine>(model->elements[0].get())->points[1], 0.0001, 0, 0);
}

TEST(DgnV8, DeepNestingIsBounded) {
  constexpr std::uint32_t kDepth = 300;
  std::vector<V8Record> records;
  for (std::uint32_t level = 0; level < kDepth; ++level) {
    V8Record chain(12);
    // Counts include descendants at every depth. The outermost chain claims 300 records, the 299
    // chains inside it and the first line; the innermost claims 1.
    chain.U32(kDepth - level).U32(0);
    records.push_back(chain);
  }
  records.push_back(Line({0, 0, 0, 1, 1, 1}));
  records.push_back(Line({0, 0, 0, 5, 5, 5}));
  V8FileWriter writer;
  writer.Model(0, "Default").Elements(0, Join(records));
  V8File file(writer.Build());
  const auto model = file.Active();
  ASSERT_TRUE(model);
  // The outermost chain and the last line. Where the nest is cut off, the remaining records still
  // have to be skipped by count, or they would appear at top level.
  ASSERT_EQ(model->elements.size(), 2u);
  EXPECT_TRUE(model->elements[1]->IsKindOf(DgnClass::DGNElemLine));
}

TEST(DgnV8, Inflation) {
  const Bytes data = testsupport::PatternBytes(1000, 1);
  Bytes stream = Deflate(data);
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(DgnInflate(stream.data(), stream.size(), out).IsOk());
  EXPECT_EQ(out, data);
  // Seven spare bytes after the compressed data are accepted as padding. The eighth, added below,
  // turns the same stream into an error.
  stream.resize(stream.size() + 7, 0);
  EXPECT_TRUE(DgnInflate(stream.data(), stream.size(), out).IsOk());
  stream.push_back(0);
  EXPECT_EQ(DgnInflate(stream.data(), stream.size(), out).GetCode(), kInvalidValue);
  EXPECT_EQ(out.size(), data.size());  // the block is kept all the same
  EXPECT_EQ(DgnInflate(stream.data(), stream.size(), out, 999).GetCode(), kInvalidValue);
  // Empty input is not an error, but it must clear what the previous call left in the output.
  EXPECT_TRUE(DgnInflate(stream.data(), 0, out).IsOk());
  EXPECT_TRUE(out.empty());
  stream[5] ^= 0xFF;
  // Taking 8 off the size removes the padding again, so the failure comes from the damaged byte
  // and not from the spare ones.
  EXPECT_FALSE(DgnInflate(stream.data(), stream.size() - 8, out).IsOk());
}

TEST(DgnV8, FilesThatAreNotDesignFiles) {
  // Declared before the file pointer, so the folder is destroyed after it.
  testsupport::ScratchFolder scratch;
  const std::string plain = (scratch.Path() / "plain.dgn").string();
  ASSERT_TRUE(WriteFile(plain, Bytes(2048, 0x41)));
  std::shared_ptr<TDgnFile> file;
  EXPECT_EQ(TDgnFile::Open(TString(plain.c_str()), file, nullptr).GetCode(), kInvalidLaolaHeader);
  EXPECT_EQ(
      TDgnFile::Open(TString((scratch.Path() / "missing.dgn").string().c_str()), file, nullptr).GetCode(),
      kCantOpenFile);
  // A well-formed compound file without design data: it gets past the header check that stops the
  // plain file and fails later, when no version can be found.
  testsupport::CompoundBuilder other;
  other.AddStream("Contents", Bytes(100, 1));
  const std::string compound = (scratch.Path() / "other.dgn").string();
  ASSERT_TRUE(WriteFile(compound, other.Build().bytes));
  EXPECT_EQ(TDgnFile::Open(TString(compound.c_str()), file, nullptr).GetCode(), kDgnUnknownVersion);
}

}  // namespace
