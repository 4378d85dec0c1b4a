// The text header (fields ended by a line of asterisks) and the preamble (layout letter,
// content string, schema name, user-field size) of a transmit file, read and written.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "XtState.h"
#include "base/file/TFileUtils.h"
#include "platform/Platform.h"

namespace xt {
// Lengths are explicit, so text with NULs in it passes whole. The callers below take a nonzero
// result of ReadPlainString as failure, but a zero result of PutPlainString as failure.
int ReadPlainString(int n, char* dest);
int PutPlainString(int n, const char* text);
}  // namespace xt

using xt::Lib;
using xt::XtState;

namespace {

// Bytes searched for the end line, from the start of the file. An end line that does not fit in
// them together with its line break counts as no header.
constexpr std::size_t kHeaderScan = 2999;
constexpr int kMaxContent = 32766;
constexpr int kMaxSchemaName = 39;
constexpr const char* kDefaultContent = "TRANSMIT FILE created by modeller version 1400000";
// The last two numbers must equal kWriterSchema and kWriterBase: xt_set_default_preamble parses
// this name and refuses another pair.
constexpr const char* kDefaultSchema = "SCH_1400000_14000_13006";
constexpr int kWriterSchema = 14000;
constexpr int kWriterBase = 13006;
// Goes out between the schema name and the user-field size, for the kWriterSchema and kWriterBase
// pair only. On reading, ParseSchemaName takes a short from the same place and drops it.
constexpr short kWriterPreambleShort = 185;

// 15 characters and 65 asterisks make 80, then the newline. ReadHeader searches without that
// newline, as a carriage return may stand in its place.
std::string EndLine() {
  return "**END_OF_HEADER" + std::string(65, '*') + "\n";
}

// A file without an end line is no error: lib.header stays unset and the stream goes back to byte
// 0, where the preamble is then expected.
void ReadHeader(XtState& lib) {
  std::FILE* stream = lib.in.stream;
  TFileStatus file_status;
  if (GetFileStatus(GetFileDescriptor(stream), &file_status) != 0) return;
  std::int64_t size = file_status.size;
  platform::SeekFile(stream, 0, SEEK_SET);
  if (size <= 0) return;
  // A file of 500 bytes gives a block of 500, so a read that comes up short means a failure and
  // not merely a small file.
  std::string block(static_cast<std::size_t>(std::min<std::int64_t>(size, kHeaderScan)), '\0');
  if (std::fread(block.data(), 1, block.size(), stream) != block.size()) {
    platform::SeekFile(stream, 0, SEEK_SET);
    return;
  }
  // The end line, ended by a newline or (in files saved with CR LF line ends) a carriage
  // return. The search is bounded by the block's length: binary data holds NULs.
  std::string end_line = EndLine();
  std::string_view stars(end_line.data(), end_line.size() - 1);
  std::size_t at = 0;
  for (;; ++at) {
    at = block.find(stars, at);
    if (at == std::string::npos) {
      platform::SeekFile(stream, 0, SEEK_SET);
      return;
    }
    std::size_t next = at + stars.size();
    // A match that touches the end of the block or is followed by another character is refused,
    // and the search goes on one character later.
    if (next < block.size() && (block[next] == '\n' || block[next] == '\r')) break;
  }
  std::size_t stop = at + stars.size();  // just past the last asterisk
  // Takes the whole run of line ends into the header. With the end line at 900 and CR LF after it,
  // stop goes from 980 to 982.
  while (stop < block.size() && (block[stop] == '\r' || block[stop] == '\n'))
    ++stop;
  lib.header = block.substr(0, stop);
  // The read above went up to 2999 bytes into the file, so the position must be set back to the
  // first byte after the header.
  platform::SeekFile(stream, static_cast<std::int64_t>(stop), SEEK_SET);
}

// Gives the number of bytes taken, 0 when there is neither a write function nor a stream; callers
// compare it with the length they passed. An installed function wins over the stream.
std::size_t WriteRaw(const char* data, std::size_t n) {
  xt::Output& out = Lib().out;
  if (out.write) return out.write(data, 1, n, out.stream);
  return out.stream ? std::fwrite(data, 1, n, out.stream) : 0;
}

int WriteHeader(XtState& lib) {
  if (!lib.header) return 1;
  char format[16];
  if (xt_get_header_field("FORMAT", format, 10) > 0) {
    std::string value = std::string(format) + ";";
    // The kept header may come from a file of the other layout, so its FORMAT is brought in line
    // with lib.layout before it goes out. Values other than these two are left as they are.
    if (lib.layout == kXtText && value == "binary;") xt_set_header_field("text;");
    if (lib.layout != kXtText && value == "text;") xt_set_header_field("binary;");
  }
  // Must agree with WritePreamble, which puts 0 as the user-field size. The call reports a field
  // without ';' through lib.status, hence the check after it.
  xt_reset_user_field_size();
  if (lib.status < 0) return 0;
  const std::string& text = *lib.header;
  bool ok = true;
  // A header with carriage returns goes out line by line with plain newlines: "A=1;\r\nB=2;\r\n"
  // becomes "A=1;\nB=2;\n". A run of line ends shrinks to one, so blank lines vanish.
  if (text.find('\r') != std::string::npos) {
    std::size_t start = 0;
    for (;;) {
      std::size_t line_end = text.find_first_of("\r\n", start);
      if (line_end == std::string::npos) break;
      std::string line = text.substr(start, line_end - start) + "\n";
      ok = ok && WriteRaw(line.data(), line.size()) == line.size();
      start = text.find_first_not_of("\r\n", line_end);
      if (start == std::string::npos) break;
    }
  } else {
    ok = WriteRaw(text.data(), text.size()) == text.size();
  }
  if (!ok) {
    lib.status = kXtHeaderWriteFailed;
    return 0;
  }
  return 1;
}

// The number that starts at `at`, or -1 when no digit is there.
int NumberAt(std::string_view text, std::size_t at, std::size_t* end) {
  int value = 0;
  std::size_t i = at;
  // The bound is tested before a digit is added, which keeps the value within an int: 99999999
  // still takes a digit and may reach 999999999, then the loop stops and `end` stays on the next
  // character.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000000)
    value = value * 10 + (text[i++] - '0');
  *end = i;
  return i == at ? -1 : value;
}

// Schema version and base version from the kept name; false with fewer than two '_'.
bool ParseSchemaName(XtState& lib, bool read_short) {
  // For "SCH_1400000_14000_13006" the underscores are found at 3 and 11, the version 14000 is read
  // from 12, and the '_' at 17 leads to the base version 13006.
  std::string_view name = *lib.schema_name;
  std::size_t first = name.find('_');
  std::size_t second = first == std::string_view::npos ? first : name.find('_', first + 1);
  if (second == std::string_view::npos) return false;
  std::size_t end = 0;
  int version = NumberAt(name, second + 1, &end);
  xt_set_schema_version(version < 0 ? 0 : version);
  // -1 stands for a name without a base version. It is set on each parse so that no value of an
  // earlier file remains.
  lib.base_schema_version = -1;
  if (lib.schema_version >= 14000 && end < name.size() && name[end] == '_') {
    std::size_t base_end = 0;
    lib.base_schema_version = NumberAt(name, end + 1, &base_end);
    // Only a name with a base version has this short behind it in the stream. Left unread, it
    // would be taken for the start of the user-field size. Callers that parse a name without an
    // input pass false.
    if (read_short) osd_GetShort();
  }
  return true;
}

// The layout letter ('B', 'P' or 'T', after an optional '+'), and the "S" and two NULs that
// follow a 'P'.
bool ReadLayout(XtState& lib) {
  xt::Input& in = lib.in;
  int letter = in.Next();
  if (letter == '+') letter = in.Next();
  switch (letter) {
    case 'B':
      lib.layout = kXtBare;
      break;
    case 'P':
      lib.layout = kXtNeutral;
      break;
    case 'T':
      lib.layout = kXtText;
      break;
    default:
      lib.status = kXtBadPreamble;
      return false;
  }
  // The layout has to be selected before the first number is read, since ReadContent gets its
  // length through the osd calls.
  osd_SelectLayout();
  if (letter != 'P') return true;
  char rest[4];
  xt::ReadPlainString(3, rest);
  if (in.status != 0 || rest[0] != 'S' || rest[1] != 0 || rest[2] != 0) {
    lib.status = kXtBadPreamble;
    return false;
  }
  return true;
}

// The content string after its length: a short, or in the bare layout an int that also tells
// the byte order.
bool ReadContent(XtState& lib) {
  xt::Input& in = lib.in;
  std::int64_t length = 0;
  if (lib.layout == kXtBare) {
    std::uint32_t raw = static_cast<std::uint32_t>(osd_GetInt());
    // Lengths above 32767 are not valid, so a larger value is taken as swapped: 48 read in the
    // wrong order is 0x30000000, which turns back into 48. The flag is flipped here so that the
    // numbers after it are read in the right order. A value still too large is refused below.
    if (raw > 32767) {  // written in the other byte order
      raw = __builtin_bswap32(raw);
      in.swap = !in.swap;
    }
    length = raw;
  } else {
    length = osd_GetShort();
  }
  if (in.status != 0 || length < 1 || length > kMaxContent) {
    // A failed read keeps its own status; every other reason for a bad length becomes
    // kXtBadPreamble.
    lib.status = in.status == kXtInputFailed ? kXtInputFailed : kXtBadPreamble;
    return false;
  }
  std::string content(static_cast<std::size_t>(length), '\0');
  if (xt::ReadPlainString(static_cast<int>(length), content.data()) != 0) {
    lib.status = kXtInputFailed;
    return false;
  }
  lib.content = std::move(content);
  return true;
}

// The schema name after its length, and the versions it carries.
bool ReadSchemaName(XtState& lib) {
  xt::Input& in = lib.in;
  int name_length = osd_GetInt();
  if (in.status != 0) {
    lib.status = in.status;
    return false;
  }
  if (name_length < 1 || name_length > kMaxSchemaName) {
    // The content was already stored by ReadContent; it is dropped so that a refused length does
    // not leave it without a schema name.
    lib.content.reset();
    lib.status = kXtBadData;
    return false;
  }
  std::string name(static_cast<std::size_t>(name_length), '\0');
  if (xt::ReadPlainString(name_length, name.data()) != 0) {
    lib.status = kXtInputFailed;
    return false;
  }
  lib.schema_name = std::move(name);
  if (!ParseSchemaName(lib, true)) {
    lib.status = kXtBadData;
    return false;
  }
  return true;
}

// The three steps follow the stream and each needs the one before it: the layout decides how the
// lengths are read, and in the bare layout the content length settles the byte order for the name.
void ReadPreamble(XtState& lib) {
  lib.status = kXtOk;
  if (!ReadLayout(lib) || !ReadContent(lib) || !ReadSchemaName(lib)) return;
  xt::Input& in = lib.in;
  // In the text layout a blank in place of the number means 0, and no number is read.
  lib.user_field_count = lib.layout == kXtText && osd_NextIsBlank() ? 0 : osd_GetInt();
  if (in.status != 0) {
    lib.status = in.status;
    return;
  }
  if (lib.user_field_count < 0) {
    lib.status = kXtBadData;
    return;
  }
  // Tested last, so content, name and versions are all kept for the caller; xt_read then reads no
  // nodes, as the status is no longer kXtOk.
  if (lib.schema_version > kXtHighestSchema) lib.status = kXtSchemaTooNew;
}

void WritePreamble(XtState& lib) {
  // Without both strings nothing is written and lib.status stays untouched, so xt_save fills them
  // in beforehand.
  if (!lib.content || !lib.schema_name) return;
  bool ok = true;
  switch (lib.layout) {
    case kXtText:
      ok = xt::PutPlainString(1, "T") == 1;
      break;
    case kXtNeutral:
      // The two NULs are part of the mark that ReadLayout checks, so the length is given as 4.
      ok = xt::PutPlainString(4, "PS\0\0") == 4;
      break;
    case kXtBare:
      ok = xt::PutPlainString(1, "B") == 1;
      break;
    default:
      lib.status = kXtPreambleWriteFailed;
      return;
  }
  int content_length = static_cast<int>(lib.content->size());
  int name_length = static_cast<int>(lib.schema_name->size());
  // Mirrors ReadContent: an int in the bare layout, where the reader tells the byte order from it,
  // and a short in the others. `ok` stops the later writes after the first failure.
  ok = ok && (lib.layout == kXtBare ? osd_PutInt(content_length) : osd_PutShort(content_length)) != 0;
  ok = ok && xt::PutPlainString(content_length, lib.content->data()) != 0;
  ok = ok && osd_PutInt(name_length) != 0;
  ok = ok && xt::PutPlainString(name_length, lib.schema_name->data()) != 0;
  if (lib.schema_version == kWriterSchema && lib.base_schema_version == kWriterBase)
    ok = ok && osd_PutShort(kWriterPreambleShort) != 0;
  ok = ok && osd_PutInt(0) != 0;
  if (!ok || lib.out.status < 0) lib.status = kXtPreambleWriteFailed;
}

}  // namespace

