// The two sides of a node's field list. Each node type has one
//   template <class Io> void Transfer(Io& io, Node& node)
// that names its fields in file order with their kinds and schema conditions; `NodeReader`
// fills the block from the input, `NodeWriter` writes it back. Fields that a schema carries
// but the block does not keep are `Skip...` calls: read and dropped, or written as zero.
// The node types of newer schemas name each field as their embedded schema block describes
// it (`FieldName`); `SchemaLayout` collects those descriptions for the block's check.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "XtState.h"
#include "transmit/XtNodes.h"

namespace xt {

// A field as an embedded schema block describes it: its name, the class of node a pointer
// points to (0 for a plain value), a fixed array's length (0 for one value), and whether the
// block's element count of a variable-length field is compared (some schemas write another).
struct FieldName {
  const char* name = nullptr;
  int node_class = 0;
  int length = 0;
  bool count_checked = true;
};

// Runs `each` once per value of a field: once, or a fixed array's length times.
template <class Each>
void ForEachValue(const FieldName& field, Each each) {
  for (int i = 0; i < std::max(field.length, 1); ++i)
    each();
}

// How many bytes one element of a kind takes at least, for the count check of arrays.
enum class Kind { Int, Short, Real, Pointer, Char, Vector };

inline std::int64_t MinBytes(Kind kind, bool text) {
  switch (kind) {
    case Kind::Int:
      return text ? 2 : 4;
    case Kind::Short:
      return 2;
    case Kind::Real:
      return text ? 1 : 8;
    case Kind::Pointer:
      return 2;
    case Kind::Char:
      return 1;
    case Kind::Vector:
      return text ? 1 : 24;
  }
  return 1;
}

// Checks an element count before anything is allocated for it: negative -4, more than the
// rest of the input can hold -7. Text strings may expand 4.5 times ("\9" is nine blanks).
inline bool CountFits(std::int64_t n, Kind kind, bool string = false) {
  Input& in = Lib().in;
  if (in.status < 0) return false;
  if (n < 0) {
    in.Fail(kXtBadData);
    return false;
  }
  bool text = in.layout == kXtText;
  std::int64_t need = string && text ? (n * 2 + 8) / 9 : n * MinBytes(kind, text);
  if (need > in.Remaining()) {
    in.Fail(kXtInputFailed);
    return false;
  }
  return true;
}

template <class T>
std::span<T> AllocateArray(std::int64_t n, std::size_t extra = 0) {
  T* data = Lib().arena.New<T>(static_cast<std::size_t>(n) + extra);
  if (!data) {
    Lib().in.Fail(kXtNoMemory);
    return {};
  }
  return std::span<T>(data, static_cast<std::size_t>(n));
}

class NodeReader {
 public:
  static constexpr bool kReading = true;
  explicit NodeReader(xt_node* record) : v(Lib().schema_version), record_(record) {}

  xt_node* record() const { return record_; }
  bool text() const { return Lib().in.layout == kXtText; }
  bool ok() const { return Lib().in.status >= 0; }

  void Int(std::int32_t& f, FieldName = {}) { f = osd_GetInt(); }
  void Int(std::uint32_t& f, FieldName = {}) { f = static_cast<std::uint32_t>(osd_GetInt()); }
  void Int(std::int64_t& f) { f = osd_GetInt(); }
  void Short(std::int16_t& f) { f = static_cast<std::int16_t>(osd_GetShort()); }
  void Short(std::int32_t& f) { f = osd_GetShort(); }
  // A count that is an int from `since` on and a short before.
  void IntFrom(int since, std::int32_t& f) { f = v >= since ? osd_GetInt() : osd_GetShort(); }
  void ShortFrom(int since, std::int32_t& f) { f = v >= since ? osd_GetShort() : osd_GetInt(); }
  void Byte(std::uint32_t& f, FieldName = {}) { f = static_cast<std::uint32_t>(osd_GetByte()); }
  void Byte(std::uint8_t& f) { f = static_cast<std::uint8_t>(osd_GetByte()); }
  void Char(std::uint8_t& f, FieldName = {}) { f = static_cast<std::uint8_t>(osd_GetChar()); }
  void Letter(std::uint8_t& f) { Char(f); }  // written with the character writer
  void Logical(std::uint8_t& f, FieldName = {}) { f = static_cast<std::uint8_t>(osd_GetLogical()); }
  void Real(double& f, FieldName = {}) { f = osd_GetReal(); }
  void Vector(XtVec3& f) { osd_GetReals(3, f.data()); }
  void NullVector(XtVec3& f) { osd_GetVector(f.data()); }  // "?" stands for all three in text
  void Interval(XtInterval& f) { xt_get_interval(f.data()); }
  void PlainInterval(XtInterval& f) { osd_GetReals(2, f.data()); }
  void Box(std::array<double, 6>& f, FieldName = {}) {
    f[0] = osd_GetReal();
    if (text() && f[0] == kXtNullReal) {
      std::fill(f.begin(), f.end(), kXtNullReal);
      return;
    }
    osd_GetReals(5, f.data() + 1);
  }
  void Ptr(XtPtr& f, FieldName = {}) { f = osd_GetPointer(); }
  void Ptr(std::uint32_t& f, FieldName = {}) { f = static_cast<std::uint32_t>(osd_GetPointer()); }

