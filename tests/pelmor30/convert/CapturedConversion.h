// A conversion for a test, from BeginXtSession to EndXtSession: begun with the given read
// parameters and the test units (millimetres from metres), its error and warning messages
// collected by id, with a stop flag of its own. Ending it (or the object going) also puts back
// the host block that was current before, so that no later test sees its callbacks or its flag.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "base/IoAndProgress.h"
#include "convert/TestHooks.h"
#include "convert/XtConvert.h"
#include "kernel/QxReading.h"

namespace convtest {

class CapturedConversion {
 public:
  // Told of every message after its id is collected: the id, the format and its arguments.
  using Listener = void (*)(const char16_t* id, const char16_t* format, va_list args);

  explicit CapturedConversion(const QxReadParameters* parameters = nullptr, Listener listener = nullptr)
      : former_(CurrentIoAndProgress()) {
    Ids().clear();
    CurrentListener() = listener;
    begun_ = BeginXtSession(parameters);
    io_.error = Capture;
    io_.warning = Capture;
    io_.stopRequest = &stop_;
    Install();
    SetXtUnitsForTest(1000.0, 1.0);
  }
  ~CapturedConversion() { End(); }
  CapturedConversion(const CapturedConversion&) = delete;
  CapturedConversion& operator=(const CapturedConversion&) = delete;

  // What BeginXtSession returned.
  int Begun() const { return begun_; }
  // The block the conversion sees; Install() hands it over again after a change.
  S_io_and_progress& Io() { return io_; }
  void Install() { (void)SetXtIoAndProgress(&io_); }
  void SetStop(std::int32_t stop) { stop_ = stop; }

  void End() {
    if (ended_) return;
    ended_ = true;
    (void)EndXtSession();
    CurrentIoAndProgress() = former_;
    CurrentListener() = nullptr;
  }

  // The ids of the messages sent since the conversion began, in order.
  static const std::vector<std::u16string>& MessageIds() { return Ids(); }
  static int Count(const std::u16string& id) {
    return static_cast<int>(std::count(Ids().begin(), Ids().end(), id));
  }

 private:
  static std::vector<std::u16string>& Ids() {
    static std::vector<std::u16string> ids;
    return ids;
  }
  static Listener& CurrentListener() {
    static Listener listener = nullptr;
    return listener;
  }
  static int Capture(const char16_t* id, const char16_t* format, ...) {
    Ids().emplace_back(id ? id : u"");
    if (CurrentListener() != nullptr) {
      va_list args;
      va_start(args, format);
      CurrentListener()(id, format, args);
      va_end(args);
    }
    return 0;
  }

  S_io_and_progress former_;
  S_io_and_progress io_{};
  std::int32_t stop_ = 0;
  int begun_ = 0;
  bool ended_ = false;
};

}  // namespace convtest
