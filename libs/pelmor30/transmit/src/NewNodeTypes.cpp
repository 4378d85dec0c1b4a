// Nodes of newer schemas: mesh curves keep their index only; facet meshes and polylines, the
// part list, intersection data and schema descriptions are stored for the conversion (never
// written back); lattices, implicit surfaces, patterns and B-trees are read and dropped. Each field is named
// as the type's embedded schema block describes it, and `kNewNodeTypes` lists the types with their blocks'
// names, so that one field list serves both the reader and the block's check.
#include <type_traits>

#include "Handlers.h"

namespace xt {

// Mesh curves keep their index only; their fields are read and dropped.
template <class Io>
void Transfer(Io& io, XtMeshIntersection&) {
  // The braces describe each field for the schema block: its name, then for a pointer what it may
  // point to. A number such as 141 is a node type with its own handler, while one such as 1006 is
  // a class of types. Even dropped fields must be skipped in stream order and with the right
  // width.
  io.SkipInt({"node_id"});
  io.SkipPtr({"attributes_features", 1019});
  io.SkipPtr({"owner", 1010});
  io.SkipPtr({"next", 1008});
  io.SkipPtr({"previous", 1008});
  io.SkipPtr({"geometric_owner", 141});
  io.SkipChar({"sense"});
  // The third value is an element count: two surface pointers stand here in a row under one field
  // name.
  io.SkipPtr({"surface", 1006, 2});
  io.SkipPtr({"chart", 143});
  io.SkipChar({"start_type"});
  io.SkipChar({"end_type"});
}

// The arrays of a chart are not inside it. The pointers lead to separate value nodes, whose types
// 82 to 89 are registered in RegisterLists, so dropping the chart's fields does not consume those
// nodes; they come through their own handlers.
template <class Io>
void Transfer(Io& io, XtMeshChart&) {
  io.SkipReal({"base_parameter"});
  io.SkipReal({"base_scale"});
  io.SkipInt({"chart_count"});
  io.SkipReal({"chordal_error"});
  io.SkipReal({"angular_error"});
  io.SkipPtr({"pvecs", 85});
  io.SkipPtr({"ts", 83});
  io.SkipPtr({"us", 83});
  io.SkipPtr({"vs", 83});
  io.SkipPtr({"forward_normals", 89});
  io.SkipPtr({"backward_tangent_sines", 83});
  io.SkipPtr({"forward_tangent_sines", 83});
  io.SkipPtr({"span", 144});
}

template <class Io>
void Transfer(Io& io, XtMeshChartSpan&) {
  io.SkipInt({"span_count"});
  io.SkipPtr({"starts", 82});
  io.SkipPtr({"ends", 82});
  io.SkipPtr({"types", 84});
}

// The points themselves sit in the type 85 node that pvec refers to; this node holds only their
// number, the closed flag and the base parameter.
template <class Io>
void Transfer(Io& io, XtPolylineData& n) {
  io.Int(n.n_pvecs, {"n_pvecs"});
  io.Logical(n.closed, {"closed"});
  io.Real(n.base_parm, {"base_parm"});
  io.Ptr(n.pvec, {"pvec", 85});
}

// Positions and normals are each split in two: a pool, which is a vector comb (193), and indices,
// which are an integer comb (191). Both are reached through pointers, so the mesh data is complete
// only once those nodes have been read too.
template <class Io>
void Transfer(Io& io, XtPsmMesh& n) {
  io.Byte(n.precision, {"precision"});
  io.Ptr(n.owner, {"owner", 201});
  io.Ptr(n.position_pool, {"position_pool", 193});
  io.Ptr(n.normal_pool, {"normal_pool", 193});
  io.Ptr(n.position_indices, {"position_indices", 191});
  io.Byte(n.normal_type, {"normal_type"});
  io.Ptr(n.normal_indices, {"normal_indices", 191});
  // The pointers are dropped, but their number varies, so Count is still needed to get past them.
  // That is why the type is registered as kVariable without kOwnsArray.
  io.SkipPtrs(Count(io), {"combs", 1042});
}

template <class Io>
void Transfer(Io& io, XtIntegerTooth& n) {
  io.Ints(n.values, Count(io), {"values"});
}

// A comb is the head of a segmented array: the integers lie in the tooth nodes (190) that teeth
// points to, and the fields before it say how they are encoded and how many there are. The count
// passed to Ptrs is that of the teeth, not n_integers.
template <class Io>
void Transfer(Io& io, XtIntegerComb& n) {
  io.Byte(n.encoding, {"encoding"});
  io.Int(n.n_integers, {"n_integers"});
  io.Int(n.n_max_integers, {"n_max_integers"});
  io.Int(n.n_bits_per_integer, {"n_bits_per_integer"});
  io.Int(n.shift, {"shift"});
  io.Ptrs(n.teeth, Count(io), {"teeth", 190});
}

template <class Io>
void Transfer(Io& io, XtVectorTooth& n) {
  io.Reals(n.values, Count(io), {"values"});
}

// This follows the integer comb but has no bits-per-integer field, and its teeth are type 192,
// which hold plain reals.
template <class Io>
void Transfer(Io& io, XtVectorComb& n) {
  io.Byte(n.encoding, {"encoding"});
  io.Int(n.n_vectors, {"n_vectors"});
  io.Int(n.n_max_vectors, {"n_max_vectors"});
  io.Int(n.shift, {"shift"});
  io.Ptrs(n.teeth, Count(io), {"teeth", 192});
}

// The first seven fields match those of the mesh intersection above in name, order and pointer
// targets; only here are they kept in the node.
template <class Io>
void Transfer(Io& io, XtPolyline& n) {
  io.Int(n.node_id, {"node_id"});
  io.Ptr(n.attributes_features, {"attributes_features", 1019});
  io.Ptr(n.owner, {"owner", 1010});
  io.Ptr(n.next, {"next", 1008});
  io.Ptr(n.previous, {"previous", 1008});
  io.Ptr(n.geometric_owner, {"geometric_owner", 141});
  io.Char(n.sense, {"sense"});
  io.Ptr(n.data, {"data", 185});
}

// The start resembles the polyline's, but owner, next and previous point to other classes (1007
// and 1006 instead of 1010 and 1008), so the two lists cannot share a helper as they stand.
template <class Io>
void Transfer(Io& io, XtMesh& n) {
  io.Int(n.node_id, {"node_id"});
  io.Ptr(n.attributes_features, {"attributes_features", 1019});
  io.Ptr(n.owner, {"owner", 1007});
  io.Ptr(n.next, {"next", 1006});
  io.Ptr(n.previous, {"previous", 1006});
  io.Ptr(n.geometric_owner, {"geometric_owner", 141});
  io.Char(n.sense, {"sense"});
  io.Box(n.mesh_box, {"mesh_box"});
  io.Ptr(n.transform, {"transform", 100});
  io.Ptr(n.rcv_key, {"rcv_key", 1041});
  io.Int(n.rcv_index, {"rcv_index"});
  io.Ptr(n.psm_imesh, {"psm_imesh", 189});
  io.SkipPtr({"pff_imesh", 188});
}

template <class Io>
void Transfer(Io& io, XtIntersectionData& n) {
  io.Byte(n.uv_type, {"uv_type"});
  // A real array has no pointer target and no fixed element count, so zeros fill those two places
  // to reach the last flag.
  io.Reals(n.values, Count(io), {"values", 0, 0, false});
}

// The mesh offset exists where the checked block listed it; without a block, from 30100.
template <class Io>
bool ListsMeshOffset(const Io& io) {
  // Only SchemaLayout takes the answer from its own mesh_offset flag, and if constexpr keeps that
  // member from being required of the other Io types.
  if constexpr (std::is_same_v<Io, SchemaLayout>) {
    return io.mesh_offset;
  } else {
    // This is shared state that has to be set before the part list is transferred. Six fields
    // means the offset is there, whatever the version; another nonzero number means it is not, so
    // 5 gives false even at version 31000. Zero falls back to the version.
    int fields = Lib().part_block_fields;
    return fields == 6 || (fields == 0 && From(io.v, 30100));
  }
}

template <class Io>
void Transfer(Io& io, XtPartXmtBlock& n) {
  io.Int(n.n_entries, {"n_entries"});
  io.Int(n.index_map_offset, {"index_map_offset"});
  io.Ptr(n.index_map, {"index_map", 82});
  io.Ptr(n.schema_embedding_map, {"schema_embedding_map", 82});
  // The answer must agree with the stream: a wrong one would move entries by one pointer. With
  // this field the list has six fields, the number ListsMeshOffset compares with.
  if (ListsMeshOffset(io)) io.Ptr(n.mesh_offset_data, {"mesh_offset_data", 206});
  io.Ptrs(n.entries, Count(io), {"entries", 1005});
}

template <class Io>
void Transfer(Io& io, XtOffsetValues&) {
  io.SkipInts(Count(io), {"values", 0, 0, false});
}

// Unlike the value and map nodes around it, this one keeps its fields. Each offset comes as two
// ints, high and low, which are stored separately and not joined here.
template <class Io>
void Transfer(Io& io, XtMeshOffsetData& n) {
  io.Ptr(n.mesh_index_map, {"mesh_index_map", 205});
  io.Ptr(n.schema_data, {"schema_data", 211});
  io.Int(n.schema_data_offset_high, {"schema_data_offset_high"});
  io.Int(n.schema_data_offset_low, {"schema_data_offset_low"});
}

template <class Io>
void Transfer(Io& io, XtSchemaCharValues&) {
  io.SkipChars(Count(io), {"values", 0, 0, false});
}

// The new, modified and old node maps all start with these four fields. Their next pointer has the
// same class, 1043, as node_map in the schema data, so the three kinds can be linked in one chain.
// A change here alters all three types.
template <class Io>
void TransferNodeMapHead(Io& io) {
  io.SkipPtr({"next", 1043});
  io.SkipInt({"exemplar_offset_high"});
  io.SkipInt({"exemplar_offset_low"});
  io.SkipShort({"node_type"});
}

// A new type has to be described in full, so this map adds a name and a description, both type 207
// character nodes, and its field maps are all of type 210.
template <class Io>
void Transfer(Io& io, XtNewNodeMap&) {
  TransferNodeMapHead(io);
  io.SkipLogical({"vla_field_xmt_code"});
  io.SkipPtr({"name", 207});
  io.SkipPtr({"description", 207});
  io.SkipPtrs(Count(io), {"field_maps", 210, 0, false});
}

// There is no name or description here, and field_maps takes class 1044 instead of the single type
// 210 that a new node map demands.
template <class Io>
void Transfer(Io& io, XtModNodeMap&) {
  TransferNodeMapHead(io);
  io.SkipLogical({"vla_field_xmt_code"});
  io.SkipPtrs(Count(io), {"field_maps", 1044, 0, false});
}

template <class Io>
void Transfer(Io& io, XtNewFieldMap&) {
  io.SkipPtr({"name", 207});
  io.SkipShort({"ptr_class"});
  io.SkipInt({"n_elts"});
  io.SkipPtr({"type", 207});
}

template <class Io>
void Transfer(Io& io, XtSchemaData&) {
  io.SkipPtr({"node_map", 1043});
}

// An unchanged type needs nothing beyond the common head, which also makes this map fixed in size
// while the other two are variable.
template <class Io>
void Transfer(Io& io, XtOldNodeMap&) {
  TransferNodeMapHead(io);
}

template <class Io>
void Transfer(Io& io, XtOldFieldMap&) {
  io.SkipByte({"base_index"});
}

// ---- Discarded node types: `n` is the node's element count -------------------------------

namespace {

// The layout structs from here on have no data and are never created as nodes. Each is only a name
// for a static Fields function, which Discarded instantiates for the reader and for SchemaLayout.
// There is no writing form, and nothing read through them is kept.
struct RealTooth {
  template <class Io>
  static void Fields(Io& io, std::int64_t n) {
    io.SkipReals(n, {"values"});
  }
};
// As in the stored combs, n counts the teeth pointers, while length and max_length are ordinary
// fields that do not steer the reading.
struct RealComb {
  template <class Io>
  static void Fields(Io& io, std::int64_t n) {
    io.SkipByte({"encoding"});
    io.SkipInt({"length"});
    io.SkipInt({"max_length"});
    io.SkipInt({"shift"});
    io.SkipPtrs(n, {"teeth", 220});
  }
};
// The count is left unnamed because the node has a fixed size. The same holds for every layout
// here that is registered with false.
struct Lattice {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipInt({"node_id"});
    io.SkipPtr({"attributes_features", 1019});
    io.SkipPtr({"owner", 1045});
    io.SkipPtr({"next", 222});
    io.SkipPtr({"previous", 222});
    io.SkipPtr({"geometric_owner", 141});
    io.SkipChar({"sense"});
    io.SkipPtr({"data", 1046});
  }
};
struct LatticeDataIrregular {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipPtr({"connectivity", 224});
    io.SkipPtr({"positions", 193});
    io.SkipByte({"ball_type"});
    io.SkipReal({"ball_radius"});
    io.SkipPtr({"ball_radii", 221});
    io.SkipPtr({"ball_rod_radii", 221});
    // The type exists from 33101, but these three fields came in at 35002, and in the middle of
    // the node. Without the test an older file would lose its place at rod_term_type. As the block
    // description runs through the same test, it follows the version as well.
    if (From(io.v, 35002)) {
      io.SkipByte({"ball_blend_type"});
      io.SkipReal({"ball_blend_size"});
      io.SkipPtr({"ball_blend_sizes", 221});
    }
    io.SkipByte({"rod_term_type"});
    io.SkipReal({"rod_term_radius"});
    io.SkipPtr({"rod_start_radii", 221});
    io.SkipPtr({"rod_end_radii", 221});
    io.SkipByte({"rod_mid_type"});
    io.SkipReal({"rod_mid_radius"});
    io.SkipPtr({"rod_mid_radii", 221});
  }
};
struct GraphCompact {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipPtr({"adjacency_indices", 191});
    io.SkipPtr({"adjacencies", 191});
  }
};
struct TransformPrecision {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    // The nine reals form one field of nine elements, so the block lists a single name for them.
    io.SkipReal({"rotation_matrix", 0, 9});
    io.SkipVector({"translation_vector"});
  }
};
struct Frame {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipInt({"node_id"});
    io.SkipPtr({"attributes_features", 1019});
    io.SkipPtr({"next", 230});
    io.SkipPtr({"previous", 230});
    io.SkipPtr({"geometry", 1003});
    io.SkipPtr({"next_on_geometry", 230});
    io.SkipPtr({"previous_on_geometry", 230});
    io.SkipPtr({"owner", 1047});
    // The type starts at 34001 and this field at 34101, so a frame from a version between the two
    // ends with owner.
    if (From(io.v, 34101)) io.SkipChar({"sense"});
  }
};
// The axes are three vectors and the width three reals, each described as one field with a count
// of 3.
struct Skewbox {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipVector({"corner"});
    io.SkipVector({"axes", 0, 3});
    io.SkipReal({"width", 0, 3});
  }
};
struct TpmsSurf {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipByte({"tpms_type"});
    io.SkipByte({"tpms_shift"});
  }
};
struct ImplicitSurf {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipVector({"pvec"});
    io.SkipVector({"x_axis"});
    io.SkipVector({"y_axis"});
    io.SkipVector({"z_axis"});
    io.SkipReal({"scale", 0, 3});
    io.SkipPtr({"data", 1048});
  }
};
struct ImplicitVolume {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipPtr({"implicit_surf", 233});
    io.SkipReal({"front_offset"});
    io.SkipReal({"back_offset"});
  }
};
// Every direction has a pair of bounds and a pair of repetition numbers. All the bound bytes come
// before the first int, so the fields cannot be grouped by direction.
struct PatternBound {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipByte({"bound_i", 0, 2});
    io.SkipByte({"bound_j", 0, 2});
    io.SkipByte({"bound_k", 0, 2});
    io.SkipInt({"repetitions_i", 0, 2});
    io.SkipInt({"repetitions_j", 0, 2});
    io.SkipInt({"repetitions_k", 0, 2});
  }
};
struct PatternRectilinear {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipPtr({"skewbox", 231});
  }
};
struct PatternAxial {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipVector({"pvec"});
    io.SkipVector({"axis"});
    io.SkipVector({"origin"});
    io.SkipReal({"radial_length"});
    io.SkipReal({"axial_length"});
    io.SkipInt({"reps_per_period"});
    io.SkipByte({"hand"});
  }
};
// The node only ties the parts together: bound is fixed to type 235, while core, cell and form
// name classes and so may lead to more than one node type.
struct LatticeDataPattern {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipPtr({"core", 1049});
    io.SkipPtr({"cell", 1050});
    io.SkipPtr({"bound", 235});
    io.SkipPtr({"form", 1051});
  }
};
// The header has no entries of its own. They are reached through root, whose class 1054 leaves
// open which kind of node stands at the top.
struct BtreeHeader {
  template <class Io>
  static void Fields(Io& io, std::int64_t) {
    io.SkipByte({"type"});
    io.SkipByte({"depth"});
    io.SkipByte({"leaf_length"});
    io.SkipByte({"compare_type"});
    io.SkipPtr({"root", 1054});
  }
};
// The array is passed over by n, the node's element count, and not by n_entries, which is just
// another field. The other leaves and the branches work the same way.
struct IntegerLeaf {
  template <class Io>
  static void Fields(Io& io, std::int64_t n) {
    io.SkipInt({"n_entries"});
    io.SkipInts(n, {"entries"});
  }
};
struct TagLeaf {
  template <class Io>
  static void Fields(Io& io, std::int64_t n) {
    io.SkipInt({"n_entries"});
    io.SkipTags(n, {"entries"});
  }
};
struct PointerLeaf {
  template <class Io>
  static void Fields(Io& io, std::int64_t n) {
    io.SkipInt({"n_entries"});
    io.SkipPtrs(n, {"entries", 1001});
  }
};
// The three B-tree branches differ in the classes of their leaf and subtrees.
template <int kLeaf, int kSubtrees>
struct Branch {
  template <class Io>
  static void Fields(Io& io, std::int64_t n) {
    io.SkipInt({"n_entries"});
    // The first argument is the node type of the matching leaf and the second a class for the
    // subtrees: Branch<243, 1056> points to an integer leaf of type 243. The leaf number must
    // therefore stay equal to the one the leaf is registered under in the table.
    io.SkipPtr({"leaf", kLeaf});
    io.SkipPtrs(n, {"subtrees", kSubtrees});
  }
};

