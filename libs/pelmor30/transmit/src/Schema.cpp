// Embedded schema blocks: at the first node of a type, a file newer than the base schema may
// describe the type's layout. The types whose layout the reader knows are checked item by item
// against it: the new node types and the part list against the fields their readers name, and
// three modified base types against the blocks below. The blocks of other types are skipped
// (or refused in files below 19002).
#include <initializer_list>
#include <string_view>

#include "Handlers.h"

namespace xt {
namespace {

constexpr int kBaseSchema = 13006;
constexpr int kNoBlock = 255;
constexpr int kFirstSkippableVersion = 19002;

// Modification blocks of base-schema types: letters, each 'I' taking the next field.
struct Modification {
  int type, since, until;
  int count;
  const char* letters;
  std::initializer_list<SchemaField> inserted;  // fixed fields, no variable-length one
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
  void Describe(const SchemaField& field) {
    Text(field.name);
    Short(field.node_class);
    Elements(field.elements, field.count_checked);
    if (field.node_class == 0) Text(field.letters);
    if (field.elements == kSchemaVariable) Flag();  // a variable-length field carries its flag
  }

 private:
  void Fail() {
    ok_ = false;
    Lib().in.status = kXtInputFailed;
  }
  bool ok_ = true;
};

void CheckNewType(const NewNodeType& type, int version) {
  SchemaLayout layout(version);
  type.describe(layout);
  Checker check;
  check.Byte(static_cast<int>(layout.fields().size()));
  check.Text(type.name);
  check.Text(type.description);
  for (const SchemaField& field : layout.fields())
    check.Describe(field);
}

// The part list's block may list the mesh offset (6 fields) or not (5).
void CheckPartList() {
  Checker check;
  int count = osd_GetByte();
  if (Lib().in.status != 0 || (count != 5 && count != 6)) {
    Lib().in.status = kXtInputFailed;
    return;
  }
  SchemaLayout layout(Lib().schema_version, count == 6);
  DescribePartList(layout);
  check.Text("PART_XMT_BLOCK");
  check.Text("Part list");
  for (const SchemaField& field : layout.fields())
    check.Describe(field);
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
  for (const NewNodeType& n : NewNodeTypes()) {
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
  XtState& lib = Lib();
  return lib.schema_version >= 14000 && lib.base_schema_version == kBaseSchema && type >= 0 &&
         type < kTypeLimit && !lib.read_seen[type];
}

}  // namespace xt

using xt::Lib;

int xt_check_embedded_schema(int type) {
  xt::XtState& lib = Lib();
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
