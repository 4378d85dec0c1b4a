// The input layer: a buffered byte source over the input stream and one reader per field kind
// for the layout the preamble named. Once the I/O status is negative every reader returns a
// neutral value without reading, so one error ends the node and then the read.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "XtState.h"
#include "platform/Platform.h"

namespace xt {

namespace {

// Turns the bytes of the input stream into integers, reals, strings and node indices, in text or
// binary as the layout says. `osd_SetStream` attaches the stream and clears the status,
// `osd_SelectLayout` sets layout and byte order; both come before the field readers. Binary
// numbers are copied out and swapped if needed, text is parsed byte by byte with line ends
// skipped. Both draw on one buffer that `Refill` renews. Errors stay in the shared status, so
// callers test that rather than the returned value.
constexpr std::int64_t kLowestInteger = -(std::int64_t{1} << 31);
constexpr std::int64_t kHighestInteger = (std::int64_t{1} << 32) - 1;
constexpr int kEndOfInput = -666;
constexpr int kMaxRealText = 79;

bool IsSpace(int c) {
  return c == ' ' || c == '\n' || c == '\r';
}
bool IsLineEnd(int c) {
  return c == '\n' || c == '\r';
}

Input& In() {
  return Lib().in;
}

// Skips blanks and line ends; the next byte, or -1 at the end of the input.
int SkipSpace(Input& in) {
  for (;;) {
    if (in.pos == in.end && !in.Refill()) return -1;
    int c = static_cast<unsigned char>(in.buffer[in.pos]);
    // The byte found is not consumed: a caller that accepts it as a whole value must advance `pos`
    // itself.
    if (!IsSpace(c)) return c;
    ++in.pos;
  }
}

// Works on the bit pattern, so a double is reversed as 64 bits and the short 0x0102 becomes
// 0x0201.
template <class T>
T Swapped(T value) {
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<std::uint16_t>(value)));
  } else if constexpr (sizeof(T) == 4) {
    return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<std::uint32_t>(value)));
  } else {
    return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<std::uint64_t>(value)));
  }
}

// Copies across buffer refills. When the input ends early the rest of `dest` is zeroed, so the
// caller never sees uninitialised bytes.
bool CopyBytes(Input& in, void* dest, std::size_t n) {
  auto* out = static_cast<char*>(dest);
  while (n > 0) {
    if (in.pos == in.end && !in.Refill()) {
      std::memset(out, 0, n);
      in.Fail(kXtInputFailed);
      return false;
    }
    std::size_t take = std::min(n, in.end - in.pos);
    std::memcpy(out, in.buffer.get() + in.pos, take);
    in.pos += take;
    out += take;
    n -= take;
  }
  return true;
}

// Uses memcpy because `pos` need not be aligned for T. A value split between two buffer loads goes
// through `CopyBytes`.
template <class T>
T ReadBinary(Input& in) {
  T value{};
  if (in.end - in.pos >= sizeof(T)) {  // the common case: the value lies in the buffer
    std::memcpy(&value, in.buffer.get() + in.pos, sizeof(T));
    in.pos += sizeof(T);
  } else if (!CopyBytes(in, &value, sizeof(T))) {
    return T{};
  }
  return in.swap ? Swapped(value) : value;
}

// Extended integer of the binary layouts: a short s, and for s < 0 a second short t.
std::int64_t ReadExtended(Input& in) {
  std::int16_t s = ReadBinary<std::int16_t>(in);
  if (in.status < 0) return 0;
  // Small values take one short: s = 5 gives 4, and s = 0 gives -1. Larger ones continue without a
  // gap: s = -1, t = 0 gives 32767, and s = -1, t = 1 gives 65534.
  if (s >= 0) return std::int64_t{s} - 1;
  std::int16_t t = ReadBinary<std::int16_t>(in);
  return -std::int64_t{s} + 32767 * std::int64_t{t} + 32766;
}

