// Code-page conversion through iconv. Windows code-page numbers are mapped to the names of
// the same character sets in the C library; a multi-byte page fails on invalid bytes.
#include <iconv.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/Unicode.h"
#include "src/posix/Posix.h"

namespace platform {
namespace {

struct Charset {
  unsigned codePage;
  const char* name;
  bool multiByte;
};

// Pages whose number does not read as "CP" and the number, and the multi-byte pages.
constexpr std::array<Charset, 25> kCharsets = {{
    {kCodePageUtf8, "UTF-8", true},
    {kCodePageShiftJis, "CP932", true},
    {936, "CP936", true},
    {949, "CP949", true},
    {950, "CP950", true},
    {20932, "EUC-JP", true},
    {51932, "EUC-JP", true},
    {51949, "EUC-KR", true},
    {54936, "GB18030", true},
    {20127, "ASCII", false},
    {20866, "KOI8-R", false},
    {21866, "KOI8-U", false},
    {10000, "MACINTOSH", false},
    {kCodePageLatin1, "ISO-8859-1", false},
    {28592, "ISO-8859-2", false},
    {28593, "ISO-8859-3", false},
    {28594, "ISO-8859-4", false},
    {28595, "ISO-8859-5", false},
    {28596, "ISO-8859-6", false},
    {28597, "ISO-8859-7", false},
    {28598, "ISO-8859-8", false},
    {28599, "ISO-8859-9", false},
    {28603, "ISO-8859-13", false},
    {28605, "ISO-8859-15", false},
    {kCodePageWindows1252, "CP1252", false},
}};

// UTF-16 code units in this machine's byte order.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr unsigned kUtf16Page = 1200;  // handled by the caller, never a multi-byte page here

std::optional<Charset> CharsetOf(unsigned codePage, std::string& nameStore) {
  if (codePage == kCodePageAnsi) codePage = AnsiCodePage();
  for (const Charset& charset : kCharsets) {
    if (charset.codePage == codePage) return charset;
  }
  if (codePage == kUtf16Page || codePage == 1201) return std::nullopt;
  nameStore = "CP" + std::to_string(codePage);  // 437, 850, 1250 to 1258, ...
  return Charset{codePage, nameStore.c_str(), false};
}

// One conversion descriptor, closed when done.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (IsOpen()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of [in, in + inLeft) as it can into `out`; the errno of the stop, or 0.
  int Run(const char*& in, std::size_t& inLeft, std::string& out) {
    std::array<char, 4096> chunk;
    for (;;) {
      char* next = chunk.data();
      std::size_t room = chunk.size();
      char* source = const_cast<char*>(in);  // iconv's historical signature; it does not write
      const std::size_t done = in ? iconv(handle_, &source, &inLeft, &next, &room)
                                  : iconv(handle_, nullptr, nullptr, &next, &room);
      const int error = done == static_cast<std::size_t>(-1) ? errno : 0;
      if (in) in = source;
      out.append(chunk.data(), next);
      if (error != E2BIG) return error;
    }
  }

 private:
  iconv_t handle_;
};

std::u16string UnitsOf(const std::string& bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  return units;
}

}  // namespace

unsigned AnsiCodePage() {
  return kCodePageWindows1252;
}

std::optional<std::u16string> MultiByteToWide(unsigned codePage, std::string_view bytes) {
  std::string nameStore;
  const std::optional<Charset> charset = CharsetOf(codePage, nameStore);
  if (!charset) return std::nullopt;
  Converter converter(kUtf16, charset->name);
  if (!converter.IsOpen()) return std::nullopt;
  std::string units;
  const char* in = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const int error = converter.Run(in, left, units);
    if (error == 0) break;
    if (error != EILSEQ || charset->multiByte) return std::nullopt;
    // A byte that a single-byte page leaves unassigned stands for the code point of its value.
    const char16_t unit = static_cast<unsigned char>(*in);
    units.append(reinterpret_cast<const char*>(&unit), sizeof unit);
    ++in, --left;
  }
  return UnitsOf(units);
}

std::optional<std::string> WideToMultiByte(unsigned codePage, std::u16string_view text) {
  std::string nameStore;
  const std::optional<Charset> charset = CharsetOf(codePage, nameStore);
  if (!charset) return std::nullopt;
  Converter converter(charset->name, kUtf16);
  if (!converter.IsOpen()) return std::nullopt;
  // The page's default character in place of what it lacks; UTF-8 lacks only lone surrogates.
  const char* replacement = charset->codePage == kCodePageUtf8 ? "\xEF\xBF\xBD" : "?";
  std::string out;
  const char* in = reinterpret_cast<const char*>(text.data());
  std::size_t left = text.size() * sizeof(char16_t);
  while (left > 0) {
    const int error = converter.Run(in, left, out);
    if (error == 0) break;
    if (error != EILSEQ && error != EINVAL) return std::nullopt;
    const std::size_t at = text.size() - left / sizeof(char16_t);
    const bool pair = at + 1 < text.size() && IsHighSurrogate(text[at]) && IsLowSurrogate(text[at + 1]);
    const std::size_t skipped = (pair ? 2 : 1) * sizeof(char16_t);
    out += replacement;
    in += skipped, left -= skipped;
  }
  const char* end = nullptr;
  std::size_t none = 0;
  if (converter.Run(end, none, out) != 0) return std::nullopt;  // the closing shift sequence
  return out;
}

}  // namespace platform
