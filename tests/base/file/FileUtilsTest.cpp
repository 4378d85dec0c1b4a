/*
 * Checks the path functions and the stdio helpers of TFileUtils, mostly by tables of inputs and
 * expected results. The path tests work on text alone and touch no file. The later ones open,
 * inspect and remove real files, and compare the environment pairs with the platform's snapshot.
 * The registry test shares state with the whole process: it stores the address of a local registry
 * in an environment variable, so it has to clear that variable before the registry goes out of
 * scope.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/file/OpenFileRegistry.h"
#include "base/file/TFileUtils.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

namespace fu = VEXO::TFileUtils;

TEST(SplitPath, PartsOfAPath) {
  struct Case {
    const char* path;
    std::uint32_t code;
    const char *drive, *directory, *name, *extension;
  };
  // A last part of digits takes the part before it into the extension, so "a.b.001" splits into
  // "a" and ".b.001", while "y.12.dgn" loses only ".dgn". A leading dot starts a name, not an
  // extension. A drive without a separator after it fails and leaves each part empty.
  const Case cases[] = {
      {"C:\\dir\\sub\\file.dgn", kSuccess, "C:", "\\dir\\sub\\", "file", ".dgn"},
      {"file.001", kSuccess, "", "", "file", ".001"},
      {"a.b.001", kSuccess, "", "", "a", ".b.001"},
      {"\\file.txt", kSuccess, "", "\\", "file", ".txt"},
      {"name", kSuccess, "", "", "name", ""},
      {"dir.d\\file", kSuccess, "", "dir.d\\", "file", ""},
      {".hidden", kSuccess, "", "", ".hidden", ""},
      {"x/y.12.dgn", kSuccess, "", "x/", "y.12", ".dgn"},
      {"C:dir\\file", kAllocationError, "", "", "", ""},
  };
  for (const Case& c : cases) {
    TPathParts parts{TString(c.path)};
    EXPECT_EQ(parts.status.GetCode(), c.code) << c.path;
    EXPECT_EQ(parts.drive, c.drive) << c.path;
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
  // Only drive starts with text: a failing split that cleared its outputs would show there.
  TString drive("keep"), directory, name, extension;
  EXPECT_EQ(fu::SplitPath(TString(""), drive, directory, name, extension).GetCode(), kSplitPathFailure);
  EXPECT_EQ(drive, "keep");  // nothing changed
}

TEST(NormalizePath, SeparatorsAndDoubles) {
  // Pairs are folded in one pass and not looked at again, so three separators leave two. The
  // double at the start of a server path stays. A trailing separator is added only where the text
  // is not empty and does not have one yet.
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"a//b/c", true, "a\\b\\c\\"},
      {"\\\\server\\share", false, "\\\\server\\share"},
      {"a\\\\\\b", false, "a\\\\b"},
      {"a\\", true, "a\\"},
      {"", true, ""},
      {"x/y", false, "x\\y"},
  };
  for (const auto& [path, trailing, expected] : cases) {
    TString text(path);
    EXPECT_TRUE(fu::NormalizePath(text, trailing).IsOk());
    EXPECT_EQ(text, expected) << path;
  }
}

TEST(JoinPath, OneSeparatorAtMost) {
  // An empty directory adds no separator, or a bare name would turn into a path from the root.
  // Slashes in the directory come out as backslashes.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"C:\\dir", "x.dgn", "C:\\dir\\x.dgn"},
      {"C:\\dir\\", "x.dgn", "C:\\dir\\x.dgn"},
      {"", "r.dgn", "r.dgn"},
      {"\\", "r.dgn", "\\r.dgn"},
      {"a/b/", "c", "a\\b\\c"},
  };
  for (const auto& [directory, name, expected] : cases)
    EXPECT_EQ(fu::JoinPath(TString(directory), TString(name)), expected) << directory << " + " << name;
}

TEST(ResolveParentFolders, WholeComponentsOnly) {
  // A ".." removes the name before it, but not a drive, the root or another "..". In "a\..\..\b"
  // the first ".." takes "a" away and the second finds nothing left, which gives "..\b". A name
  // that only ends in dots, such as "b..", is an ordinary one.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\a\\b\\..\\c", "C:\\a\\c"}, {"b\\..\\c", "c"},
      {"a\\..\\..\\b", "..\\b"},       {"..\\..\\x", "..\\..\\x"},
      {"C:\\a\\.\\..\\x", "C:\\x"},    {"C:\\..\\x", "C:\\..\\x"},
      {"a\\b..\\c", "a\\b..\\c"},      {"a/b/../c", "a\\c"},
      {"\\..\\x", "\\..\\x"},          {"a\\..\\b\\..\\..\\c", "..\\c"},
  };
  for (const auto& [path, expected] : cases) {
    TString text(path);
    fu::ResolveParentFolders(text);
    EXPECT_EQ(text, expected) << path;
  }
}

TEST(FileUtils, OpensAndClosesThroughTheRegistry) {
  testsupport::ScratchFolder scratch;
  // The name holds a letter of two UTF-8 bytes, so the path has to survive more than plain ASCII.
  const TString path(fu::JoinPath(TString(scratch.Path().string().c_str()), TString("caf\xC3\xA9.bin")));
  // Without the variable nothing is registered.
  ASSERT_TRUE(platform::UnsetEnvironment(fu::AutoCloseSection::kVariable));
  // This open also creates the file that the later "rb" open needs.
  std::FILE* plain = fu::OpenFile(path, TString("wb"), true);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(fu::CloseFile(plain), 0);
  EXPECT_EQ(fu::CloseFile(nullptr), 0);
  EXPECT_EQ(fu::OpenFile(TString(""), TString("rb"), false), nullptr);

  // OpenFile finds the registry through its address, printed as text into the variable. The
  // registry must stay in place from here until the variable is unset.
  OpenFileRegistry registry;
  registry.sections.resize(2);
  char address[64];
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(&registry));
  ASSERT_TRUE(platform::SetEnvironment(fu::AutoCloseSection::kVariable, address));
  std::FILE* stream = fu::OpenFile(path, TString("rb"), true);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(registry.sections[1].count(stream), 1u);  // the innermost section
  // The client is the address of a pointer in which the registry is kept. It has to be set to null
  // below, or it would go on pointing at a local that is gone.
  EXPECT_EQ(registry.clients.size(), 1u);
  EXPECT_EQ(fu::CloseFile(stream), 0);
  EXPECT_TRUE(registry.sections[1].empty());  // unregistered before the close
  // The registry goes: clear the variable it was kept in, as a host does.
  for (OpenFileRegistry** client : registry.clients)
    *client = nullptr;
  // Unset while the registry still lives, so that no later open reads a dead address.
  ASSERT_TRUE(platform::UnsetEnvironment(fu::AutoCloseSection::kVariable));
}

TEST(FileUtils, TemporaryNamesAreNewPrivateFiles) {
  const TString first = fu::MakeTempFileName(TString("kalvorn_tmp"), TString(""));
  const TString second = fu::MakeTempFileName(TString("kalvorn_tmp"), TString(""));
  ASSERT_FALSE(first.IsEmpty());
  EXPECT_NE(first, second);
  char pid[16];
  // The process id follows the prefix in hexadecimal: for id 4660 the name contains
  // "kalvorn_tmp1234".
  std::snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(platform::ProcessId()));
  EXPECT_NE(first.Find((std::string("kalvorn_tmp") + pid).c_str()), TStr::kNotFound);
  // The ending is given without its dot, which the function adds.
  const TString numbered = fu::MakeTempFileName(TString("kalvorn_tmp"), TString("xt"));
  ASSERT_FALSE(numbered.IsEmpty());
  EXPECT_NE(numbered.Find(".xt"), TStr::kNotFound);
  // Making a name also creates the file, so each one has to be removed here.
  for (const TString* name : {&first, &second, &numbered}) {
    EXPECT_TRUE(platform::FileExists(name->View()));
    EXPECT_TRUE(platform::RemoveFile(name->View()));
  }
  // With 300 characters the prefix is longer than the 255 that common file systems allow for a
  // name; the answer is an empty name, not a shortened one.
  EXPECT_TRUE(fu::MakeTempFileName(TString(std::string(300, 'p').c_str()), TString("")).IsEmpty());
}

TEST(FileUtils, StatusOfAnOpenFile) {
  testsupport::ScratchFolder scratch;
  const std::string path = (scratch.Path() / "status.bin").string();
  std::FILE* stream = fu::OpenFile(TString(path.c_str()), TString("wb+"), false);
  ASSERT_NE(stream, nullptr);
  std::fwrite("0123456789", 1, 10, stream);
  // Without the flush the ten bytes could still sit in the stdio buffer, and the status taken from
  // the descriptor would show a smaller size.
  std::fflush(stream);
  TFileStatus status;
  EXPECT_EQ(GetFileStatus(GetFileDescriptor(stream), &status), 0);
  EXPECT_EQ(status.size, 10);
  EXPECT_GT(status.modificationTime, 0);
  EXPECT_EQ(GetFileStatus(GetFileDescriptor(stream), nullptr), -1);
  EXPECT_EQ(fu::CloseFile(stream), 0);
}

TEST(FileUtils, EnvironmentPairsFollowTheSnapshot) {
  const auto pairs = GetEnvironmentPairs();
  const auto& snapshot = platform::EnvironmentAtLoad();
  // The sizes must agree before the loop, which indexes both lists by the same i.
  ASSERT_EQ(pairs.size(), snapshot.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(pairs[i].first.View(), snapshot[i].first);
    EXPECT_EQ(pairs[i].second.View(), snapshot[i].second);
  }
}

}  // namespace