double ReadTextReal(Input& in) {
  if (in.status < 0) return kXtNullReal;
  int c = SkipSpace(in);
  if (c < 0) {
    in.Fail(kXtInputFailed);
    return kXtNullReal;
  }
  if (c == '?') {
    // Only the mark itself is consumed; a blank after it is left for the next reader to skip.
    ++in.pos;
    return kXtNullReal;
  }
  char text[kMaxRealText + 1];
  int length = 0;
  for (;;) {
    c = in.Next();
    if (c < 0) {
      in.Fail(kXtInputFailed);
      return kXtNullReal;
    }
    if (c == ' ') break;
    // A number may be wrapped over two lines, so only a blank ends it: "1.2", a line end and "5 "
    // read as 1.25.
    if (IsLineEnd(c)) continue;
    if (length == kMaxRealText) {
      in.Fail(kXtBadData);
      return kXtNullReal;
    }
    text[length++] = static_cast<char>(c);
  }
  const char* begin = text;
  const char* end = text + length;
  if (begin != end && *begin == '+') ++begin;  // strtod's sign that from_chars refuses
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec == std::errc::result_out_of_range) {
    in.Fail(kXtBadData);
    return kXtNullReal;
  }
  if (ptr == begin) {
    // A lone "-" counts as zero, although from_chars finds no number in it.
    if (length == 1 && text[0] == '-') return 0.0;
    in.Fail(kXtBadData);
    return kXtNullReal;
  }
  return value;
}

// Takes one character and no separator after it. Since leading blanks are skipped, a blank can
// never be the value read.
int ReadTextCharacter(Input& in) {
  if (in.status < 0) return 0;
  int c = SkipSpace(in);
  if (c < 0) {
    in.Fail(kXtBadData);
    return 0;
  }
  ++in.pos;
  return c;
}

// Stores what the escape of `e` stands for at dest[stored] (`room` places left): 0, or the
// error code when it does not fit or the schema version has no such escape.
int StoreEscape(int e, int version, int room, char* dest, int& stored) {
  // The one-character escapes need no room check, because the caller's loop runs only while a
  // place is left.
  switch (e) {
    case 'n':
      dest[stored++] = '\n';
      break;
    case 'r':
      dest[stored++] = '\r';
      break;
    case '0':
      dest[stored++] = '\0';
      break;
    case '\\':
      dest[stored++] = '\\';
      break;
    case '9':  // nine blanks, from schema 14000
      if (version < 14000) return kXtBadData;
      if (room < 9) return kXtInputFailed;
      std::memset(dest + stored, ' ', 9);
      stored += 9;
      break;
    default:  // kept as it stands, backslash and all
      if (room < 2) return kXtInputFailed;
      dest[stored++] = '\\';
      dest[stored++] = static_cast<char>(e);
      break;
  }
  return 0;
}

// Reads the text string of n characters with the escapes of the schema version (`escapes`).
int ReadTextString(Input& in, int n, char* dest, bool escapes) {
  int version = Lib().schema_version;
  bool line_skipped = false;
  int stored = 0;
  int error = 0;
  // `n` counts stored characters, not input bytes: with n = 10, "\9A" is complete after three
  // bytes. `dest` needs n + 1 places for the final NUL.
  while (stored < n) {
    int c = in.Next();
    if (c < 0) {
      error = kXtInputFailed;
      break;
    }
    if (IsLineEnd(c)) {
      line_skipped = true;
      continue;
    }
    // Blanks are dropped only between a line end and the first character; a leading blank without
    // a line end before it belongs to the string.
    if (c == ' ' && line_skipped && stored == 0) continue;
    if (c != '\\' || !escapes || version < 13005) {
      dest[stored++] = static_cast<char>(c);
      continue;
    }
    int e = in.Next();
    if (e < 0) {
      error = kXtInputFailed;
      break;
    }
    error = StoreEscape(e, version, n - stored, dest, stored);
    if (error) break;
  }
  dest[stored] = '\0';
  if (stored < n) {
    // Keeps the characters read so far and clears the rest, terminator included.
    std::memset(dest + stored, 0, static_cast<std::size_t>(n - stored) + 1);
    in.Fail(error ? error : kXtBadData);
  }
  return in.status;
}

}  // namespace