// Makes the table entry for a type that has a node struct. The handler comes from Handle with the
// given flags, and the lambda runs the same Transfer on a SchemaLayout, so the handler and the
// block's check cannot drift apart.
template <class Node, unsigned kFlags>
constexpr NewNodeType Recorded(int type, int since, const char* name, const char* description) {
  return {type, since, name, description, Handle<Node, kFlags>, [](SchemaLayout& layout) {
            // The empty node serves only to select the right Transfer overload and give it
            // something to refer to; it is gone when the lambda returns.
            Node node{};
            Transfer(layout, node);
          }};
}
// Makes the entry for a type without a node struct. Discard gets the reader's form of Fields, and
// kIsVariable has to be true for exactly those layouts that use n. For the description the count
// is 0, since the layout is asked for its fields and not for any elements.
template <class Layout, bool kIsVariable>
constexpr NewNodeType Discarded(int type, int since, const char* name, const char* description) {
  return {type,
          since,
          name,
          description,
          Discard<Layout::template Fields<NodeReader>, kIsVariable>,
          [](SchemaLayout& layout) { Layout::Fields(layout, 0); }};
}

// This differs from the constant of the same name in RegisterLists: it has kStored in place of
// kWritten, so the two must not be exchanged when an entry moves between the files.
constexpr unsigned kArray = kStored | kVariable | kOwnsArray;

