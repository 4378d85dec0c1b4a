// The shared formatter: printf conversions with the Windows rule for text arguments.
#include "base/Format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/TextEncoding.h"

namespace {

// Widths and precisions beyond this are clamped: no buffer of the library is near it, and a
// format read from a message file must not make the formatter allocate without bound.
constexpr int kMaxField = 4096;
constexpr char32_t kReplacement = platform::kReplacementCharacter;

enum class Length {
  kNone,
  kChar,
  kShort,
  kLong,
  kLongLong,
  kLongDouble,
  kIntMax,
  kSize,
  kPtrDiff,
  kInt32,
  kWide
};

// ---- Output -----------------------------------------------------------------------------

// Writes units into the caller's buffer while counting the whole length.
template <class Unit>
class Sink {
 public:
  explicit Sink(std::span<Unit> out) : out_(out) {}

  void Put(Unit unit) {
    if (count_ + 1 < out_.size()) out_[count_] = unit;
    ++count_;
  }
  void Put(std::basic_string_view<Unit> units) {
    for (Unit unit : units) {
      Put(unit);
    }
  }
  void Pad(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      Put(Unit(' '));
    }
  }

  // Terminates the output; a cut output ends at a character boundary.
  int Finish(bool valid) {
    if (!out_.empty()) {
      std::size_t end = std::min(count_, out_.size() - 1);
      if (count_ > end) end = CharacterBoundary(end);
      out_[end] = Unit(0);
    }
    if (!valid) return kFormatInvalid;
    return static_cast<int>(std::min<std::size_t>(count_, 0x7FFFFFFF));
  }

 private:
  std::size_t CharacterBoundary(std::size_t end) const {
    if constexpr (sizeof(Unit) == 1) {
      std::size_t lead = end;
      while (lead > 0 && (static_cast<unsigned char>(out_[lead - 1]) & 0xC0) == 0x80) {
        --lead;
      }
      if (lead == 0) return end;
      const auto byte = static_cast<unsigned char>(out_[lead - 1]);
      const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      return lead - 1 + length > end ? lead - 1 : end;
    } else if constexpr (sizeof(Unit) == 2) {
      if (end == 0) return end;
      // No high surrogate without its pair.
      return platform::IsHighSurrogate(static_cast<char16_t>(out_[end - 1])) ? end - 1 : end;
    } else {
      return end;
    }
  }

  std::span<Unit> out_;
  std::size_t count_ = 0;
};

// ---- Text conversion ----------------------------------------------------------------------

// Code points of 8-bit text: UTF-8, or detected like TString; undecodable bytes become U+FFFD.
std::u32string CodePointsOfNarrow(const char* text) {
  std::string utf8;
  const std::size_t size = std::strlen(text);
  if (CodePageConverter("UTF-8", kAutodetectUtf8, text, size, utf8) != 0) utf8.assign(text, size);
  std::u32string points;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    const unsigned char* next = p + 1;
    const std::int32_t point = DecodeUtf8(p, static_cast<std::size_t>(end - p), next);
    points.push_back(point < 0 ? kReplacement : static_cast<char32_t>(point));
    p = point < 0 ? p + 1 : next;
  }
  return points;
}

// Code points of wide text: UTF-16 pairs joined (a lone surrogate becomes U+FFFD), 32-bit units
// taken as they are.
template <class Wide>
std::u32string CodePointsOfWide(const Wide* text) {
  const std::basic_string_view<Wide> units(text);
  std::u32string points;
  for (std::size_t at = 0; at < units.size();) {
    if constexpr (sizeof(Wide) == 2) {
      const char32_t point = platform::NextUtf16(units, at);
      points.push_back(platform::IsSurrogate(point) ? kReplacement : point);
    } else {
      points.push_back(static_cast<char32_t>(units[at++]));
    }
  }
  return points;
}

