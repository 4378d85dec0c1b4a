// Transmit files (text, neutral big-endian and bare binary layouts) read into one process-wide
// node store, and stored nodes written back. Plain functions over process-wide state: one read,
// marking or save at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// The library status: 0 success, positive notes, negative errors.
enum xt_status : int {
  kXtOk = 0,
  kXtNotANumberWritten = 1,
  kXtIndexOutOfRange = 2,
  kXtNoTypeName = 3,
  kXtNoClassName = 4,
  kXtNoHandler = -2,
  kXtDuplicateIndex = -3,
  kXtBadData = -4,
  kXtNoMemory = -5,
  kXtCannotCreateOutput = -6,
  kXtInputFailed = -7,  // input ended early, a read failed, or a schema block differs
  kXtWriteFailed = -8,
  kXtPreambleWriteFailed = -10,
  kXtHeaderWriteFailed = -11,
  kXtBadPreamble = -12,
  kXtSchemaTooNew = -13,
};

// Layouts of a transmit file.
enum xt_format : int { kXtText = 1, kXtNeutral = 2, kXtBare = 3 };

// Library modes.
enum XtMode : int { kXtModeNone = 0, kXtReceive = 1, kXtTransmit = 3 };

inline constexpr int kXtHighestSchema = 38101;
inline constexpr double kXtNullReal = -31415800000000.0;  // an absent real ("?" in text)

// The head of every node's data block: the node's XT index. The fields of the node type follow
// (typed views in transmit/XtNodes.h).
struct xt_node_data {
  std::uint32_t index;
};

// One stored node.
struct xt_node {
  std::uint32_t type;
  const char* type_name;    // null below 10 and for unnamed types
  std::uint8_t write;       // 1: xt_save writes it back
  std::uint8_t owns_array;  // 1: the block refers to an array of `count` elements
  const char* class_name;   // null without a class
  std::uint32_t class_code;
  std::int32_t count;  // element count of a variable-length node, else 0
  xt_node_data* data;
};

// ---- Store ------------------------------------------------------------------------------
int xt_init_store();                        // 0, or 1 without memory
int xt_free_store();                        // releases everything; 0
void xt_reset();                            // initial values without releasing (xt_free_store releases)
xt_node* xt_get_record(int record_number);  // null outside the records taken
int xt_new_record();                        // non-zero on success
int xt_get_record_count();
xt_node* xt_get_node(std::uint64_t index);
const char* xt_get_node_type_name(int type);
const char* xt_get_node_class_name(int class_code);
int xt_get_status();
int xt_get_schema_version();
void xt_set_schema_version(int version);
int xt_get_base_schema_version();
int xt_get_face_count();
int xt_get_layout();
void xt_clear_preamble();
void xt_record_reference(std::uint32_t index);
void xt_record_reference_range(std::uint32_t first, std::uint32_t count);
void xt_mark_reachable_nodes(int root_index, int skip_attributes);
// Bytes of the last input left after its terminator that are not blanks or line ends.
std::int64_t xt_get_unread_size();

// ---- Entry points -----------------------------------------------------------------------
// Reads one transmit file from `stream` into the store; the stream is closed before return.
int xt_read(std::FILE* stream, int read_text_header, int record_references);
// Writes the stored nodes flagged for writing (only the selected ones after a marking).
int xt_save(int format, const char* path, int to_write_function);
// The schema name cut before its third '_'; nothing with fewer than two '_'.
std::optional<std::string> xt_cut_schema_name(const char* schema_name);
void xt_copy_input_for_debug(std::FILE* stream);

// ---- Header and preamble ----------------------------------------------------------------
int xt_transfer_header();
int xt_make_default_header(const char* path, const char* schema_name);
int xt_get_header_field(const char* key, char* buffer, int size);
int xt_get_key(char* buffer, int size);
void xt_set_header_field(const char* value);
void xt_reset_user_field_size();
void xt_transfer_preamble();
int xt_set_default_preamble();
int xt_get_schema_name(char* buffer, int size);

// ---- Node step --------------------------------------------------------------------------
int xt_node_step();
void xt_dispatch_node(int type);
void xt_skip_user_fields();
int xt_check_embedded_schema(int type);
int xt_skip_schema_block(int count);

// ---- Node-type tests --------------------------------------------------------------------
int xt_is_body(const xt_node* node);
int xt_is_region(const xt_node* node);
int xt_is_plane(const xt_node* node);
int xt_is_cylinder(const xt_node* node);
int xt_is_cone(const xt_node* node);
int xt_is_sphere(const xt_node* node);
int xt_is_torus(const xt_node* node);
int xt_is_blended_edge(const xt_node* node);
int xt_is_blend_bound(const xt_node* node);
int xt_is_offset_surf(const xt_node* node);
int xt_is_swept_surf(const xt_node* node);
int xt_is_spun_surf(const xt_node* node);
int xt_is_pe_surf(const xt_node* node);
int xt_is_b_surface(const xt_node* node);
int xt_is_line(const xt_node* node);
int xt_is_circle(const xt_node* node);
int xt_is_ellipse(const xt_node* node);
int xt_is_intersection(const xt_node* node);
int xt_is_pe_curve(const xt_node* node);
int xt_is_trimmed_curve(const xt_node* node);
int xt_is_b_curve(const xt_node* node);
int xt_is_sp_curve(const xt_node* node);
int xt_get_body_region(const xt_node* body, const xt_node** region);
