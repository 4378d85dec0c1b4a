// Every node type the reader handles, written field by field from its layout at schema 14000
// and followed by a sentinel POINT: the sentinel must come out exact in text and binary, also
// after the store is saved and read again. One wrong field kind derails what follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Helpers.h"
#include "support/xt/XtEncoder.h"
#include "transmit/Transmit.h"
#include "transmit/XtNodes.h"

namespace {

using xtenc::Encoder;
using xtenc::Layout;

// Field kinds in file order: # element count (2), I the node's index, p pointer, i int,
// s short, b byte, c char (u a limit's term use), l logical, r real, v three reals; arrays of the count: P
// pointers, N ints, S shorts, R reals, V vectors (three reals each), T a string, B bytes, C chars.
struct Case {
  // Type number written in front of the node and, for types that are stored, expected in its
  // record.
  int type;
  // One letter per field, read left to right by NodeFile; an empty string writes the type number
  // and nothing else.
  const char* fields;
  // Goes into the preamble's schema name and also picks the size of the ints that NodeFile writes.
  int version = 14000;
};

// The opening fields shared by curve nodes. Adjacent literals join, so CURVE "vv" is the one
// string "Iipppppcvv".
#define CURVE "Iipppppc"
#define SURFACE "Iipppppc"

// Entries here leave the version at 14000. As an example, {41, "#IcV"} writes the type 41, the
// count 2, the index 500, the character 'H' and six reals.
const Case kCases[] = {
    {4, "Ippppiiiiili"},
    {10, "Iippppppprrpppbpbp"},
    {11, "Iipbppppppp"},
    {12, "Iipppppprrpppbpbbppppppp"},
    {13, "Iipppppppp"},
    {14, "Iiprpppppcppppp"},
    {15, "Iipppp"},
    {16, "Iiprppppppp"},
    {17, "Ipppppppppc"},
    {18, "Iippppprp"},
    {19, "Iipppppc"},
    {29, "Iipppprrr"},
    {30, CURVE "vv"},
    {31, CURVE "vvvr"},
    {32, CURVE "vvvrr"},
    {35, CURVE "ip"},
    {38, CURVE "ppppp"},
    {40, "#IrrirrrrV"},
    {41, "#IcV"},
    {42, "#IrR"},
    {43, "Ipsssp"},
    {44, "#IliR"},
    {45, "#IR"},
    {47, "Irppr"},
    {48, CURVE "pp"},
    {50, SURFACE "vvv"},
    {51, SURFACE "vvrv"},
    {52, SURFACE "vvrrrv"},
    {53, SURFACE "vrvv"},
    {54, SURFACE "vvrrv"},
    {56, SURFACE "cppprrrrpppp"},
    {59, SURFACE "sp"},
    {60, SURFACE "clprr"},
    {61, SURFACE "iip"},
    {64, "#IrrR"},
    {66, "Ippsssssp"},
    {67, SURFACE "pvr"},
    {68, SURFACE "pvvvvrrvr"},
    {69, SURFACE "pp"},
    {70, "Iiblpppiiipp"},
    {74, "#IipP"},
    {79, "#IT"},
    {80,
     "#Ippibbbbbbbbpllllllllllllll"
     "B"},
    {81, "#IippppppP"},
    {82, "#IN"},
    {83, "#IR"},
    {84, "#IT"},
    {85, "#IV"},
    {86, "#IV"},
    {87, "#IV"},
    {88, "#IS"},
    {89, "#IV"},
    {90, "Iippppbp"},
    {91, "Iipppppp"},
    {95, "#IP"},
    {96, "#IS"},
    {98, "#IS"},
    {99, "#IP"},
    {100, "Iippprrrrrrrrrvriv"},
    {102, "#IT"},
    {103, "#IssscN"},
    {104, "#IssssscN"},
    {105, "Ircpprr"},
    {118, ""},
    {119, ""},
    {120, SURFACE "cppp"},
    {121, "Iipp"},
    {122, "Iipp"},
    {124, SURFACE "pp"},
    {125, "Irrrrrrrrbccccccccccccpppp"},
    {126, "Illssiibbiilllbsppppp"},
    {127, "#IS"},
    {128, "#IR"},
    {130, "#" CURVE "cppP"},
    {133, CURVE "pvvrr"},
    {134, CURVE "pp"},
    {135, "Ibp"},
    {136, "Isisiblllbppp"},
    {137, CURVE "pppr"},
    {138, "irrv"},
    {141, "Ipppp"},
    {142, "Iipppppcpppcc"},
    {143, "Irrirrpppppppp"},
    {144, "Iippp"},
    {150, "Ivv"},
    {151, "Ivvrc"},
    {152, "Ivvrrrc"},
    {153, "Ivrc"},
    {154, "Ivvrrc"},
    {155, "Ivc"},
    {156, "Ivvcc"},
    {157, "Ivvc"},
    {158, "Irrcc"},
    {163, "Ivvcrrrrr"},
    {176, "#IiippP"},
    {184, "Ivvvcrrrr"},
    {185, "Iilrp"},
    {189, "#IbppppbpP"},
    {190, "#IN"},
    {191, "#IbiiiiP"},
    {192, "#IR"},
    {193, "#IbiiiP"},
    {200, "Iipppppcp"},
    {201, "Iipppppcrrrrrrppipp"},
    {204, "#IbR"},
    {205, "#IN"},
    {206, "Ippii"},
    {207, "#IC"},
    {208, "#IpiislppP"},
    {209, "#IpiislP"},
    {210, "Ipsip"},
    {211, "Ip"},
    {212, "Ipiis"},
    {213, "Ib"},
    {220, "#IR"},
    {221, "#IbiiiP"},
    {222, "Iipppppcp"},
    {223, "Ippbrppbrppbrp"},
    {224, "Ipp"},
    {229, "Irrrrrrrrrv"},
    {230, "Iippppppp"},
    {231, "Ivvvvrrr"},
    {232, "Ibb"},
    {233, "Ivvvvrrrp"},
    {234, "Iprr"},
    {235, "Ibbbbbbiiiiii"},
    {236, "Ip"},
    {237, "Ivvvrrib"},
    {238, "Ipppp"},
    {240, "Ibbbbp"},
    {243, "#IiN"},
    {244, "#IipP"},
    {245, "#IiP"},
    {246, "#IipP"},
    {247, "#IiP"},
    {248, "#IipP"},
};

// Two elements per array also suits LIMIT, type 41, which holds at most two points.
constexpr int kCount = 2;
// The indexes 500 and 999 lie below the pointer values, which start above 1000, so no pointer of
// the tested node names a stored node.
constexpr int kIndex = 500;
constexpr int kSentinel = 999;

// The node, every value distinct, then the sentinel.
std::string NodeFile(const Case& c, Layout layout) {
  // k rises by one for each field and once more for each real, which keeps neighbouring values
  // apart. For "Ivv" the first vector is 2.5, 3.5, 4.5 and the second 6.5, 7.5, 8.5.
  Encoder e(layout);
  e.Preamble("SCH_9900000_" + std::to_string(c.version));
  e.Type(c.type);
  int k = 0;
  // Halves of this size are exact in binary and in short decimal text, so rounding plays no part.
  auto real = [&] { e.Real(0.5 + k++); };
  for (const char* f = c.fields; *f; ++f) {
    ++k;
    switch (*f) {
      case '#':
        e.Int(kCount);
        break;
      case 'I':
        e.Pointer(kIndex);
        break;
      case 'p':
        e.Pointer(1000 + k);
        break;
      case 'i':
        // 100000 + k needs more than 16 bits, so an int field taken for a short cannot hold it.
        e.Int(c.version < 14000 ? 100 + k : 100000 + k);  // old ints may be bytes at 14000
        break;
      case 's':
        // Values above 300 do not fit a byte, which tells a short field from a byte field.
        e.Short(300 + k);
        break;
      case 'b':
        // The remainder keeps the value between 0 and 199, within one unsigned byte.
        e.Byte(k % 200);
        break;
      case 'c':
        e.Char('H');  // a valid limit type, and no logical
        break;
      case 'u':
        e.Char('F');  // a limit's term use
        break;
      case 'l':
        e.Logical(k % 2 == 0);
        break;
      case 'r':
        real();
        break;
      case 'v':
        real(), real(), real();
        break;
      case 'P':
        for (int n = 0; n < kCount; ++n)
          e.Pointer(2000 + n);
        break;
      case 'N':
        for (int n = 0; n < kCount; ++n)
          e.Int(-7 - n);
        break;
      case 'S':
        for (int n = 0; n < kCount; ++n)
          e.Short(40 + n);
        break;
      case 'R':
        for (int n = 0; n < kCount; ++n)
          real();
        break;
      case 'V':
        // Each vector element is three reals, so an array of two writes six.
        for (int n = 0; n < 3 * kCount; ++n)
          real();
        break;
      case 'T':
        // The string must be exactly kCount characters long, since the count in front of it was
        // written as 2.
        e.Text("ab");
        break;
      case 'B':
        for (int n = 0; n < kCount; ++n)
          e.Byte(n + 1);
        break;
      case 'C':
        for (int n = 0; n < kCount; ++n)
          e.Char('q');
        break;
      default:
        // A letter missing from the switch fails the test but writes nothing, and the loop goes on
        // with the next field.
        ADD_FAILURE() << "kind " << *f;
    }
  }
  // The sentinel follows the POINT layout "Iipppprrr". 1e-300 lies far below the range of a float,
  // so it survives only if reals keep double range, in text as well.
  e.Type(29).Pointer(kSentinel).Int(77).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  e.Real(12.75).Real(-3.5).Real(1e-300);
  return e.Terminator().Bytes();
}

// ASSERT_NE returns from this function only, so the calling test carries on after a missing
// sentinel. The reals are compared exactly, with no tolerance.
void ExpectSentinel() {
  const XtPoint* point = XtGet<XtPoint>(kSentinel);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->node_id, 77);
  EXPECT_EQ(point->x, 12.75);
  EXPECT_EQ(point->y, -3.5);
  EXPECT_EQ(point->z, 1e-300);
}

