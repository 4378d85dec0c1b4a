/*
 * Appends each value to one growing byte string, in the form set by the layout the encoder was
 * made with. Text numbers become decimals closed by a blank, while the wider binary ones pass
 * through Binary, which settles the byte order. Nothing checks the sequence, so the caller must
 * write the preamble first, then the nodes, and the terminator last.
 */
#include "support/xt/XtEncoder.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xtenc {

void Encoder::Number(long long value) {
  out_ += std::to_string(value);
  out_ += ' ';
}

template <class T>
void Encoder::Binary(T value) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  bool little_host = [] {
    std::uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
  }();
  bool big_wanted = layout_ == Layout::Neutral || layout_ == Layout::BareSwapped;
  // Swaps when host and layout disagree, on either kind of host, so Bare comes out low byte first
  // everywhere: the short 1 is 01 00 there and 00 01 in Neutral.
  if (big_wanted == little_host) {
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
      std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
  }
  out_.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}

Encoder& Encoder::Preamble(std::string_view schema_name, int user_fields, std::string_view content) {
  switch (layout_) {
    case Layout::Text:
      out_ += 'T';
      break;
    case Layout::Neutral:
      // The explicit length keeps the two zero bytes, which a plain C string append would drop.
      out_.append("PS\0\0", 4);
      break;
    default:
      out_ += 'B';
      break;
  }
  if (layout_ == Layout::Bare || layout_ == Layout::BareSwapped) {
    Int(static_cast<std::int32_t>(content.size()));
  } else {
    Short(static_cast<int>(content.size()));
  }
  Text(content);
  Int(static_cast<std::int32_t>(schema_name.size()));
  Text(schema_name);
  // A base version after the schema version brings one short (from 14000).
  std::size_t first = schema_name.find('_');
  std::size_t second = schema_name.find('_', first + 1);
  // SCH_1400000_14000 has only two underscores, so this stays npos and no short follows.
  std::size_t third = schema_name.find('_', second + 1);
  if (third != std::string_view::npos &&
      std::atoi(std::string(schema_name.substr(second + 1)).c_str()) >= 14000)
    Short(185);
  Int(user_fields);
  return *this;
}

Encoder& Encoder::Short(int value) {
  if (IsText()) {
    // Text takes the unsigned reading of the 16 bits, so -1 becomes 65535.
    Number(static_cast<std::uint16_t>(value));
  } else {
    Binary(static_cast<std::int16_t>(value));
  }
  return *this;
}

Encoder& Encoder::Int(std::int32_t value) {
  if (IsText()) {
    Number(value);
  } else {
    Binary(value);
  }
  return *this;
}

Encoder& Encoder::Byte(int value) {
  if (IsText()) {
    Number(value);
  } else {
    out_ += static_cast<char>(value);
  }
  return *this;
}

Encoder& Encoder::Char(char value) {
  out_ += value;
  return *this;
}

Encoder& Encoder::Logical(bool value) {
  if (IsText()) {
    out_ += value ? 'T' : 'F';
  } else {
    out_ += static_cast<char>(value ? 1 : 0);
  }
  return *this;
}

Encoder& Encoder::Real(double value) {
  if (!IsText()) {
    Binary(value);
    return *this;
  }
  // No blank follows the mark; the binary layouts store this same number as an ordinary double.
  if (value == -31415800000000.0) {
    out_ += '?';
    return *this;
  }
  char text[40];
  auto result = std::to_chars(text, text + sizeof text, value);  // shortest exact form, any locale
  out_.append(text, result.ptr);
  out_ += ' ';
  return *this;
}

Encoder& Encoder::Null() {
  return Real(-31415800000000.0);
}

Encoder& Encoder::Pointer(std::int64_t index) {
  if (IsText()) {
    Number(index);
  } else if (index < 32767) {
    // Shifted by one, so the null pointer 0 is stored as 1 and 32766 as 32767, the largest short.
    Binary(static_cast<std::int16_t>(index + 1));
  } else {
    Binary(static_cast<std::int16_t>(-(index % 32767) - 1));
    Binary(static_cast<std::int16_t>(index / 32767 - 1));
  }
  return *this;
}

Encoder& Encoder::Text(std::string_view characters) {
  out_ += characters;
  return *this;
}

Encoder& Encoder::Terminator() {
  if (IsText()) {
    out_ += "1 0 ";
  } else {
    Binary(static_cast<std::int16_t>(1));
    // Pointer 0 is stored as 1 in binary, hence 1 here where the text has 0.
    Binary(static_cast<std::int16_t>(1));
  }
  return *this;
}

Encoder& Encoder::Raw(std::string_view bytes) {
  out_ += bytes;
  return *this;
}

}  // namespace xtenc
