// Field lists of lists and list blocks, attribute definitions, attributes and their value
// nodes, groups, transforms, the key, geometric owners, mesh curves and partition marks.
#include "Handlers.h"

namespace xt {

// The calls run in stream order, and the same list serves reading and writing, so a call that is
// added, moved or given another width shifts every field after it.
template <class Io>
void Transfer(Io& io, XtList& n) {
  io.Int(n.node_id);
  // From 14000 list_type shrinks from an int to a byte and moves up with notransmit, and
  // size_of_entry is not transferred at all. xt_put_schema_mark writes a special block for type 70
  // that names list_type, notransmit, finger_index and finger_block, so a change to this order has
  // to be matched there.
  if (From(io.v, 14000)) {
    io.Byte(n.list_type);
    io.Logical(n.notransmit);
    io.Ptr(n.owner);
    io.Ptr(n.next);
    io.Ptr(n.previous);
    io.Int(n.list_length);
    io.Int(n.block_length);
    io.Int(n.finger_index);
    io.Ptr(n.finger_block);
    io.Ptr(n.list_block);
    return;
  }
  io.Ptr(n.owner);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  io.Int(n.list_type);
  io.Int(n.list_length);
  io.Int(n.block_length);
  io.Int(n.size_of_entry);
  io.Ptr(n.list_block);
  io.Ptr(n.finger_block);
  io.Int(n.finger_index);
  if (From(io.v, 9008)) io.Logical(n.notransmit);
}

template <class Io>
void Transfer(Io& io, XtPointerLisBlock& n) {
  io.Int(n.n_entries);
  // This int has no member in the node. It must still be passed over, or it would be taken for
  // next_block.
  if (From(io.v, 19007)) io.SkipInt();
  io.Ptr(n.next_block);
  io.Ptrs(n.entries, Count(io));
}

template <class Io>
void Transfer(Io& io, XtAttDefId& n) {
  io.String(n.string, Count(io));
}

// Legal owners: one logical per owner class the schema knows.
inline int LegalOwnerCount(int v) {
  // The newest threshold is tested first, because a late version passes the older tests too.
  // Version 35000 fails 36001, passes 34001 and gives 16. The result bounds the loop over
  // legal_owners, so that array needs room for 17.
  if (From(v, 36001)) return 17;
  if (From(v, 34001)) return 16;
  if (From(v, 11004)) return 14;
  if (From(v, 6020)) return 13;
  return 12;
}

template <class Io>
void Transfer(Io& io, XtAttribDef& n) {
  io.Ptr(n.next);
  // The two fields swap places at 7002. Before that type_id comes first, and identifier follows
  // only from 1022, so version 1000 carries type_id alone.
  if (From(io.v, 7002)) {
    io.Ptr(n.identifier);
    io.Int(n.type_id);
  } else {
    io.Int(n.type_id);
    if (From(io.v, 1022)) io.Ptr(n.identifier);
  }
  for (auto& action : n.actions)
    io.Byte(action);
  if (From(io.v, 12103)) io.Ptr(n.field_names);
  for (int i = 0; i < LegalOwnerCount(io.v); ++i)
    io.Logical(n.legal_owners[i]);
  io.Bytes(n.fields, Count(io));
}

template <class Io>
void Transfer(Io& io, XtAttribute& n) {
  io.Int(n.node_id);
  io.Ptr(n.definition);
  io.Ptr(n.owner);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  io.Ptr(n.next_of_type);
  io.Ptr(n.previous_of_type);
  io.Ptrs(n.fields, Count(io));
}

template <class Io>
void Transfer(Io& io, XtIntValues& n) {
  io.Ints(n.values, Count(io));
}
template <class Io>
void Transfer(Io& io, XtRealValues& n) {
  io.Reals(n.values, Count(io));
}
template <class Io>
void Transfer(Io& io, XtCharValues& n) {
  io.String(n.values, Count(io));
}
template <class Io>
void Transfer(Io& io, XtPointValues& n) {
  io.Vectors(n.values, Count(io));
}
template <class Io>
void Transfer(Io& io, XtVectorValues& n) {
  io.Vectors(n.values, Count(io));
}
template <class Io>
void Transfer(Io& io, XtAxisValues& n) {
  io.Vectors(n.values, Count(io));
}
template <class Io>
void Transfer(Io& io, XtDirectionValues& n) {
  io.Vectors(n.values, Count(io));
}
template <class Io>
void Transfer(Io& io, XtPointerValues& n) {
  io.Ptrs(n.values, Count(io));
}
template <class Io>
void Transfer(Io& io, XtShortValues& n) {
  io.Shorts(n.values, Count(io));
}
template <class Io>
void Transfer(Io& io, XtUnicodeValues& n) {
  io.Shorts(n.values, Count(io));
}
template <class Io>
void Transfer(Io& io, XtFieldNames& n) {
  io.Ptrs(n.names, Count(io));
}
template <class Io>
void Transfer(Io& io, XtKey& n) {
  // A written key is cut to WrittenKeyLength, while a read key takes its length from the node's
  // count. With if constexpr each branch has to compile only for its own kind of Io.
  if constexpr (!Io::kReading) {
    io.String(n.string.first(WrittenKeyLength(n)), 0);
  } else {
    io.String(n.string, Count(io));
  }
}

template <class Io>
void Transfer(Io& io, XtGroup& n) {
  io.Int(n.node_id);
  io.Ptr(n.attributes_groups);
  io.Ptr(n.owner);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  io.Byte(n.type);
  io.Ptr(n.first_member);
}

template <class Io>
void Transfer(Io& io, XtMemberOfGroup& n) {
  io.Int(n.node_id);
  io.Ptr(n.owning_groups);
  io.Ptr(n.owner);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  io.Ptr(n.next_member);
  io.Ptr(n.previous_member);
}

template <class Io>
void Transfer(Io& io, XtTransform& n) {
  io.Int(n.node_id);
  io.Ptr(n.owner);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  // k % 3 is the row and k / 3 the column: k = 1 fills rotation[1][0] and k = 3 fills
  // rotation[0][1].
  for (int k = 0; k < 9; ++k)
    io.Real(n.rotation[k % 3][k / 3]);  // the file runs column by column
  io.Vector(n.translation_vector);
  io.Real(n.scale);
  io.Int(n.flag);
  if (From(io.v, 8002)) io.NullVector(n.perspective_vector);
  if (From(io.v, 33103)) io.SkipPtr();
}

template <class Io>
void Transfer(Io& io, XtGeometricOwner& n) {
  io.Ptr(n.owner);
  io.Ptr(n.next);
  io.Ptr(n.previous);
  io.Ptr(n.shared_geometry);
}

template <class Io>
void Transfer(Io& io, XtPmark& n) {
  const int v = io.v;
  io.Ptr(n.preceding);
  io.Ptr(n.first_following);
  io.Ptr(n.next_sibling);
  io.Ptr(n.prev_sibling);
  io.Int(n.mark_use_count);
  io.Int(n.n_new_nodes);
  // The test is strict: version 7016 itself has neither the deletion and copy counts nor
  // delta_key, but it does have the extra logical skipped further down.
  if (v > 7016) {
    io.Int(n.n_del_nodes);
    io.Int(n.n_copy_mod_nodes);
    if (Within(v, 8000, 9003)) {
      for (int i = 0; i < 3; ++i)
        io.SkipInt();
    }
    io.Int(n.delta_key);
  }
  io.Logical(n.delta_is_forward);
  // Exactly two versions carry this logical, so a range test would misplace delta_key's successors
  // in the versions between and after them.
  if (v == 7016 || v == 8000) io.SkipLogical();
  if (From(v, 8101)) io.Int(n.id);
}

// The slot number is the node type read from the stream. xt_dispatch_node reports kXtNoHandler for
// an empty slot, so a type needs its entry here as well as a Transfer above. Types whose field
// list ends in a counted array take kArray, the others plain kWritten.
void RegisterLists(HandlerTable& t) {
  constexpr unsigned kArray = kWritten | kVariable | kOwnsArray;
  t[4] = Handle<XtPmark, kWritten>;
  t[70] = Handle<XtList, kWritten>;
  t[74] = Handle<XtPointerLisBlock, kArray, kXtClassLisBlock>;
  t[79] = Handle<XtAttDefId, kArray>;
  t[80] = Handle<XtAttribDef, kArray>;
  t[81] = Handle<XtAttribute, kArray, kXtClassAttribGroup>;
  t[82] = Handle<XtIntValues, kArray, kXtClassFieldValues>;
  t[83] = Handle<XtRealValues, kArray, kXtClassFieldValues>;
  t[84] = Handle<XtCharValues, kArray, kXtClassFieldValues>;
  t[85] = Handle<XtPointValues, kArray, kXtClassFieldValues>;
  t[86] = Handle<XtVectorValues, kArray, kXtClassFieldValues>;
  t[87] = Handle<XtAxisValues, kArray, kXtClassFieldValues>;
  t[89] = Handle<XtDirectionValues, kArray, kXtClassFieldValues>;
  t[90] = Handle<XtGroup, kWritten>;
  t[91] = Handle<XtMemberOfGroup, kWritten>;
  t[95] = Handle<XtPointerValues, kArray, kXtClassFieldValues>;
  t[96] = Handle<XtShortValues, kArray, kXtClassFieldValues>;
  t[98] = Handle<XtUnicodeValues, kArray, kXtClassFieldValues>;
  t[99] = Handle<XtFieldNames, kArray>;
  t[100] = Handle<XtTransform, kWritten>;
  t[102] = Handle<XtKey, kArray>;
  t[141] = Handle<XtGeometricOwner, kWritten>;
}

}  // namespace xt