// Appends one code point in the unit type of the output.
template <class Unit>
void AppendCodePoint(std::basic_string<Unit>& out, char32_t point) {
  if constexpr (sizeof(Unit) == 1) {
    char sequence[platform::kMaxUtf8Sequence];
    char* end = sequence;
    (void)EncodeUtf8(static_cast<std::uint32_t>(point), sequence, sizeof(sequence), end);
    out.append(sequence, end);
  } else if constexpr (sizeof(Unit) == 2) {
    platform::AppendUtf16(out, point > platform::kUnicodeLast ? kReplacement : point);
  } else {
    out.push_back(static_cast<Unit>(point));
  }
}

// Encodes code points, keeping at most `limit` units and never half a character.
template <class Unit>
std::basic_string<Unit> Encode(const std::u32string& points, std::size_t limit) {
  std::basic_string<Unit> out;
  std::basic_string<Unit> one;
  for (char32_t point : points) {
    one.clear();
    AppendCodePoint(one, point);
    if (out.size() + one.size() > limit) break;
    out += one;
  }
  return out;
}

// ---- The engine ---------------------------------------------------------------------------

struct Directive {
  bool left = false;
  std::string flags;  // as written, for the C conversion
  int width = -1;
  int precision = -1;
  Length length = Length::kNone;
  char conversion = 0;
};

// The analyser cannot follow a va_list handed to a class; each one is va_copy'd and va_end'ed in
// Run below.
// NOLINTBEGIN(clang-analyzer-valist.Uninitialized)
// `Unit` is the format's and the output's unit; `Wide` the wide text that %S (8-bit formats) or
// %s (wide formats) takes: char16_t for 8-bit and UTF-16 formats, wchar_t for wchar_t formats.
template <class Unit, class Wide>
class Formatter {
 public:
  // `args` is the caller's own copy, consumed by the conversions.
  Formatter(std::span<Unit> out, va_list* args) : sink_(out), args_(*args) {}
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  int Run(const Unit* format) {
    if (!format) return sink_.Finish(false);
    for (const Unit* p = format; *p;) {
      if (*p != Unit('%')) {
        sink_.Put(*p++);
        continue;
      }
      ++p;
      if (*p == Unit('%')) {
        sink_.Put(*p++);
        continue;
      }
      Directive directive;
      if (!ParseDirective(p, directive) || !Convert(directive)) return sink_.Finish(false);
    }
    return sink_.Finish(true);
  }

 private:
  static constexpr bool kNarrowFormat = sizeof(Unit) == 1;

  bool ParseDirective(const Unit*& p, Directive& directive) {
    for (; *p && std::strchr("-+ #0", Narrow(*p)); ++p) {
      if (*p == Unit('-')) directive.left = true;
      directive.flags.push_back(Narrow(*p));
    }
    if (std::optional<int> width = ReadField(p)) {
      directive.width = *width;
      if (directive.width < 0) {  // a negative '*' width means left alignment
        directive.left = true;
        directive.flags.push_back('-');
        directive.width = -directive.width;
      }
    }
    if (*p == Unit('.')) {
      ++p;
      const std::optional<int> precision = ReadField(p);
      directive.precision = precision ? *precision : 0;  // a negative '*' precision is none
    }
    directive.length = ReadLength(p);
    if (!*p) return false;
    directive.conversion = Narrow(*p++);
    return true;
  }

  // Digits or '*', clamped to kMaxField either way; nothing when neither is there.
  std::optional<int> ReadField(const Unit*& p) {
    if (*p == Unit('*')) {
      ++p;
      return std::clamp(va_arg(args_, int), -kMaxField, kMaxField);
    }
    if (*p < Unit('0') || *p > Unit('9')) return std::nullopt;
    int value = 0;
    for (; *p >= Unit('0') && *p <= Unit('9'); ++p) {
      value = std::min(value * 10 + (*p - Unit('0')), kMaxField);
    }
    return value;
  }

