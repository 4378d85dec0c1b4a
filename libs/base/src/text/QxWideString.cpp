/*
 * Implements a handle to a reference-counted block of UTF-16 text in shared memory. The
 * constructors convert their input to UTF-16 and copy it into a new Rep; copies of a handle share
 * that Rep, and Release frees it with the last one. A Rep whose text is null means no text, while
 * a null rep_ is left by a move or a failed allocation.
 */
#include "base/QxWideString.h"

#include <cstring>
#include <new>
#include <string>

#include "base/TString.h"
#include "platform/Platform.h"

// Length excludes the terminator. Null text gives a Rep without a text block, whereas an empty
// text still gets a block holding one NUL.
QxWideString::Rep* QxWideString::NewRep(const char16_t* text, std::size_t length) {
  auto* rep = static_cast<Rep*>(platform::SharedAlloc(sizeof(Rep)));
  if (!rep) return nullptr;
  rep->references = 1;
  rep->text = nullptr;
  if (text) {
    rep->text = static_cast<char16_t*>(platform::SharedAlloc((length + 1) * sizeof(char16_t)));
    if (!rep->text) {
      // Frees the half-built Rep, so a caller gets either a complete one or null.
      platform::SharedFree(rep);
      return nullptr;
    }
    std::memcpy(rep->text, text, length * sizeof(char16_t));
    rep->text[length] = u'\0';
  }
  return rep;
}

void QxWideString::FreeRep(Rep* rep) {
  if (!rep) return;
  if (rep->text) platform::SharedFree(rep->text);
  platform::SharedFree(rep);
}

QxWideString::QxWideString() : rep_(NewRep(nullptr, 0)) {}

// rep_ must be null before the body runs, because the last branch move-assigns and that calls
// Release on it.
QxWideString::QxWideString(const TStr& text) : rep_(nullptr) {
  if (!text.HasText()) {
    rep_ = NewRep(nullptr, 0);
  } else if (const char16_t* units = text.GetUtf16String()) {
    rep_ = NewRep(units, std::char_traits<char16_t>::length(units));
  } else {
    // Raw 8-bit bytes (names kept as the file stores them): detect their encoding.
    *this = FromAutodetectedText(text.GetText());
  }
}

QxWideString::QxWideString(const char* ansi) : rep_(nullptr) {
  const std::optional<std::u16string> wide =
      ansi ? platform::MultiByteToWide(platform::kCodePageAnsi, ansi) : std::nullopt;
  rep_ = wide ? NewRep(wide->data(), wide->size()) : NewRep(nullptr, 0);
}

QxWideString::QxWideString(const wchar_t* text) : rep_(nullptr) {
  if (!text) {
    rep_ = NewRep(nullptr, 0);
  } else if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
    rep_ = NewRep(reinterpret_cast<const char16_t*>(text), std::char_traits<wchar_t>::length(text));
  } else {
    // The units belong to this local, so NewRep has to copy them before it goes out of scope.
    const TString utf8(text);  // 32-bit code points to UTF-16 through UTF-8
    const char16_t* units = utf8.GetUtf16String();
    rep_ = units ? NewRep(units, std::char_traits<char16_t>::length(units)) : NewRep(nullptr, 0);
  }
}

QxWideString::QxWideString(const char16_t* text)
    : rep_(NewRep(text, text ? std::char_traits<char16_t>::length(text) : 0)) {}

QxWideString QxWideString::FromAutodetectedText(const char* bytes) {
  const TString text(bytes);
  // Starts as a handle without text and is replaced only once the new Rep exists, so a failed
  // conversion or allocation still returns that handle.
  QxWideString handle;
  if (const char16_t* units = text.GetUtf16String()) {
    Rep* rep = NewRep(units, std::char_traits<char16_t>::length(units));
    if (rep) {
      handle.Release();
      handle.rep_ = rep;
    }
  }
  return handle;
}

QxWideString::QxWideString(const QxWideString& other) : rep_(other.rep_) {
  if (rep_) ++rep_->references;
}

QxWideString::QxWideString(QxWideString&& other) noexcept : rep_(other.rep_) {
  other.rep_ = nullptr;
}

QxWideString& QxWideString::operator=(const QxWideString& other) {
  if (this == &other) return *this;
  Rep* shared = other.rep_;
  if (shared) ++shared->references;  // first: both handles may already share it
  Release();
  rep_ = shared;
  return *this;
}

QxWideString& QxWideString::operator=(QxWideString&& other) noexcept {
  if (this != &other) {
    Release();
    rep_ = other.rep_;
    other.rep_ = nullptr;
  }
  return *this;
}

QxWideString::~QxWideString() {
  Release();
}

// Clears rep_ even when other handles keep the Rep alive, so a second call does nothing.
void QxWideString::Release() {
  if (rep_ && --rep_->references == 0) FreeRep(rep_);
  rep_ = nullptr;
}
