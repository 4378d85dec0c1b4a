// The two entry points: `xt_read` fills the store from a stream, `xt_save` writes the stored
// (or selected) nodes back; and the debug copy of every input stream.
#include <algorithm>
#include <cstring>
#include <string>

#include "XtState.h"
#include "base/file/TFileUtils.h"
#include "platform/Platform.h"

using xt::Lib;
using xt::XtState;

namespace {

constexpr std::size_t kCopyBlock = 4096;

// Closes a stream the library was given or opened; false when the close failed. Through the
// host's registry of open files, so that a stream opened with auto-close leaves no dead entry.
bool CloseStream(std::FILE* stream) {
  return VEXO::TFileUtils::CloseFile(stream) == 0;
}

void ReadNodes(XtState& lib) {
  // Indices of this file are offset by the highest one already held; a negative `highest` counts
  // as 0. xt_read sets the offset back to 0 when it is done.
  if (lib.current_index)
    osd_SetIndexOffset(static_cast<std::uint32_t>(std::max<std::int64_t>(lib.highest, 0)));
  while (!lib.end_of_data) {
    std::size_t before = lib.references.size();
    xt_node_step();
    if (lib.status < 0) break;
    // References added by one step form a range: with 10 before and 14 after, it starts at 10 and
    // holds 4. Types below 2 are left out; type 1 is the terminator.
    if (!lib.end_of_data && lib.type_read_last >= 2 && lib.step_read_index) {
      xt_record_reference_range(static_cast<std::uint32_t>(before),
                                static_cast<std::uint32_t>(lib.references.size() - before));
    }
  }
}

// Bytes left after the terminator other than blanks and line ends.
std::int64_t UnreadBytes(XtState& lib) {
  std::int64_t unread = 0;
  // Reads the input to its end, so it can run only after the nodes are done and before the stream
  // is closed.
  for (int c = lib.in.Next(); c >= 0; c = lib.in.Next()) {
    if (c != ' ' && c != '\n' && c != '\r') ++unread;
  }
  return unread;
}

std::size_t FileWrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream) {
  return std::fwrite(data, size, count, stream);
}

// The records to write (the selected ones in number order, else all), then the terminator.
void WriteRecords(XtState& lib) {
  auto write_record = [&](std::uint32_t number) {
    xt_node* record = xt_get_record(static_cast<int>(number));
    // xt_dispatch_node is given only the type, so the record itself must be in lib.current_record
    // before the call.
    lib.current_record = record;
    if (record->write && record->data) xt_dispatch_node(static_cast<int>(record->type));
  };
  if (lib.has_selection) {
    // A copy is sorted, which leaves the order of lib.selection as it was.
    std::vector<std::uint32_t> order = lib.selection;
    std::sort(order.begin(), order.end());
    for (std::uint32_t number : order) {
      if (lib.status < 0) break;
      write_record(number);
    }
  } else {
    for (std::uint32_t number = 0; number < lib.record_count && lib.status >= 0; ++number)
      write_record(number);
  }
  if (lib.status >= 0) {
    // Type 1 with a null pointer is the terminator. It is left out after an error, so a broken
    // output does not end like a complete one.
    osd_PutShort(1);
    osd_PutPointer(0);
    if (lib.out.status < 0) lib.status = lib.out.status;
  }
}

}  // namespace

// Takes over the stream: once it is not null, it is closed here on success and on failure alike,
// and the caller must not use it again.
int xt_read(std::FILE* stream, int read_text_header, int record_references) {
  XtState& lib = Lib();
  if (!stream) {
    lib.status = kXtInputFailed;
    return lib.status;
  }
  xt_copy_input_for_debug(stream);
  lib.in.stream = stream;
  // The mode decides which way the two xt_transfer calls go, so it is set before them.
  lib.mode = kXtReceive;
  lib.end_of_data = false;
  lib.face_count = 0;
  lib.skipped_types = 0;
  lib.type_read_last = lib.current_type = -1;
  lib.read_seen.reset();
  lib.part_block_fields = 0;
  lib.unread = 0;
  // Results of an earlier read are dropped first. A file without a text header would otherwise
  // keep the old one, which xt_save would then write.
  lib.header.reset();
  lib.content.reset();
  lib.schema_name.reset();
  // The header is read from the FILE itself, which is left at the preamble; the osd calls get the
  // stream after that.
  if (read_text_header) xt_transfer_header();
  osd_SetStream(stream);
  xt_transfer_preamble();
  lib.recording = record_references != 0;
  if (lib.status == kXtOk) ReadNodes(lib);
  if (lib.status == kXtOk) lib.unread = UnreadBytes(lib);
  CloseStream(stream);
  osd_SetStream(nullptr);
  lib.in.stream = nullptr;
  osd_SetIndexOffset(0);
  return lib.status;
}

