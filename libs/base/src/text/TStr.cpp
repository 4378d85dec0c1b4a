#include "base/TStr.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <limits>

#include "base/Format.h"
#include "base/TString.h"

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
  std::wstring wide;
  wide.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    std::uint32_t unit = utf16[i];
    if constexpr (sizeof(wchar_t) == 4) {
      if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
          utf16[i + 1] <= 0xDFFF) {
        unit = (((unit & 0x3FF) << 10) | (utf16[++i] & 0x3FF)) + 0x10000;
      }
    }
    wide.push_back(static_cast<wchar_t>(unit));
  }
  return wide;
}

}  // namespace

TStr::TStr(const TStr& other) : text_(other.text_), hasText_(other.hasText_) {}

TStr::TStr(TStr&& other) noexcept
    : text_(std::move(other.text_)), hasText_(other.hasText_), conversions_(std::move(other.conversions_)) {
  other.text_.clear();
  other.hasText_ = false;
}

TStr::TStr(const char* bytes, const char* encoding) {
  if (!bytes) return;
  const std::size_t length = std::strlen(bytes);
  std::string converted;
  if (length > 0 && CodePageConverter("UTF-8", encoding, bytes, length + 1, converted) == 0) {
    converted.resize(std::strlen(converted.c_str()));  // up to the converted terminator
    text_ = std::move(converted);
    hasText_ = true;
  } else {
    AssignBytes(std::string_view(bytes, length));
  }
}

TStr::TStr(const wchar_t* text) {
  if (!text) return;
  AddConversion(std::make_unique<TConvertedString>(std::wstring(text)));
  if (std::optional<std::string> utf8 = WideToUtf8(text)) {
    text_ = std::move(*utf8);
    hasText_ = true;
  }
}

TStr::TStr(const char16_t* text) {
  if (!text) return;
  AddConversion(std::make_unique<TConvertedString>(std::u16string(text)));
  if (std::optional<std::string> utf8 = Utf16ToUtf8(text)) {
    text_ = std::move(*utf8);
    hasText_ = true;
  }
}

TStr::~TStr() {
  ClearConversions();
}

// ---- Changing the text ----------------------------------------------------------------

void TStr::AssignBytes(std::string_view bytes) {
  ClearConversions();
  std::string copy(bytes);  // the bytes may lie inside our own text
  text_.swap(copy);
  hasText_ = true;
}

TStr& TStr::operator=(const TStr& other) {
  if (this != &other) *this = other.GetText();
  return *this;
}

TStr& TStr::operator=(TStr&& other) noexcept {
  if (this == &other) return *this;
  ClearConversions();
  text_ = std::move(other.text_);
  hasText_ = other.hasText_;
  conversions_ = std::move(other.conversions_);
  other.text_.clear();
  other.hasText_ = false;
  return *this;
}

TStr& TStr::operator=(const char* bytes) {
  if (!bytes) {
    Empty();
  } else {
    AssignBytes(bytes);
  }
  return *this;
}

TStr& TStr::operator+=(const char* bytes) {
  if (!bytes || !*bytes) return *this;
  ClearConversions();
  const std::string_view add(bytes);
  if (add.data() >= text_.data() && add.data() < text_.data() + text_.size()) {
    const std::string copy(add);  // a part of our own text, as it was
    text_ += copy;
  } else {
    text_ += add;
  }
  hasText_ = true;
  return *this;
}

TStr& TStr::operator+=(const TStr& other) {
  return *this += other.GetText();
}

TStr& TStr::operator+=(char byte) {
  if (byte == '\0') return *this;
  ClearConversions();
  text_.push_back(byte);
  hasText_ = true;
  return *this;
}

void TStr::Reserve(std::uint64_t size) {
  if (size > text_.size() + 1) text_.reserve(static_cast<std::size_t>(size - 1));
}

void TStr::FreeBuffer() {
  ClearConversions();
  std::string().swap(text_);
  hasText_ = false;
}

void TStr::Empty() {
  FreeBuffer();
}

