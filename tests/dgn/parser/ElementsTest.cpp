// The element layouts that the structure pass and the conversion read field by field:
// references, shared cells, tables, colour tables, cones, geometry, matrix and mesh headers.
#include <gtest/gtest.h>

#include "DgnTestFiles.h"
#include "dgn/DgnElements.h"

using namespace testsupport::dgn;

namespace {

// Two files built record by record, one V8 and one V7, are read back and the parsed elements
// compared with the numbers written; a third test covers matrix data that stops after its values.
// V8 records pass through MakeV8 and a scratch file, V7 records stay in memory. The checks find
// elements by position, so the order of the records, the counts that turn followers into children
// and the records left out decide the indexes used later. Most coordinates are written as 10000 to
// a master unit in the V8 file and as 1 to a unit in the V7 file.
template <class T>
const T* At(const DgnElementList& list, std::size_t index) {
  return index < list.size() ? DgnCast<T>(list[index].get()) : nullptr;
}

// The records become a single block of model 0. The returned object owns the scratch folder and
// the opened file, so the tests hold it while they read the model.
std::unique_ptr<V8File> MakeV8(const std::vector<V8Record>& records) {
  V8FileWriter writer;
  writer.Model(0, "Default").Elements(0, Join(records));
  return std::make_unique<V8File>(writer.Build());
}

TEST(DgnElements, V8Layouts) {
  V8Record reference(100, 0, false);
  reference.U32(1).U32(2).U32(3).U32(4).U64(5).U32(6).U32(2).U32(8);
  reference.Raw(Bytes(96, 0)).U16(0).U16(0);
  // The first three doubles are the reference's origin, 10000 / 10000 = 1 on x after scaling. The
  // 2.5 after the nine matrix values is a plain factor and is not scaled.
  reference.Doubles({10000, 0, 0, 20000, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2.5, 0, 0, 0, 0, 0, 0, 0, 0});
  // The 3 is the nesting depth and the last word counts two clip points. They are x, y pairs, so
  // the four doubles give (1, 2) and (3, 4), with z filled in as 0.
  reference.U16(3).U16(0).U16(0).U16(2).Doubles({1, 2, 3, 4});
  reference.StringLinkage(3, "other.dgn").StringLinkage(21, "Model");

  V8Record cone(23);
  // The last four doubles are the second centre, (0, 0, 10000) read as (0, 0, 1), and the second
  // radius, 20000 read as 2.
  cone.U16(9).U16(0).U16(0).U16(0).Doubles({1, 0, 0, 0, 0, 0, 0, 10000, 0, 0, 10000, 20000});
  V8Record surface(18);
  surface.U32(0).U32(0).U16(2).U16(0).U16(0).U16(0);
  V8Record mesh(105);
  // The 3 counts descendants at every depth. The mesh still gets one direct child, because the
  // matrix header takes the two data records with its own count of 2.
  mesh.U32(3).U32(1);  // the matrix header and its two data records
  V8Record matrix(101, 0, false);
  // After the 72 filler bytes come a zero, the values per row (3) and the tag (1). The tag tells
  // the matrices of a mesh apart.
  matrix.U32(2).Raw(Bytes(72, 0)).U32(0).U32(3).U32(1).U32(0).U32(0);
  V8Record integers(102, 0, false);
  // The data record holds 72 bytes, the number of values, 12 more bytes, the values and a closing
  // zero word. The values are signed, so 0xFFFFFFFF must come back as -1.
  integers.Raw(Bytes(72, 0)).U32(3).Raw(Bytes(12, 0)).U32(1).U32(2).U32(0xFFFFFFFF).U32(0);
  V8Record doubles(103, 0, false);
  doubles.Raw(Bytes(72, 0)).U32(2).Raw(Bytes(12, 0)).Doubles({1.5, 2.5}).U32(0);

  V8Record definition(34);
  // Fifteen doubles precede the origin, which puts it at (1, 0, 0) after scaling. The instance
  // below uses the same arrangement, with its word 7 in front.
  definition.U32(0).U16(0).U16(0).Doubles(std::vector<double>(15, 0.0)).Doubles({10000, 0, 0});
  definition.StringLinkage(1, "Tree");
  V8Record instance(35);
  instance.U32(0).U16(7).U16(0).Doubles(std::vector<double>(15, 0.0)).Doubles({0, 20000, 0});
  instance.StringLinkage(1, "Tree");

  V8Record table(96, 1, false);
  // The 28 zero bytes cover the same stretch as the two words, the 64-bit id and the 16 bytes of
  // attachedTable below (2 + 2 + 8 + 16). This table therefore reads an attachment id of 0.
  table.U32(1).Raw(Bytes(28, 0));
  V8Record entry(95, 1, false);
  // The values checked later are the id 64, the flags 0x20 and, after the 44 filler bytes, the
  // number 12. The name and description are not in the fixed part: they come from the string
  // linkages with keys 1 and 2.
  entry.U32(64).U32(0).U16(3).U16(0x20).U32(0).Raw(Bytes(44, 0)).U32(12).U32(0).U32(0).Raw(Bytes(136, 0));
  entry.StringLinkage(1, "Walls").StringLinkage(2, "Outer walls");
  V8Record otherTable(96, 5, false);
  otherTable.U32(0);
  V8Record attachedTable(96, 1, false);  // an attachment's copy of its file's levels
  attachedTable.U32(0).U16(0).U16(0).U64(276707).Raw(Bytes(16, 0));

  V8Record colours(5, 1, false);
  // 256 triples of three bytes. The first stored triple belongs to colour 255 and the second to
  // colour 0, so byte 0 is checked as colours[255][0] and byte 3 as colours[0][0].
  Bytes triples(768);
  triples[0] = 0xFF;
  triples[3] = 7;
  // The word 70 is larger than the 64 bytes that follow it, and the name must end with the record,
  // at 64 characters.
  colours.U16(1).Raw(triples).U16(70).Raw(Bytes(64, 'n'));

  // Fourteen records give nine top-level elements: three go under the mesh, one under the first
  // table, and one table is left out.
  const auto file = MakeV8({reference, cone, surface, mesh, matrix, integers, doubles, definition, instance,
                            table, entry, otherTable, attachedTable, colours});
  const auto model = file->Active();
  ASSERT_TRUE(model);
  const auto& all = model->elements;
  ASSERT_EQ(all.size(), 9u);  // the table of kind 5 is read and left out

  const auto* ref = At<DGNElemReferenceFile>(all, 0);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->v8Word7 & 2, 2u);
  ExpectPoint(ref->referenceOrigin, 1, 0, 0);
  EXPECT_EQ(ref->scale, 2.5);
  EXPECT_EQ(ref->nestingDepth, 3u);
  ASSERT_EQ(ref->clipPoints.size(), 2u);
  ExpectPoint(ref->clipPoints[1], 3, 4, 0);  // clip points are not scaled
  EXPECT_EQ(ref->GetTypeName(), "other.dgn, Model");
  EXPECT_TRUE(ref->noFileName);  // no full file name (key 31)

