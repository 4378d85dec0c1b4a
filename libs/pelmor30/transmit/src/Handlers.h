// The common scheme of a node handler, around a node type's field list (`Transfer`):
// receive takes a record, reads the element count and the index, then the fields; transmit
// writes the type, the schema mark, the count, the index and the fields. Both end by copying
// the reader's or the writer's status into the library status.
#pragma once

#include <array>
#include <cstring>
#include <span>

#include "FieldIo.h"

namespace xt {

using Handler = void (*)();
using HandlerTable = std::array<Handler, kTypeLimit>;

enum HandlerFlags : unsigned {
  kStored = 0,    // kept for the conversion, never written back
  kWritten = 1,   // xt_save writes it
  kVariable = 2,  // an element count comes before the index
  kOwnsArray = 4,
  kNoIndex = 8,        // no index in the file (registers nothing)
  kFieldsDropped = 16  // no field is kept: nothing is written back
};

template <class Node>
std::int32_t CountToWrite(const xt_node& record, const Node&) {
  return record.count;
}
// A KEY is written up to its first NUL: its count and its characters.
inline std::size_t WrittenKeyLength(const XtKey& key) {
  return strnlen(key.string.data(), key.string.size());
}
inline std::int32_t CountToWrite(const xt_node&, const XtKey& key) {
  return static_cast<std::int32_t>(WrittenKeyLength(key));
}

template <class Node, unsigned kFlags, std::uint32_t kClass>
void Receive() {
  XtState& lib = Lib();
  lib.status = kXtNoMemory;
  if (!xt_new_record()) return;
  xt_node* record = lib.current_record;
  record->type = Node::kType;
  record->type_name = xt_get_node_type_name(Node::kType);
  record->write = (kFlags & kWritten) ? 1 : 0;
  record->owns_array = (kFlags & kOwnsArray) ? 1 : 0;
  if constexpr (kClass != 0) {
    record->class_code = kClass;
    record->class_name = xt_get_node_class_name(kClass);
  }
  Node* node = lib.arena.New<Node>();
  if (!node) {
    lib.status = kXtNoMemory;
    return;
  }
  record->data = node;
  if constexpr ((kFlags & kVariable) != 0) record->count = osd_GetInt();
  if constexpr ((kFlags & kNoIndex) == 0) {
    node->index = static_cast<std::uint32_t>(osd_GetPointer());
    NoteOwnIndex(node->index, true);
  }
  NodeReader io(record);
  Transfer(io, *node);
  lib.status = lib.in.status;
}

template <class Node, unsigned kFlags>
void Transmit() {
  XtState& lib = Lib();
  xt_node* record = lib.current_record;
  if (!record || !record->data) return;
  if constexpr ((kFlags & kFieldsDropped) == 0) {
    Node& node = *static_cast<Node*>(record->data);
    osd_PutShort(Node::kType);
    xt_put_schema_mark(Node::kType);
    if constexpr ((kFlags & kVariable) != 0) osd_PutInt(CountToWrite(*record, node));
    if constexpr ((kFlags & kNoIndex) == 0) osd_PutPointer(node.index);
    NodeWriter io(record);
    Transfer(io, node);
  }
  lib.status = lib.out.status;
}

template <class Node, unsigned kFlags, std::uint32_t kClass = 0>
void Handle() {
  int mode = Lib().mode;
  if (mode == kXtReceive) Receive<Node, kFlags, kClass>();
  if (mode == kXtTransmit) Transmit<Node, kFlags>();
}

// A node read and dropped: no record; its index becomes the current index only.
template <void (*Items)(NodeReader&, std::int64_t), bool kIsVariable>
void Discard() {
  XtState& lib = Lib();
  if (lib.mode != kXtReceive) return;
  std::int64_t count = kIsVariable ? osd_GetInt() : 0;
  NoteOwnIndex(static_cast<std::uint32_t>(osd_GetPointer()), false);
  NodeReader io(nullptr);
  Items(io, count);
  lib.status = lib.in.status;
}

template <class Io>
std::int64_t Count(Io& io) {
  return io.record() ? io.record()->count : 0;
}

// A node type of a newer schema: from `since` on, its first node in a file may carry an
// embedded schema block that names the type and describes its fields. `describe` collects the
// field list from the same `Transfer` that the handler reads with.
struct NewNodeType {
  int type;
  int since;
  const char* name;
  const char* description;
  Handler handler;
  void (*describe)(SchemaLayout& layout);
};
std::span<const NewNodeType> NewNodeTypes();
void DescribePartList(SchemaLayout& layout);  // the part list's fields (its block is checked apart)

void RegisterTopology(HandlerTable& table);
void RegisterLists(HandlerTable& table);
void RegisterCurves(HandlerTable& table);
void RegisterSurfaces(HandlerTable& table);
void RegisterPatches(HandlerTable& table);
void RegisterForms(HandlerTable& table);
void RegisterNewNodeTypes(HandlerTable& table);

}  // namespace xt
