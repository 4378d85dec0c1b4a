// Libraries loaded at run time, the environment, shared memory, the message box and
// debugger output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Platform.h"
#include "platform/TestHooks.h"

namespace {

TEST(Library, LoadsAndFindsExports) {
  auto library = platform::Library::Open(KALVORN_TEST_LIBRARY);
  ASSERT_TRUE(library) << platform::LastSystemErrorText();
  using Twice = int (*)(int);
  auto twice = reinterpret_cast<Twice>(library->Symbol("KalvornTestTwice"));
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(library->Symbol("KalvornTestMissing"), nullptr);
  EXPECT_EQ(library->Symbol(nullptr), nullptr);

  using ByOrdinal = int (*)();
  auto byOrdinal = reinterpret_cast<ByOrdinal>(library->Ordinal(42));
  if (platform::kWindows) {
    ASSERT_TRUE(byOrdinal);
    EXPECT_EQ(byOrdinal(), 42);
    EXPECT_EQ(library->Symbol("KalvornTestByOrdinal"), nullptr);  // it has no name
    EXPECT_EQ(reinterpret_cast<Twice>(library->Ordinal(1)), twice);
    EXPECT_EQ(library->Ordinal(43), nullptr);
  } else {
    EXPECT_EQ(byOrdinal, nullptr);
  }
}

TEST(Library, PathsWithBackslashesLoad) {
  std::string path = KALVORN_TEST_LIBRARY;
  std::replace(path.begin(), path.end(), '/', '\\');
  EXPECT_TRUE(platform::Library::Open(path)) << path << ": " << platform::LastSystemErrorText();
}

TEST(Library, FailureHasTheSystemsText) {
  EXPECT_FALSE(platform::Library::Open(""));
  EXPECT_FALSE(platform::Library::Open("kalvorn-no-such-library-here"));
  EXPECT_FALSE(platform::LastSystemErrorText().empty());
}

TEST(Environment, LiveVariables) {
  // The name under which the host publishes its registry of open files holds "::".
  const char* name = "VEXO::TFileUtils::AutoCloseSection";
  int registry = 0;
  char address[64];
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(&registry));
  ASSERT_TRUE(platform::SetEnvironment(name, address));
  const auto value = platform::GetEnvironment(name);
  ASSERT_TRUE(value);
  void* back = nullptr;
  ASSERT_EQ(std::sscanf(value->c_str(), "%p", &back), 1);
  EXPECT_EQ(back, &registry);

  ASSERT_TRUE(platform::SetEnvironment(name, ""));
  EXPECT_EQ(platform::GetEnvironment(name), "");
  ASSERT_TRUE(platform::SetEnvironment(name, "caf\xC3\xA9"));
  EXPECT_EQ(platform::GetEnvironment(name), "caf\xC3\xA9");
  ASSERT_TRUE(platform::UnsetEnvironment(name));
  EXPECT_EQ(platform::GetEnvironment(name), std::nullopt);
}

TEST(Environment, SnapshotIsTakenAtLoad) {
  ASSERT_TRUE(platform::SetEnvironment("KALVORN_PLATFORM_TEST_LATE", "1"));
  const auto& pairs = platform::EnvironmentAtLoad();
  const auto named = [&](std::string_view name) {
    return std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == name; });
  };
  EXPECT_EQ(named("KALVORN_PLATFORM_TEST_LATE"), pairs.end());
  const auto path = named("PATH");
  ASSERT_NE(path, pairs.end());
  EXPECT_EQ(platform::GetEnvironment("PATH"), path->second);
  EXPECT_TRUE(platform::UnsetEnvironment("KALVORN_PLATFORM_TEST_LATE"));
}

TEST(SharedMemory, BlocksComeAndGo) {
  for (std::size_t bytes : {0u, 1u, 1000u}) {
    void* block = platform::SharedAlloc(bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, bytes);
    platform::SharedFree(block);
  }
  platform::SharedFree(nullptr);
}

std::u16string seenCaption, seenText;
void Record(std::u16string_view caption, std::u16string_view text) {
  seenCaption = caption;
  seenText = text;
}

TEST(MessageBox, HandlerReplacesTheSystemBox) {
  const platform::MessageBoxHandler previous = platform::SetMessageBoxHandler(Record);
  platform::ShowMessageBox(u"Error", u"Abnormal call \u65E5");
  EXPECT_EQ(seenCaption, u"Error");
  EXPECT_EQ(seenText, u"Abnormal call \u65E5");
  EXPECT_EQ(platform::SetMessageBoxHandler(previous), Record);
}

TEST(MessageBox, DefaultOffWindowsWritesToStandardError) {
  if (platform::kWindows) GTEST_SKIP() << "the system box would wait for a user";
  const platform::MessageBoxHandler previous = platform::SetMessageBoxHandler(nullptr);
  testing::internal::CaptureStderr();
  platform::ShowMessageBox(u"No message function in DLL x", u"caf\u00E9");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No message function in DLL x: caf\xC3\xA9\n");
  platform::SetMessageBoxHandler(previous);
}

TEST(DebugOutput, OnlyWhenAsked) {
  if (platform::kWindows) GTEST_SKIP() << "goes to the debugger";
  ASSERT_TRUE(platform::UnsetEnvironment("KALVORN_DEBUG_OUTPUT"));
  testing::internal::CaptureStderr();
  platform::DebugOutput("quiet\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(platform::SetEnvironment("KALVORN_DEBUG_OUTPUT", "1"));
  testing::internal::CaptureStderr();
  platform::DebugOutput("loud\n");
  platform::DebugOutput(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud\n");
  EXPECT_TRUE(platform::UnsetEnvironment("KALVORN_DEBUG_OUTPUT"));
}

}  // namespace