  const auto* parsedCone = At<DGNElemCone>(all, 1);
  ASSERT_NE(parsedCone, nullptr);
  EXPECT_TRUE(parsedCone->IsCylinder());
  EXPECT_EQ(parsedCone->GetTypeName(), "Cylinder");
  EXPECT_EQ(parsedCone->radius2, 2.0);
  ExpectPoint(parsedCone->centre2, 0, 0, 1);

  const auto* parsedSurface = At<DGNElemGeometryHeader>(all, 2);
  ASSERT_NE(parsedSurface, nullptr);
  EXPECT_EQ(parsedSurface->boundaryCount, 1u);
  EXPECT_EQ(parsedSurface->GetTypeName(), "Bounded Plane");

  const auto* parsedMesh = At<DGNElemMeshHeader>(all, 3);
  ASSERT_NE(parsedMesh, nullptr);
  EXPECT_EQ(parsedMesh->meshStyle, 1u);
  ASSERT_EQ(parsedMesh->children.size(), 1u);
  const auto* parsedMatrix = At<DGNElemMatrixHeader>(parsedMesh->children, 0);
  ASSERT_NE(parsedMatrix, nullptr);
  EXPECT_EQ(parsedMatrix->tag, 1u);
  EXPECT_EQ(parsedMatrix->valuesPerRow, 3u);
  ASSERT_EQ(parsedMatrix->children.size(), 2u);
  EXPECT_EQ(At<DGNElemMatrixIntData>(parsedMatrix->children, 0)->values,
            (std::vector<std::int32_t>{1, 2, -1}));
  EXPECT_EQ(At<DGNElemMatrixDoubleData>(parsedMatrix->children, 1)->values, (std::vector<double>{1.5, 2.5}));

