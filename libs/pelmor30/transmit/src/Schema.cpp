// Embedded schema blocks: at the first node of a type, a file newer than the base schema may
// describe the type's layout. The 47 types whose layout the reader knows are checked item by
// item against it; the blocks of other types are skipped (or refused in files below 19002).
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "XtState.h"

namespace xt {
namespace {

constexpr int kBaseSchema = 13006;
constexpr int kNoBlock = 255;
constexpr int kFirstSkippableVersion = 19002;

// One field description. `elements`: 0 one value, 1 the variable-length field, k a fixed array.
struct Field {
  const char* name;
  int class_code;    // 0 for a plain field
  const char* type;  // the type letters of a plain field
  int elements = 0;
  bool compare_elements = true;
  int since = 0;  // present from this schema version
};

struct NewType {
  int type;
  int since;  // checked from this schema version
  const char* name;
  const char* description;
  std::initializer_list<Field> fields;
};

constexpr int kVar = 1;

const NewType kNewTypes[] = {
    {201,
     28101,
     "MESH",
     "Mesh",
     {{"node_id", 0, "d"},
      {"attributes_features", 1019, nullptr},
      {"owner", 1007, nullptr},
      {"next", 1006, nullptr},
      {"previous", 1006, nullptr},
      {"geometric_owner", 141, nullptr},
      {"sense", 0, "c"},
      {"mesh_box", 0, "b"},
      {"transform", 100, nullptr},
      {"rcv_key", 1041, nullptr},
      {"rcv_index", 0, "d"},
      {"psm_imesh", 189, nullptr},
      {"pff_imesh", 188, nullptr}}},
    {200,
     28101,
     "POLYLINE",
     "Polyline",
     {{"node_id", 0, "d"},
      {"attributes_features", 1019, nullptr},
      {"owner", 1010, nullptr},
      {"next", 1008, nullptr},
      {"previous", 1008, nullptr},
      {"geometric_owner", 141, nullptr},
      {"sense", 0, "c"},
      {"data", 185, nullptr}}},
    {185,
     28101,
     "POLYLINE_DATA",
     "Polyline data",
     {{"n_pvecs", 0, "d"}, {"closed", 0, "l"}, {"base_parm", 0, "f"}, {"pvec", 85, nullptr}}},
    {189,
     28101,
     "PSM_MESH",
     "PSM Mesh",
     {{"precision", 0, "u"},
      {"owner", 201, nullptr},
      {"position_pool", 193, nullptr},
      {"normal_pool", 193, nullptr},
      {"position_indices", 191, nullptr},
      {"normal_type", 0, "u"},
      {"normal_indices", 191, nullptr},
      {"combs", 1042, nullptr, kVar}}},
    {190, 28101, "INTEGER_TOOTH", "Integer Tooth", {{"values", 0, "d", kVar}}},
    {191,
     28101,
     "INTEGER_COMB",
     "Integer Comb",
     {{"encoding", 0, "u"},
      {"n_integers", 0, "d"},
      {"n_max_integers", 0, "d"},
      {"n_bits_per_integer", 0, "d"},
      {"shift", 0, "d"},
      {"teeth", 190, nullptr, kVar}}},
    {192, 28101, "VECTOR_TOOTH", "Vector Tooth", {{"values", 0, "f", kVar}}},
    {193,
     28101,
     "VECTOR_COMB",
     "Vector Comb",
     {{"encoding", 0, "u"},
      {"n_vectors", 0, "d"},
      {"n_max_vectors", 0, "d"},
      {"shift", 0, "d"},
      {"teeth", 192, nullptr, kVar}}},
    {204,
     30000,
     "INTERSECTION_DATA",
     "Intersection data",
     {{"uv_type", 0, "u"}, {"values", 0, "f", kVar, false}}},
    {205, 30100, "OFFSET_VALUES", "Offset values", {{"values", 0, "d", kVar, false}}},
    {206,
     30100,
     "MESH_OFFSET_DATA",
     "Mesh offset data",
     {{"mesh_index_map", 205, nullptr},
      {"schema_data", 211, nullptr},
      {"schema_data_offset_high", 0, "d"},
      {"schema_data_offset_low", 0, "d"}}},
    {207, 30100, "SCHEMA_CHAR_VALUES", "Schema character values", {{"values", 0, "c", kVar, false}}},
    {208,
     30100,
     "NEW_NODE_MAP",
     "New node map",
     {{"next", 1043, nullptr},
      {"exemplar_offset_high", 0, "d"},
      {"exemplar_offset_low", 0, "d"},
      {"node_type", 0, "n"},
      {"vla_field_xmt_code", 0, "l"},
      {"name", 207, nullptr},
      {"description", 207, nullptr},
      {"field_maps", 210, nullptr, kVar, false}}},
    {209,
     30100,
     "MOD_NODE_MAP",
     "Modified node map",
     {{"next", 1043, nullptr},
      {"exemplar_offset_high", 0, "d"},
      {"exemplar_offset_low", 0, "d"},
      {"node_type", 0, "n"},
      {"vla_field_xmt_code", 0, "l"},
      {"field_maps", 1044, nullptr, kVar, false}}},
    {210,
     30100,
     "NEW_FIELD_MAP",
     "New field map",
     {{"name", 207, nullptr}, {"ptr_class", 0, "n"}, {"n_elts", 0, "d"}, {"type", 207, nullptr}}},
    {211, 30100, "SCHEMA_DATA", "Schema data", {{"node_map", 1043, nullptr}}},
    {212,
     30100,
     "OLD_NODE_MAP",
     "Unchanged node map",
     {{"next", 1043, nullptr},
      {"exemplar_offset_high", 0, "d"},
      {"exemplar_offset_low", 0, "d"},
      {"node_type", 0, "n"}}},
    {213, 30100, "OLD_FIELD_MAP", "Old field map", {{"base_index", 0, "u"}}},
    {142,
     31100,
     "MESH_INTERSECTION",
     "Mesh intersection",
     {{"node_id", 0, "d"},
      {"attributes_features", 1019, nullptr},
      {"owner", 1010, nullptr},
      {"next", 1008, nullptr},
      {"previous", 1008, nullptr},
      {"geometric_owner", 141, nullptr},
      {"sense", 0, "c"},
      {"surface", 1006, nullptr, 2},
      {"chart", 143, nullptr},
      {"start_type", 0, "c"},
      {"end_type", 0, "c"}}},
    {143,
     31100,
     "MESH_CHART",
     "Mesh chart",
     {{"base_parameter", 0, "f"},
      {"base_scale", 0, "f"},
      {"chart_count", 0, "d"},
      {"chordal_error", 0, "f"},
      {"angular_error", 0, "f"},
      {"pvecs", 85, nullptr},
      {"ts", 83, nullptr},
      {"us", 83, nullptr},
      {"vs", 83, nullptr},
      {"forward_normals", 89, nullptr},
      {"backward_tangent_sines", 83, nullptr},
      {"forward_tangent_sines", 83, nullptr},
      {"span", 144, nullptr}}},
    {144,
     31100,
     "MESH_CHART_SPAN",
     "Mesh chart span",
     {{"span_count", 0, "d"}, {"starts", 82, nullptr}, {"ends", 82, nullptr}, {"types", 84, nullptr}}},
    {220, 33101, "REAL_TOOTH", "REAL Tooth", {{"values", 0, "f", kVar}}},
    {221,
     33101,
     "REAL_COMB",
     "Real Comb",
     {{"encoding", 0, "u"},
      {"length", 0, "d"},
      {"max_length", 0, "d"},
      {"shift", 0, "d"},
      {"teeth", 220, nullptr, kVar}}},
    {222,
     33101,
     "LATTICE",
     "Lattice",
     {{"node_id", 0, "d"},
      {"attributes_features", 1019, nullptr},
      {"owner", 1045, nullptr},
      {"next", 222, nullptr},
      {"previous", 222, nullptr},
      {"geometric_owner", 141, nullptr},
      {"sense", 0, "c"},
      {"data", 1046, nullptr}}},
    {223,
     33101,
     "LATTICE_DATA_IRREGULAR",
     "General lattice data",
     {{"connectivity", 224, nullptr},
      {"positions", 193, nullptr},
      {"ball_type", 0, "u"},
      {"ball_radius", 0, "f"},
      {"ball_radii", 221, nullptr},
      {"ball_rod_radii", 221, nullptr},
      {"ball_blend_type", 0, "u", 0, true, 35002},
      {"ball_blend_size", 0, "f", 0, true, 35002},
      {"ball_blend_sizes", 221, nullptr, 0, true, 35002},
      {"rod_term_type", 0, "u"},
      {"rod_term_radius", 0, "f"},
      {"rod_start_radii", 221, nullptr},
      {"rod_end_radii", 221, nullptr},
      {"rod_mid_type", 0, "u"},
      {"rod_mid_radius", 0, "f"},
      {"rod_mid_radii", 221, nullptr}}},
    {224,
     33101,
     "GRAPH_COMPACT",
     "Graph data",
     {{"adjacency_indices", 191, nullptr}, {"adjacencies", 191, nullptr}}},
    {229,
     33103,
     "TRANSFORM_PRECISION",
     "Transformation precision",
     {{"rotation_matrix", 0, "f", 9}, {"translation_vector", 0, "v"}}},
    {230,
     34001,
     "FRAME",
     "Frame",
     {{"node_id", 0, "d"},
      {"attributes_features", 1019, nullptr},
      {"next", 230, nullptr},
      {"previous", 230, nullptr},
      {"geometry", 1003, nullptr},
      {"next_on_geometry", 230, nullptr},
      {"previous_on_geometry", 230, nullptr},
      {"owner", 1047, nullptr},
      {"sense", 0, "c", 0, true, 34101}}},
    {231, 37102, "SKEWBOX", "Skewbox", {{"corner", 0, "v"}, {"axes", 0, "v", 3}, {"width", 0, "f", 3}}},
    {232, 37102, "TPMS_SURF", "TPMS_SURF", {{"tpms_type", 0, "u"}, {"tpms_shift", 0, "u"}}},
    {233,
     37102,
     "IMPLICIT_SURF",
     "Implicit surface",
     {{"pvec", 0, "v"},
      {"x_axis", 0, "v"},
      {"y_axis", 0, "v"},
      {"z_axis", 0, "v"},
      {"scale", 0, "f", 3},
      {"data", 1048, nullptr}}},
    {234,
     37102,
     "IMPLICIT_VOLUME",
     "Implicit",
     {{"implicit_surf", 233, nullptr}, {"front_offset", 0, "f"}, {"back_offset", 0, "f"}}},
    {235,
     37102,
     "PATTERN_BOUND",
     "Pattern bound",
     {{"bound_i", 0, "u", 2},
      {"bound_j", 0, "u", 2},
      {"bound_k", 0, "u", 2},
      {"repetitions_i", 0, "d", 2},
      {"repetitions_j", 0, "d", 2},
      {"repetitions_k", 0, "d", 2}}},
    {236, 37102, "PATTERN_RECTILINEAR", "Rectilinear form", {{"skewbox", 231, nullptr}}},
    {237,
     37102,
     "PATTERN_AXIAL",
     "Axial form",
     {{"pvec", 0, "v"},
      {"axis", 0, "v"},
      {"origin", 0, "v"},
      {"radial_length", 0, "f"},
      {"axial_length", 0, "f"},
      {"reps_per_period", 0, "d"},
      {"hand", 0, "u"}}},
    {238,
     37102,
     "LATTICE_DATA_PATTERN",
     "Pattern lattice data",
     {{"core", 1049, nullptr}, {"cell", 1050, nullptr}, {"bound", 235, nullptr}, {"form", 1051, nullptr}}},
    {240,
     38100,
     "BTREE",
     "B tree header",
     {{"type", 0, "u"},
      {"depth", 0, "u"},
      {"leaf_length", 0, "u"},
      {"compare_type", 0, "u"},
      {"root", 1054, nullptr}}},
    {243, 38100, "INTEGER_BTR_LEAF", "Integer B leaf", {{"n_entries", 0, "d"}, {"entries", 0, "d", kVar}}},
    {244,
     38100,
     "INTEGER_BTR_BRANCH",
     "Integer B branch",
     {{"n_entries", 0, "d"}, {"leaf", 243, nullptr}, {"subtrees", 1056, nullptr, kVar}}},
    {245, 38100, "TAG_BTR_LEAF", "Tag B leaf", {{"n_entries", 0, "d"}, {"entries", 0, "t", kVar}}},
    {246,
     38100,
     "TAG_BTR_BRANCH",
     "Tag B branch",
     {{"n_entries", 0, "d"}, {"leaf", 245, nullptr}, {"subtrees", 1057, nullptr, kVar}}},
    {247,
     38100,
     "POINTER_BTR_LEAF",
     "Pointer B leaf",
     {{"n_entries", 0, "d"}, {"entries", 1001, nullptr, kVar}}},
    {248,
     38100,
     "POINTER_BTR_BRANCH",
     "Pointer B branch",
     {{"n_entries", 0, "d"}, {"leaf", 247, nullptr}, {"subtrees", 1058, nullptr, kVar}}},
};

// The part list may list the mesh offset (6 fields) or not (5).
const Field kPartFields[] = {{"n_entries", 0, "d"},
                             {"index_map_offset", 0, "d"},
                             {"index_map", 82, nullptr},
                             {"schema_embedding_map", 82, nullptr},
                             {"mesh_offset_data", 206, nullptr},
                             {"entries", 1005, nullptr, kVar}};

// Modification blocks of base-schema types: letters, each 'I' taking the next field.
struct Modification {
  int type, since, until;
  int count;
  const char* letters;
  std::initializer_list<Field> inserted;
};
const Modification kModifications[] = {
    {70,
     0,
     1 << 30,
     11,
     "CIICCCDCCDIICZ",
     {{"list_type", 0, "u"},
      {"notransmit", 0, "l"},
      {"finger_index", 0, "d"},
      {"finger_block", 1012, nullptr}}},
    {101, 16003, 19001, 12, "CCCCCCCCCICCZ", {{"attdef_list", 74, nullptr}}},
    {80, 34001, 36000, 7, "CCCCCDICZ", {{"legal_owners", 0, "l", 16}}},
    {80, 36001, 1 << 30, 7, "CCCCCDICZ", {{"legal_owners", 0, "l", 17}}},
};

// Reads a block and compares it item by item; the first difference sets the I/O status -7.
class Checker {
 public:
  bool ok() const { return ok_; }
  void Byte(int expected) {
    if (ok_ && (osd_GetByte() != expected || Lib().in.status != 0)) Fail();
  }
  void Letter(int expected) {
    if (ok_ && (osd_GetLetter() != expected || Lib().in.status != 0)) Fail();
  }
  void Text(std::string_view expected) {
    Byte(static_cast<int>(expected.size()));
    if (!ok_) return;
    char buffer[256];
    osd_GetString(static_cast<int>(expected.size()), buffer);
    if (Lib().in.status != 0 || expected != std::string_view(buffer, expected.size())) Fail();
  }
  void Short(int expected) {
    if (ok_ && (osd_GetShort() != expected || Lib().in.status != 0)) Fail();
  }
  void Elements(int expected, bool compare) {
    if (!ok_) return;
    std::int64_t n = osd_GetCount();
    if (Lib().in.status != 0 || (compare && n != expected)) Fail();
  }
  void Flag() {
    if (ok_ && (osd_GetLogical() != 1 || Lib().in.status != 0)) Fail();
  }
  void Describe(const Field& field) {
    Text(field.name);
    Short(field.class_code);
    Elements(field.elements, field.compare_elements);
    if (field.class_code == 0) Text(field.type);
  }

