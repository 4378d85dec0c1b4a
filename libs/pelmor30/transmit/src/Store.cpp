// The node store: records in pages that never move, the index map, reference recording,
// the marking of reachable nodes, the type and class names, and the library's lifecycle.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "XtState.h"
#include "transmit/XtNodes.h"

namespace xt {

// The state is built on the first call and then handed out by reference, so the functions here all
// work on one shared store and one shared status.
XtState& Lib() {
  static XtState library;
  return library;
}

// A bump allocator: it pads the cursor up to the alignment, hands out the next bytes and opens a
// new chunk when the rest is too small, leaving the old tail unused. Blocks are not freed one by
// one; Release drops them together. The memory comes back zeroed, because a chunk is cleared when
// made and each byte is handed out once. Returns null when no chunk can be had. align must not be
// 0, as it is used as a divisor.
void* Arena::Allocate(std::size_t bytes, std::size_t align) {
  // An empty request still takes one byte, so its result is not null and differs from the next
  // block's address.
  bytes = bytes == 0 ? 1 : bytes;
  // The distance to the next aligned address: with align 8 and a cursor 3 past a multiple of 8, (8
  // - 3) % 8 = 5 bytes; the outer % turns a full 8 into 0.
  std::size_t pad = left_ ? (align - reinterpret_cast<std::uintptr_t>(cursor_) % align) % align : 0;
  if (!cursor_ || pad + bytes > left_) {
    // The extra align bytes leave room for the padding wherever the chunk happens to start. A
    // request of 10000 bytes with align 8 against a next_chunk_ of 4096 gets a chunk of 10008.
    std::size_t size = std::max(next_chunk_, bytes + align);
    std::unique_ptr<std::byte[]> chunk(new (std::nothrow) std::byte[size]);
    if (!chunk) return nullptr;
    std::memset(chunk.get(), 0, size);
    cursor_ = chunk.get();
    left_ = size;
    chunks_.push_back(std::move(chunk));
    // Sizes double from 4096 up to a ceiling of 1 MiB (2^20), so that large files need few chunks
    // and small ones waste little.
    next_chunk_ = std::min<std::size_t>(next_chunk_ * 2, std::size_t{1} << 20);
    // The cursor now points into the new chunk, so the padding worked out for the old one no
    // longer applies.
    pad = (align - reinterpret_cast<std::uintptr_t>(cursor_) % align) % align;
  }
  std::byte* block = cursor_ + pad;
  cursor_ += pad + bytes;
  left_ -= pad + bytes;
  return block;
}

// Frees all blocks at once, so pointers obtained from Allocate are dead afterwards. The chunk size
// goes back to 4096, so a small store after a large one starts small again.
void Arena::Release() {
  chunks_.clear();
  cursor_ = nullptr;
  left_ = 0;
  next_chunk_ = 4096;
}

// Gives null for index 0 and for an index without a record, and leaves the library status alone;
// xt_get_node is the variant that reports an index out of range.
xt_node* FindRecord(std::uint64_t index) {
  std::int64_t number = RecordNumberOf(index);
  return number < 0 ? nullptr : xt_get_record(static_cast<int>(number));
}

// Turns a node index from the file into a record number, or -1 for index 0, an index beyond 32
// bits or one that is not registered. The map holds the record number plus one, so entry 5 means
// record 4, and a slot still at 0 yields -1 just like a missing one.
std::int64_t RecordNumberOf(std::uint64_t index) {
  XtState& lib = Lib();
  if (index == 0 || index > UINT32_MAX) return -1;
  const std::uint32_t* entry = lib.index_map.Find(static_cast<std::uint32_t>(index));
  return entry ? static_cast<std::int64_t>(*entry) - 1 : -1;
}

// Files the latest record under the index noted by NoteOwnIndex; with nothing pending it succeeds
// at once. It must run before another record is taken, since it relies on record_count still
// ending at the record concerned. Until it has run, RecordNumberOf does not find that index. On
// failure the status is set and the index stays pending.
bool RegisterPending() {
  XtState& lib = Lib();
  if (!lib.pending_index) return true;
  std::uint32_t index = *lib.pending_index;
  std::uint32_t* slot = lib.index_map.Slot(index);
  if (!slot) {
    lib.status = kXtNoMemory;
    return false;
  }
  lib.has_map = true;
  lib.highest = std::max<std::int64_t>(lib.highest, index);
  // A slot that is not 0 belongs to an earlier record. That record keeps the index, and the second
  // claim is refused with kXtDuplicateIndex.
  if (*slot != 0) {
    lib.status = kXtDuplicateIndex;
    return false;
  }
  *slot = lib.record_count;  // the last record taken, plus one
  lib.pending_index.reset();
  return true;
}

// Remembers the index of the node being read, under which xt_record_reference_range files its
// references. Only a stored node's index becomes pending for the map; the index of a dropped node
// stays unknown there, so references to it resolve to nothing.
void NoteOwnIndex(std::uint32_t index, bool stored) {
  XtState& lib = Lib();
  lib.current_index = index;
  lib.step_read_index = true;
  if (stored) lib.pending_index = index;
}

// The size test matters because marks is sized when the marking runs: records taken later lie
// beyond its end and count as not selected, as do unknown indexes.
bool IsSelected(std::uint64_t index) {
  XtState& lib = Lib();
  std::int64_t number = RecordNumberOf(index);
  return number >= 0 && static_cast<std::size_t>(number) < lib.marks.size() && lib.marks[number];
}

}  // namespace xt

