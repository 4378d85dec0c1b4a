// The host kernel's handle of a wide-character string. Its layout is shared with the host:
// one pointer to a representation {UTF-16 text, signed 32-bit reference count}, both taken
// from the process-wide shared allocator so that either side may release a handle.
//
// A handle without text has a representation whose text is null; a text of length 0 is an
// empty UTF-16 text. Users treat both as empty.
#pragma once

#include <cstddef>
#include <cstdint>

class TStr;

class QxWideString {
 public:
  struct Rep {
    char16_t* text;           // NUL-terminated UTF-16, owned; null for no text
    std::int32_t references;  // handles sharing this representation
  };

  QxWideString();  // no text
  // The string's UTF-16 form; text that is not valid UTF-8 is converted as
  // FromAutodetectedText does. Null for a string without text.
  explicit QxWideString(const TStr& text);
  explicit QxWideString(const char* ansi);  // bytes in the system's ANSI code page
  explicit QxWideString(const wchar_t* text);
  explicit QxWideString(const char16_t* text);
  // 8-bit text of undeclared encoding (detected as TString does).
  static QxWideString FromAutodetectedText(const char* bytes);

  QxWideString(const QxWideString& other);
  QxWideString(QxWideString&& other) noexcept;
  QxWideString& operator=(const QxWideString& other);
  QxWideString& operator=(QxWideString&& other) noexcept;
  ~QxWideString();

  const char16_t* Text() const { return rep_ ? rep_->text : nullptr; }
  Rep* GetRep() const { return rep_; }
  // Frees the text (when not null) and the representation.
  static void FreeRep(Rep* rep);

 private:
  // A new representation with one reference holding a copy of `length` units (no text when
  // `text` is null).
  static Rep* NewRep(const char16_t* text, std::size_t length);
  void Release();

  Rep* rep_;
};
static_assert(sizeof(QxWideString) == sizeof(void*));