// The result counts only when transmitting, where 0 means failure. Receiving gives 0 whether or
// not a header was found.
int xt_transfer_header() {
  XtState& lib = Lib();
  if (lib.mode == kXtReceive) {
    ReadHeader(lib);
    return 0;
  }
  if (lib.mode == kXtTransmit) return WriteHeader(lib);
  return 0;
}

void xt_transfer_preamble() {
  XtState& lib = Lib();
  if (lib.mode == kXtReceive) ReadPreamble(lib);
  if (lib.mode == kXtTransmit) WritePreamble(lib);
}

int xt_make_default_header(const char* path, const char* schema_name) {
  XtState& lib = Lib();
  std::string printable;
  // Collects the 32 ASCII punctuation characters. Among them are ';' and '=', which is why
  // xt_get_header_field steps over the first two lines.
  for (int c = 0x21; c <= 0x7E; ++c) {
    if (!std::isalnum(c)) printable += static_cast<char>(c);
  }
  std::string text;
  text += "**ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz**************************\n";
  text += "**PARASOLID " + printable + "0123456789" + std::string(26, '*') + "\n";
  text += "**PART1;\n";
  text += "MC=unknown;\nMC_MODEL=unknown;\nMC_ID=unknown;\nOS=unknown;\nOS_RELEASE=unknown;\nFRU=unknown;\n";
  text += "APPL=korvi;\n";
  text += "SITE=unknown;\nUSER=unknown;\n";
  // Both variants are 14 characters long before the newline, so the header has the same length in
  // either layout.
  text += lib.layout == kXtText ? "FORMAT=text;  \n" : "FORMAT=binary;\n";
  text += "GUISE=transmit;\nKEY=unknown;\n";
  text += std::string("FILE=") + (path ? path : "unknown") + ";\n";
  text += "DATE=unknown;\n";
  text += std::string("**PART2;\nSCH=") + (schema_name ? schema_name : "SCH_1400000_14000") +
          ";\nUSFLD_SIZE=0;\n";
  text += "**PART3;\n";
  text += EndLine();
  lib.header = std::move(text);
  return 0;
}