using xt::Lib;
using xt::XtState;

namespace {

// Pages never move, so record addresses stay valid. The first pages are small (64, 128, ...
// 4096 records) so that a store of a few nodes costs a few kilobytes; then 5000 each.
constexpr std::size_t kFirstPage = 64;
constexpr std::size_t kSmallPages = 7;
// 64 * (2^7 - 1) = 8128 records fit in the seven small pages, so record 8128 is the first one on a
// page of full size.
constexpr std::size_t kSmallRecords = kFirstPage * ((std::size_t{1} << kSmallPages) - 1);

// Must agree with Locate: a page smaller than Locate assumes would put slots past its end. Page 0
// holds 64 records, page 6 holds 4096.
std::size_t PageSize(std::size_t page) {
  return page < kSmallPages ? kFirstPage << page : xt::kRecordsPerPage;
}

// (page, slot) of a record number.
std::pair<std::size_t, std::size_t> Locate(std::size_t number) {
  // Beyond the small pages plain division is enough: record 13128 leaves a rest of 5000, which is
  // slot 0 of page 8.
  if (number >= kSmallRecords) {
    std::size_t rest = number - kSmallRecords;
    return {kSmallPages + rest / xt::kRecordsPerPage, rest % xt::kRecordsPerPage};
  }
  // Small page p starts at record 64 * (2^p - 1), that is 0, 64, 192, 448 and so on. For record
  // 200, 200 / 64 + 1 = 4 has bit width 3, which gives page 2 and slot 200 - 192 = 8.
  std::size_t page = std::bit_width(number / kFirstPage + 1) - 1;
  return {page, number - kFirstPage * ((std::size_t{1} << page) - 1)};
}

}  // namespace

// Returns null for a number outside 0 to record_count - 1, without touching the status. The
// address holds while more records are added, until xt_reset or xt_free_store drops the pages.
xt_node* xt_get_record(int record_number) {
  XtState& lib = Lib();
  if (record_number < 0 || static_cast<std::uint32_t>(record_number) >= lib.record_count) return nullptr;
  auto [page, slot] = Locate(static_cast<std::size_t>(record_number));
  return &lib.pages[page][slot];
}

int xt_get_record_count() {
  return static_cast<int>(Lib().record_count);
}

// Takes the next record and makes it current_record. Returns 1, or 0 with the status set and no
// record taken.
int xt_new_record() {
  XtState& lib = Lib();
  // The previous record's index has to be registered before the count grows, because
  // RegisterPending writes record_count as that record's map entry. A duplicate index therefore
  // shows up when the following record is requested.
  if (lib.record_count > 0 && !xt::RegisterPending()) return 0;
  // Record numbers grow by one, so the page needed is either present or exactly the next to add.
  if (Locate(lib.record_count).first == lib.pages.size()) {
    // The trailing parentheses value-initialise the records, so a fresh one does not start with
    // indeterminate fields.
    std::unique_ptr<xt_node[]> page(new (std::nothrow) xt_node[PageSize(lib.pages.size())]());
    if (!page) {
      lib.status = kXtNoMemory;
      return 0;
    }
    // The nothrow new covers the page itself, but growing the page list can still throw; this
    // turns that into the same status and result.
    try {
      lib.pages.push_back(std::move(page));
    } catch (const std::bad_alloc&) {
      lib.status = kXtNoMemory;
      return 0;
    }
  }
  auto [page, slot] = Locate(lib.record_count);
  lib.current_record = &lib.pages[page][slot];
  ++lib.record_count;
  return 1;
}