  static Length ReadLength(const Unit*& p) {
    auto next = [&p](char a) { return p[0] == Unit(a); };
    auto next2 = [&p](char a, char b) { return p[0] == Unit(a) && p[1] == Unit(b); };
    if (next2('h', 'h')) return p += 2, Length::kChar;
    if (next2('l', 'l')) return p += 2, Length::kLongLong;
    if (next2('I', '6') && p[2] == Unit('4')) return p += 3, Length::kLongLong;
    if (next2('I', '3') && p[2] == Unit('2')) return p += 3, Length::kInt32;
    if (next('h')) return ++p, Length::kShort;
    if (next('l')) return ++p, Length::kLong;
    if (next('L')) return ++p, Length::kLongDouble;
    if (next('q')) return ++p, Length::kLongLong;
    if (next('j')) return ++p, Length::kIntMax;
    if (next('z') || next('I')) return ++p, Length::kSize;
    if (next('t')) return ++p, Length::kPtrDiff;
    if (next('w')) return ++p, Length::kWide;
    return Length::kNone;
  }

  static char Narrow(Unit unit) {
    return static_cast<std::uint32_t>(unit) < 0x80 ? static_cast<char>(unit) : '\x7F';
  }

  bool Convert(const Directive& directive) {
    switch (directive.conversion) {
      case 'd':
      case 'i':
        return Number(directive, SignedArgument(directive.length));
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        return Number(directive, UnsignedArgument(directive.length));
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        return Number(directive, directive.length == Length::kLongDouble
                                     ? static_cast<double>(va_arg(args_, long double))
                                     : va_arg(args_, double));
      case 'p':
        return Number(directive, va_arg(args_, void*));
      case 's':
      case 'S':
        return Text(directive, WideArgument(directive));
      case 'c':
      case 'C':
        return Character(directive, WideArgument(directive));
      default:  // %n included: writing through an argument is never wanted
        return false;
    }
  }

  // Windows rule: the upper-case conversion takes the other text kind; h forces 8-bit, l and w wide.
  static bool WideArgument(const Directive& directive) {
    if (directive.length == Length::kShort) return false;
    if (directive.length == Length::kLong || directive.length == Length::kWide) return true;
    const bool upper = directive.conversion == 'S' || directive.conversion == 'C';
    return kNarrowFormat ? upper : !upper;
  }

  long long SignedArgument(Length length) {
    // Which of these types coincide depends on the system.
    switch (length) {
      case Length::kChar:
        return static_cast<signed char>(va_arg(args_, int));
      case Length::kShort:
        return static_cast<short>(va_arg(args_, int));
      case Length::kLong:
        return va_arg(args_, long);
      case Length::kLongLong:
        return va_arg(args_, long long);
      case Length::kIntMax:  // NOLINT(bugprone-branch-clone)
        return static_cast<long long>(va_arg(args_, std::intmax_t));
      case Length::kSize:
      case Length::kPtrDiff:
        return static_cast<long long>(va_arg(args_, std::ptrdiff_t));
      default:
        return va_arg(args_, int);
    }
  }

  unsigned long long UnsignedArgument(Length length) {
    // Which of these types coincide depends on the system.
    switch (length) {
      case Length::kChar:
        return static_cast<unsigned char>(va_arg(args_, unsigned));
      case Length::kShort:
        return static_cast<unsigned short>(va_arg(args_, unsigned));
      case Length::kLong:
        return va_arg(args_, unsigned long);
      case Length::kLongLong:
        return va_arg(args_, unsigned long long);
      case Length::kIntMax:  // NOLINT(bugprone-branch-clone)
        return static_cast<unsigned long long>(va_arg(args_, std::uintmax_t));
      case Length::kSize:
      case Length::kPtrDiff:
        return static_cast<unsigned long long>(va_arg(args_, std::size_t));
      default:
        return va_arg(args_, unsigned);
    }
  }

