// The conversion's message table: every row reaches the host under its id, at its level, with
// its text.
#include <gtest/gtest.h>

#include <cstdarg>
#include <set>
#include <string>

#include "base/IoAndProgress.h"
#include "convert/Internals.h"

namespace {

struct Sent {
  std::u16string id, format;
  bool error = false;
};
// The callbacks take no context argument, so they pass their message to the test through this one
// static slot.
Sent& LastSent() {
  static Sent sent;
  return sent;
}
// Leaves the variadic arguments unread and keeps the format unexpanded, to compare with the row's
// text.
int CaptureError(const char16_t* id, const char16_t* format, ...) {
  LastSent() = {id, format, true};
  return 0;
}
int CaptureWarning(const char16_t* id, const char16_t* format, ...) {
  LastSent() = {id, format, false};
  return 0;
}

// Widens char by char, which holds for ASCII only.
std::u16string Wide(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(XtMessages, EachRowReachesTheHostAsItsIdLevelAndText) {
  const S_io_and_progress former = CurrentIoAndProgress();
  CurrentIoAndProgress().error = CaptureError;
  CurrentIoAndProgress().warning = CaptureWarning;
  std::set<int> numbers;
  for (const xtconv::XtMessageRow& row : xtconv::kXtMessages) {
    // Compares addresses, so two rows sharing one message would fail here.
    EXPECT_EQ(&xtconv::RowOf(row.message), &row) << row.text;
    EXPECT_TRUE(numbers.insert(row.number).second) << row.text;
    // Without this reset, a message that never arrives would leave the previous row's values to be
    // compared.
    LastSent() = {};
    xtconv::SendXtMessage(row.message);
    EXPECT_EQ(LastSent().id, Wide("XT:R:" + std::to_string(row.hostCode) + ":" + std::to_string(row.number)));
    EXPECT_EQ(LastSent().error, row.error) << row.text;
    EXPECT_EQ(LastSent().format, Wide(row.text));
  }
  // Reached even after a mismatch, since the loop uses EXPECT and not ASSERT.
  CurrentIoAndProgress() = former;
}

}  // namespace