// The node types of newer schemas, with the schema version from which an embedded block
// describes the type and the block's type name and description.
constexpr NewNodeType kNewNodeTypes[] = {
    Recorded<XtMeshIntersection, kWritten | kFieldsDropped>(142, 31100, "MESH_INTERSECTION",
                                                            "Mesh intersection"),
    Recorded<XtMeshChart, kWritten | kFieldsDropped>(143, 31100, "MESH_CHART", "Mesh chart"),
    Recorded<XtMeshChartSpan, kWritten | kFieldsDropped>(144, 31100, "MESH_CHART_SPAN", "Mesh chart span"),
    Recorded<XtPolylineData, kStored>(185, 28101, "POLYLINE_DATA", "Polyline data"),
    Recorded<XtPsmMesh, kStored | kVariable>(189, 28101, "PSM_MESH", "PSM Mesh"),
    Recorded<XtIntegerTooth, kArray>(190, 28101, "INTEGER_TOOTH", "Integer Tooth"),
    Recorded<XtIntegerComb, kArray>(191, 28101, "INTEGER_COMB", "Integer Comb"),
    Recorded<XtVectorTooth, kArray>(192, 28101, "VECTOR_TOOTH", "Vector Tooth"),
    Recorded<XtVectorComb, kArray>(193, 28101, "VECTOR_COMB", "Vector Comb"),
    Recorded<XtPolyline, kStored>(200, 28101, "POLYLINE", "Polyline"),
    Recorded<XtMesh, kStored>(201, 28101, "MESH", "Mesh"),
    Recorded<XtIntersectionData, kStored | kVariable>(204, 30000, "INTERSECTION_DATA", "Intersection data"),
    Recorded<XtOffsetValues, kStored | kVariable>(205, 30100, "OFFSET_VALUES", "Offset values"),
    Recorded<XtMeshOffsetData, kStored>(206, 30100, "MESH_OFFSET_DATA", "Mesh offset data"),
    Recorded<XtSchemaCharValues, kStored | kVariable>(207, 30100, "SCHEMA_CHAR_VALUES",
                                                      "Schema character values"),
    Recorded<XtNewNodeMap, kStored | kVariable>(208, 30100, "NEW_NODE_MAP", "New node map"),
    Recorded<XtModNodeMap, kStored | kVariable>(209, 30100, "MOD_NODE_MAP", "Modified node map"),
    Recorded<XtNewFieldMap, kStored>(210, 30100, "NEW_FIELD_MAP", "New field map"),
    Recorded<XtSchemaData, kStored>(211, 30100, "SCHEMA_DATA", "Schema data"),
    Recorded<XtOldNodeMap, kStored>(212, 30100, "OLD_NODE_MAP", "Unchanged node map"),
    Recorded<XtOldFieldMap, kStored>(213, 30100, "OLD_FIELD_MAP", "Old field map"),
    Discarded<RealTooth, true>(220, 33101, "REAL_TOOTH", "REAL Tooth"),
    Discarded<RealComb, true>(221, 33101, "REAL_COMB", "Real Comb"),
    Discarded<Lattice, false>(222, 33101, "LATTICE", "Lattice"),
    Discarded<LatticeDataIrregular, false>(223, 33101, "LATTICE_DATA_IRREGULAR", "General lattice data"),
    Discarded<GraphCompact, false>(224, 33101, "GRAPH_COMPACT", "Graph data"),
    Discarded<TransformPrecision, false>(229, 33103, "TRANSFORM_PRECISION", "Transformation precision"),
    Discarded<Frame, false>(230, 34001, "FRAME", "Frame"),
    Discarded<Skewbox, false>(231, 37102, "SKEWBOX", "Skewbox"),
    Discarded<TpmsSurf, false>(232, 37102, "TPMS_SURF", "TPMS_SURF"),
    Discarded<ImplicitSurf, false>(233, 37102, "IMPLICIT_SURF", "Implicit surface"),
    Discarded<ImplicitVolume, false>(234, 37102, "IMPLICIT_VOLUME", "Implicit"),
    Discarded<PatternBound, false>(235, 37102, "PATTERN_BOUND", "Pattern bound"),
    Discarded<PatternRectilinear, false>(236, 37102, "PATTERN_RECTILINEAR", "Rectilinear form"),
    Discarded<PatternAxial, false>(237, 37102, "PATTERN_AXIAL", "Axial form"),
    Discarded<LatticeDataPattern, false>(238, 37102, "LATTICE_DATA_PATTERN", "Pattern lattice data"),
    Discarded<BtreeHeader, false>(240, 38100, "BTREE", "B tree header"),
    Discarded<IntegerLeaf, true>(243, 38100, "INTEGER_BTR_LEAF", "Integer B leaf"),
    Discarded<Branch<243, 1056>, true>(244, 38100, "INTEGER_BTR_BRANCH", "Integer B branch"),
    Discarded<TagLeaf, true>(245, 38100, "TAG_BTR_LEAF", "Tag B leaf"),
    Discarded<Branch<245, 1057>, true>(246, 38100, "TAG_BTR_BRANCH", "Tag B branch"),
    Discarded<PointerLeaf, true>(247, 38100, "POINTER_BTR_LEAF", "Pointer B leaf"),
    Discarded<Branch<247, 1058>, true>(248, 38100, "POINTER_BTR_BRANCH", "Pointer B branch"),
};

}  // namespace

// The span refers to a constexpr array at namespace scope, so it stays valid for the whole run and
// callers need no copy.
std::span<const NewNodeType> NewNodeTypes() {
  return kNewNodeTypes;
}

// The part list is not in kNewNodeTypes and so has no description lambda of its own. The caller
// has to set layout.mesh_offset first, because that flag decides whether five or six fields are
// described.
void DescribePartList(SchemaLayout& layout) {
  XtPartXmtBlock node{};
  Transfer(layout, node);
}

// Type 176 is entered by hand because the table does not list it. All other types here get their
// slot from the table, so a new row is enough to register its handler. MakeTable calls this after
// the other register functions, so a number used twice would end up with the handler given here.
void RegisterNewNodeTypes(HandlerTable& t) {
  t[176] = Handle<XtPartXmtBlock, kArray>;
  for (const NewNodeType& type : kNewNodeTypes)
    t[type.type] = type.handler;
}

}  // namespace xt