// Copies the value of a field and returns its length without the NUL. 0 means a missing field, an
// empty value or unusable arguments, and for a missing field the buffer is left untouched.
int xt_get_header_field(const char* key, char* buffer, int size) {
  XtState& lib = Lib();
  if (!lib.header || !key || !buffer || size < 1) return 0;
  std::size_t key_length = std::strlen(key);
  if (key_length < 2 || key_length >= 4999) return 0;
  std::string wanted;
  for (std::size_t i = 0; i < key_length; ++i)
    wanted += static_cast<char>(std::toupper(static_cast<unsigned char>(key[i])));
  wanted += '=';
  std::string_view text = *lib.header;
  std::size_t at = 0;
  // Skips the two character-table lines, then everything up to the first ';' after them, which in
  // a default header ends "**PART1;".
  for (int line = 0; line < 2 && at < text.size(); ++line) {
    at = text.find('\n', at);
    at = at == std::string_view::npos ? text.size() : at + 1;
  }
  at = text.find(';', at);
  at = at == std::string_view::npos ? text.size() : at + 1;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == '\n' || text[at] == '\r' || text[at] == ';'))
      ++at;
    std::size_t equal = text.find('=', at);
    if (equal == std::string_view::npos || equal - at >= 2999) return 0;
    std::string_view name = text.substr(at, equal - at + 1);
    std::size_t line_end = text.find_first_of("\n;", at);
    // The '=' found may belong to a later line. At "**PART2;\nSCH=" the ';' comes before the '=',
    // so the match is refused here and found on the next round, which starts at SCH.
    if (name.find(wanted) != std::string_view::npos &&
        (line_end == std::string_view::npos || line_end > equal)) {
      std::size_t value_end = text.find(';', equal + 1);
      if (value_end == std::string_view::npos) value_end = text.size();
      // One byte is kept for the NUL; a longer value is cut without notice.
      std::size_t n = std::min<std::size_t>(value_end - equal - 1, static_cast<std::size_t>(size - 1));
      std::memcpy(buffer, text.data() + equal + 1, n);
      buffer[n] = '\0';
      return static_cast<int>(n);
    }
    if (line_end == std::string_view::npos) return 0;
    at = line_end + 1;
    for (int k = 0; k < 3 && at < text.size() && (text[at] == ';' || text[at] == '\n' || text[at] == '\r');
         ++k)
      ++at;
  }
  return 0;
}