class TransmitNodeKinds : public ::testing::TestWithParam<Case> {
 protected:
  // Releases the store when an ASSERT leaves the test in mid-loop. After a full run the loop has
  // already freed it, so xt_free_store must accept being called twice.
  void TearDown() override { xt_free_store(); }
};

// For each layout the node file is read, saved as text and read again, with the sentinel checked
// after both reads. A field read with the wrong width or kind moves the reading position and shows
// up in the sentinel, even for types that are not stored.
TEST_P(TransmitNodeKinds, TheNextNodeReadsExactlyInTextAndBinary) {
  const Case& c = GetParam();
  for (Layout layout : {Layout::Text, Layout::Neutral, Layout::Bare}) {
    SCOPED_TRACE(static_cast<int>(layout));
    xt_init_store();
    ASSERT_EQ(xttest::ReadBytes(NodeFile(c, layout)), 0);
    ExpectSentinel();
    // Saved as text (types that are written back), the store reads back alike.
    const int records = xt_get_record_count();
    const xt_node* first = xt_get_record(0);
    // A type that is read and dropped leaves the sentinel as record 0, so its type differs and the
    // closing comparison is skipped. Types 142 to 144 skip it too; for them the sentinel alone
    // must survive.
    const bool written = first && first->write && first->type == static_cast<std::uint32_t>(c.type) &&
                         !(c.type >= 142 && c.type <= 144);
    // Copied now because `first` points into the store that is freed before the comparison.
    const int count = first ? first->count : 0;
    std::string saved;
    xt_clear_preamble();
    ASSERT_EQ(xttest::SaveText(saved), 0);
    xt_free_store();
    xt_init_store();
    // On failure the saved text is printed, which shows where the second read went off.
    ASSERT_EQ(xttest::ReadBytes(saved), 0) << saved;
    ExpectSentinel();
    if (written) {
      EXPECT_EQ(xt_get_record_count(), records);
      EXPECT_EQ(xt_get_record(0)->type, static_cast<std::uint32_t>(c.type));
      EXPECT_EQ(xt_get_record(0)->count, count);
    }
    xt_free_store();
  }
}

