// V7 design files made by the test writer: units, numbers, structure and recovery, and the
// element layouts whose fields the conversion relies on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

#include "DgnTestFiles.h"
#include "dgn/DgnArchiveStorage.h"
#include "dgn/DgnElements.h"
#include "dgn/DgnSmartGeometry.h"
#include "support/TestSupport.h"

using namespace testsupport::dgn;

namespace {

// V7 design files are built in memory and checked for how the storage turns raw records into
// numbers, elements and nesting. A control block normally comes first: it sets the units and takes
// index 0, so the records under test start at index 1. V7File reads the model when it is
// constructed; tests of raw access or of refused signatures turn that off and call the storage
// themselves. V7Complex makes just the header of a complex element, so the bytes of its components
// have to be added directly after it.
constexpr double kEps = 1e-12;

TEST(DgnV7, UnitsScaleAndMoveCoordinatesFromTheFirstControlBlock) {
  V7FileWriter file;
  // 1000 x 10 = 10000 stored units make a master unit, and the origin is taken off first: (30000 -
  // 20000) / 10000 = 1 and (100000 - 20000) / 10000 = 8.
  file.ControlBlock(1000, 10, "MM", {20000, 0, 0}).Line({30000, 10000, -5000}, {100000, 0, 0});
  // The same line after a block of 10 x 10 units and a zero origin. If this block took over, x
  // would be 300, so equal points for both lines show that the first block stays in force for
  // coordinates.
  file.ControlBlock(10, 10, "FT", {0, 0, 0}).Line({30000, 10000, -5000}, {100000, 0, 0});
  V7File v7(file.Build());
  ASSERT_TRUE(v7.ok);
  const auto& elements = v7.model->elements;
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_DOUBLE_EQ(v7.model->masterUnitMM, 304.8);  // the last control block names the unit
  for (const int index : {1, 3}) {
    const auto* line = DgnCast<DGNElemLine>(elements[index].get());
    ASSERT_NE(line, nullptr);
    ExpectPoint(line->points[0], 1, 1, -0.5);
    ExpectPoint(line->points[1], 8, 0, 0);
  }
  const auto* first = DgnCast<DGNElemTCB>(elements[0].get());
  ASSERT_NE(first, nullptr);
  // The element keeps the unit of its own block, 1 mm, although the model ends up with that of the
  // later block.
  EXPECT_DOUBLE_EQ(first->masterUnitMM, 1.0);
  EXPECT_EQ(first->dimension, 3u);
  EXPECT_EQ(v7.storage->Info().dimension, 3u);
}

TEST(DgnV7, NumberFormats) {
  // VAX D_floating as stored, with the encoder of the writer checked against the parser.
  const struct {
    // The sign, exponent and top of the fraction sit in the first 16-bit word. For -2.5 it is
    // 0xC120: the sign bit is set, the exponent is 130 - 128 = 2 and the fraction is 0.5 x 1.25 =
    // 0.625, so -0.625 x 4.
    std::array<std::uint8_t, 8> bytes;
    double value;
  } cases[] = {{{0x20, 0xC1, 0, 0, 0, 0, 0, 0}, -2.5},
               {{0x1C, 0x47, 0x00, 0x40, 0, 0, 0, 0}, 10000.0},
               {{0x80, 0x40, 0, 0, 0, 0, 0, 0}, 1.0},
               {{0, 0, 0, 0, 0, 0, 0, 0}, 0.0}};
  for (const auto& c : cases) {
    EXPECT_EQ(VaxToIeeeDouble(c.bytes.data()), c.value);
    EXPECT_EQ(VaxDouble(c.value), c.bytes);
  }
  // The D format has more fraction bits than an IEEE double, so a double in its range goes there
  // and back without rounding.
  EXPECT_EQ(VaxToIeeeDouble(VaxDouble(123.456).data()), 123.456);

  V7Record probe(3);
  // 32-bit integers are stored high word first, each word with its low byte first. The bytes 01 00
  // 02 00 are thus 0x00010002, and 00 80 00 00 has the sign bit set.
  probe.Raw(36, {0x01, 0x00, 0x02, 0x00}).Raw(40, {0x00, 0x80, 0x00, 0x00}).Size(48);
  V7FileWriter file;
  file.ControlBlock(1, 1).Add(probe);
  // The model is not read here, because the probe has to stay in the element buffer.
  // ReadRecords(2) passes the control block and stops on the probe.
  V7File v7(file.Build(), /*read=*/false);
  ASSERT_TRUE(v7.ReadRecords(2));
  EXPECT_EQ(v7.storage->GetDgnInt32(36), 0x00010002);
  EXPECT_LT(v7.storage->GetDgnInt32(40), 0);
  // Reads beyond the current record give 0.
  EXPECT_EQ(v7.storage->GetUInt32(46), 0u);
  // The record ends at 48, so an 8-byte number at 44 is cut in half and must give 0 instead of a
  // value made from its first bytes.
  EXPECT_EQ(v7.storage->GetVaxDouble(44), 0.0);
  EXPECT_EQ(v7.storage->GetPointer(48), nullptr);

  const struct {
    std::uint16_t word;
    const char* text;
  } rad50[] = {{0, "   "}, {1, "  A"}, {1600, "A  "}, {Rad50("AB1"), "AB1"}, {29 * 40, " ' '"}};
  for (const auto& r : rad50) {
    char out[4];
    v7.storage->Rad50ToAscii(r.word, out);
    if (r.word == 29 * 40) {
      EXPECT_STREQ(out, "   ");  // 29 is a space
    } else {
      EXPECT_STREQ(out, r.text);
    }
  }
  char out[4];
  // 40 x 40 x 40 = 64000 is the first word that three base-40 digits cannot express, and it gives
  // an empty string.
  v7.storage->Rad50ToAscii(64000, out);
  EXPECT_EQ(out[0], '\0');
}

TEST(DgnV7, ArcAnglesAndPlaneRotation) {
  V7Record arc(16);
  // Angles are stored as 360000 to a degree: 32400000 is 90. The sweep is a sign bit with a
  // magnitude, not two's complement, so the top bit with 16200000 means -45.
  arc.Int(36, 32400000).Int(40, static_cast<std::int32_t>(0x80000000u | 16200000u)).Vax(44, 10).Vax(52, 5);
  // The quaternion is stored as integers scaled by 2^31 with the opposite sign, which is why
  // INT32_MIN reads as 1.0.
  arc.Int(60, INT32_MIN).Vax(76, 0).Vax(84, 0).Vax(92, 0);
  V7Record fullSweep(16);
  // A sweep of magnitude zero stands for the full turn, and the sign bit does not change that.
  fullSweep.Int(40, static_cast<std::int32_t>(0x80000000u)).Size(100);
  V7FileWriter file;
  file.ControlBlock(1, 1).Add({arc, fullSweep});
  V7File v7(file.Build());
  ASSERT_TRUE(v7.ok);
  const auto* parsed = DgnCast<DGNElemArc>(v7.model->elements[1].get());
  ASSERT_NE(parsed, nullptr);
  EXPECT_DOUBLE_EQ(parsed->startAngle, 90.0);
  EXPECT_DOUBLE_EQ(parsed->sweepAngle, -45.0);
  EXPECT_DOUBLE_EQ(parsed->primaryAxis, 10.0);
  EXPECT_DOUBLE_EQ(parsed->quaternion[0], 1.0);
  EXPECT_DOUBLE_EQ(DgnCast<DGNElemArc>(v7.model->elements[2].get())->sweepAngle, 360.0);
}

TEST(DgnV7, TwoDimensionalEllipseRotationBecomesAQuaternion) {
  V7Record ellipse(15);
  ellipse.Vax(36, 2).Vax(44, 1).Int(52, 90 * 360000).Vax(56, 0).Vax(64, 0);
  V7FileWriter file;
  // The flag selects the 2-D record layout, where one angle at 52 replaces the quaternion. The
  // file still opens as version 7, unlike one with a 2-D signature.
  file.ControlBlock(1, 1, "MM", {0, 0, 0}, /*threeD=*/false).Add(ellipse);
  V7File v7(file.Build());
  ASSERT_TRUE(v7.ok);
  const auto* parsed = DgnCast<DGNElemEllipse>(v7.model->elements[1].get());
  ASSERT_NE(parsed, nullptr);
  // A quaternion holds half the angle, so 90 degrees give the cosine and sine of pi / 4, with the
  // sine negated in the last component.
  EXPECT_NEAR(parsed->quaternion[0], std::cos(std::numbers::pi / 4), kEps);
  EXPECT_NEAR(parsed->quaternion[3], -std::sin(std::numbers::pi / 4), kEps);
  EXPECT_EQ(parsed->sweepAngle, 360.0);
}

TEST(DgnV7, StructureSurvivesBadAndDeletedRecords) {
  V7Record line(3);
  line.Size(60);
  V7Record arc(16);
  arc.Size(100);
  const Bytes chainInside = V7Records({line, arc});
  const V7Record chain = V7Complex(V7Record(12), chainInside, 2);
  V7Record matrixData(102);
  matrixData.Size(40);
  // The cell holds the line, the chain header, the chain's two components and a matrix data
  // record. The last is not kept, so two children remain: the line and the chain.
  Bytes cellInside = V7Records({line, chain});
  cellInside.insert(cellInside.end(), chainInside.begin(), chainInside.end());
  const Bytes data = matrixData.Build();
  cellInside.insert(cellInside.end(), data.begin(), data.end());
  V7Record cellHeader(2);
  cellHeader.Size(124);
  const V7Record cell = V7Complex(cellHeader, cellInside);
  V7Record poles(21);
  poles.Size(60);
  V7Record curveHeader(27);
  // The curve is refused as a whole: the poles record behind it must disappear too, not surface as
  // a top-level element.
  curveHeader.U16(42, 102);  // above the 101 poles a V7 curve may hold
  const V7Record curve = V7Complex(curveHeader, poles.Build());
  V7Record deleted(3);
  deleted.Deleted().Size(60);

  V7FileWriter file;
  file.ControlBlock(1, 1).Add(cell).Add(cellInside).Add(curve).Add(poles).Add(deleted).Add(line);
  V7File v7(file.Build());
  ASSERT_TRUE(v7.ok);
  const auto& top = v7.model->elements;
  ASSERT_EQ(top.size(), 3u);
  EXPECT_TRUE(top[0]->IsKindOf(DgnClass::DGNElemTCB));
  const auto* parsedCell = DgnCast<DGNElemCellHeader>(top[1].get());
  ASSERT_NE(parsedCell, nullptr);
  ASSERT_EQ(parsedCell->children.size(), 2u);
  const auto* parsedChain = DgnCast<DGNElemComplexHeader>(parsedCell->children[1].get());
  ASSERT_NE(parsedChain, nullptr);
  EXPECT_EQ(parsedChain->children.size(), 2u);
  // The size spans the header and its components, including the record that was left out.
  EXPECT_EQ(parsedCell->elementSize, cell.Build().size() + cellInside.size());
  EXPECT_TRUE(top[2]->IsKindOf(DgnClass::DGNElemLine));
  EXPECT_EQ(top[2]->elementOrdinal, 10);
}

TEST(DgnV7, DeepNestingIsBoundedAndSkipped) {
  // 300 nested complex chains, each holding the next: no recursion past 256 levels.
  constexpr int kDepth = 300;
  V7Record line(3);
  line.Size(60);
  Bytes inside = line.Build();
  std::vector<Bytes> headers;
  for (int level = 0; level < kDepth; ++level) {
    // The nest grows from the inside out, because a header is made from the bytes it encloses.
    // They are appended to it just below.
    const Bytes header = V7Complex(V7Record(12), inside, 1).Build();
    Bytes grown = header;
    grown.insert(grown.end(), inside.begin(), inside.end());
    inside = std::move(grown);
  }
  V7FileWriter file;
  file.ControlBlock(1, 1).Add(inside).Add(line);
  V7File v7(file.Build());
  ASSERT_TRUE(v7.ok);
  // The control block, the outermost chain and the line after the nest. Finding that line shows
  // that reading resumed at the end of the nest and not inside it.
  ASSERT_EQ(v7.model->elements.size(), 3u);
  EXPECT_TRUE(v7.model->elements[2]->IsKindOf(DgnClass::DGNElemLine));
}

TEST(DgnV7, BSplineOrderAndCounts) {
  V7Record poles(21);
  // Points take 12 bytes, three 4-byte integers, so the four poles lie at 38, 50, 62 and 74.
  poles.U16(36, 4).Point(38, 0, 0, 0).Point(50, 1, 2, 0).Point(62, 3, 2, 0).Point(74, 4, 0, 0);
  V7Record knots(26);
  // The word at 30 counts 16-bit words from byte 32, so 10 puts the end of the values at 52,
  // before the record's own end at 60. The integers are divided by 2147483647, which makes the two
  // extremes exactly 1 and -1.
  knots.U16(30, 10).Int(36, 2147483647).Int(40, -2147483647).Size(60);
  V7Record header(27);
  // The order is stored less 2, so 0x02 means order 4. The byte at 41 is found again in orderInfo
  // from bit 9 upwards.
  header.U8(40, 0x02).U8(41, 5).U16(42, 4).U16(44, 0);
  Bytes inside = V7Records({poles, knots});
  V7FileWriter file;
  file.ControlBlock(1, 1).Add(V7Complex(header, inside)).Add(inside);
  V7File v7(file.Build());
  ASSERT_TRUE(v7.ok);
  const auto* curve = DgnCast<DGNElemBSplineCurveHeader>(v7.model->elements[1].get());
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->Order(), 4u);
  EXPECT_EQ((curve->orderInfo >> 9) & 0xFF, 5u);
  ASSERT_EQ(curve->children.size(), 2u);
  const auto* pole = DgnCast<DGNElemMultiPoint>(curve->children[0].get());
  ASSERT_EQ(pole->points.size(), 4u);
  ExpectPoint(pole->points[1], 1, 2, 0);
  const auto* values = DgnCast<DGNElemKnotWeight>(curve->children[1].get());
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(values->values.size(), 4u);  // (10 x 2 - 4) / 4
  EXPECT_DOUBLE_EQ(values->values[0], 1.0);
  EXPECT_DOUBLE_EQ(values->values[1], -1.0);
}

