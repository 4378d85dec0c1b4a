// The output layer: one writer per field kind for the current layout, the 80-column line
// builder of the text layout, the pointer writer that drops nodes outside a partial save's
// selection, and the writer's side of the embedded schema.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "XtState.h"

namespace xt {
namespace {

constexpr int kLineWidth = 80;

Output& Out() {
  return Lib().out;
}
bool Text() {
  return Out().layout == kXtText;
}

std::size_t Write(const void* data, std::size_t size, std::size_t count) {
  Output& out = Out();
  if (out.write) return out.write(data, size, count, out.stream);
  if (!out.stream) return 0;
  return std::fwrite(data, size, count, out.stream);
}

void FailOutput(int code) {
  Out().Fail(code);
}

// Emits the line built so far, full or not: trailing blanks are carried to the next line (a
// line of blanks ends in '.' instead), so that no line ends with a blank.
void EmitLine() {
  Output& out = Out();
  int length = out.line_length;
  int blanks = 0;
  while (blanks < length && out.line[length - 1 - blanks] == ' ')
    ++blanks;
  int carried = 0;
  if (blanks == length) {
    out.line[length - 1] = '.';
  } else {
    length -= blanks;
    carried = blanks;
  }
  out.line[length] = '\n';
  if (Write(out.line, 1, static_cast<std::size_t>(length) + 1) < static_cast<std::size_t>(length) + 1)
    FailOutput(kXtWriteFailed);
  std::memset(out.line, ' ', static_cast<std::size_t>(carried));
  out.line_length = carried;
}

template <class T>
int PutBinary(T value) {
  if (Out().swap) {
    auto bytes = std::bit_cast<std::array<unsigned char, sizeof(T)>>(value);
    std::reverse(bytes.begin(), bytes.end());
    value = std::bit_cast<T>(bytes);
  }
  std::size_t written = Write(&value, sizeof(T), 1);
  if (written != 1) FailOutput(kXtWriteFailed);
  return static_cast<int>(written);
}

int PutText(std::string_view text) {
  Output& out = Out();
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t take = std::min<std::size_t>(text.size() - i, kLineWidth - out.line_length);
    std::memcpy(out.line + out.line_length, text.data() + i, take);
    out.line_length += static_cast<int>(take);
    i += take;
    if (out.line_length == kLineWidth) EmitLine();
  }
  return static_cast<int>(text.size());
}

// A backslash and its letter, kept on one line: the reader takes the character after a
// backslash as the escape's letter, a line end too.
void PutEscape(char letter) {
  if (Out().line_length == kLineWidth - 1) EmitLine();
  const char escape[2] = {'\\', letter};
  PutText(std::string_view(escape, 2));
}

template <class T>
int PutNumber(T value) {
  char text[32];
  auto result = std::to_chars(text, text + sizeof(text) - 1, value);
  *result.ptr++ = ' ';
  return PutText(std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
}

// Shortens the "%.16g" text of a real that begins with "0" or "-0": zero (of either sign) as
// "0", no 0 before the point (".5", "-.25"), and a final "...01" of 17 or more characters
// dropped with the zeros before it. Returns the new length.
std::size_t osd_CompactReal(char* text, std::size_t length, double value) {
  if (value == 0.0) {
    text[0] = '0';
    return 1;
  }
  std::size_t zero = text[0] == '-' ? 1 : 0;
  if (zero + 1 < length && text[zero + 1] == '.') {
    std::memmove(text + zero, text + zero + 1, length - zero - 1);
    --length;
  }
  if (length >= 17 && text[length - 1] == '1' && text[length - 2] == '0') {
    --length;
    while (length > 0 && text[length - 1] == '0')
      --length;
  }
  return length;
}

// The text of a real: "%.16g" in the "C" format, shortened when it begins with a zero.
std::string_view RealText(double value, char* text) {
  if (std::abs(value - 1000.0) <= 1e-12) return "1e3 ";
  auto result = std::to_chars(text, text + 40, value, std::chars_format::general, 16);
  std::size_t length = static_cast<std::size_t>(result.ptr - text);
  std::string_view digits(text, length);
  if (digits.starts_with("0") || digits.starts_with("-0")) length = osd_CompactReal(text, length, value);
  text[length++] = ' ';
  return std::string_view(text, length);
}

}  // namespace
}  // namespace xt