  const auto* parsedDefinition = At<DGNElemSharedCellDefn>(all, 4);
  ASSERT_NE(parsedDefinition, nullptr);
  EXPECT_EQ(parsedDefinition->GetTypeName(), "Tree");
  ExpectPoint(parsedDefinition->origin, 1, 0, 0);
  const auto* parsedInstance = At<DGNElemSharedCellElem>(all, 5);
  ASSERT_NE(parsedInstance, nullptr);
  EXPECT_EQ(parsedInstance->GetTypeName(), "Shared Cell: Tree");
  EXPECT_EQ(parsedInstance->v8Word, 7u);
  ExpectPoint(parsedInstance->origin, 0, 2, 0);

  const auto* parsedTable = At<DGNElemTableHeader>(all, 6);
  ASSERT_NE(parsedTable, nullptr);
  ASSERT_EQ(parsedTable->children.size(), 1u);
  const auto* level = At<DGNElemTableEntry>(parsedTable->children, 0);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->entryId, 64u);
  EXPECT_EQ(level->entryNumber, 12u);
  EXPECT_EQ(level->entryFlags, 0x20u);
  EXPECT_EQ(level->GetName(), "Walls");
  EXPECT_EQ(level->GetDescription(), "Outer walls");
  EXPECT_EQ(parsedTable->attachmentId, 0u);
  const auto* attached = At<DGNElemTableHeader>(all, 7);
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached->attachmentId, 276707u);

  const auto* table5 = At<DGNElemColorTable>(all, 8);
  ASSERT_NE(table5, nullptr);
  EXPECT_EQ(table5->colours[255][0], 0xFF);
  EXPECT_EQ(table5->colours[0][0], 7);
  EXPECT_EQ(table5->name.Length(), 64u);
}

TEST(DgnElements, V7Layouts) {
  V7Record reference(5, 9);
  // Type 5 serves two classes, told apart by the second argument: 9 gives a reference here and 1 a
  // colour table below. The text at 38 ends after its 21 characters although the word before it
  // says 70.
  reference.U16(36, 70).Text(38, "c:\\drawings\\other.dgn").U8(103, 4).U16(106, 2);
  // Offsets 200, 232 and 264 are 32 bytes apart, the step along the diagonal of a 3 x 3 matrix of
  // 8-byte numbers.
  reference.Point(188, 10, 0, 0).Vax(200, 1).Vax(232, 1).Vax(264, 1).Vax(272, 0.5).Point(280, 0, 20, 0);
  // Two clip points are claimed at 492, but from 494 to the record's end at 502 there are 8 bytes,
  // room for one pair of 4-byte coordinates.
  reference.U16(292, 0).U16(316, 4).Text(318, "desc").U16(492, 2).Point(494, 1, 2, 3).Size(502);
  V7Record instance(35);
  // The matrix starts at 76, so the number at 108 is element (108 - 76) / 8 = 4, the middle of the
  // diagonal. It ends at 148, where the origin begins.
  instance.Vax(76, 1).Vax(108, 1).Vax(140, 1).U32(148, 16).Text(164, "TREE");
  V7Record colours(5, 1);
  colours.U16(36, 1).U8(38, 0xFF).U8(41, 9).Size(806);
  V7Record cone(23);
  cone.U16(36, 3).Vax(78, 2).Vax(110, 2.5);
  V7Record tagSet(66, 24);
  // The definitions are packed without padding, so a longer name moves everything behind it. "N"
  // takes 53 and 54 with its terminator, the id follows at 55, the prompt at 57, the type at 59
  // and the default value at 66. Type 4 has a real default of 8 bytes, which puts the second
  // definition at 74; type 1 has a text.
  tagSet.U16(44, 2).Text(48, "ABC").Text(53, "N").U16(55, 5).Text(57, "P").U16(59, 4).Vax(66, 2.5);
  tagSet.Text(74, "M").U16(76, 6).Text(78, "").U16(79, 1).Text(86, "v").AssociationId(0x1234);
  V7Record tableEntry(95);
  tableEntry.Size(60);
  V7FileWriter file;
  file.ControlBlock(1, 1).Add({reference, instance, colours, cone, tagSet, tableEntry});
  V7File v7(file.Build());
  ASSERT_TRUE(v7.ok);
  const auto& all = v7.model->elements;
  ASSERT_EQ(all.size(), 6u);  // table records are V8 records: the V7 one is left out

  const auto* ref = At<DGNElemReferenceFile>(all, 1);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->GetStringAttribute(kDgnKeyFullFileName), "c:\\drawings\\other.dgn");
  EXPECT_FALSE(ref->noFileName);
  EXPECT_FALSE(ref->HasStringAttribute(kDgnKeyLogicalName));
  EXPECT_EQ(ref->GetDescription(), "desc");
  EXPECT_EQ(ref->number, 4u);
  EXPECT_EQ(ref->v7Words[1] & 2, 2u);
  EXPECT_EQ(ref->scale, 0.5);
  ASSERT_EQ(ref->clipPoints.size(), 1u);  // only the whole points inside the record
  ExpectPoint(ref->masterOrigin, 0, 20, 0);

  const auto* parsedInstance = At<DGNElemSharedCellElem>(all, 2);
  ASSERT_NE(parsedInstance, nullptr);
  EXPECT_EQ(parsedInstance->GetName(), "TREE");
  ExpectPoint(parsedInstance->origin, 16, 0, 0);
  EXPECT_EQ(parsedInstance->transformation[4], 1.0);

  const auto* table = At<DGNElemColorTable>(all, 3);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->colours[255][0], 0xFF);
  EXPECT_EQ(table->colours[0][0], 9);

  const auto* parsedCone = At<DGNElemCone>(all, 4);
  ASSERT_NE(parsedCone, nullptr);
  EXPECT_FALSE(parsedCone->IsCylinder());
  EXPECT_EQ(parsedCone->GetTypeName(), "Cone");

  const auto* set = At<DGNElemTagSet>(all, 5);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->setName, "ABC");
  EXPECT_EQ(set->setNumber, 0x1234);
  ASSERT_EQ(set->definitions.size(), 2u);
  EXPECT_EQ(set->definitions[0].name, "N");
  EXPECT_EQ(set->definitions[0].id, 5u);
  EXPECT_EQ(set->definitions[0].real, 2.5);
  EXPECT_EQ(set->definitions[1].name, "M");
  EXPECT_EQ(set->definitions[1].text, "v");
}

