/*
 * Checks how an error code is judged and described: success depends on the number below the
 * category byte, and the text is looked up by code.
 */
#include "base/TError.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct MessageCase {
  std::uint32_t code;
  bool ok;
  const char* text;
};

// 0x1A000002 gets the text of plain 2, whereas 0x0F00001A has a text of its own that plain 26
// lacks. Gaps such as 0x0F00001B give the unmanaged text.
TEST(TError, SuccessTestsTheNumberAndTextsFollowTheTable) {
  const MessageCase cases[] = {
      {0, true, "Success"},
      {0x1A000000, true, "Success"},  // a category alone is no failure
      {0xFFFFFFFF, false, "Unmanaged error code"},
      {0x1A000002, false, "End of archive"},  // base text whatever the category
      {4, false, "Not implemented"},
      {14, false, "Not implemented"},
      {25, false, "Laola directory doesn't exists"},
      {26, false, "Unmanaged error code"},
      {0x0F00001A, false, "This method does not support this version of the SolidWorks format."},
      {0x0F000027, false, "No config data was found."},
      {0x0F00001B, false, "Unmanaged error code"},
      {0x0F000021, false, "Unmanaged error code"},
      {0x0F000026, false, "Unmanaged error code"},
  };
  for (const MessageCase& c : cases) {
    TError error(c.code);
    EXPECT_EQ(error.IsOk(), c.ok) << std::hex << c.code;
    EXPECT_STREQ(error.GetMessage(), c.text) << std::hex << c.code;
  }
}

TEST(TError, InequalityComparesAllBits) {
  TError error(0x1A000002);
  EXPECT_TRUE(error != 2u);
  EXPECT_FALSE(error != 0x1A000002u);
  // Assigning a number replaces the whole code, so the category 0x1A is gone too.
  error = 2u;
  EXPECT_EQ(error.GetCode(), 2u);
}

}  // namespace