  // A skipped field of a fixed length reads each of its values.
  void SkipInt(FieldName field = {}) {
    ForEachValue(field, [] { osd_GetInt(); });
  }
  void SkipShort(FieldName field = {}) {
    ForEachValue(field, [] { osd_GetShort(); });
  }
  void SkipByte(FieldName field = {}) {
    ForEachValue(field, [] { osd_GetByte(); });
  }
  void SkipChar(FieldName field = {}) {
    ForEachValue(field, [] { osd_GetChar(); });
  }
  void SkipLogical(FieldName field = {}) {
    ForEachValue(field, [] { osd_GetLogical(); });
  }
  void SkipReal(FieldName field = {}) {
    ForEachValue(field, [] { osd_GetReal(); });
  }
  void SkipPtr(FieldName field = {}) {
    ForEachValue(field, [] { osd_GetPointer(); });
  }
  void SkipVector(FieldName field = {}) {
    ForEachValue(field, [] {
      double v[3];
      osd_GetVector(v);  // "?" stands for all three in text
    });
  }
  void SkipBox() {
    std::array<double, 6> box;
    Box(box);
  }

  // Arrays of `n` elements, allocated only when the input can hold them.
  void Ints(std::span<std::int32_t>& f, std::int64_t n) {
    if (!Allocate(f, n, Kind::Int)) return;
    for (auto& x : f) {
      if (!ok()) break;
      x = osd_GetInt();
    }
  }
  void Ints(std::span<std::uint32_t>& f, std::int64_t n, FieldName = {}) {
    if (!Allocate(f, n, Kind::Int)) return;
    for (auto& x : f) {
      if (!ok()) break;
      x = static_cast<std::uint32_t>(osd_GetInt());
    }
  }
  void Bytes(std::span<std::uint32_t>& f, std::int64_t n) {
    if (!Allocate(f, n, Kind::Char)) return;
    for (auto& x : f) {
      if (!ok()) break;
      x = static_cast<std::uint32_t>(osd_GetByte());
    }
  }
  void Shorts(std::span<std::int16_t>& f, std::int64_t n) {
    if (Allocate(f, n, Kind::Short)) osd_GetShorts(static_cast<int>(f.size()), f.data());
  }
  void Shorts(std::span<char16_t>& f, std::int64_t n) {  // UTF-16 code units, a 0 after them
    if (!Allocate(f, n, Kind::Short, 1)) return;
    osd_GetShorts(static_cast<int>(f.size()), reinterpret_cast<std::int16_t*>(f.data()));
  }
  void Reals(std::span<double>& f, std::int64_t n, FieldName = {}) {
    if (Allocate(f, n, Kind::Real)) osd_GetReals(static_cast<int>(f.size()), f.data());
  }
  void Vectors(std::span<XtVec3>& f, std::int64_t n) {
    if (Allocate(f, n, Kind::Vector)) osd_GetReals(static_cast<int>(3 * f.size()), f.data()->data());
  }
  void Ptrs(std::span<XtPtr>& f, std::int64_t n, FieldName = {}) {
    if (!Allocate(f, n, Kind::Pointer)) return;
    for (auto& x : f) {
      if (!ok()) break;
      x = osd_GetPointer();
    }
  }
  void Ptrs(std::span<std::uint32_t>& f, std::int64_t n, FieldName = {}) {
    if (!Allocate(f, n, Kind::Pointer)) return;
    for (auto& x : f) {
      if (!ok()) break;
      x = static_cast<std::uint32_t>(osd_GetPointer());
    }
  }
  void String(std::span<char>& f, std::int64_t n) {
    if (!CountFits(n, Kind::Char, true)) return;
    f = AllocateArray<char>(n, 1);
    if (f.data()) osd_GetString(static_cast<int>(n), f.data());
  }
  // Chart and limit points: three reals each.
  void Points(std::span<XtChartPoint>& f, std::int64_t n) {
    if (!Allocate(f, n, Kind::Vector)) return;
    for (auto& p : f) {
      if (!ok()) break;
      osd_GetReals(3, p.position.data());
    }
  }
  // Elements read and dropped; the loop ends at the first error.
  template <class Read>
  void SkipEach(std::int64_t n, Read read) {
    for (std::int64_t i = 0; i < n && ok(); ++i)
      read();
  }
  void SkipInts(std::int64_t n, FieldName = {}) {
    SkipEach(n, [] { osd_GetInt(); });
  }
  void SkipChars(std::int64_t n, FieldName = {}) {
    SkipEach(n, [] { osd_GetChar(); });
  }
  void SkipReals(std::int64_t n, FieldName = {}) {
    SkipEach(n, [] { osd_GetReal(); });
  }
  void SkipPtrs(std::int64_t n, FieldName = {}) {
    SkipEach(n, [] { osd_GetPointer(); });
  }
  void SkipTags(std::int64_t n, FieldName = {}) {
    SkipEach(n, [] { osd_GetPointer(); });
  }  // read as pointers

