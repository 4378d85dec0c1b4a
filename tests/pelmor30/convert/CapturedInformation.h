// Collects what the host's information callback receives while it lives, and puts back the
// callback it took the place of.
#pragma once

#include <cstdarg>
#include <string>

#include "base/IoAndProgress.h"

namespace convtest {

class CapturedInformation {
 public:
  CapturedInformation() : former_(CurrentIoAndProgress().information) {
    Collected().clear();
    CurrentIoAndProgress().information = Capture;
  }
  ~CapturedInformation() { CurrentIoAndProgress().information = former_; }
  CapturedInformation(const CapturedInformation&) = delete;
  CapturedInformation& operator=(const CapturedInformation&) = delete;

  const std::u16string& Text() const { return Collected(); }

 private:
  static std::u16string& Collected() {
    static std::u16string text;
    return text;
  }
  // The callback gets a format ("%s") and the text.
  static int Capture(const char16_t*, ...);

  IoInformationFunction former_;
};

inline int CapturedInformation::Capture(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  Collected() += va_arg(args, const char16_t*);
  va_end(args);
  return 0;
}

}  // namespace convtest
