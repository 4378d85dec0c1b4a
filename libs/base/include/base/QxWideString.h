// The host kernel's handle of a wide-character string. Its layout is shared with the host:
// one pointer to a representation {UTF-16 text, signed 32-bit reference count}, both taken
// from the process-wide shared allocator so that either side may release a handle.
#pragma once

#include <cstdint>

class TStr;

class QxWideString {
 public:
  struct Rep {
    char16_t* text;          // NUL-terminated UTF-16, owned; null for no text
    std::int32_t references;  // handles sharing this representation
  };

  QxWideString();                         // no text
  explicit QxWideString(const TStr& text);  // the string's UTF-16 form (see the mends)
  explicit QxWideString(const char* ansi);  // bytes in the system's ANSI code page
  explicit QxWideString(const wchar_t* text);
  explicit QxWideString(const char16_t* text);
  static QxWideString FromAutodetectedText(const char* bytes);

  QxWideString(const QxWideString& other);
  QxWideString& operator=(const QxWideString& other);
  ~QxWideString();

  const char16_t* Text() const { return rep_ ? rep_->text : nullptr; }
  Rep* GetRep() const { return rep_; }
  static void FreeRep(Rep* rep);

 private:
  static Rep* NewRep(const char16_t* text, std::size_t length);
  Rep* rep_;
};
static_assert(sizeof(QxWideString) == sizeof(void*));