// Index 0 is the null reference and gives null without an error. An index above the highest
// registered one sets kXtIndexOutOfRange. An index within the range that no record holds gives
// null and leaves the status as it was, so callers must test the pointer and not only the status.
xt_node* xt_get_node(std::uint64_t index) {
  XtState& lib = Lib();
  if (index == 0) return nullptr;
  if (!lib.has_map || static_cast<std::int64_t>(index) > lib.highest) {
    lib.status = kXtIndexOutOfRange;
    return nullptr;
  }
  return xt::FindRecord(index);
}

namespace {

struct Named {
  int number;
  const char* name;
};

// Must stay in ascending order of number, because Lookup searches it by bisection. Gaps are
// allowed.
constexpr Named kTypeNames[] = {
    {1, "NULLP"},
    {2, "WORKSPACE"},
    {3, "PARTITION"},
    {4, "PMARK"},
    {5, "UNIVERSE"},
    {6, "LEAF_TAG_TABLE"},
    {7, "BRANCH_TAG_TABLE"},
    {8, "ROOT_TAG_TABLE"},
    {9, "MARK"},
    {10, "ASSEMBLY"},
    {11, "INSTANCE"},
    {12, "BODY"},
    {13, "SHELL"},
    {14, "FACE"},
    {15, "LOOP"},
    {16, "EDGE"},
    {17, "FIN"},
    {18, "VERTEX"},
    {19, "REGION"},
    {29, "POINT"},
    {30, "LINE"},
    {31, "CIRCLE"},
    {32, "ELLIPSE"},
    {33, "PARABOLA"},
    {34, "HYPERBOLA"},
    {35, "PARACURVE"},
    {36, "OBSOLETE_CPC"},
    {37, "PATCH_BOUND"},
    {38, "INTERSECTION"},
    {39, "SILHOUETTE"},
    {40, "CHART"},
    {41, "LIMIT"},
    {42, "BASIC_SEGMENT"},
    {43, "BSPLINE_CURVE"},
    {44, "KNOT_VECTOR"},
    {45, "BSPLINE_VERTICES"},
    {46, "OFFSET_CURVE"},
    {47, "SUPER_SEGMENT"},
    {48, "CPC"},
    {49, "OBSOLETE_SP_CURVE"},
    {50, "PLANE"},
    {51, "CYLINDER"},
    {52, "CONE"},
    {53, "SPHERE"},
    {54, "TORUS"},
    {55, "PIPE"},
    {56, "BLENDED_EDGE"},
    {57, "BLENDED_VERTEX"},
    {58, "BLEND_OVERLAP"},
    {59, "BLEND_BOUND"},
    {60, "OFFSET_SURF"},
    {61, "PARASURF"},
    {62, "OBSOLETE_CPS"},
    {63, "SILH_SURF"},
    {64, "BASIC_PATCH"},
    {65, "HULL"},
    {66, "BSPLINE_SURF"},
    {67, "SWEPT_SURF"},
    {68, "SPUN_SURF"},
    {69, "CPS"},
    {70, "LIST"},
    {71, "REAL_LIS_BLOCK"},
    {72, "INTEGER_LIS_BLOCK"},
    {73, "TAG_LIS_BLOCK"},
    {74, "POINTER_LIS_BLOCK"},
    {75, "CHAR_LIS_BLOCK"},
    {78, "ATTRIB_CALLBACKS"},
    {79, "ATT_DEF_ID"},
    {80, "ATTRIB_DEF"},
    {81, "ATTRIBUTE"},
    {82, "INT_VALUES"},
    {83, "REAL_VALUES"},
    {84, "CHAR_VALUES"},
    {85, "POINT_VALUES"},
    {86, "VECTOR_VALUES"},
    {87, "AXIS_VALUES"},
    {88, "TAG_VALUES"},
    {89, "DIRECTION_VALUES"},
    {90, "GROUP"},
    {91, "MEMBER_OF_GROUP"},
    {94, "PARM_VALUES"},
    {95, "POINTER_VALUES"},
    {96, "SHORT_VALUES"},
    {97, "BOX_VALUES"},
    {98, "UNICODE_VALUES"},
    {99, "FIELD_NAMES"},
    {100, "TRANSFORM"},
    {101, "WORLD"},
    {102, "KEY"},
    {103, "BEZIER_CURVE"},
    {104, "BEZIER_SURF"},
    {105, "SUPER_PATCH"},
    {106, "EVENT_FILTER"},
    {107, "BULLETIN_BOARD"},
    {108, "UNSANITISED"},
    {109, "PBOX"},
    {110, "SET_ELEMENT_TAG"},
    {111, "FACE_SET"},
    {112, "HALFEDGE_SET"},
    {113, "OBB_SUBENTITIES"},
    {114, "OBB_ENTITIES"},
    {115, "OBB_SUBNODES"},
    {116, "OBB_TREE_CB"},
    {117, "OBB_TREE"},
    {118, "OBSOLETE_MESH"},
    {119, "OBSOLETE_POLYLINE"},
    {120, "PE_SURF"},
    {121, "INT_PE_DATA"},
    {122, "EXT_PE_DATA"},
    {123, "SU_PARAM_PROPS"},
    {124, "B_SURFACE"},
    {125, "SURFACE_DATA"},
    {126, "NURBS_SURF"},
    {127, "KNOT_MULT"},
    {128, "KNOT_SET"},
    {129, "KNOT_MULT_SUM"},
    {130, "PE_CURVE"},
    {131, "CU_PARAM_PROPS"},
    {132, "PCURVE"},
    {133, "TRIMMED_CURVE"},
    {134, "B_CURVE"},
    {135, "CURVE_DATA"},
    {136, "NURBS_CURVE"},
    {137, "SP_CURVE"},
    {138, "SP_CHART"},
    {139, "CU_TREE"},
    {141, "GEOMETRIC_OWNER"},
    {142, "MESH_INTERSECTION"},
    {143, "MESH_CHART"},
    {144, "MESH_CHART_SPAN"},
    {145, "COMB_INT_SUBNODES"},
    {146, "COMB_INT_NODES"},
    {147, "OBSOLETE_PFF_MESH"},
    {148, "COMB_REAL_SUBNODES"},
    {149, "COMB_REAL_NODES"},
    {150, "PLANE_FORM"},
    {151, "CYLINDER_FORM"},
    {152, "CONE_FORM"},
    {153, "SPHERE_FORM"},
    {154, "TORUS_FORM"},
    {155, "SWEPT_FORM"},
    {156, "SWEPT_UV_FORM"},
    {157, "SPUN_FORM"},
    {158, "VAR_RADIUS_PIPE_FORM"},
    {159, "SU_DEGENERACY"},
    {160, "SU_TREE"},
    {161, "POLYNOMIAL_PATCHES"},
    {162, "POLYNOMIAL_PATCH"},
    {163, "HELIX_SU_FORM"},
    {168, "CHAIN_HEAD"},
    {169, "PMARK_ARRAY_INTERNAL"},
    {170, "PMARK_ARRAY"},
    {171, "ROLL_DATA"},
    {172, "SESSION"},
    {173, "SESSION_SWITCH"},
    {174, "APPITEM"},
    {175, "DEFER_DELTAS"},
    {176, "PART_XMT_BLOCK"},
    {177, "BYTE_VALUES"},
    {180, "POLYNOMIAL_SEGMENTS"},
    {181, "POLYNOMIAL_SEGMENT"},
    {182, "HVEC_ARRAY"},
    {183, "HVEC_ORDERING"},
    {184, "HELIX_CU_FORM"},
    {185, "POLYLINE_DATA"},
    {188, "PFF_MESH"},
    {189, "PSM_MESH"},
    {190, "INTEGER_TOOTH"},
    {191, "INTEGER_COMB"},
    {192, "VECTOR_TOOTH"},
    {193, "VECTOR_COMB"},
    {194, "COMB_BYTE_SUBNODES"},
    {195, "COMB_BYTE_NODES"},
    {196, "EDGE_DATA"},
    {197, "FACET_EDGE_DATA"},
    {198, "BODY_DATA"},
    {199, "FACET_BODY_DATA"},
    {200, "POLYLINE"},
    {201, "MESH"},
    {202, "MESH_BLOCK"},
    {203, "TAG_MAP"},
    {204, "INTERSECTION_DATA"},
    {205, "OFFSET_VALUES"},
    {206, "MESH_OFFSET_DATA"},
    {207, "SCHEMA_CHAR_VALUES"},
    {208, "NEW_NODE_MAP"},
    {209, "MOD_NODE_MAP"},
    {210, "NEW_FIELD_MAP"},
    {211, "SCHEMA_DATA"},
    {212, "OLD_NODE_MAP"},
    {213, "OLD_FIELD_MAP"},
    {214, "MESH_READER_DATA"},
    {220, "REAL_TOOTH"},
    {221, "REAL_COMB"},
    {222, "LATTICE"},
    {223, "LATTICE_DATA_IRREGULAR"},
    {224, "GRAPH_COMPACT"},
    {225, "SURF_STUB"},
    {226, "CURVE_STUB"},
    {228, "STRUCTURE_COMB"},
    {229, "TRANSFORM_PRECISION"},
    {230, "FRAME"},
    {231, "SKEWBOX"},
    {232, "TPMS_SURF"},
    {233, "IMPLICIT_SURF"},
    {234, "IMPLICIT_VOLUME"},
    {235, "PATTERN_BOUND"},
    {236, "PATTERN_RECTILINEAR"},
    {237, "PATTERN_AXIAL"},
    {238, "LATTICE_DATA_PATTERN"},
};

// Needs ascending order for Lookup too. The entries outside 1003 to 1029 are not reachable through
// xt_get_node_class_name.
constexpr Named kClassNames[] = {
    {1001, "ENTITY"},
    {1003, "GEOMETRY"},
    {1005, "PART"},
    {1006, "SURFACE"},
    {1007, "SURFACE_OWNER"},
    {1008, "CURVE"},
    {1010, "CURVE_OWNER"},
    {1011, "POINT_OWNER"},
    {1012, "LIS_BLOCK"},
    {1013, "LIST_OWNER"},
    {1015, "ATTRIBUTE_OWNER"},
    {1016, "GROUP_OWNER"},
    {1017, "GROUP_MEMBER"},
    {1018, "FIELD_VALUES"},
    {1019, "ATTRIB_GROUP"},
    {1021, "SET"},
    {1022, "NODE"},
    {1023, "TRANSFORM_OWNER"},
    {1024, "LEAF"},
    {1025, "SEGMENT"},
    {1026, "PATCH"},
    {1027, "PE_DATA"},
    {1028, "PE_INT_GEOM"},
    {1029, "SHELL_OR_BODY"},
    {1030, "SURFACE_ANALYTIC_FORM"},
    {1031, "SWEPT_FORM"},
    {1032, "SPUN_FORM"},
    {1033, "BLEND_FORMMODEL_DATA"},
    {1035, "CURVE_ANALYTIC_FORM"},
    {1036, "FIELD_NAME"},
    {1037, "RCV_KEY"},
};

// lower_bound stops at the first entry not below the number, so a number in a gap lands on its
// successor: type 20 finds the entry for 29, and the equality test turns that into null.
const char* Lookup(std::span<const Named> table, int number) {
  auto it = std::lower_bound(table.begin(), table.end(), number,
                             [](const Named& entry, int n) { return entry.number < n; });
  return it != table.end() && it->number == number ? it->name : nullptr;
}

}  // namespace