int xt_get_key(char* buffer, int size) {
  return xt_get_header_field("KEY", buffer, size);
}

// Acts on FORMAT alone. The old ';' is removed with the old value, so `value` must bring its own:
// "binary;" turns "FORMAT=text;" into "FORMAT=binary;".
void xt_set_header_field(const char* value) {
  XtState& lib = Lib();
  if (!lib.header) return;
  std::string& text = *lib.header;
  std::size_t at = text.find("FORMAT=");
  if (at == std::string::npos) return;
  std::size_t start = at + 7;
  std::size_t end = text.find(';', start);
  if (end == std::string::npos) return;
  text = text.substr(0, start) + value + text.substr(end + 1);
}

void xt_reset_user_field_size() {
  XtState& lib = Lib();
  if (!lib.header) return;
  std::string& text = *lib.header;
  static constexpr std::string_view kField = "USFLD_SIZE=";
  std::size_t at = 0;
  for (;;) {
    at = text.find(kField, at);
    if (at == std::string::npos) return;
    // Only a field at the start of a line counts; the same letters further along a line are passed
    // over.
    if (at > 0 && (text[at - 1] == '\n' || text[at - 1] == '\r')) break;
    ++at;
  }
  std::size_t start = at + kField.size();
  std::size_t end = text.find(';', start);
  if (end == std::string::npos) {
    lib.status = kXtBadPreamble;
    return;
  }
  // The ';' stays in place here: "USFLD_SIZE=12;" becomes "USFLD_SIZE=0;".
  text = text.substr(0, start) + "0" + text.substr(end);
}