std::uint64_t TStr::Insert(std::uint64_t pos, const char* bytes) {
  if (!hasText_) {
    if (!bytes) return kNotFound;
    AssignBytes(bytes);
    return text_.size();
  }
  if (!bytes || !*bytes) return text_.size();
  const std::string add(bytes);  // may lie inside our own text
  ClearConversions();
  text_.insert(static_cast<std::size_t>(std::min<std::uint64_t>(pos, text_.size())), add);
  return text_.size();
}

TStr& TStr::Remove(std::uint64_t pos, std::uint64_t count) {
  if (!hasText_ || pos >= text_.size() || count == 0) return *this;
  ClearConversions();
  if (count >= text_.size() - pos) {
    text_.resize(static_cast<std::size_t>(pos));
  } else {
    text_.erase(static_cast<std::size_t>(pos), static_cast<std::size_t>(count));
  }
  return *this;
}

std::uint64_t TStr::Erase(std::uint64_t pos, std::uint64_t count) {
  if (!hasText_ || count == 0 || pos >= text_.size()) return 0;
  const std::uint64_t removed = std::min<std::uint64_t>(count, text_.size() - pos);
  Remove(pos, removed);
  return removed;
}

std::uint64_t TStr::Replace(char from, char to) {
  if (from == '\0') return 0;
  const auto count = static_cast<std::uint64_t>(std::count(text_.begin(), text_.end(), from));
  if (count == 0) return 0;
  ClearConversions();
  if (to == '\0') {
    text_.resize(text_.find(from));  // a NUL ends the text at the first replaced byte
  } else {
    std::replace(text_.begin(), text_.end(), from, to);
  }
  return count;
}

std::uint64_t TStr::ToBackslashes() {
  return Replace('/', '\\');
}

std::uint64_t TStr::ReplaceAll(const char* from, const char* to, std::uint64_t start) {
  if (!hasText_ || !from || !*from || start >= text_.size()) return 0;
  const std::string_view needle(from);
  const std::string_view replacement(to ? to : "");
  std::size_t found = text_.find(needle, static_cast<std::size_t>(start));
  if (found == std::string::npos) return 0;
  std::string result(text_, 0, found);
  std::uint64_t count = 0;
  std::size_t done = found;
  while (found != std::string::npos) {
    result.append(text_, done, found - done).append(replacement);
    done = found + needle.size();
    ++count;
    found = text_.find(needle, done);
  }
  result.append(text_, done);
  AssignBytes(result);
  return count;
}