// Accepts 10 to 238 only; types 1 to 9 stand in the table but are answered with null and
// kXtNoTypeName. A successful call does not reset an earlier status.
const char* xt_get_node_type_name(int type) {
  const char* name = type >= 10 && type <= 238 ? Lookup(kTypeNames, type) : nullptr;
  if (!name) Lib().status = kXtNoTypeName;
  return name;
}

const char* xt_get_node_class_name(int class_code) {
  const char* name = class_code >= 1003 && class_code <= 1029 ? Lookup(kClassNames, class_code) : nullptr;
  if (!name) Lib().status = kXtNoClassName;
  return name;
}

// Reading does not clear the status. It stays until another one overwrites it or until
// xt_clear_preamble or xt_reset sets it back to kXtOk.
int xt_get_status() {
  return Lib().status;
}
int xt_get_schema_version() {
  return Lib().schema_version;
}
// Also decides whether embedded schema blocks are expected: SchemaBlocksExpected compares this
// value with 14000.
void xt_set_schema_version(int version) {
  Lib().schema_version = version;
}
int xt_get_base_schema_version() {
  return Lib().base_schema_version;
}
int xt_get_face_count() {
  return Lib().face_count;
}
int xt_get_layout() {
  return Lib().layout;
}
std::int64_t xt_get_unread_size() {
  return Lib().unread;
}

