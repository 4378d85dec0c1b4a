// Nodes of newer schemas: facet meshes and polylines, the part list, intersection data and
// schema descriptions are stored for the conversion (never written back); lattices, implicit
// surfaces, patterns and B-trees are read and dropped.
#include "Handlers.h"

namespace xt {

// The order of the calls is the order of the fields in the file. Fields of the same kind cannot be
// swapped or dropped either, since the values would land in the wrong members or the rest of the
// node would be misread.
template <class Io>
void Transfer(Io& io, XtPolylineData& n) {
  io.Int(n.n_pvecs);
  io.Logical(n.closed);
  io.Real(n.base_parm);
  io.Ptr(n.pvec);
}

// Stores the fixed fields only. The trailing comb pointers are consumed without being kept, so
// that reading goes on at the right place.
template <class Io>
void Transfer(Io& io, XtPsmMesh& n) {
  io.Byte(n.precision);
  io.Ptr(n.owner);
  io.Ptr(n.position_pool);
  io.Ptr(n.normal_pool);
  io.Ptr(n.position_indices);
  io.Byte(n.normal_type);
  io.Ptr(n.normal_indices);
  io.SkipEach(Count(io), [&] { io.SkipPtr(); });  // combs
}

// The whole node is one variable-length array; its length comes from Count and not from a field.
template <class Io>
void Transfer(Io& io, XtIntegerTooth& n) {
  io.Ints(n.values, Count(io));
}

// The integer comb has one field more than the vector comb below, n_bits_per_integer, ahead of
// shift.
template <class Io>
void Transfer(Io& io, XtIntegerComb& n) {
  io.Byte(n.encoding);
  io.Int(n.n_integers);
  io.Int(n.n_max_integers);
  io.Int(n.n_bits_per_integer);
  io.Int(n.shift);
  io.Ptrs(n.teeth, Count(io));
}

template <class Io>
void Transfer(Io& io, XtVectorTooth& n) {
  io.Reals(n.values, Count(io));
}

template <class Io>
void Transfer(Io& io, XtVectorComb& n) {
  io.Byte(n.encoding);
  io.Int(n.n_vectors);
  io.Int(n.n_max_vectors);
  io.Int(n.shift);
  io.Ptrs(n.teeth, Count(io));
}

template <class Io>
void Transfer(Io& io, XtPolyline& n) {
  io.Int(n.node_id);
  io.Ptr(n.attributes_features);
  io.Ptr(n.owner);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  io.Ptr(n.geometric_owner);
  io.Char(n.sense);
  io.Ptr(n.data);
}

template <class Io>
void Transfer(Io& io, XtMesh& n) {
  io.Int(n.node_id);
  io.Ptr(n.attributes_features);
  io.Ptr(n.owner);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  io.Ptr(n.geometric_owner);
  io.Char(n.sense);
  io.Box(n.mesh_box);
  io.Ptr(n.transform);
  io.Ptr(n.rcv_key);
  io.Int(n.rcv_index);
  io.Ptr(n.psm_imesh);
  // The value is not kept, but the field still takes up space in the file and has to be read past.
  io.SkipPtr();  // pff_imesh
}

template <class Io>
void Transfer(Io& io, XtIntersectionData& n) {
  io.Byte(n.uv_type);
  io.Reals(n.values, Count(io));
}

template <class Io>
void Transfer(Io& io, XtPartXmtBlock& n) {
  io.Int(n.n_entries);
  io.Int(n.index_map_offset);
  io.Ptr(n.index_map);
  io.Ptr(n.schema_embedding_map);
  // The mesh offset exists where the checked block listed it; without a block, from 30100.
  int fields = Lib().part_block_fields;
  // A checked block overrules the version: at schema 31000 a block of 5 fields means no offset
  // here, and reading one anyway would swallow the first of the entries. CheckPartList must
  // therefore have run before the first part list is read.
  if (fields == 6 || (fields == 0 && From(io.v, 30100))) io.Ptr(n.mesh_offset_data);
  io.Ptrs(n.entries, Count(io));
}

// The record is stored but its values are not: they are only read past, which is why the parameter
// has no name.
template <class Io>
void Transfer(Io& io, XtOffsetValues&) {
  io.SkipEach(Count(io), [&] { io.SkipInt(); });
}

template <class Io>
void Transfer(Io& io, XtMeshOffsetData& n) {
  io.Ptr(n.mesh_index_map);
  io.Ptr(n.schema_data);
  io.Int(n.schema_data_offset_high);
  io.Int(n.schema_data_offset_low);
}

template <class Io>
void Transfer(Io& io, XtSchemaCharValues&) {
  io.SkipEach(Count(io), [&] { io.SkipChar(); });
}

// The leading fields shared by the new, modified and old node maps; a change here shifts the
// reading of all three.
template <class Io>
void TransferNodeMapHead(Io& io) {
  io.SkipPtr();    // next
  io.SkipInt();    // exemplar_offset_high
  io.SkipInt();    // exemplar_offset_low
  io.SkipShort();  // node_type
}

template <class Io>
void Transfer(Io& io, XtNewNodeMap&) {
  TransferNodeMapHead(io);
  io.SkipLogical();  // vla_field_xmt_code
  io.SkipPtr();      // name
  io.SkipPtr();      // description
  io.SkipEach(Count(io), [&] { io.SkipPtr(); });
}

// Unlike the new node map, it has no name and description pointers between the flag and the
// variable part.
template <class Io>
void Transfer(Io& io, XtModNodeMap&) {
  TransferNodeMapHead(io);
  io.SkipLogical();
  io.SkipEach(Count(io), [&] { io.SkipPtr(); });
}

template <class Io>
void Transfer(Io& io, XtNewFieldMap&) {
  io.SkipPtr();
  io.SkipShort();
  io.SkipInt();
  io.SkipPtr();
}

template <class Io>
void Transfer(Io& io, XtSchemaData&) {
  io.SkipPtr();
}

template <class Io>
void Transfer(Io& io, XtOldNodeMap&) {
  TransferNodeMapHead(io);
}

template <class Io>
void Transfer(Io& io, XtOldFieldMap&) {
  io.SkipByte();  // base_index
}

// ---- Discarded node types -----------------------------------------------------------------

namespace {

// Reads through osd_GetVector directly into a local that is thrown away. io is taken only to match
// the sister helpers, and the cast to void keeps the compiler from warning about it.
void Vectors(NodeReader& io, int n) {
  for (int i = 0; i < n; ++i) {
    double v[3];
    osd_GetVector(v);
  }
  (void)io;
}
// Like its neighbours, this takes a fixed count from the layout. Counts that come from the file go
// through SkipEach instead.
void Reals(NodeReader& io, int n) {
  for (int i = 0; i < n; ++i)
    io.SkipReal();
}
void Ptrs(NodeReader& io, int n) {
  for (int i = 0; i < n; ++i)
    io.SkipPtr();
}
void Bytes(NodeReader& io, int n) {
  for (int i = 0; i < n; ++i)
    io.SkipByte();
}
void Ints(NodeReader& io, int n) {
  for (int i = 0; i < n; ++i)
    io.SkipInt();
}

// Here n is the length of the variable part of the node. Discarders of fixed layouts leave that
// parameter unnamed.
void RealTooth(NodeReader& io, std::int64_t n) {
  io.SkipEach(n, [&] { io.SkipReal(); });
}
// The same shape as the vector comb: one byte, three ints, then the pointers to the teeth.
void RealComb(NodeReader& io, std::int64_t n) {
  Bytes(io, 1);
  Ints(io, 3);
  io.SkipEach(n, [&] { io.SkipPtr(); });
}
void Lattice(NodeReader& io, std::int64_t) {
  Ints(io, 1);
  Ptrs(io, 5);
  io.SkipChar();
  Ptrs(io, 1);
}
// Runs of equal kinds are kept apart because the order in the file counts. The node has 13 fields
// below schema 35002 and 16 from there on, the three new ones sitting in the middle.
void LatticeDataIrregular(NodeReader& io, std::int64_t) {
  Ptrs(io, 2);
  Bytes(io, 1);
  Reals(io, 1);
  Ptrs(io, 2);
  if (From(io.v, 35002)) {
    Bytes(io, 1);
    Reals(io, 1);
    Ptrs(io, 1);
  }
  Bytes(io, 1);
  Reals(io, 1);
  Ptrs(io, 2);
  Bytes(io, 1);
  Reals(io, 1);
  Ptrs(io, 1);
}
void GraphCompact(NodeReader& io, std::int64_t) {
  Ptrs(io, 2);
}
void TransformPrecision(NodeReader& io, std::int64_t) {
  Reals(io, 9);
  Vectors(io, 1);
}
void Frame(NodeReader& io, std::int64_t) {
  Ints(io, 1);
  Ptrs(io, 7);
  // The trailing character exists from schema 34101 on; reading it in an older file would take a
  // byte of whatever follows the node.
  if (From(io.v, 34101)) io.SkipChar();
}
void Skewbox(NodeReader& io, std::int64_t) {
  Vectors(io, 4);
  Reals(io, 3);
}
void TpmsSurf(NodeReader& io, std::int64_t) {
  Bytes(io, 2);
}
void ImplicitSurf(NodeReader& io, std::int64_t) {
  Vectors(io, 4);
  Reals(io, 3);
  Ptrs(io, 1);
}
void ImplicitVolume(NodeReader& io, std::int64_t) {
  Ptrs(io, 1);
  Reals(io, 2);
}
void PatternBound(NodeReader& io, std::int64_t) {
  Bytes(io, 6);
  Ints(io, 6);
}
void PatternRectilinear(NodeReader& io, std::int64_t) {
  Ptrs(io, 1);
}
void PatternAxial(NodeReader& io, std::int64_t) {
  Vectors(io, 3);
  Reals(io, 2);
  Ints(io, 1);
  Bytes(io, 1);
}
void LatticeDataPattern(NodeReader& io, std::int64_t) {
  Ptrs(io, 4);
}
void BtreeHeader(NodeReader& io, std::int64_t) {
  Bytes(io, 4);
  Ptrs(io, 1);
}
void IntegerLeaf(NodeReader& io, std::int64_t n) {
  Ints(io, 1);
  io.SkipEach(n, [&] { io.SkipInt(); });
}
// Serves three type numbers (244, 246 and 248), as PointerLeaf below serves two, so a change to
// the layout affects them all.
void Branch(NodeReader& io, std::int64_t n) {
  Ints(io, 1);
  Ptrs(io, 1);
  io.SkipEach(n, [&] { io.SkipPtr(); });
}
void PointerLeaf(NodeReader& io, std::int64_t n) {
  Ints(io, 1);
  io.SkipEach(n, [&] { io.SkipPtr(); });
}

}  // namespace

// Fills the table slots of these types and leaves the others as they are. The kVariable flag goes
// with the Transfer functions that call Count; a type that gains or loses a variable part needs
// both changed together.
void RegisterStoredOnly(HandlerTable& t) {
  constexpr unsigned kArray = kStored | kVariable | kOwnsArray;
  t[176] = Handle<XtPartXmtBlock, kArray>;
  t[185] = Handle<XtPolylineData, kStored>;
  // Variable in length, but without kOwnsArray: the comb pointers are skipped, so the node keeps
  // no array.
  t[189] = Handle<XtPsmMesh, kStored | kVariable>;
  t[190] = Handle<XtIntegerTooth, kArray>;
  t[191] = Handle<XtIntegerComb, kArray>;
  t[192] = Handle<XtVectorTooth, kArray>;
  t[193] = Handle<XtVectorComb, kArray>;
  t[200] = Handle<XtPolyline, kStored>;
  t[201] = Handle<XtMesh, kStored>;
  t[204] = Handle<XtIntersectionData, kStored | kVariable>;
  t[205] = Handle<XtOffsetValues, kStored | kVariable>;
  t[206] = Handle<XtMeshOffsetData, kStored>;
  t[207] = Handle<XtSchemaCharValues, kStored | kVariable>;
  t[208] = Handle<XtNewNodeMap, kStored | kVariable>;
  t[209] = Handle<XtModNodeMap, kStored | kVariable>;
  t[210] = Handle<XtNewFieldMap, kStored>;
  t[211] = Handle<XtSchemaData, kStored>;
  t[212] = Handle<XtOldNodeMap, kStored>;
  t[213] = Handle<XtOldFieldMap, kStored>;

  // The second argument is true for the discarders that use their count n, and false for those
  // with a fixed layout.
  t[220] = Discard<RealTooth, true>;
  t[221] = Discard<RealComb, true>;
  t[222] = Discard<Lattice, false>;
  t[223] = Discard<LatticeDataIrregular, false>;
  t[224] = Discard<GraphCompact, false>;
  t[229] = Discard<TransformPrecision, false>;
  t[230] = Discard<Frame, false>;
  t[231] = Discard<Skewbox, false>;
  t[232] = Discard<TpmsSurf, false>;
  t[233] = Discard<ImplicitSurf, false>;
  t[234] = Discard<ImplicitVolume, false>;
  t[235] = Discard<PatternBound, false>;
  t[236] = Discard<PatternRectilinear, false>;
  t[237] = Discard<PatternAxial, false>;
  t[238] = Discard<LatticeDataPattern, false>;
  t[240] = Discard<BtreeHeader, false>;
  t[243] = Discard<IntegerLeaf, true>;
  t[244] = Discard<Branch, true>;
  t[245] = Discard<PointerLeaf, true>;
  t[246] = Discard<Branch, true>;
  t[247] = Discard<PointerLeaf, true>;
  t[248] = Discard<Branch, true>;
}

}  // namespace xt