// With to_write_function set, no file is opened and no text header is written: the output starts
// with the preamble. `path` must still not be null.
int xt_save(int format, const char* path, int to_write_function) {
  XtState& lib = Lib();
  if (lib.status < 0) return lib.status;
  if (!path) return kXtCannotCreateOutput;
  std::FILE* file = nullptr;
  lib.out.line_length = 0;
  if (!to_write_function) {
    if (format >= 1 && format <= 3) file = platform::OpenFile(path, "wb");
    if (!file) {
      std::perror("Creation of PARASOLID file failed");
      lib.status = kXtCannotCreateOutput;
      return lib.status;
    }
  }
  // The layout must be known before the header, whose FORMAT value depends on it.
  lib.layout = format;
  lib.mode = kXtTransmit;
  osd_SelectLayout();
  osd_SetStream(file);  // none when the host's write function takes the output
  XtWriteFunction installed = lib.out.write;
  if (!to_write_function) lib.out.write = FileWrite;
  // Every return from here on goes through this, so that the installed write function, the
  // selection and the file are put back or closed. A failed close replaces only a good status; an
  // earlier error is kept.
  auto finish = [&](int status) {
    lib.out.write = installed;
    lib.out.stream = nullptr;
    osd_SetSelection(0);
    if (file && !CloseStream(file) && status >= 0) status = kXtWriteFailed;
    lib.status = status;
    return status;
  };
  lib.write_seen.reset();
  if (!lib.content || !lib.schema_name) {
    if (xt_set_default_preamble() != 0) return finish(lib.status);
  } else if (lib.base_schema_version != -1 &&
             (lib.schema_version != 14000 || lib.base_schema_version != 13006)) {
    return finish(kXtBadData);  // the writer knows the preamble of 14000 over 13006 only
  }
  // A header kept from a read is used again; only without one is a default made, with the schema
  // name cut before its base version.
  if (file && !lib.header) {
    auto cut = xt_cut_schema_name(lib.schema_name->c_str());
    xt_make_default_header(path, cut ? cut->c_str() : nullptr);
  }
  if (file && !xt_transfer_header()) return finish(lib.status < 0 ? lib.status : kXtHeaderWriteFailed);
  // WritePreamble fails on a negative out.status, so a value left by an earlier save must not
  // reach it.
  lib.out.status = 0;
  xt_transfer_preamble();
  if (lib.status < 0) return finish(lib.status);
  osd_SetSelection(lib.has_selection ? 1 : 0);
  WriteRecords(lib);
  // Has to come before finish, which takes the stream away and closes the file. An earlier error
  // is kept over a failed flush.
  if (osd_Flush() != 0 && lib.status >= 0) lib.status = kXtWriteFailed;
  return finish(lib.status);
}

void xt_copy_input_for_debug(std::FILE* stream) {
  auto folder = platform::GetEnvironment("DEBUG_EXTRACT_INTERNAL_PARASOLID");
  if (!folder || !stream) return;
  // Numbers the copies in the order of the reads: 1.x_b, 2.x_b and so on.
  int number = ++Lib().debug_copies;
  std::string path = *folder + "\\" + std::to_string(number) + ".x_b";  // the platform maps '\'
  if (std::FILE* copy = platform::OpenFile(path, "wb")) {
    static const std::string kEndLine = "**END_OF_HEADER" + std::string(65, '*') + "\n";
    char block[kCopyBlock];
    bool first = true;
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0; first = false) {
      std::string_view data(block, got);
      std::size_t at = first ? data.find(kEndLine) : std::string_view::npos;
      std::size_t plus = at == std::string_view::npos ? at : at + kEndLine.size();
      // Leaves out a '+' right after the header, the optional one that ReadLayout skips. With the
      // end line at 900, `plus` is 981. Only the first block is searched; when nothing is found
      // `plus` is npos, which fails the comparison with `got`.
      if (plus < got && block[plus] == '+') {
        std::fwrite(block, 1, plus, copy);
        std::fwrite(block + plus + 1, 1, got - plus - 1, copy);
      } else {
        std::fwrite(block, 1, got, copy);
      }
    }
    std::fclose(copy);
  }
  // The copy has used up the stream, so it goes back to the start for the read that follows.
  platform::SeekFile(stream, 0, SEEK_SET);
}