using xt::Lib;
using xt::Output;

void osd_SetWriteFunction(XtWriteFunction function) {
  Lib().out.write = function;
}

void osd_SetSelection(int selective) {
  Lib().out.selective = selective != 0;
}

int osd_PutLine(const char* text) {
  return xt::PutText(text);
}

int osd_Flush() {
  Output& out = Lib().out;
  int failed = 0;
  if (out.line_length > 0) {
    std::size_t length = static_cast<std::size_t>(out.line_length);
    if (xt::Write(out.line, 1, length) < length) failed = 1;
  }
  out.line_length = 0;
  return failed;
}

int osd_PutByte(int value) {
  if (!xt::Text()) return xt::PutBinary(static_cast<std::uint8_t>(value));
  return xt::PutNumber(value);
}

int osd_PutChar(int value) {
  if (!xt::Text()) return xt::PutBinary(static_cast<std::uint8_t>(value));
  char c = static_cast<char>(value);
  return xt::PutText(std::string_view(&c, 1));
}

int osd_PutShort(int value) {
  if (!xt::Text()) return xt::PutBinary(static_cast<std::int16_t>(value));
  return xt::PutNumber(static_cast<unsigned>(static_cast<std::uint16_t>(value)));
}

int osd_PutInt(std::int32_t value) {
  if (!xt::Text()) return xt::PutBinary(value);
  return xt::PutNumber(value);
}

int osd_PutPointer(std::uint64_t index) {
  Output& out = Lib().out;
  if (index != 0 && out.selective && !xt::IsSelected(index)) index = 0;
  if (xt::Text()) return xt::PutNumber(index);
  // The second short holds (index div 32767) - 1: larger indices have no binary form.
  constexpr std::uint64_t kLargestBinaryPointer = 32767ULL * 32769 - 1;
  if (index > kLargestBinaryPointer) {
    xt::FailOutput(kXtWriteFailed);
    return 0;
  }
  if (index < 32767) return xt::PutBinary(static_cast<std::int16_t>(index + 1));
  int first = xt::PutBinary(static_cast<std::int16_t>(-static_cast<std::int64_t>(index % 32767) - 1));
  int second = xt::PutBinary(static_cast<std::int16_t>(index / 32767 - 1));
  return first && second ? 1 : 0;
}

int osd_PutReal(double value) {
  if (std::isnan(value) && Lib().out.status == 0) Lib().out.status = kXtNotANumberWritten;
  if (!xt::Text()) return xt::PutBinary(value);
  if (value == kXtNullReal) return xt::PutText("?");
  char text[48];
  return xt::PutText(xt::RealText(value, text));
}

int osd_PutString(int n, const char* text) {
  if (n <= 0) return 0;
  if (!xt::Text()) {
    std::size_t written = xt::Write(text, 1, static_cast<std::size_t>(n));
    if (written != static_cast<std::size_t>(n)) xt::FailOutput(kXtWriteFailed);
    return static_cast<int>(written);
  }
  int version = Lib().schema_version;
  // Plain characters go out in runs, each escape whole between them.
  std::string plain;
  plain.reserve(static_cast<std::size_t>(n));
  const auto escape = [&plain](char letter) {
    xt::PutText(plain);
    plain.clear();
    xt::PutEscape(letter);
  };
  for (int i = 0; i < n; ++i) {
    char c = text[i];
    if (version >= 14000 && c == ' ' && i + 9 <= n && std::string_view(text + i, 9) == "         ") {
      escape('9');
      i += 8;
      continue;
    }
    if (version >= 13005) {
      switch (c) {
        case '\0':
          escape('0');
          continue;
        case '\n':
          escape('n');
          continue;
        case '\r':
          escape('r');
          continue;
        case '\\':
          escape('\\');
          continue;
        default:
          break;
      }
    } else if (c == '\n' || c == '\r') {
      c = ' ';
    }
    plain += c;
  }
  xt::PutText(plain);
  return n;
}

