// Any bytes as a transmit file in whichever layout its preamble names: read into a fresh store,
// then the whole store saved in its own layout (with its own preamble when the writer takes it), then each
// body (up to kBodiesSaved) marked and saved alone in the three layouts in turn. Saves go to a write function
// that drops the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/Platform.h"
#include "transmit/Transmit.h"
#include "transmit/XtIo.h"

namespace {

constexpr std::size_t kBodiesSaved = 8;  // keeps one run short for a file of many bodies

std::size_t Drop(const void*, std::size_t, std::size_t count, std::FILE*) {
  return count;
}

std::vector<int> BodyIndexes() {
  std::vector<int> bodies;
  for (int r = 0; r < xt_get_record_count() && bodies.size() < kBodiesSaved; ++r) {
    const xt_node* record = xt_get_record(r);
    if (record && record->data && xt_is_body(record)) bodies.push_back(static_cast<int>(record->data->index));
  }
  return bodies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  xt_free_store();
  xt_init_store();
  // A file rather than a memory stream: the text header is found through the file's status,
  // which needs a descriptor.
  platform::OpenedFile opened = platform::CreateTemporaryStream("kalvorn-fuzz-xt");
  if (!opened.file) return 0;
  if (std::fwrite(data, 1, size, opened.file.get()) != size || std::fflush(opened.file.get()) != 0) return 0;
  std::rewind(opened.file.get());
  std::FILE* stream = opened.file.release();  // xt_read closes it
  // The text header of a file starts with "**"; a bare transmit stream has none.
  const int header = size >= 2 && data[0] == '*' && data[1] == '*';
  if (xt_read(stream, header, 1) < 0) return 0;  // xt_read closed the stream
  osd_SetWriteFunction(Drop);
  // The writer keeps a preamble of 14000 over 13006 (or without a base) and refuses others.
  const int base = xt_get_base_schema_version();
  if (base != -1 && (xt_get_schema_version() != 14000 || base != 13006)) xt_clear_preamble();
  const int layout = xt_get_layout();
  xt_save(layout >= kXtText && layout <= kXtBare ? layout : kXtText, "", 1);
  int format = kXtText;
  for (int body : BodyIndexes()) {
    xt_mark_reachable_nodes(body, 1);
    xt_clear_preamble();
    xt_save(format, "", 1);
    format = format == kXtBare ? kXtText : format + 1;
  }
  osd_SetWriteFunction(nullptr);
  xt_free_store();
  return 0;
}