bool Input::Refill() {
  if (!stream || !buffer) return false;
  // Adds the old buffer's length before resetting it, so `consumed + pos` remains the stream
  // offset of the next byte.
  consumed += static_cast<std::int64_t>(end);
  pos = end = 0;
  std::size_t got = std::fread(buffer.get(), 1, kInputBufferSize, stream);
  end = got;
  return got > 0;
}

// Text integer: digits (or a leading '-') up to a blank; line ends inside are skipped.
std::int64_t ReadTextInteger() {
  Input& in = In();
  if (in.status < 0) return 0;
  int c = SkipSpace(in);
  if (c < 0 || !(c == '-' || (c >= '0' && c <= '9'))) {
    in.Fail(kXtInputFailed);
    return 0;
  }
  bool negative = c == '-';
  if (negative) ++in.pos;
  std::int64_t value = 0;
  bool overflow = false;
  for (;;) {
    if (in.pos == in.end && !in.Refill()) {
      in.Fail(kXtInputFailed);
      return 0;
    }
    c = static_cast<unsigned char>(in.buffer[in.pos++]);
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      // Capping at 2^32 keeps a long run of digits from overflowing 64 bits; the flag makes the
      // result fail whatever digits follow.
      if (value > kHighestInteger + 1) {
        overflow = true;
        value = kHighestInteger + 1;
      }
      continue;
    }
    // The ending blank is consumed, so a string that follows its count starts at the very next
    // byte.
    if (c == ' ') break;
    if (IsLineEnd(c)) continue;
    in.Fail(kXtInputFailed);
    return 0;
  }
  if (negative) value = -value;
  if (overflow || value < kLowestInteger || value > kHighestInteger) {
    in.Fail(kXtBadData);
    return 0;
  }
  return value;
}

}  // namespace xt

using xt::Input;
using xt::Lib;

// Serves reader and writer alike. The buffer is allocated once and kept for later streams; if that
// fails it stays null, and `Refill` then reports the end of input.
bool osd_SetStream(std::FILE* stream) {
  Input& in = Lib().in;
  in.stream = stream;
  Lib().out.stream = stream;
  if (!in.buffer && stream) in.buffer.reset(new (std::nothrow) char[xt::kInputBufferSize]);
  in.consumed = stream ? platform::TellFile(stream) : 0;
  if (in.consumed < 0) in.consumed = 0;
  in.size = stream ? platform::FileSizeOf(stream) : -1;
  in.pos = in.end = 0;
  in.status = 0;
  return stream != nullptr;
}

// The library's layout for the side that the mode uses: the reader's, or the writer's.
int osd_SelectLayout() {
  xt::XtState& lib = Lib();
  int layout = lib.layout;
  if (layout < 1 || layout > 3) return 0;
  // Neutral data is big-endian, so a little-endian machine swaps it; the other binary layout is
  // the reverse. The text readers ignore the flag.
  bool swap = layout == kXtNeutral ? std::endian::native == std::endian::little
                                   : std::endian::native == std::endian::big;
  if (lib.mode == kXtTransmit) {
    lib.out.layout = layout;
    lib.out.swap = swap;
  } else {
    lib.in.layout = layout;
    lib.in.swap = swap;
  }
  return 1;
}

// Can only switch swapping on. Call it after `osd_SelectLayout`, which overwrites the flag.
void osd_SetByteSwap(int flag) {
  if (flag) Lib().in.swap = true;
}
int osd_GetByteSwap() {
  return Lib().in.swap ? 1 : 0;
}
int osd_GetStatus() {
  return Lib().in.status;
}
void osd_SetIndexOffset(std::uint32_t offset) {
  Lib().in.index_offset = offset;
}