// Preamble strings are written as they are (see the reader).
namespace xt {
int PutPlainString(int n, const char* text) {
  if (n <= 0) return 0;
  if (!Text()) {
    std::size_t written = Write(text, 1, static_cast<std::size_t>(n));
    if (written != static_cast<std::size_t>(n)) FailOutput(kXtWriteFailed);
    return static_cast<int>(written);
  }
  return PutText(std::string_view(text, static_cast<std::size_t>(n)));
}
}  // namespace xt

int osd_PutLogical(int value) {
  bool truth;
  if (value == 1 || value == 'T') {
    truth = true;
  } else if (value == 0 || value == 'F') {
    truth = false;
  } else {
    if (Lib().out.status == 0) Lib().out.status = kXtBadData;
    return 0;
  }
  if (!xt::Text()) return xt::PutBinary(static_cast<std::uint8_t>(truth ? 1 : 0));
  return xt::PutText(truth ? "T" : "F");
}

int xt_put_interval(const double value[2]) {
  int first = osd_PutReal(value[0]);
  if (xt::Text() && value[0] == kXtNullReal) return first;
  return osd_PutReal(value[1]) ? 1 : 0;
}

void xt_put_schema_mark(int type) {
  xt::XtState& lib = Lib();
  if (lib.schema_version < 14000 || lib.base_schema_version != 13006 || type < 0 || type >= xt::kTypeLimit ||
      lib.write_seen[type])
    return;
  if (type == 70) {
    xt_put_list_schema_block();
  } else {
    osd_PutByte(255);
  }
  lib.write_seen[type] = true;
}

void xt_put_list_schema_block() {
  struct Item {
    char kind;  // b byte, c char, s string, h short, p pointer
    int value;
    const char* text;
  };
  static constexpr Item kBlock[] = {
      {'b', 11, nullptr},        {'c', 'C', nullptr},       {'c', 'I', nullptr}, {'b', 9, nullptr},
      {'s', 9, "list_type"},     {'h', 0, nullptr},         {'p', 0, nullptr},   {'b', 1, nullptr},
      {'c', 'u', nullptr},       {'c', 'I', nullptr},       {'b', 10, nullptr},  {'s', 10, "notransmit"},
      {'h', 0, nullptr},         {'p', 0, nullptr},         {'b', 1, nullptr},   {'c', 'l', nullptr},
      {'c', 'C', nullptr},       {'c', 'C', nullptr},       {'c', 'C', nullptr}, {'c', 'D', nullptr},
      {'c', 'C', nullptr},       {'c', 'C', nullptr},       {'c', 'D', nullptr}, {'c', 'I', nullptr},
      {'b', 12, nullptr},        {'s', 12, "finger_index"}, {'h', 0, nullptr},   {'p', 0, nullptr},
      {'b', 1, nullptr},         {'c', 'd', nullptr},       {'c', 'I', nullptr}, {'b', 12, nullptr},
      {'s', 12, "finger_block"}, {'h', 1012, nullptr},      {'p', 0, nullptr},   {'c', 'C', nullptr},
      {'c', 'Z', nullptr},
  };
  for (const Item& item : kBlock) {
    int written = 0;
    switch (item.kind) {
      case 'b':
        written = osd_PutByte(item.value);
        break;
      case 'c':
        written = osd_PutChar(item.value);
        break;
      case 's':
        written = xt::PutPlainString(item.value, item.text);
        break;
      case 'h':
        written = osd_PutShort(item.value);
        break;
      default:
        written = osd_PutPointer(0);
        break;
    }
    if (written == 0) {
      Lib().out.status = kXtPreambleWriteFailed;
      return;
    }
  }
}