// Forgets the content, the schema name and the status, but keeps the header, the schema versions
// and the stored nodes; xt_reset is the call that drops those as well.
void xt_clear_preamble() {
  XtState& lib = Lib();
  lib.content.reset();
  lib.schema_name.reset();
  lib.status = kXtOk;
}

// Appends to one list shared by all nodes; xt_record_reference_range later tells which stretch
// belongs to which node. Outside recording it does nothing.
void xt_record_reference(std::uint32_t index) {
  XtState& lib = Lib();
  if (!lib.recording) return;
  try {
    lib.references.push_back(index);
  } catch (const std::bad_alloc&) {
    lib.status = kXtNoMemory;
    // The failure goes to the input as well as to the library status, so that the reading in
    // progress learns of it.
    lib.in.Fail(kXtNoMemory);
  }
}

// Files a stretch of the reference list under the current node's own index: first 40 and count 3
// stand for references 40, 41 and 42. Without an own index there is no key, so nothing is kept. A
// second call for the same index replaces the first.
void xt_record_reference_range(std::uint32_t first, std::uint32_t count) {
  XtState& lib = Lib();
  if (!lib.recording || !lib.current_index) return;
  xt::RefRange* slot = lib.ranges.Slot(*lib.current_index);
  if (!slot) {
    lib.status = kXtNoMemory;
    return;
  }
  *slot = {first, count};
}