TEST(DgnV7, ShortRecordsYieldOnlyWhatTheyHold) {
  V7Record string(4);
  string.U16(36, 50).Point(38, 1, 2, 3).Point(50, 4, 5, 6);  // claims 50 vertices, holds 2
  V7Record knots(26);
  // The end of the values is cut back to the end of the record, leaving (44 - 36) / 4 = 2 values.
  knots.U16(30, 60000).Size(44);  // an attribute index far past the record
  V7FileWriter file;
  file.ControlBlock(1, 1).Add({string, knots});
  V7File v7(file.Build());
  ASSERT_TRUE(v7.ok);
  EXPECT_EQ(DgnCast<DGNElemMultiPoint>(v7.model->elements[1].get())->points.size(), 2u);
  EXPECT_EQ(DgnCast<DGNElemKnotWeight>(v7.model->elements[2].get())->values.size(), 2u);
}

TEST(DgnV7, TextInBothEncodings) {
  V7Record plain(17);
  // The multiplier is stored in thousandths of a sixth: 1000 x 6 / 1000 = 6. The rotation is
  // scaled by 2^31 with its sign turned round, so 1 << 30 reads as -0.5.
  plain.U8(74, 5).Raw(76, {'A', 'B', 'C', 'D', 'E'}).Int(38, 1000).Int(46, 1 << 30);
  V7Record wide(17);
  // FF FD marks 16-bit characters, low byte first, and the count of 6 includes the mark. 0x0041
  // has an empty high byte and gives one byte; 0x8342 gives two, high byte first.
  wide.U8(74, 6).Raw(76, {0xFF, 0xFD, 0x41, 0x00, 0x42, 0x83});
  V7FileWriter file;
  file.ControlBlock(1, 1).Add({plain, wide});
  V7File v7(file.Build());
  ASSERT_TRUE(v7.ok);
  const auto* first = DgnCast<DGNElemText>(v7.model->elements[1].get());
  EXPECT_EQ(first->text, "ABCDE");
  EXPECT_DOUBLE_EQ(first->lengthMultiplier, 6.0);
  EXPECT_DOUBLE_EQ(first->rotation[0], -0.5);
  EXPECT_EQ(DgnCast<DGNElemText>(v7.model->elements[2].get())->text, "\x41\x83\x42");
}