// Writers may end a matrix data record with its values, without the closing word, also as the
// last record of the stream; the values and the matrices after them are still read.
TEST(DgnElements, MatrixDataWithoutClosingWord) {
  V8Record mesh(105);
  mesh.U32(4).U32(1);  // two matrix headers, each with one data record
  V8Record indexHeader(101, 0, false);
  indexHeader.U32(1).Raw(Bytes(72, 0)).U32(0).U32(3).U32(1).U32(0).U32(0);
  V8Record indices(102, 0, false);
  // The record stops at its third value, 0xFFFFFFFD or -3. A reader that insisted on a closing
  // word would fail here and lose the point matrix that follows.
  indices.Raw(Bytes(72, 0)).U32(3).Raw(Bytes(12, 0)).U32(1).U32(2).U32(0xFFFFFFFD);
  V8Record pointHeader(101, 0, false);
  pointHeader.U32(1).Raw(Bytes(72, 0)).U32(0).U32(3).U32(2).U32(0).U32(0);
  V8Record coordinates(103, 0, false);
  // These values end the block as well as the record, so looking for a closing word here would run
  // past the end of the data.
  coordinates.Raw(Bytes(72, 0)).U32(3).Raw(Bytes(12, 0)).Doubles({1.5, 2.5, -3.5});

  const auto file = MakeV8({mesh, indexHeader, indices, pointHeader, coordinates});
  const auto model = file->Active();
  ASSERT_TRUE(model);
  ASSERT_EQ(model->elements.size(), 1u);
  const auto* parsedMesh = At<DGNElemMeshHeader>(model->elements, 0);
  ASSERT_NE(parsedMesh, nullptr);
  // Both matrices must be direct children of the mesh: the first header's count of 1 ends its
  // share after one data record, and the next header starts a new one.
  ASSERT_EQ(parsedMesh->children.size(), 2u);
  const auto* first = At<DGNElemMatrixHeader>(parsedMesh->children, 0);
  const auto* second = At<DGNElemMatrixHeader>(parsedMesh->children, 1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->tag, 2u);
  ASSERT_EQ(first->children.size(), 1u);
  ASSERT_EQ(second->children.size(), 1u);
  EXPECT_EQ(At<DGNElemMatrixIntData>(first->children, 0)->values, (std::vector<std::int32_t>{1, 2, -3}));
  EXPECT_EQ(At<DGNElemMatrixDoubleData>(second->children, 0)->values, (std::vector<double>{1.5, 2.5, -3.5}));
}

}  // namespace