namespace {

// Types the marking never follows: value nodes without a writer, helix forms and meshes.
bool NeverSelected(std::uint32_t type) {
  // The stated size must match the list: if it were larger, the spare places would be 0 and type 0
  // would count as skipped too.
  static constexpr std::array<std::uint32_t, 18> kSkipped = {98,  99,  118, 119, 142, 143, 144, 163, 177,
                                                             184, 185, 189, 190, 191, 192, 193, 200, 201};
  return std::find(kSkipped.begin(), kSkipped.end(), type) != kSkipped.end();
}

// Resets only the marks listed in the selection, so the cost follows the last selection and not
// the size of the store. The loop has to run before the list is emptied.
void ClearSelection(XtState& lib) {
  for (std::uint32_t number : lib.selection)
    lib.marks[number] = 0;
  lib.selection.clear();
  lib.has_selection = false;
}

// Every node that `record` refers to: its recorded references, and the segment and patch
// indexes of Bezier nodes, which are read as plain ints.
template <class Visit>
void ForEachReference(const xt_node& record, std::uint32_t own, Visit visit) {
  XtState& lib = Lib();
  if (const xt::RefRange* range = lib.ranges.Find(own)) {
    // The sum is made in size_t, so first + count does not wrap at 32 bits, and the minimum keeps
    // a range that reaches past the list from being read beyond its end.
    std::size_t end = std::min<std::size_t>(std::size_t{range->first} + range->count, lib.references.size());
    for (std::size_t i = range->first; i < end; ++i)
      visit(lib.references[i]);
  }
  std::span<const std::int32_t> entries;
  if (const auto* curve = XtAs<XtBezierCurve>(&record)) entries = curve->segments;
  if (const auto* surf = XtAs<XtBezierSurf>(&record)) entries = surf->patch;
  for (std::int32_t entry : entries) {
    // Entries of 0 or less are no references; a negative one would otherwise turn into a huge
    // index.
    if (entry > 0) visit(static_cast<std::uint32_t>(entry));
  }
}

// Marks a record when it is pushed, not when it is popped, so each record enters the stack at most
// once and cycles among nodes come to an end. marks must already cover the number.
bool Mark(XtState& lib, std::int64_t number, std::vector<std::uint32_t>& stack) {
  if (lib.marks[number]) return true;
  lib.marks[number] = 1;
  lib.selection.push_back(static_cast<std::uint32_t>(number));
  stack.push_back(static_cast<std::uint32_t>(number));
  return true;
}

}  // namespace