// A smart-geometry chain: a first element with the marker and continuations numbered 1, 2, ...
std::vector<V7Record> V7Chain(const std::vector<std::size_t>& pieces, std::int32_t total,
                              int badSequence = 0) {
  // Pieces are filled from different seeds, so a swapped or repeated piece shows in the joined
  // data. With badSequence left at 0 the numbering stays right, because piece 0 carries no
  // sequence number; a value of k makes piece k claim to be k + 1.
  std::vector<V7Record> records;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    V7Record record(38);
    record.U32(40, static_cast<std::uint32_t>(pieces[k]));
    const Bytes data = testsupport::PatternBytes(pieces[k], static_cast<std::uint32_t>(k));
    if (k == 0) {
      record.Raw(44, Bytes(kSmartMarker, kSmartMarker + 8))
          .U8(52, 0)
          .U32(56, static_cast<std::uint32_t>(total));
      record.U32(60, static_cast<std::uint32_t>(pieces.size())).Raw(68, data);
    } else {
      record.U32(52, static_cast<std::uint32_t>(k == static_cast<std::size_t>(badSequence) ? k + 1 : k))
          .Raw(56, data);
    }
    records.push_back(record);
  }
  return records;
}

TEST(DgnV7, SmartGeometryChainsJoinTheirPieces) {
  // The declared total may be missing, right or too large. The size must be the sum of the pieces,
  // 100 + 50 + 7 = 157, in each case.
  for (const std::int32_t total : {0, 157, 1000}) {
    SCOPED_TRACE(total);
    V7FileWriter file;
    file.ControlBlock(1, 1).Add(V7Chain({100, 50, 7}, total));
    V7File v7(file.Build());
    ASSERT_TRUE(v7.ok);
    const auto owner = DgnCast<DGNElemSmartGeometry>(v7.model->elements[1]);
    ASSERT_TRUE(owner);
    ASSERT_TRUE(owner->HasSmartGeometry());
    EXPECT_EQ(owner->size, 157u);
    EXPECT_EQ(Bytes(owner->data, owner->data + 100), testsupport::PatternBytes(100, 0));
    EXPECT_EQ(Bytes(owner->data + 150, owner->data + 157), testsupport::PatternBytes(7, 2));
    EXPECT_FALSE(v7.model->elements[2]->HasSmartGeometry());
    testsupport::ScratchFolder scratch;
    const TString path((scratch.Path() / "buffer.x_b").string().c_str());
    ASSERT_TRUE(owner->WriteBufferToFile(path).IsOk());
    EXPECT_EQ(testsupport::ReadWholeFile(path.CStr()).size(), 157u);
  }
  V7FileWriter file;
  // Piece 1 of the first chain claims to be number 2, so that chain yields no geometry. The intact
  // chain behind it must still be joined, 10 + 20 = 30 bytes.
  file.ControlBlock(1, 1).Add(V7Chain({100, 50, 7}, 157, 1)).Add(V7Chain({10, 20}, 30));
  V7File v7(file.Build());
  ASSERT_TRUE(v7.ok);
  const auto& elements = v7.model->elements;
  EXPECT_FALSE(elements[1]->HasSmartGeometry());
  // The last chain has two records, so its owner is the last element but one, however the broken
  // chain before it was kept.
  const auto next = DgnCast<DGNElemSmartGeometry>(elements[elements.size() - 2]);
  ASSERT_TRUE(next && next->HasSmartGeometry());
  EXPECT_EQ(next->size, 30u);
}

TEST(DgnV7, TwoDimensionalFilesAndOtherSignaturesAreRefused) {
  V7FileWriter file;
  Bytes twoD = file.ControlBlock(1, 1).Build();
  twoD[0] = 0x08;  // the signature of a 2-D design file
  const struct {
    Bytes bytes;
    // The last case starts with a known-looking signature but ends after ten bytes, so it is
    // reported as the end of the data and not as an unknown version.
    std::uint32_t code;
  } cases[] = {{twoD, kDgnUnsupported2D},
               {{0x08, 0x05, 0x17, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kDgnUnsupportedCellLibrary},
               {Bytes(20, 0x41), kDgnUnknownVersion},
               {{0xC8, 0x09, 0xFE, 0x02, 0, 0, 0, 0, 0, 0}, kEndOfArchive}};
  for (const auto& c : cases) {
    V7File v7(c.bytes, false);
    std::uint32_t version = 0;
    EXPECT_EQ(v7.storage->GetFileVersion(version).GetCode(), c.code);
    EXPECT_EQ(version, 0u);
  }
}

}  // namespace
