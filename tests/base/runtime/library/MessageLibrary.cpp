// A stand-in for the host's message library that the runtime tests load at run time. Built
// twice: with its look-up function, and bare (a library that lacks it).
#include <algorithm>
#include <stdexcept>
#include <string>

#ifndef KALVORN_BARE_MESSAGE_LIBRARY
namespace {
int timesAsked = 0;  // starts again at 0 when the library is loaded afresh
}  // namespace

extern "C" int KalvornTimesAsked() {
  return timesAsked;
}

// Answers "[library] " and the key; u"LIB:NONE" leaves the default, u"LIB:THROW" throws.
extern "C" int VolmOrGetTxt(const char16_t* key, const char16_t* /*defaultText*/, char16_t* buffer,
                            int capacity) {
  ++timesAsked;
  const std::u16string name(key);
  if (name == u"LIB:NONE") return 0;
  if (name == u"LIB:THROW") throw std::runtime_error("the message library failed");
  const std::u16string text = u"[library] " + name;
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
  text.copy(buffer, length);
  buffer[length] = u'\0';
  return 1;
}
#else
extern "C" int KalvornNoMessageFunction() {
  return 0;
}
#endif