// Selects the root and what can be reached from it, using its own stack so that long chains of
// nodes do not deepen the call stack. The former selection is dropped first, even if the root then
// proves unknown and the call ends with kXtBadData. A non-zero skip_attributes leaves out
// attributes and groups.
void xt_mark_reachable_nodes(int root_index, int skip_attributes) {
  XtState& lib = Lib();
  ClearSelection(lib);
  std::int64_t root = root_index > 0 ? xt::RecordNumberOf(static_cast<std::uint64_t>(root_index)) : -1;
  if (root < 0) {
    lib.status = kXtBadData;
    return;
  }
  try {
    // Marks are held per record number, not per file index. The list only grows here, and the
    // added entries start at 0.
    if (lib.marks.size() < lib.record_count) lib.marks.resize(lib.record_count, 0);
    std::vector<std::uint32_t> stack;
    lib.has_selection = true;
    Mark(lib, root, stack);
    while (!stack.empty()) {
      const xt_node& record = *xt_get_record(static_cast<int>(stack.back()));
      stack.pop_back();
      std::uint32_t own = record.data ? record.data->index : 0;
      const XtBody* body = XtAs<XtBody>(&record);
      ForEachReference(record, own, [&](std::uint32_t r) {
        if (r == own) return;
        std::int64_t number = xt::RecordNumberOf(r);
        // Null references and references to nodes without a record end here; they are not treated
        // as errors.
        if (number < 0) return;
        std::uint32_t type = xt_get_record(static_cast<int>(number))->type;
        if (NeverSelected(type)) return;
        // Attributes (81), groups (90) and group memberships (91) by the type table above. A root
        // of one of these types is still selected, since it is marked before the loop.
        if (skip_attributes && (type == 81 || type == 90 || type == 91)) return;
        if (body) {
          if (skip_attributes && r == body->attribute_chains) return;
          // These links lead out of a body to its neighbours and owner, and following them would
          // draw in other parts of the file. The test compares index values, so a node named here
          // is also skipped when another field of the same body refers to it, though it can still
          // be reached through a different node.
          if (r == body->ref_instance || r == body->next || r == body->previous || r == body->owner) return;
        }
        Mark(lib, number, stack);
      });
    }
  } catch (const std::bad_alloc&) {
    // Takes back the partial selection, so that has_selection does not stand for an incomplete
    // set.
    ClearSelection(lib);
    lib.status = kXtNoMemory;
  }
}

// Returns the library to its empty state between files. Pointers to records and node data are dead
// afterwards. The streams are only forgotten, with no close call made here.
void xt_reset() {
  XtState& lib = Lib();
  // The store owns its memory through its members, so forgetting a block releases it.
  lib.arena.Release();
  lib.pages.clear();
  lib.record_count = 0;
  lib.current_record = nullptr;
  lib.index_map.Clear();
  lib.has_map = false;
  // With -1 as the highest index, xt_get_node reports any non-zero index as out of range until a
  // node is registered.
  lib.highest = -1;
  lib.current_index.reset();
  lib.pending_index.reset();
  lib.recording = false;
  lib.references.clear();
  lib.ranges.Clear();
  lib.marks.clear();
  lib.selection.clear();
  lib.has_selection = false;
  lib.face_count = 0;
  lib.status = kXtOk;
  lib.header.reset();
  lib.content.reset();
  lib.schema_name.reset();
  lib.schema_version = lib.base_schema_version = lib.user_field_count = 0;
  lib.layout = lib.mode = 0;
  lib.current_type = lib.type_read_last = -1;
  lib.skipped_types = 0;
  lib.end_of_data = false;
  // 0 means that no part list block was checked, which makes the part list reader go by the schema
  // version instead.
  lib.part_block_fields = 0;
  // The next file carries its own schema blocks, so the first node of each type must be checked
  // again.
  lib.read_seen.reset();
  lib.write_seen.reset();
  lib.in.stream = nullptr;
  lib.in.pos = lib.in.end = 0;
  lib.in.status = 0;
  lib.in.index_offset = 0;
  lib.out.stream = nullptr;
  lib.out.line_length = 0;
  lib.out.selective = false;
  lib.out.status = 0;
}