// Bytes come back signed, 0xE9 as -23, so the end needs a value outside -128 to 127.
int osd_NextChar() {
  int c = Lib().in.Next();
  return c < 0 ? xt::kEndOfInput : static_cast<signed char>(c);
}

int osd_GetBytes(int n, void* dest) {
  Input& in = Lib().in;
  if (n <= 0) return 0;
  return xt::CopyBytes(in, dest, static_cast<std::size_t>(n)) ? 0 : kXtInputFailed;
}

bool osd_NextIsBlank() {
  Input& in = Lib().in;
  return in.layout == kXtText && in.Peek() == ' ';
}

double osd_GetReal() {
  Input& in = Lib().in;
  if (in.status < 0) return in.layout == kXtText ? kXtNullReal : 0.0;
  if (in.layout == kXtText) return xt::ReadTextReal(in);
  return xt::ReadBinary<double>(in);
}

// In text a byte is a decimal number, "65 " for 65, whereas `osd_GetChar` takes the letter "A" for
// the same value.
int osd_GetByte() {
  Input& in = Lib().in;
  if (in.status < 0) return 0;
  if (in.layout != kXtText) return xt::ReadBinary<std::uint8_t>(in);
  std::int64_t value = xt::ReadTextInteger();
  if (in.status != 0) return 0;
  if (value < 0 || value > 255) {
    in.Fail(kXtBadData);
    return 0;
  }
  return static_cast<int>(value);
}

// Text values are narrowed to 16 bits, so 65535 and -1 both give -1.
int osd_GetShort() {
  Input& in = Lib().in;
  if (in.status < 0) return 0;
  if (in.layout == kXtText)
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(xt::ReadTextInteger()));
  return xt::ReadBinary<std::int16_t>(in);
}

int osd_GetShorts(int n, std::int16_t* dest) {
  Input& in = Lib().in;
  if (in.status < 0 || n <= 0) return in.status;
  if (in.layout == kXtText) {
    for (int i = 0; i < n && in.status == 0; ++i)
      dest[i] = static_cast<std::int16_t>(osd_GetShort());
    return in.status;
  }
  // A short read returns before the swap, leaving the elements in file byte order or zero.
  if (!xt::CopyBytes(in, dest, sizeof(std::int16_t) * static_cast<std::size_t>(n))) return in.status;
  if (in.swap) std::transform(dest, dest + n, dest, xt::Swapped<std::int16_t>);
  return 0;
}

// Text accepts signed and unsigned spellings: 4294967295 and -1 both give -1.
int osd_GetInt() {
  Input& in = Lib().in;
  if (in.status < 0) return 0;
  if (in.layout == kXtText)
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(xt::ReadTextInteger()));
  return xt::ReadBinary<std::int32_t>(in);
}

std::int64_t osd_GetCount() {
  Input& in = Lib().in;
  if (in.status < 0) return 0;
  return in.layout == kXtText ? xt::ReadTextInteger() : xt::ReadExtended(in);
}

std::uint64_t osd_GetPointer() {
  Input& in = Lib().in;
  if (in.status < 0) return 0;
  std::int64_t value = osd_GetCount();
  if (in.status < 0) return 0;
  if (value < 0) {
    in.Fail(kXtBadData);
    return 0;
  }
  // Zero is the null reference: it is neither offset nor recorded.
  if (value == 0) return 0;
  // The sum is taken in 64 bits so that passing the 32-bit index range is seen and not wrapped.
  // With offset 100, index 5 becomes 105.
  std::uint64_t index = static_cast<std::uint64_t>(value) + in.index_offset;
  if (index > UINT32_MAX) {
    in.Fail(kXtBadData);
    return 0;
  }
  // Skipped pointers and a node's own index are read through here too, so they are recorded as
  // well.
  xt_record_reference(static_cast<std::uint32_t>(index));
  return index;
}