// Fills in only what is unset, so a kept schema name stays and is judged like the default one.
// Returns 0 when the name gives the one version pair the writer handles, otherwise 1 with
// kXtBadData.
int xt_set_default_preamble() {
  XtState& lib = Lib();
  if (!lib.content) lib.content = std::string(": ") + kDefaultContent;
  if (!lib.schema_name) {
    lib.schema_name = kDefaultSchema;
    lib.base_schema_version = kWriterBase;
  }
  if (!ParseSchemaName(lib, false) || lib.schema_version != kWriterSchema ||
      lib.base_schema_version != kWriterBase) {
    lib.status = kXtBadData;
    return 1;
  }
  return 0;
}

int xt_get_schema_name(char* buffer, int size) {
  XtState& lib = Lib();
  if (!lib.schema_name || !buffer || size < 1) return 0;
  std::size_t n = std::min<std::size_t>(lib.schema_name->size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, lib.schema_name->data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Drops the base version: "SCH_1400000_14000_13006" gives "SCH_1400000_14000". A name with just
// two underscores comes back whole, one with fewer gives nullopt.
std::optional<std::string> xt_cut_schema_name(const char* schema_name) {
  if (!schema_name) return std::nullopt;
  std::string_view name = schema_name;
  std::size_t first = name.find('_');
  std::size_t second = first == std::string_view::npos ? first : name.find('_', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::size_t third = name.find('_', second + 1);
  return std::string(name.substr(0, third));
}