 private:
  void Fail() {
    ok_ = false;
    Lib().in.status = kXtInputFailed;
  }
  bool ok_ = true;
};

void CheckNewType(const NewType& layout, int version) {
  Checker check;
  int count = 0;
  for (const Field& f : layout.fields)
    count += version >= f.since;
  check.Byte(count);
  check.Text(layout.name);
  check.Text(layout.description);
  for (const Field& f : layout.fields) {
    if (version < f.since) continue;
    check.Describe(f);
    if (f.elements == kVar) check.Flag();
  }
}

void CheckPartList() {
  Checker check;
  int count = osd_GetByte();
  if (Lib().in.status != 0 || (count != 5 && count != 6)) {
    Lib().in.status = kXtInputFailed;
    return;
  }
  check.Text("PART_XMT_BLOCK");
  check.Text("Part list");
  for (const Field& f : kPartFields) {
    if (count == 5 && std::strcmp(f.name, "mesh_offset_data") == 0) continue;
    check.Describe(f);
    if (f.elements == kVar) check.Flag();
  }
  if (check.ok()) Lib().part_block_fields = count;
}

void CheckModification(const Modification& layout) {
  Checker check;
  check.Byte(layout.count);
  auto field = layout.inserted.begin();
  for (const char* letter = layout.letters; *letter; ++letter) {
    check.Letter(*letter);
    if (*letter == 'I') check.Describe(*field++);
  }
}

// Runs the check the type has at this version; false when it has none.
bool RunLayoutCheck(int type, int version) {
  if (type == 176) {
    if (version < 19007) return false;
    CheckPartList();
    return true;
  }
  for (const Modification& m : kModifications) {
    if (m.type == type && version >= m.since && version <= m.until) {
      CheckModification(m);
      return true;
    }
  }
  for (const NewType& n : kNewTypes) {
    if (n.type == type && version >= n.since) {
      CheckNewType(n, version);
      return true;
    }
  }
  return false;
}

bool IsActionLetter(int c) {
  return c == 'C' || c == 'D' || c == 'I' || c == 'A' || c == 'Z';
}

// The next letter in the block, without taking it (text skips blanks and line ends).
int PeekLetter() {
  Input& in = Lib().in;
  if (in.layout == kXtText) {
    for (;;) {
      int c = in.Peek();
      if (c != ' ' && c != '\n' && c != '\r') return c;
      ++in.pos;
    }
  }
  return in.Peek();
}

}  // namespace

bool SchemaBlocksExpected(int type) {
  Library& lib = Lib();
  return lib.schema_version >= 14000 && lib.base_schema_version == kBaseSchema && type >= 0 &&
         type < kTypeLimit && !lib.read_seen[type];
}

}  // namespace xt