void TStr::MakeLower() {
  ClearConversions();
  for (char& c : text_) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

bool TStr::Format(const char* format, ...) {
  char buffer[kFormatBufferSize];
  va_list args;
  va_start(args, format);
  const int length = FormatTextV(buffer, format, args);
  va_end(args);
  if (length < 0 || static_cast<std::size_t>(length) >= kFormatBufferSize) return false;
  AssignBytes(std::string_view(buffer));  // a %c of NUL ends the text there
  return true;
}

// ---- Reading --------------------------------------------------------------------------

bool TStr::operator<(const TStr& other) const {
  return text_ < other.text_;
}  // unsigned char order

int TStr::Compare(const char* bytes) const {
  if (!hasText_) return -1;
  if (!bytes) return 1;
  const int order = text_.compare(bytes);
  return (order > 0) - (order < 0);
}

std::uint64_t TStr::Find(char byte, std::uint64_t start) const {
  if (!hasText_ || byte == '\0' || start >= text_.size()) return kNotFound;
  const std::size_t at = text_.find(byte, static_cast<std::size_t>(start));
  return at == std::string::npos ? kNotFound : at;
}

std::uint64_t TStr::Find(const char* bytes, std::uint64_t start) const {
  if (!hasText_ || !bytes || start >= text_.size()) return kNotFound;
  const std::size_t at = text_.find(bytes, static_cast<std::size_t>(start));
  return at == std::string::npos ? kNotFound : at;
}

std::uint64_t TStr::ReverseFind(char byte, std::uint64_t end) const {
  if (!hasText_ || byte == '\0') return kNotFound;
  std::size_t at = std::string::npos;
  if (end >= text_.size()) {
    at = text_.rfind(byte);
  } else if (end > 0) {
    at = text_.rfind(byte, static_cast<std::size_t>(end - 1));
  }
  return at == std::string::npos ? kNotFound : at;
}

TString TStr::Slice(std::uint64_t start, std::uint64_t count) const {
  TString piece;
  piece.AssignBytes(
      std::string_view(text_).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
  return piece;
}

TString TStr::Left(std::uint64_t count) const {
  return count >= text_.size() ? TString(*this) : Slice(0, count);
}

TString TStr::Right(std::uint64_t count) const {
  return count >= text_.size() ? TString(*this) : Slice(text_.size() - count, count);
}

TString TStr::Mid(std::uint64_t start, std::uint64_t count) const {
  return start >= text_.size() ? EmptyTString : Slice(start, count);
}

bool TStr::StartsWith(const TStr& prefix) const {
  return hasText_ && !prefix.IsEmpty() && text_.starts_with(prefix.text_);
}

TString TStr::Trim() const {
  const char16_t* units = hasText_ ? GetUtf16String() : nullptr;
  if (!units || !*units) return TString(*this);
  const std::u16string_view form(units);
  std::size_t first = 0;
  while (first < form.size() && IsWideSpace(form[first]))
    ++first;
  if (first == form.size()) return EmptyTString;
  std::size_t last = form.size();
  while (IsWideSpace(form[last - 1]))
    --last;
  if (first == 0 && last == form.size()) return TString(*this);
  return TString(std::u16string(form.substr(first, last - first)).c_str());
}

int TStr::ToInt(bool* ok) const {
  if (ok) *ok = false;
  std::size_t i = 0;
  while (i < text_.size() && std::isspace(static_cast<unsigned char>(text_[i])))
    ++i;
  bool negative = false;
  if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) negative = text_[i++] == '-';
  if (i >= text_.size() || text_[i] < '0' || text_[i] > '9') return -1;
  // Out of range saturates, as the runtime's conversion does.
  constexpr long long kLimit = std::numeric_limits<int>::max() + 1LL;
  long long value = 0;
  for (; i < text_.size() && text_[i] >= '0' && text_[i] <= '9'; ++i) {
    value = std::min(value * 10 + (text_[i] - '0'), kLimit);
  }
  if (ok) *ok = true;
  if (negative) return static_cast<int>(-value);
  return static_cast<int>(std::min<long long>(value, std::numeric_limits<int>::max()));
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
  if (const TConvertedString* form = FindConversion(TConvertedString::kWideChar)) return form->wide.c_str();
  std::string bytes;
  if (CodePageConverter(kUcs2Internal, "UTF-8", text_.c_str(), text_.size() + 1, bytes) != 0) return nullptr;
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  units.resize(std::u16string_view(units.c_str()).size());  // up to the converted terminator
  auto form = std::make_unique<TConvertedString>(ToWideChars(units));
  const wchar_t* result = form->wide.c_str();
  AddConversion(std::move(form));
  return result;
}

const char16_t* TStr::GetUtf16String() const {
  if (!hasText_) return nullptr;
  if (const TConvertedString* form = FindConversion(TConvertedString::kUtf16)) return form->utf16.c_str();
  std::optional<std::u16string> units = Utf8ToUtf16(text_.c_str());
  if (!units) return nullptr;
  auto form = std::make_unique<TConvertedString>(std::move(*units));
  const char16_t* result = form->utf16.c_str();
  AddConversion(std::move(form));
  return result;
}

void TStr::AddConversion(std::unique_ptr<TConvertedString> form) const {
  std::unique_ptr<TConvertedString>* slot = &conversions_;
  while (*slot)
    slot = &(*slot)->next;
  *slot = std::move(form);
}

void TStr::ClearConversions() const {
  // One by one, so that a long chain never recurses.
  while (conversions_)
    conversions_ = std::move(conversions_->next);
}