  const int v;  // schema version of the file

 private:
  template <class T>
  bool Allocate(std::span<T>& f, std::int64_t n, Kind kind, std::size_t extra = 0) {
    if (!CountFits(n, kind)) return false;
    f = AllocateArray<T>(n, extra);
    return f.data() != nullptr;
  }
  xt_node* record_;
};

class NodeWriter {
 public:
  static constexpr bool kReading = false;
  explicit NodeWriter(xt_node* record) : v(Lib().schema_version), record_(record) {}

  xt_node* record() const { return record_; }
  bool text() const { return Lib().out.layout == kXtText; }
  bool ok() const { return Lib().out.status >= 0; }

  void Int(std::int32_t f, FieldName = {}) { osd_PutInt(f); }
  void Int(std::uint32_t f, FieldName = {}) { osd_PutInt(static_cast<std::int32_t>(f)); }
  void Int(std::int64_t f) { osd_PutInt(static_cast<std::int32_t>(f)); }
  void Short(std::int32_t f) { osd_PutShort(f); }
  void IntFrom(int since, std::int32_t f) { v >= since ? osd_PutInt(f) : osd_PutShort(f); }
  void ShortFrom(int since, std::int32_t f) { v >= since ? osd_PutShort(f) : osd_PutInt(f); }
  void Byte(std::uint32_t f, FieldName = {}) { osd_PutByte(static_cast<int>(f)); }
  // A char field as itself; in the text layout, where blanks and control characters would not
  // read back, those as '?'.
  void Char(std::uint8_t f, FieldName = {}) { osd_PutChar(!text() || (f > ' ' && f < 127) ? f : '?'); }
  void Letter(std::uint8_t f) { Char(f); }
  void Logical(std::uint8_t f, FieldName = {}) { osd_PutLogical(f ? 1 : 0); }
  void Real(double f, FieldName = {}) { osd_PutReal(f); }
  void Vector(const XtVec3& f) {
    for (double x : f)
      osd_PutReal(x);
  }
  void NullVector(const XtVec3& f) {
    osd_PutReal(f[0]);
    if (text() && f[0] == kXtNullReal) return;
    osd_PutReal(f[1]);
    osd_PutReal(f[2]);
  }
  void Interval(const XtInterval& f) { xt_put_interval(f.data()); }
  void PlainInterval(const XtInterval& f) {
    osd_PutReal(f[0]);
    osd_PutReal(f[1]);
  }
  void Box(const std::array<double, 6>& f, FieldName = {}) {
    osd_PutReal(f[0]);
    if (text() && f[0] == kXtNullReal) return;
    for (int i = 1; i < 6; ++i)
      osd_PutReal(f[i]);
  }
  void Ptr(XtPtr f, FieldName = {}) { osd_PutPointer(f); }

  void SkipInt(FieldName field = {}) {
    ForEachValue(field, [] { osd_PutInt(0); });
  }
  void SkipShort(FieldName field = {}) {
    ForEachValue(field, [] { osd_PutShort(0); });
  }
  void SkipByte(FieldName field = {}) {
    ForEachValue(field, [] { osd_PutByte(0); });
  }
  void SkipChar(FieldName field = {}) {
    ForEachValue(field, [] { osd_PutChar('?'); });
  }
  void SkipLogical(FieldName field = {}) {
    ForEachValue(field, [] { osd_PutLogical(0); });
  }
  void SkipReal(FieldName field = {}) {
    ForEachValue(field, [] { osd_PutReal(0.0); });
  }
  void SkipPtr(FieldName field = {}) {
    ForEachValue(field, [] { osd_PutPointer(0); });
  }
  void SkipBox() { Box({}); }

