// The node step: one node type, the terminator, the embedded-schema step, the node's handler
// and its user fields. The dispatch table maps node types to handlers.
#include "Handlers.h"

namespace xt {
namespace {

constexpr int kTerminatorType = 1;
constexpr int kMaxStrayTypes = 4095;
constexpr int kFaceType = 14;
constexpr int kTagValuesType = 88;

// TAG_VALUES: read and dropped; its index becomes the current index only.
void TagValues() {
  XtState& lib = Lib();
  if (lib.mode != kXtReceive) return;
  std::int64_t n = osd_GetInt();
  NoteOwnIndex(static_cast<std::uint32_t>(osd_GetPointer()), false);
  for (std::int64_t i = 0; i < n && lib.in.status >= 0; ++i)
    osd_GetShort();
  lib.status = lib.in.status;
}

void Nothing() {}

HandlerTable MakeTable() {
  HandlerTable table{};
  RegisterTopology(table);
  RegisterLists(table);
  RegisterCurves(table);
  RegisterSurfaces(table);
  RegisterPatches(table);
  RegisterForms(table);
  RegisterNewNodeTypes(table);
  table[kTagValuesType] = TagValues;
  table[118] = Nothing;
  table[119] = Nothing;
  return table;
}

const HandlerTable& Table() {
  static const HandlerTable table = MakeTable();
  return table;
}

}  // namespace
}  // namespace xt

using xt::Lib;
using xt::XtState;

void xt_dispatch_node(int type) {
  XtState& lib = Lib();
  xt::Handler handler = type >= 0 && type < xt::kTypeLimit ? xt::Table()[type] : nullptr;
  if (!handler) {
    lib.status = kXtNoHandler;
    return;
  }
  handler();
  if (type == xt::kFaceType) ++lib.face_count;
}

void xt_skip_user_fields() {
  XtState& lib = Lib();
  for (int i = 0; i < lib.user_field_count && lib.in.status >= 0; ++i)
    osd_GetInt();
  if (lib.in.status < 0 && lib.status >= 0) lib.status = lib.in.status;
}

int xt_node_step() {
  XtState& lib = Lib();
  lib.step_read_index = false;
  int type = static_cast<std::uint16_t>(osd_GetShort());
  lib.current_type = type;
  if (lib.type_read_last == xt::kTerminatorType && type == 0) {
    // Registered exactly as taking a record would; a duplicate index is still an error.
    lib.status = kXtOk;
    xt::RegisterPending();
    lib.end_of_data = true;
    return 1;
  }
  if (type >= 2) {
    int result = xt_check_embedded_schema(type);
    if (result != 0) {
      lib.status = result;
      return result;
    }
    xt_dispatch_node(type);
    if (lib.status >= 0) xt_skip_user_fields();
    lib.type_read_last = type;
  } else if (type == xt::kTerminatorType) {
    lib.type_read_last = type;
  }
  if (lib.skipped_types > xt::kMaxStrayTypes) lib.status = kXtBadData;
  if (type < 2) {
    ++lib.skipped_types;
    return 0;
  }
  return lib.status;
}