  // Numbers go through the C library with one argument of a known type, then widen (ASCII).
  template <class Value>
  bool Number(const Directive& directive, Value value) {
    std::string cFormat(1, '%');
    cFormat += directive.flags;
    if (directive.width >= 0) cFormat += std::to_string(directive.width);
    if (directive.precision >= 0) {
      cFormat += '.';
      cFormat += std::to_string(directive.precision);
    }
    if constexpr (std::is_integral_v<Value>) cFormat += "ll";
    cFormat += directive.conversion;
    const int size = std::snprintf(nullptr, 0, cFormat.c_str(), value);
    if (size < 0) return false;
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), cFormat.c_str(), value);
    for (std::size_t i = 0; i < static_cast<std::size_t>(size); ++i) {
      sink_.Put(static_cast<Unit>(static_cast<unsigned char>(text[i])));
    }
    return true;
  }

  bool Text(const Directive& directive, bool wide) {
    const std::size_t limit =
        directive.precision >= 0 ? static_cast<std::size_t>(directive.precision) : std::size_t(-1);
    std::basic_string<Unit> text;
    if (wide) {
      const Wide* arg = va_arg(args_, const Wide*);
      text = InOutputUnits(arg, limit);
    } else {
      const char* arg = va_arg(args_, const char*);
      text = InOutputUnits(arg, limit);
    }
    Padded(directive, text);
    return true;
  }

  // Text of the argument's kind in the output's units: copied unchanged when the kinds agree
  // (reading at most `limit` units), converted otherwise.
  template <class Arg>
  static std::basic_string<Unit> InOutputUnits(const Arg* arg, std::size_t limit) {
    static constexpr Arg kNull[] = {Arg('('), Arg('n'), Arg('u'), Arg('l'), Arg('l'), Arg(')'), Arg(0)};
    if (!arg) arg = kNull;
    if constexpr (std::is_same_v<Arg, Unit>) {
      std::size_t length = 0;
      while (length < limit && arg[length]) {
        ++length;
      }
      return std::basic_string<Unit>(arg, length);
    } else if constexpr (std::is_same_v<Arg, char>) {
      return Encode<Unit>(CodePointsOfNarrow(arg), limit);
    } else {
      return Encode<Unit>(CodePointsOfWide(arg), limit);
    }
  }

  bool Character(const Directive& directive, bool wide) {
    const unsigned value = va_arg(args_, unsigned);
    std::basic_string<Unit> text;
    if (!wide) {
      // One byte; in a wide output a byte above 127 stands for its ISO-8859-1 letter.
      if (kNarrowFormat) {
        text.push_back(static_cast<Unit>(static_cast<unsigned char>(value)));
      } else {
        AppendCodePoint(text, static_cast<char32_t>(value & 0xFF));
      }
    } else {
      std::uint32_t point = sizeof(Wide) == 2 ? (value & 0xFFFF) : value;
      if (sizeof(Wide) == 2 && platform::IsSurrogate(point) && kNarrowFormat) point = kReplacement;
      AppendCodePoint(text, static_cast<char32_t>(point));
    }
    Padded(directive, text);
    return true;
  }

  void Padded(const Directive& directive, const std::basic_string<Unit>& text) {
    const std::size_t width = directive.width > 0 ? static_cast<std::size_t>(directive.width) : 0;
    const std::size_t pad = width > text.size() ? width - text.size() : 0;
    if (!directive.left) sink_.Pad(pad);
    sink_.Put(std::basic_string_view<Unit>(text));
    if (directive.left) sink_.Pad(pad);
  }

  Sink<Unit> sink_;
  va_list& args_;
};

// NOLINTEND(clang-analyzer-valist.Uninitialized)

template <class Unit, class Wide>
int Run(std::span<Unit> out, const Unit* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int length = Formatter<Unit, Wide>(out, &copy).Run(format);
  va_end(copy);
  return length;
}

}  // namespace

int FormatTextV(std::span<char> out, const char* format, va_list args) {
  return Run<char, char16_t>(out, format, args);
}

int FormatTextV(std::span<char16_t> out, const char16_t* format, va_list args) {
  return Run<char16_t, char16_t>(out, format, args);
}

int FormatTextV(std::span<wchar_t> out, const wchar_t* format, va_list args) {
  return Run<wchar_t, wchar_t>(out, format, args);
}

int FormatText(std::span<char> out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FormatTextV(out, format, args);
  va_end(args);
  return length;
}

int FormatText(std::span<char16_t> out, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FormatTextV(out, format, args);
  va_end(args);
  return length;
}

int FormatText(std::span<wchar_t> out, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = FormatTextV(out, format, args);
  va_end(args);
  return length;
}
