// TString: the string that every part of the library passes around (see TStr.h). Built from
// 8-bit bytes it detects their encoding (UTF-8, ISO-8859-1 or Shift-JIS).
#pragma once

#include <string_view>
#include <vector>

#include "base/QxWideString.h"
#include "base/TStr.h"

class TString : public TStr {
 public:
  TString() = default;
  TString(const TStr& other) : TStr(other) {}  // NOLINT
  TString(const TString& other) = default;
  TString(TString&& other) noexcept = default;
  TString(TStr&& other) noexcept : TStr(std::move(other)) {}  // NOLINT
  // 8-bit text of undeclared encoding, detected.
  TString(const char* bytes) : TStr(bytes, kAutodetectUtf8) {}  // NOLINT
  TString(const char* bytes, const char* encoding) : TStr(bytes, encoding) {}
  TString(const wchar_t* text) : TStr(text) {}   // NOLINT
  TString(const char16_t* text) : TStr(text) {}  // NOLINT
  // The handle's UTF-16 text, such as a path the host passes; no text for a handle without.
  explicit TString(const QxWideString& text) : TStr(text.Text()) {}
  ~TString() override;

  TString& operator=(const TString& other) = default;
  TString& operator=(TString&& other) noexcept = default;
  TString& operator=(const TStr& other) {
    TStr::operator=(other);
    return *this;
  }
  // Stores the bytes unconverted.
  TString& operator=(const char* bytes) {
    TStr::operator=(bytes);
    return *this;
  }

  // The bytes as they are, unconverted, up to the first NUL.
  static TString FromBytes(std::string_view bytes);

  // The pieces between occurrences of `separator`, empty pieces kept, the remainder last; an
  // empty separator gives no piece.
  static std::vector<TString> Split(const char* separator, const TString& text);

  // A text of length 0 that needs no code to run (EmptyTString).
  constexpr explicit TString(EmptyTextTag tag) : TStr(tag) {}
};

// The process-wide empty string (a text of length 0), usable from any static initialiser.
extern const TString EmptyTString;

TString operator+(const TString& left, const TString& right);
TString operator+(const TString& left, char right);
// An empty left side detects the encoding of the right one; otherwise the bytes are appended.
TString operator+(const TString& left, const char* right);
TString operator+(const char* left, const TString& right);