// Text gives 0 or 1, binary the raw byte. The end of text input fails as bad data like any wrong
// letter.
int osd_GetLogical() {
  Input& in = Lib().in;
  if (in.status < 0) return 0;
  if (in.layout != kXtText) return xt::ReadBinary<std::uint8_t>(in);
  int c = xt::SkipSpace(in);
  if (c == 'T' || c == 't' || c == 'F' || c == 'f') {
    ++in.pos;
    return c == 'T' || c == 't';
  }
  in.Fail(kXtBadData);
  return 0;
}

// Each text element is read by itself, so a "?" fills one element, not a whole vector as in
// `osd_GetVector`.
int osd_GetReals(int n, double* dest) {
  Input& in = Lib().in;
  if (in.status < 0 || n <= 0) return in.status;
  if (in.layout == kXtText) {
    for (int i = 0; i < n && in.status == 0; ++i)
      dest[i] = xt::ReadTextReal(in);
    return in.status;
  }
  if (!xt::CopyBytes(in, dest, sizeof(double) * static_cast<std::size_t>(n))) return in.status;
  if (in.swap) std::transform(dest, dest + n, dest, xt::Swapped<double>);
  return 0;
}

int osd_GetString(int n, char* dest) {
  Input& in = Lib().in;
  if (n < 0) {
    in.Fail(kXtBadData);
    return in.status;
  }
  // Cleared before the status test, so after an earlier error the caller still gets an empty
  // string.
  dest[0] = '\0';
  if (in.status < 0) return in.status;
  if (in.layout == kXtText) return xt::ReadTextString(in, n, dest, true);
  bool ok = xt::CopyBytes(in, dest, static_cast<std::size_t>(n));
  dest[n] = '\0';
  return ok ? 0 : in.status;
}

namespace xt {
// Preamble strings carry no escapes: the schema version is not known while they are read.
int ReadPlainString(int n, char* dest) {
  Input& in = Lib().in;
  dest[0] = '\0';
  if (in.status < 0) return in.status;
  if (in.layout == kXtText) return ReadTextString(in, n, dest, false);
  bool ok = CopyBytes(in, dest, static_cast<std::size_t>(n));
  dest[n] = '\0';
  return ok ? 0 : in.status;
}
}  // namespace xt

int osd_GetChar() {
  Input& in = Lib().in;
  if (in.status < 0) return 0;
  if (in.layout != kXtText) return xt::ReadBinary<std::uint8_t>(in);
  return xt::ReadTextCharacter(in);
}

int osd_GetLetter() {
  Input& in = Lib().in;
  if (in.status < 0) return 0;
  if (in.layout != kXtText) {
    int c = in.Next();
    if (c < 0) in.Fail(kXtInputFailed);
    return c < 0 ? 0 : c;
  }
  int c = xt::SkipSpace(in);
  if (c < 0) {
    in.Fail(kXtBadData);
    return 0;
  }
  ++in.pos;
  return c;
}

void osd_GetVector(double out[3]) {
  Input& in = Lib().in;
  out[0] = osd_GetReal();
  // In text a single "?" covers the whole vector, and reading on would take the next field's
  // values. Binary carries all three reals.
  if (in.layout == kXtText && out[0] == kXtNullReal) {
    out[1] = out[2] = kXtNullReal;
    return;
  }
  out[1] = osd_GetReal();
  out[2] = osd_GetReal();
}

// The result is 0 even after an error; only the status tells.
int xt_get_interval(double out[2]) {
  Input& in = Lib().in;
  out[0] = osd_GetReal();
  if (in.layout == kXtText && out[0] == kXtNullReal) {
    out[1] = kXtNullReal;
    return 0;
  }
  out[1] = osd_GetReal();
  return 0;
}