// GoogleTest needs unique names of letters, digits and underscores. The index at the end keeps
// them unique even if a type and version were listed twice; the first entry of kCases becomes
// "type4_v14000_0".
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return "type" + std::to_string(info.param.type) + "_v" + std::to_string(info.param.version) + "_" +
         std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Types, TransmitNodeKinds, ::testing::ValuesIn(kCases), CaseName);

// Layouts that change with the schema version.
const Case kVersionCases[] = {
    {70, "Iipppiiiippil", 13006},
    {70, "Iipppiiiippi", 9000},
    {80,
     "#Ippibbbbbbbbp"
     "lllllllllllllllll"
     "B",
     36001},
    {80,
     "#Ippibbbbbbbbp"
     "llllllllllllllll"
     "B",
     35000},
    {80,
     "#Ippibbbbbbbbp"
     "llllllllllllll"
     "B",
     20000},
    {80,
     "#Ippibbbbbbbb"
     "lllllllllllll"
     "B",
     8000},
    {80,
     "#Ipipbbbbbbbb"
     "llllllllllll"
     "B",
     5000},
    {100, "Iippprrrrrrrrrvri", 7002},
    {100, "Iippprrrrrrrrrvrivp", 33103},
    {14, "Iippppppccrrrrrpp", 5030},
    {14, "Iippppppcrpp", 6000},
    {17, "Ippppppprrrrpp", 5041},
    {17, "Ipppppppccrrrrpp", 5030},
    {11, "Iipippppppp", 6000},
    {31, "Iippppscvvr", 1021},
    {32, "Iippppscvvvrr", 1021},
    {133, "Iipppppcvvrrp", 7002},
    {134, "Iippppscrpp", 5015},
    {134, "Iipppppcpp", 7003},
    {122, "Iii", 4011},
    {136, "Isspbspplllbs", 6000},
    {136, "Isspbspplllbs", 5022},
    {136, "Isspbsppllbs", 5021},
    {56, "Iipppppccpprrrrppppp", 6021},
    {60, "Iipppppcprlrc", 7001},
    {125, "Ib", 6019},
    {125, "Ibrrrrccccrrrrccccccccpppp", 6020},
    {125, "Irrrrsrrrrrr", 5022},
    {125, "Iiiiirrrrrrrrrrrrpp", 5021},
    {126, "Illsssspbbsspppplllbs", 6000},
    {43, "Ipsisp", 11002},
    {47, "Irpp", 1011},
    {103, "#IsiscN", 11002},
    {44, "#IlsR", 11002},
    {4, "Ippppiill", 7016},
    {4,
     "Ipppp"
     "iiiiiiii"
     "ll",
     8000},
    {101,
     "Ipppppppl"
     "pp"
     "ii"
     "ipp",
     20000},
    {101,
     "Ippppppp"
     "pp"
     "l"
     "pp"
     "ii"
     "ipp"
     "p",
     30100},
    {10,
     "Ii"
     "pppppp"
     "rr"
     "pi"
     "ppp"
     "i"
     "p",
     6000},
    {12,
     "Ii"
     "pp"
     "ppp"
     "rr"
     "pb"
     "ppp"
     "b"
     "p"
     "r"
     "ii",
     5000},
    {12,
     "Ii"
     "pp"
     "ppp"
     "p"
     "rr"
     "ppp"
     "b"
     "p"
     "b"
     "b"
     "p"
     "ppp"
     "ppp"
     "p"
     "ippp"
     "pi",
     27000},
    {19, "Iippppppcp", 34001},
    {41, "#IcuV", 28002},
};

