/*
 * Keeps a NUL-terminated byte string, normally UTF-8, with wide and UTF-16 forms built on demand
 * and chained behind it. Most changes end in AssignBytes or AppendBytes, which keep length_, the
 * terminator and hasText_ in step; Remove, Replace and MakeLower edit the buffer in place.
 * Changing the text drops the chain, so a pointer from GetWCharString or GetUtf16String must not
 * be kept across a change. hasText_ separates no text from empty text, and capacity_ counts the
 * terminator.
 */
#include "base/TStr.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <utility>

#include "base/Format.h"
#include "base/IntegerScan.h"
#include "base/TString.h"
#include "platform/Unicode.h"

namespace {

constexpr std::size_t kFormatBufferSize = 1024;  // TStr::Format keeps results of up to 1023 bytes

// Unicode White_Space characters; all lie in the Basic Multilingual Plane.
bool IsWideSpace(char16_t unit) {
  return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0x85 || unit == 0xA0 || unit == 0x1680 ||
         (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F ||
         unit == 0x205F || unit == 0x3000;
}

// The wide-character form of UTF-16 text: the same units where wchar_t has 16 bits, code points
// where it has 32.
std::wstring ToWideChars(std::u16string_view utf16) {
  if constexpr (sizeof(wchar_t) == sizeof(char16_t)) return std::wstring(utf16.begin(), utf16.end());
  std::wstring wide;
  // An upper bound: a surrogate pair takes two units here but becomes one 32-bit character.
  wide.reserve(utf16.size());
  for (std::size_t at = 0; at < utf16.size();) {
    wide.push_back(static_cast<wchar_t>(platform::NextUtf16(utf16, at)));  // unpaired surrogates as they are
  }
  return wide;
}

}  // namespace

// Cached forms are not copied; the new object builds its own when asked.
TStr::TStr(const TStr& other) {
  if (other.hasText_) AssignBytes(other.View());
}

// The lengths and the flag are reset by hand so that they agree with the buffer pointer, which the
// move leaves null. Cached forms move along with the text they belong to.
TStr::TStr(TStr&& other) noexcept
    : buffer_(std::move(other.buffer_)),
      length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      hasText_(std::exchange(other.hasText_, false)),
      conversions_(std::move(other.conversions_)) {}

TStr::TStr(const char* bytes, const char* encoding) {
  if (!bytes) return;
  const std::size_t length = std::strlen(bytes);
  std::string converted;
  // The length passed includes the terminator. When conversion fails the raw bytes are kept, so
  // the stored text is not guaranteed to be UTF-8 and later conversions can fail. Empty input
  // skips the converter but still counts as text.
  if (length > 0 && CodePageConverter("UTF-8", encoding, bytes, length + 1, converted) == 0) {
    AssignBytes(std::string_view(converted.c_str()));  // up to the converted terminator
  } else {
    AssignBytes(std::string_view(bytes, length));
  }
}

TStr::TStr(const wchar_t* text) {
  if (!text) return;
  std::optional<std::string> utf8 = WideToUtf8(text);
  if (utf8) AssignBytes(*utf8);
  AddConversion(std::make_unique<TConvertedString>(std::wstring(text)));  // after: assigning drops forms
}

TStr::TStr(const char16_t* text) {
  if (!text) return;
  std::optional<std::string> utf8 = Utf16ToUtf8(text);
  if (utf8) AssignBytes(*utf8);
  AddConversion(std::make_unique<TConvertedString>(std::u16string(text)));
}

TStr::~TStr() {
  ClearConversions();
}

// ---- Changing the text ----------------------------------------------------------------

void TStr::Regrow(std::uint64_t size) {
  size = std::max(size, length_ + 1);  // never below the text
  // Only the capacity changes here, so cached forms stay valid and hasText_ is left as it was.
  auto grown = std::make_unique<char[]>(static_cast<std::size_t>(size));
  if (buffer_) std::memcpy(grown.get(), buffer_.get(), static_cast<std::size_t>(length_));
  grown[static_cast<std::size_t>(length_)] = '\0';
  buffer_ = std::move(grown);
  capacity_ = size;
}

void TStr::AssignBytes(std::string_view bytes) {
  ClearConversions();
  // The extra byte is for the terminator. With no buffer capacity_ is 0, so even empty bytes
  // allocate one and the terminator write below has a place to go. A larger buffer is kept for
  // shorter text.
  if (bytes.size() + 1 > capacity_) {
    // A new buffer first: the bytes may lie inside the old one.
    auto fresh = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(fresh.get(), bytes.data(), bytes.size());
    buffer_ = std::move(fresh);
    capacity_ = bytes.size() + 1;
  } else if (!bytes.empty()) {
    // The source may overlap the destination when a piece of our own text is assigned, which
    // memcpy does not allow.
    std::memmove(buffer_.get(), bytes.data(), bytes.size());
  }
  length_ = bytes.size();
  buffer_[static_cast<std::size_t>(length_)] = '\0';
  hasText_ = true;
}

void TStr::AppendBytes(std::string_view bytes) {
  ClearConversions();
  const std::uint64_t needed = length_ + bytes.size() + 1;
  if (needed > capacity_) {
    // Geometric growth keeps repeated appends linear. The old buffer outlives the copy, so the
    // bytes may come from our own text.
    const std::uint64_t size = std::max(needed, capacity_ * 2);
    // With 10 bytes of text in a capacity of 11, appending 5 needs 16 bytes and allocates 22.
    auto grown = std::make_unique<char[]>(static_cast<std::size_t>(size));
    if (buffer_) std::memcpy(grown.get(), buffer_.get(), static_cast<std::size_t>(length_));
    std::memcpy(grown.get() + length_, bytes.data(), bytes.size());
    buffer_ = std::move(grown);
    capacity_ = size;
  } else {
    std::memmove(buffer_.get() + length_, bytes.data(), bytes.size());
  }
  length_ += bytes.size();
  buffer_[static_cast<std::size_t>(length_)] = '\0';
  hasText_ = true;
}

TStr& TStr::operator=(const TStr& other) {
  // Goes through the C string, so the copy ends at the first NUL and takes none of the cached
  // forms.
  if (this != &other) *this = other.GetText();
  return *this;
}

TStr& TStr::operator=(TStr&& other) noexcept {
  if (this == &other) return *this;
  ClearConversions();
  buffer_ = std::move(other.buffer_);
  length_ = std::exchange(other.length_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  hasText_ = std::exchange(other.hasText_, false);
  conversions_ = std::move(other.conversions_);
  return *this;
}

// Null leaves the object without text and frees the buffer; "" leaves it with empty text and a
// buffer.
TStr& TStr::operator=(const char* bytes) {
  if (!bytes) {
    Empty();
  } else {
    AssignBytes(bytes);
  }
  return *this;
}

TStr& TStr::operator+=(const char* bytes) {
  // Appending null or "" changes nothing: cached forms survive, and an object without text does
  // not gain empty text.
  if (bytes && *bytes) AppendBytes(bytes);
  return *this;
}

TStr& TStr::operator+=(const TStr& other) {
  return *this += other.GetText();
}

TStr& TStr::operator+=(char byte) {
  if (byte != '\0') AppendBytes(std::string_view(&byte, 1));
  return *this;
}

void TStr::Reserve(std::uint64_t size) {
  // The size counts the terminator, so room for 10 bytes of text takes a request of 11. It never
  // shrinks the buffer.
  if (size > capacity_) Regrow(size);
}

void TStr::FreeBuffer() {
  ClearConversions();
  buffer_.reset();
  length_ = capacity_ = 0;
  hasText_ = false;
}

void TStr::Empty() {
  FreeBuffer();
}

// Returns the resulting length, not a position. Without existing text pos is ignored and the bytes
// become the text; a pos past the end appends.
std::uint64_t TStr::Insert(std::uint64_t pos, const char* bytes) {
  if (!hasText_) {
    if (!bytes) return kNotFound;
    AssignBytes(bytes);
    return length_;
  }
  if (!bytes || !*bytes) return length_;
  const std::string_view text = View();
  const auto at = static_cast<std::size_t>(std::min(pos, length_));
  std::string joined;  // built apart: the bytes may lie inside our own text
  joined.reserve(text.size() + std::strlen(bytes));
  joined.append(text.substr(0, at)).append(bytes).append(text.substr(at));
  AssignBytes(joined);
  return length_;
}

TStr& TStr::Remove(std::uint64_t pos, std::uint64_t count) {
  if (!hasText_ || pos >= length_ || count == 0) return *this;
  ClearConversions();
  // Compares against the remaining length instead of adding pos and count, which could overflow
  // for a huge count. Removing 2 bytes at 1 from "abcdef" moves "def" down and leaves "adef".
  if (count < length_ - pos) {
    char* text = buffer_.get();
    std::memmove(text + pos, text + pos + count, static_cast<std::size_t>(length_ - pos - count));
    length_ -= count;
  } else {
    length_ = pos;
  }
  buffer_[static_cast<std::size_t>(length_)] = '\0';
  return *this;
}

std::uint64_t TStr::Erase(std::uint64_t pos, std::uint64_t count) {
  if (!hasText_ || count == 0 || pos >= length_) return 0;
  // Clamped first, so that the returned count is what Remove really takes out.
  const std::uint64_t removed = std::min(count, length_ - pos);
  Remove(pos, removed);
  return removed;
}

std::uint64_t TStr::Replace(char from, char to) {
  if (from == '\0' || length_ == 0) return 0;
  char* begin = buffer_.get();
  char* end = begin + length_;
  // Counted before the edit, so the result covers every match even when a NUL cuts the text:
  // replacing '/' by NUL in "a/b/c" returns 2 and leaves "a".
  const auto count = static_cast<std::uint64_t>(std::count(begin, end, from));
  if (count == 0) return 0;
  ClearConversions();
  if (to == '\0') {
    length_ = static_cast<std::uint64_t>(std::find(begin, end, from) - begin);  // a NUL ends the text
    buffer_[static_cast<std::size_t>(length_)] = '\0';
  } else {
    std::replace(begin, end, from, to);
  }
  return count;
}

std::uint64_t TStr::ToBackslashes() {
  return Replace('/', '\\');
}

std::uint64_t TStr::ReplaceAll(const char* from, const char* to, std::uint64_t start) {
  // An empty needle is refused here, since it would match without moving the search forward.
  if (!hasText_ || !from || !*from || start >= length_) return 0;
  const std::string_view text = View();
  const std::string_view needle(from);
  const std::string_view replacement(to ? to : "");
  std::size_t found = text.find(needle, static_cast<std::size_t>(start));
  if (found == std::string_view::npos) return 0;
  std::string result(text.substr(0, found));
  std::uint64_t count = 0;
  std::size_t done = found;
  while (found != std::string_view::npos) {
    result.append(text.substr(done, found - done)).append(replacement);
    // The search resumes after the match in the old text, so matches do not overlap and inserted
    // text is not searched again. Replacing "aa" by "b" in "aaa" gives "ba" with a count of 1.
    done = found + needle.size();
    ++count;
    found = text.find(needle, done);
  }
  result.append(text.substr(done));
  // The result is built apart because text, and possibly the needle and replacement, point into
  // the buffer being overwritten.
  AssignBytes(result);
  return count;
}

void TStr::MakeLower() {
  ClearConversions();
  for (char* c = buffer_.get(); c && *c; ++c) {
    if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
  }
}

bool TStr::Format(const char* format, ...) {
  char buffer[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  // Formatting into a local buffer lets the arguments point into this object's own text, and
  // leaves that text untouched on failure. The returned length is that of the whole result even
  // when the output was cut, which is how the next check detects an overflow.
  const int length = FormatTextV(buffer, format, args);
  va_end(args);
  if (length < 0 || static_cast<std::size_t>(length) >= kFormatBufferSize) return false;
  AssignBytes(std::string_view(buffer));  // a %c of NUL ends the text there
  return true;
}

// ---- Reading --------------------------------------------------------------------------

bool TStr::operator<(const TStr& other) const {
  return View() < other.View();  // char_traits<char> compares as unsigned char
}

int TStr::Compare(const char* bytes) const {
  // No text orders before everything, even before a null argument; a null argument orders before
  // any text.
  if (!hasText_) return -1;
  if (!bytes) return 1;
  const int order = View().compare(bytes);
  return (order > 0) - (order < 0);
}

std::uint64_t TStr::Find(char byte, std::uint64_t start) const {
  if (!hasText_ || byte == '\0' || start >= length_) return kNotFound;
  const std::size_t at = View().find(byte, static_cast<std::size_t>(start));
  return at == std::string_view::npos ? kNotFound : at;
}

std::uint64_t TStr::Find(const char* bytes, std::uint64_t start) const {
  // An empty needle matches at start, provided start lies inside the text.
  if (!hasText_ || !bytes || start >= length_) return kNotFound;
  const std::size_t at = View().find(bytes, static_cast<std::size_t>(start));
  return at == std::string_view::npos ? kNotFound : at;
}

std::uint64_t TStr::ReverseFind(char byte, std::uint64_t end) const {
  if (!hasText_ || byte == '\0') return kNotFound;
  std::size_t at = std::string_view::npos;
  if (end >= length_) {
    at = View().rfind(byte);
  } else if (end > 0) {
    // The end is exclusive while rfind takes the last index to try, hence the minus one. In
    // "a/b/c" with end 3, a search for '/' tries indexes 2 down to 0 and returns 1.
    at = View().rfind(byte, static_cast<std::size_t>(end - 1));
  }
  return at == std::string_view::npos ? kNotFound : at;
}

TString TStr::Slice(std::uint64_t start, std::uint64_t count) const {
  TString piece;
  // substr throws when start lies beyond the text, so callers check the range first; count may run
  // past the end.
  piece.AssignBytes(View().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
  return piece;
}

TString TStr::Left(std::uint64_t count) const {
  // Copying the whole object, not slicing it, keeps the no-text state, which Slice would turn into
  // empty text.
  return count >= length_ ? TString(*this) : Slice(0, count);
}

TString TStr::Right(std::uint64_t count) const {
  return count >= length_ ? TString(*this) : Slice(length_ - count, count);
}

TString TStr::Mid(std::uint64_t start, std::uint64_t count) const {
  return start >= length_ ? EmptyTString : Slice(start, count);
}

bool TStr::StartsWith(const TStr& prefix) const {
  // An empty prefix matches nothing, unlike in the standard starts_with.
  return hasText_ && !prefix.IsEmpty() && View().starts_with(prefix.View());
}

TString TStr::Trim() const {
  // Works on the UTF-16 form, so that spaces outside ASCII are single units to test. Text that
  // cannot be converted is returned unchanged.
  const char16_t* units = hasText_ ? GetUtf16String() : nullptr;
  if (!units || !*units) return TString(*this);
  const std::u16string_view form(units);
  std::size_t first = 0;
  while (first < form.size() && IsWideSpace(form[first])) {
    ++first;
  }
  if (first == form.size()) return EmptyTString;
  std::size_t last = form.size();
  // Needs no lower bound: the unit at first is known not to be a space and stops the loop.
  while (IsWideSpace(form[last - 1])) {
    --last;
  }
  if (first == 0 && last == form.size()) return TString(*this);
  return TString(std::u16string(form.substr(first, last - first)).c_str());
}

int TStr::ToInt(bool* ok) const {
  if (ok) *ok = false;
  const LeadingInteger number = ScanLeadingInteger(View(), IntegerRadix::kDecimal);
  // The text "-1" also returns -1, so only ok tells it from a failure.
  if (number.digits == 0) return -1;
  if (ok) *ok = true;
  // Out of range saturates, as the runtime's conversion does.
  constexpr std::int64_t kMax = std::numeric_limits<int>::max();
  // Only the positive side is clamped here; the negative side relies on the limit the scan puts on
  // magnitude.
  return static_cast<int>(number.negative ? -number.magnitude : std::min(number.magnitude, kMax));
}

// ---- Cached forms ---------------------------------------------------------------------

const TConvertedString* TStr::FindConversion(TConvertedString::Kind kind) const {
  for (const TConvertedString* form = conversions_.get(); form; form = form->next.get()) {
    if (form->kind == kind) return form;
  }
  return nullptr;
}

const wchar_t* TStr::GetWCharString() const {
  if (!hasText_) return nullptr;
  // An object built from wide text finds the form its constructor stored, and so skips the
  // conversion.
  if (const TConvertedString* form = FindConversion(TConvertedString::kWideChar)) return form->wide.c_str();
  std::string bytes;
  if (CodePageConverter(kUcs2Internal, "UTF-8", CStr(), length_ + 1, bytes) != 0) return nullptr;
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  units.resize(std::u16string_view(units.c_str()).size());  // up to the converted terminator
  auto form = std::make_unique<TConvertedString>(ToWideChars(units));
  // Taken before the move below, and still valid after it, because only ownership of the heap
  // object changes hands.
  const wchar_t* result = form->wide.c_str();
  AddConversion(std::move(form));
  return result;
}

const char16_t* TStr::GetUtf16String() const {
  if (!hasText_) return nullptr;
  if (const TConvertedString* form = FindConversion(TConvertedString::kUtf16)) return form->utf16.c_str();
  // Conversion fails for bytes that are not valid UTF-8. Nothing is cached then, so the next call
  // tries again.
  std::optional<std::u16string> units = Utf8ToUtf16(CStr());
  if (!units) return nullptr;
  auto form = std::make_unique<TConvertedString>(std::move(*units));
  const char16_t* result = form->utf16.c_str();
  AddConversion(std::move(form));
  return result;
}

// Const because readers fill the cache, so even calls that only read can change conversions_. New
// forms go to the end of the chain, and FindConversion returns the earliest of a kind.
void TStr::AddConversion(std::unique_ptr<TConvertedString> form) const {
  std::unique_ptr<TConvertedString>* slot = &conversions_;
  while (*slot) {
    slot = &(*slot)->next;
  }
  *slot = std::move(form);
}

void TStr::ClearConversions() const {
  // One by one, so that a long chain never recurses.
  while (conversions_) {
    // The move detaches the rest of the chain from the first node before that node is destroyed.
    conversions_ = std::move(conversions_->next);
  }
}