  template <class T>
  void Ints(std::span<T> f, std::int64_t, FieldName = {}) {
    for (T x : f)
      osd_PutInt(static_cast<std::int32_t>(x));
  }
  void Bytes(std::span<std::uint32_t> f, std::int64_t) {
    for (auto x : f)
      osd_PutByte(static_cast<int>(x));
  }
  template <class T>
  void Shorts(std::span<T> f, std::int64_t) {
    for (T x : f)
      osd_PutShort(static_cast<std::int16_t>(x));
  }
  void Reals(std::span<double> f, std::int64_t, FieldName = {}) {
    for (double x : f)
      osd_PutReal(x);
  }
  void Vectors(std::span<XtVec3> f, std::int64_t) {
    for (const auto& x : f)
      Vector(x);
  }
  template <class T>
  void Ptrs(std::span<T> f, std::int64_t, FieldName = {}) {
    for (T x : f)
      osd_PutPointer(x);
  }
  void String(std::span<char> f, std::int64_t) { osd_PutString(static_cast<int>(f.size()), f.data()); }
  void Points(std::span<XtChartPoint> f, std::int64_t) {
    for (const auto& p : f)
      Vector(p.position);
  }
  // Dropped arrays are never written.
  template <class Read>
  void SkipEach(std::int64_t, Read) {}
  void SkipInts(std::int64_t, FieldName = {}) {}
  void SkipChars(std::int64_t, FieldName = {}) {}
  void SkipReals(std::int64_t, FieldName = {}) {}
  void SkipPtrs(std::int64_t, FieldName = {}) {}
  void SkipTags(std::int64_t, FieldName = {}) {}

  const int v;  // schema version of the output

 private:
  xt_node* record_;
};

// The field list of a node type as its embedded schema block describes it, collected from the
// type's `Transfer` at one schema version: nothing is read or written.
struct SchemaField {
  const char* name;
  int node_class;
  const char* letters;  // the type letters of a plain value, null for a pointer
  int elements = 0;     // 0 one value, kSchemaVariable the variable-length field, k a fixed array
  bool count_checked = true;
};
inline constexpr int kSchemaVariable = 1;

class SchemaLayout {
 public:
  static constexpr bool kReading = false;
  SchemaLayout(int version, bool mesh_offset = true) : v(version), mesh_offset(mesh_offset) {}

  xt_node* record() const { return nullptr; }  // no count: variable-length fields hold nothing
  const std::vector<SchemaField>& fields() const { return fields_; }

  template <class T>
  void Int(T&, FieldName f) {
    Plain(f, "d");
  }
  template <class T>
  void Byte(T&, FieldName f) {
    Plain(f, "u");
  }
  void Char(std::uint8_t&, FieldName f) { Plain(f, "c"); }
  void Logical(std::uint8_t&, FieldName f) { Plain(f, "l"); }
  void Real(double&, FieldName f) { Plain(f, "f"); }
  void Box(std::array<double, 6>&, FieldName f) { Plain(f, "b"); }
  template <class T>
  void Ptr(T&, FieldName f) {
    Pointer(f);
  }
  template <class T>
  void Ints(std::span<T>&, std::int64_t, FieldName f) {
    Variable(f, "d");
  }
  void Reals(std::span<double>&, std::int64_t, FieldName f) { Variable(f, "f"); }
  template <class T>
  void Ptrs(std::span<T>&, std::int64_t, FieldName f) {
    Variable(f, nullptr);
  }

  void SkipInt(FieldName f) { Plain(f, "d"); }
  void SkipShort(FieldName f) { Plain(f, "n"); }
  void SkipByte(FieldName f) { Plain(f, "u"); }
  void SkipChar(FieldName f) { Plain(f, "c"); }
  void SkipLogical(FieldName f) { Plain(f, "l"); }
  void SkipReal(FieldName f) { Plain(f, "f"); }
  void SkipVector(FieldName f) { Plain(f, "v"); }
  void SkipPtr(FieldName f) { Pointer(f); }
  void SkipInts(std::int64_t, FieldName f) { Variable(f, "d"); }
  void SkipChars(std::int64_t, FieldName f) { Variable(f, "c"); }
  void SkipReals(std::int64_t, FieldName f) { Variable(f, "f"); }
  void SkipPtrs(std::int64_t, FieldName f) { Variable(f, nullptr); }
  void SkipTags(std::int64_t, FieldName f) { Variable(f, "t"); }

  const int v;             // the schema version described
  const bool mesh_offset;  // the part list's block lists its mesh offset (6 fields, not 5)

 private:
  void Plain(const FieldName& f, const char* letters) {
    fields_.push_back({f.name, 0, letters, f.length, f.count_checked});
  }
  void Pointer(const FieldName& f) {
    fields_.push_back({f.name, f.node_class, nullptr, f.length, f.count_checked});
  }
  void Variable(const FieldName& f, const char* letters) {
    fields_.push_back({f.name, letters ? 0 : f.node_class, letters, kSchemaVariable, f.count_checked});
  }
  std::vector<SchemaField> fields_;
};

// Schema-version tests for the field lists.
inline bool From(int v, int since) {
  return v >= since;
}
inline bool Before(int v, int until) {
  return v < until;
}
inline bool Within(int v, int low, int high) {
  return v >= low && v <= high;
}

}  // namespace xt