// Several entries sit on both sides of a layout change: type 136 has three logicals in a row at
// 5022 but two at 5021. A version limit off by one in the reader would then misplace the sentinel.
INSTANTIATE_TEST_SUITE_P(Versions, TransmitNodeKinds, ::testing::ValuesIn(kVersionCases), CaseName);

}  // namespace

namespace {

// A null first real stands for the whole vector in text only; binary vectors hold three reals.
TEST(TransmitNullVectors, BinaryVectorsAlwaysHoldThreeReals) {
  for (Layout layout : {Layout::Text, Layout::Neutral, Layout::Bare}) {
    Encoder e(layout);
    e.Preamble("SCH_9900000_34000");
    e.Type(229).Pointer(kIndex);
    // Type 229 is nine reals and then one vector, so these fill the fields in front of the vector
    // under test.
    for (int k = 0; k < 9; ++k)
      e.Real(k);
    e.Null();
    // In text the "?" is already the whole vector; two more reals there would be taken for the
    // next node. The binary layouts need them to complete the 24 bytes.
    if (!e.IsText()) e.Real(5).Real(6);
    e.Type(29).Pointer(kSentinel).Int(77).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
    e.Real(12.75).Real(-3.5).Real(1e-300).Terminator();
    xt_init_store();
    ASSERT_EQ(xttest::ReadBytes(e.Bytes()), 0) << static_cast<int>(layout);
    ExpectSentinel();
    xt_free_store();
  }
}

// The dropped intervals of an early SURFACE_DATA are plain pairs of reals: a null first real
// does not stand for the pair, so the node after it still reads exactly.
TEST(TransmitNullVectors, EarlySurfaceDataIntervalsArePlainPairs) {
  Encoder e(Layout::Text);
  e.Preamble("SCH_1400000_5022");
  // The null and 1.5 are the first pair, 2 and 3 the second, followed by the short 4. Taking the
  // null for a whole pair would leave 1.5 to open the second pair and shift each later field by
  // one.
  e.Type(125).Pointer(kIndex).Null().Real(1.5).Real(2).Real(3).Short(4);
  for (int k = 0; k < 6; ++k)
    e.Real(k);
  e.Type(29).Pointer(kSentinel).Int(77).Pointer(0).Pointer(0).Pointer(0).Pointer(0);
  e.Real(12.75).Real(-3.5).Real(1e-300).Terminator();
  xt_init_store();
  ASSERT_EQ(xttest::ReadBytes(e.Bytes()), 0);
  ExpectSentinel();
  xt_free_store();
}

}  // namespace