int xt_init_store() {
  xt_reset();
  // Has to follow the reset, which sets has_map to false.
  Lib().has_map = true;
  return 0;
}

// Differs from xt_reset in giving back capacity: clear() keeps a vector's memory, while swapping
// with an empty temporary frees it. The closing reset then restores the remaining fields.
int xt_free_store() {
  XtState& lib = Lib();
  lib.arena.Release();
  std::vector<std::unique_ptr<xt_node[]>>().swap(lib.pages);
  std::vector<std::uint32_t>().swap(lib.references);
  std::vector<std::uint8_t>().swap(lib.marks);
  std::vector<std::uint32_t>().swap(lib.selection);
  xt_reset();
  return 0;
}

// ---- Node-type tests ----------------------------------------------------------------------

namespace {
// A null node gives 0, so callers need no test of their own. Class code 0 means that the class is
// not compared.
int IsType(const xt_node* node, std::uint32_t type, std::uint32_t class_code = 0) {
  return node && node->type == type && (class_code == 0 || node->class_code == class_code) ? 1 : 0;
}
}  // namespace

int xt_is_body(const xt_node* n) {
  return IsType(n, 12);
}
int xt_is_region(const xt_node* n) {
  return IsType(n, 19);
}
// The geometry tests from here on ask for the class as well as the type number, so a record with
// type 50 but another class is no plane.
int xt_is_plane(const xt_node* n) {
  return IsType(n, 50, kXtClassSurface);
}
int xt_is_cylinder(const xt_node* n) {
  return IsType(n, 51, kXtClassSurface);
}
int xt_is_cone(const xt_node* n) {
  return IsType(n, 52, kXtClassSurface);
}
int xt_is_sphere(const xt_node* n) {
  return IsType(n, 53, kXtClassSurface);
}
int xt_is_torus(const xt_node* n) {
  return IsType(n, 54, kXtClassSurface);
}
int xt_is_blended_edge(const xt_node* n) {
  return IsType(n, 56, kXtClassSurface);
}
int xt_is_blend_bound(const xt_node* n) {
  return IsType(n, 59, kXtClassSurface);
}
int xt_is_offset_surf(const xt_node* n) {
  return IsType(n, 60, kXtClassSurface);
}
int xt_is_swept_surf(const xt_node* n) {
  return IsType(n, 67, kXtClassSurface);
}
int xt_is_spun_surf(const xt_node* n) {
  return IsType(n, 68, kXtClassSurface);
}
int xt_is_pe_surf(const xt_node* n) {
  return IsType(n, 120, kXtClassSurface);
}
int xt_is_b_surface(const xt_node* n) {
  return IsType(n, 124, kXtClassSurface);
}
int xt_is_line(const xt_node* n) {
  return IsType(n, 30, kXtClassCurve);
}
int xt_is_circle(const xt_node* n) {
  return IsType(n, 31, kXtClassCurve);
}
int xt_is_ellipse(const xt_node* n) {
  return IsType(n, 32, kXtClassCurve);
}
int xt_is_intersection(const xt_node* n) {
  return IsType(n, 38, kXtClassCurve);
}
int xt_is_pe_curve(const xt_node* n) {
  return IsType(n, 130, kXtClassCurve);
}
int xt_is_trimmed_curve(const xt_node* n) {
  return IsType(n, 133, kXtClassCurve);
}
int xt_is_b_curve(const xt_node* n) {
  return IsType(n, 134, kXtClassCurve);
}
int xt_is_sp_curve(const xt_node* n) {
  return IsType(n, 137, kXtClassCurve);
}

// Returns 0 when a region was found and 1 otherwise. Region indexes 0 and 1 both count as none.
// *region is left alone if the body is unusable, but after the lookup it is written even when the
// result is 1, and may then be null or a node of another type; use it only on 0.
int xt_get_body_region(const xt_node* body, const xt_node** region) {
  if (!region || !xt_is_body(body)) return 1;
  const auto* block = XtAs<XtBody>(body);
  if (!block || block->region == 0 || block->region == 1) return 1;
  *region = xt_get_node(block->region);
  return xt_is_region(*region) ? 0 : 1;
}
