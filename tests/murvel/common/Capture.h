// Catches what the reader sends to the host's message callbacks, for the time of a test.
#pragma once

#include <string>
#include <vector>

#include "base/IoAndProgress.h"

namespace murveltest {

struct Sent {
  int slot;  // 0 information, 1 error, 2 warning
  std::u16string id;
  std::u16string format;  // as the callback received it
};

// Installs capturing callbacks into CurrentIoAndProgress and restores the former ones.
class CapturedMessages {
 public:
  CapturedMessages();
  ~CapturedMessages();
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  const std::vector<Sent>& Messages() const;
  // The text as a host would show it: the format applied with no arguments.
  static std::u16string Shown(const Sent& sent);

 private:
  S_io_and_progress saved_;
};

}  // namespace murveltest
