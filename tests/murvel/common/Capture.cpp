/*
 * Swaps the host's message callbacks for recording ones and restores the former set on
 * destruction. The callbacks are plain functions with no context pointer, so all records go into
 * one static store. Each new capture empties that store, so a nested one discards what the outer
 * had recorded.
 */
#include "Capture.h"

namespace murveltest {
namespace {

std::vector<Sent>& Store() {
  static std::vector<Sent> sent;
  return sent;
}

int Information(const char16_t* format, ...) {
  Store().push_back({0, u"", format ? format : u""});
  return 0;
}
int Error(const char16_t* id, const char16_t* format, ...) {
  Store().push_back({1, id ? id : u"", format ? format : u""});
  return 0;
}
int Warning(const char16_t* id, const char16_t* format, ...) {
  Store().push_back({2, id ? id : u"", format ? format : u""});
  return 0;
}

}  // namespace

CapturedMessages::CapturedMessages() : saved_(CurrentIoAndProgress()) {
  Store().clear();
  CurrentIoAndProgress().information = &Information;
  CurrentIoAndProgress().error = &Error;
  CurrentIoAndProgress().warning = &Warning;
}

CapturedMessages::~CapturedMessages() {
  CurrentIoAndProgress() = saved_;
}

const std::vector<Sent>& CapturedMessages::Messages() const {
  return Store();
}

std::u16string CapturedMessages::Shown(const Sent& sent) {
  std::u16string out;
  for (std::size_t i = 0; i < sent.format.size(); ++i) {
    out.push_back(sent.format[i]);
    // Skips the second sign of a pair, so "50%% done" shows as "50% done"; a single sign is kept
    // as written.
    if (sent.format[i] == u'%' && i + 1 < sent.format.size() && sent.format[i + 1] == u'%') ++i;
  }
  return out;
}

}  // namespace murveltest
