// Writes transmit-file bytes for tests, value by value, in any of the three layouts. It knows
// the primitive encodings only and nothing of node layouts, so a test states every field itself
// and a reader that mistakes a field's kind cannot agree with it by sharing a table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xtenc {

enum class Layout { Text, Neutral, Bare, BareSwapped };

class Encoder {
 public:
  explicit Encoder(Layout layout) : layout_(layout) {}

  // The layout letter, content, schema name, the short after a base version, user-field count.
  Encoder& Preamble(std::string_view schema_name, int user_fields = 0,
                    std::string_view content = ": TRANSMIT FILE created by a test");
  Encoder& Short(int value);
  Encoder& Int(std::int32_t value);
  Encoder& Byte(int value);  // text: decimal and a blank
  Encoder& Char(char value);
  Encoder& Logical(bool value);
  Encoder& Real(double value);                 // text: shortest round-trip form, "?" for the null real
  Encoder& Null();                             // the null real
  Encoder& Pointer(std::int64_t index);        // binary: the extended integer
  Encoder& Text(std::string_view characters);  // raw characters (text) or bytes (binary)
  Encoder& Type(int node_type) { return Short(node_type); }
  Encoder& Terminator();  // "1 0 " or the shorts 1, 1
  Encoder& Raw(std::string_view bytes);

  const std::string& Bytes() const { return out_; }
  bool IsText() const { return layout_ == Layout::Text; }

 private:
  void Number(long long value);
  template <class T>
  void Binary(T value);
  Layout layout_;
  std::string out_;
};

}  // namespace xtenc