using xt::Lib;

int xt_check_embedded_schema(int type) {
  xt::Library& lib = Lib();
  if (!xt::SchemaBlocksExpected(type)) return 0;
  if (!xt::RunLayoutCheck(type, lib.schema_version)) {
    int count = osd_GetByte();
    if (lib.in.status < 0) return lib.in.status;
    if (count != xt::kNoBlock) {
      if (lib.schema_version < xt::kFirstSkippableVersion) return kXtBadData;
      int result = xt_skip_schema_block(count);
      if (result != 0) return result;
    }
  }
  lib.read_seen[type] = true;
  return 0;
}

int xt_skip_schema_block(int count) {
  xt::Input& in = Lib().in;
  int fields = 0;
  for (;;) {
    int letter = osd_GetLetter();
    if (in.status < 0) return kXtBadData;
    switch (letter) {
      case 'C':
        ++fields;
        break;
      case 'D':
        break;
      case 'I':
      case 'A': {
        char text[256];
        osd_GetString(osd_GetByte(), text);
        int class_code = osd_GetShort();
        std::int64_t elements = osd_GetCount();
        if (class_code == 0) osd_GetString(osd_GetByte(), text);
        // A variable-length field carries its flag; fixed arrays carry none.
        if (elements == 1 || (elements > 1 && !xt::IsActionLetter(xt::PeekLetter()))) osd_GetLogical();
        if (in.status < 0) return kXtBadData;
        ++fields;
        break;
      }
      case 'Z':
        return fields == count ? 0 : kXtBadData;
      default:
        return kXtBadData;
    }
    if (fields > count) return kXtBadData;
  }
}
