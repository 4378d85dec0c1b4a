// The string of the whole library: NUL-terminated UTF-8 with its 16-bit forms made on demand
// and cached until the text changes. `TStr` does the work; `TString` (TString.h) adds no data.
//
// A string may have no text at all or a text of length 0; both are empty and compare equal.
// Positions, counts and lengths are byte counts; kNotFound (all bits set) means "not found".
// Only construction from 8-bit bytes detects their encoding; assignment, appending and Format
// store bytes as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/TextEncoding.h"

class TString;

// One cached 16-bit form of a string's text.
class TConvertedString {
 public:
  enum Kind : std::uint32_t {
    kWideChar = 0,  // wchar_t text for the runtime's wide functions (UTF-32 off Windows)
    kUtf16 = 1,     // UTF-16 text for the host kernel
  };

  TConvertedString(std::wstring wide) : kind(kWideChar), wide(std::move(wide)) {}    // NOLINT
  TConvertedString(std::u16string utf16) : kind(kUtf16), utf16(std::move(utf16)) {}  // NOLINT
  virtual ~TConvertedString() = default;

  Kind kind;
  std::wstring wide;     // the form of kind kWideChar
  std::u16string utf16;  // the form of kind kUtf16
  std::unique_ptr<TConvertedString> next;
};

class TStr {
 public:
  static constexpr std::uint64_t kNotFound = ~std::uint64_t{0};

  TStr() = default;
  TStr(const TStr& other);
  TStr(TStr&& other) noexcept;
  // Bytes in `encoding` (kAutodetectUtf8: detected). Null bytes give no text; bytes that
  // cannot be converted are kept unchanged.
  TStr(const char* bytes, const char* encoding);
  TStr(const wchar_t* text);   // NOLINT: null gives no text, as does an unpaired surrogate
  TStr(const char16_t* text);  // NOLINT
  virtual ~TStr();

  // ---- Changing the text (each drops the cached forms) ----

  TStr& operator=(const TStr& other);
  TStr& operator=(TStr&& other) noexcept;
  // A copy of the bytes, unconverted; null or "" leaves the string empty.
  TStr& operator=(const char* bytes);
  TStr& operator+=(const char* bytes);
  TStr& operator+=(const TStr& other);
  TStr& operator+=(char byte);  // the NUL character appends nothing

  // Room for `size` bytes, the terminator included; never shrinks below the text.
  void Reserve(std::uint64_t size);
  void FreeBuffer();
  void Empty();
  // Inserts before `pos` (appends at or past the end); returns the new length, or kNotFound
  // when a string without text is given a null argument.
  std::uint64_t Insert(std::uint64_t pos, const char* bytes);
  TStr& Remove(std::uint64_t pos, std::uint64_t count);
  // Returns the number of bytes removed.
  std::uint64_t Erase(std::uint64_t pos, std::uint64_t count);
  // Returns the number of bytes replaced.
  std::uint64_t Replace(char from, char to);
  std::uint64_t ToBackslashes();
  // Replaces every occurrence of `from` at or after `start`, left to right, in one pass;
  // returns the number of replacements.
  std::uint64_t ReplaceAll(const char* from, const char* to, std::uint64_t start = 0);
  // Lower-cases the ASCII letters (the default locale's byte-wise rule; other bytes stay).
  void MakeLower();
  // Formats with the shared formatter (Format.h: %s 8-bit, %S UTF-16) into 1024 bytes; a
  // result of up to 1023 bytes replaces the text, a longer one leaves it. True when replaced.
  bool Format(const char* format, ...);

  // ---- Reading ----

  bool HasText() const { return hasText_; }
  // The text, or null when there is none.
  const char* GetText() const { return hasText_ ? CStr() : nullptr; }
  // The text, "" when there is none.
  const char* CStr() const { return buffer_ ? buffer_.get() : ""; }
  std::string_view View() const { return std::string_view(CStr(), static_cast<std::size_t>(length_)); }

  bool IsEmpty() const { return length_ == 0; }
  std::uint64_t Length() const { return length_; }
  // The bytes behind the text, terminator included.
  std::uint64_t Capacity() const { return capacity_; }

  bool operator==(const TStr& other) const { return View() == other.View(); }
  bool operator!=(const TStr& other) const { return View() != other.View(); }
  // The bytes as they stand, no conversion; null compares like "".
  bool operator==(const char* bytes) const { return View() == (bytes ? bytes : ""); }
  bool operator!=(const char* bytes) const { return !(*this == bytes); }
  // Unsigned byte order, a prefix before its extensions: the key order of every map.
  bool operator<(const TStr& other) const;
  // -1 without text (also against null), 1 against null, else the sign of the byte order.
  int Compare(const char* bytes) const;

  std::uint64_t Find(char byte, std::uint64_t start = 0) const;
  std::uint64_t Find(const char* bytes, std::uint64_t start = 0) const;
  // The last occurrence before `end` (kNotFound: in the whole text).
  std::uint64_t ReverseFind(char byte, std::uint64_t end = kNotFound) const;
  TString Left(std::uint64_t count) const;
  TString Right(std::uint64_t count) const;
  TString Mid(std::uint64_t start, std::uint64_t count) const;
  // False without text or for an empty prefix.
  bool StartsWith(const TStr& prefix) const;
  // Without leading and trailing Unicode white space; EmptyTString when all is blank.
  TString Trim() const;
  // The decimal number at the start (blanks and a sign allowed); -1 and *ok false without one.
  int ToInt(bool* ok = nullptr) const;

  // The cached 16-bit forms; made at the first request, null without text or when the text
  // cannot be converted.
  const wchar_t* GetWCharString() const;
  const char16_t* GetUtf16String() const;
  void AddConversion(std::unique_ptr<TConvertedString> form) const;
  void ClearConversions() const;

 private:
  // The one place that (re)allocates: a buffer of `size` bytes holding the current text.
  void Regrow(std::uint64_t size);
  void AssignBytes(std::string_view bytes);
  void AppendBytes(std::string_view bytes);
  TString Slice(std::uint64_t start, std::uint64_t count) const;
  const TConvertedString* FindConversion(TConvertedString::Kind kind) const;

  std::unique_ptr<char[]> buffer_;  // NUL-terminated, no NUL inside; null for no text or a
                                    // constant empty one
  std::uint64_t length_ = 0;
  std::uint64_t capacity_ = 0;  // bytes behind buffer_
  bool hasText_ = false;        // false: no text at all
  mutable std::unique_ptr<TConvertedString> conversions_;

 public:
  struct EmptyTextTag {};
  // A text of length 0, constant-initialised (for EmptyTString).
  constexpr explicit TStr(EmptyTextTag) : hasText_(true) {}
};
