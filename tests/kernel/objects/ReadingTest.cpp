// The file search, the host's loader, kept parsed data, the pointer map and the abort flag.
#include "kernel/QxContext.h"
#include "kernel/QxMapPtrToPtr.h"
#include "kernel/QxReading.h"
#include "kernel/QxTHashMap.h"

#include <gtest/gtest.h>
#include <support/TestSupport.h>

#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Checks the services around reading a file: finding it, passing it to the host's loader, keeping
// its parsed text, mapping pointers and stopping on request. The loader and the target of parsed
// text are reached through free functions, so they outlast a single call; the loader test removes
// its loader at the end, and the parsed text loses its target with the object. The search tests
// work on real files in a scratch folder. Wide and Text convert between paths and kernel strings.
QxWideString Wide(const fs::path& p) {
  return QxWideString(p.u16string().c_str());
}
// Unset text is null, and a std::u16string must not be built from a null pointer.
std::u16string Text(const QxWideString& s) {
  return s.Text() ? s.Text() : u"";
}

void Touch(const fs::path& p) {
  // The stream is a temporary, so the file is written and closed by the end of this statement.
  std::ofstream(p) << "x";
}

TEST(FileSearch, TriesTheTargetThenEachSearchFolderAndGivesOneSpelling) {
  testsupport::ScratchFolder scratch;
  const fs::path main = scratch.Path() / "main.dgn";
  fs::create_directories(scratch.Path() / "refs" / "Sub");
  Touch(main);
  Touch(scratch.Path() / "refs" / "Sub" / "Part.DGN");
  // A folder with the name of a model file, to show that a match must be a file.
  fs::create_directories(scratch.Path() / "folder.dgn");

  QxAssemblySearchData search;
  search.AddSearchPath(Wide(main), QxWideString(u""), 0);  // a file: its folder is searched
  QxWideString found;
  // The main file under another spelling comes back as the search path's own.
  ASSERT_EQ(search.FindFile(Wide(scratch.Path() / "." / "main.dgn"), found), 0);
  EXPECT_EQ(Text(found), main.u16string());
  // Only the last component counts in the search folders; folders never match.
  ASSERT_EQ(search.FindFile(QxWideString(u"C:\\elsewhere\\main.dgn"), found), 0);
  EXPECT_EQ(Text(found), main.u16string());
  EXPECT_NE(search.FindFile(Wide(scratch.Path() / "folder.dgn"), found), 0);
  EXPECT_NE(search.FindFile(QxWideString(u"missing.dgn"), found), 0);

  // Folders of the read parameters, with backslashes and another case.
  search.GetItems().Add({Wide(scratch.Path() / "refs" / "Sub"), QxWideString(u""), 0});
  ASSERT_EQ(search.FindFile(QxWideString(u"x:\\old\\part.dgn"), found), 0);
  const fs::path part = scratch.Path() / "refs" / "Sub" / "Part.DGN";
  // The files are compared, not the text, because the spelling of the result may differ from the
  // one on disk. What must hold is that a second search under another spelling gives the same
  // text, as checked below.
  EXPECT_TRUE(fs::equivalent(fs::path(Text(found)), part));
  QxWideString again;
  ASSERT_EQ(search.FindFile(Wide(scratch.Path() / "REFS" / "sub" / "PART.dgn"), again), 0);
  EXPECT_EQ(Text(again), Text(found));
}

TEST(Loader, RefusesByDefaultAndAcceptsWhenATestInstallsOne) {
  QxModelFile model;
  QxTArray<QxSmartPtr<QxModelFileEntry>> entries;
  int code = 0, status = 0;
  QxReadParameters parameters;
  EXPECT_NE(QxLoadFileIntoModel(parameters, 0, &model, nullptr, 55, QxWideString(u"a.x_t"), 0, 0, true,
                                entries, code, status, false, false, true),
            0);
  EXPECT_EQ(code, 0);
  // The loader stands in for a host: it adds one entry with an empty occurrence and reports
  // success with 0.
  QxSetFileLoader([](const QxWideString&, int, QxModelFile&, QxTArray<QxSmartPtr<QxModelFileEntry>>& out) {
    out.Add(QxSmartPtr<QxModelFileEntry>(new QxModelFileEntry(new QxProductOccurrence(nullptr))));
    return 0;
  });
  EXPECT_EQ(QxLoadFileIntoModel(parameters, 0, &model, nullptr, 55, QxWideString(u"a.x_t"), 0, 0, true,
                                entries, code, status, false, false, true),
            0);
  // On success the code is the modeller type that was asked for; the refused call above left it at
  // 0.
  EXPECT_EQ(code, 55);
  EXPECT_EQ(entries.GetCount(), 1u);
  // The loader stays installed beyond this call, so it is taken out again to keep it from later
  // tests.
  QxSetFileLoader(nullptr);
}

TEST(ParsedData, WritesGoToTheObjectMadeLast) {
  EXPECT_EQ(QxWriteParsedData("a", 1, 1, nullptr), 0u);
  QxSmartPtr<KvParsedData> first(new KvParsedData());
  QxSmartPtr<KvParsedData> second(new KvParsedData());
  EXPECT_EQ(QxWriteParsedData("abc", 1, 3, nullptr), 3u);
  // Size and count multiply as in fwrite, and the result is the number of items: one item of two
  // bytes returns 1, yet both bytes are kept.
  EXPECT_EQ(QxWriteParsedData("de", 2, 1, nullptr), 1u);
  EXPECT_EQ(second->GetText(), "abcde");
  EXPECT_TRUE(first->GetText().empty());
  second.Reset();
  // When the latest object goes, writing does not fall back to the first one, although it still
  // exists.
  EXPECT_EQ(QxWriteParsedData("a", 1, 1, nullptr), 0u);
}

TEST(PointerMap, BucketsIterateInOrderWithTheLatestFirst) {
  QxMapPtrToPtr map;
  QxTArray<void*> keys;
  EXPECT_EQ(map.GetFirstPosition(), nullptr);
  map.GetKeys(keys);
  EXPECT_EQ(keys.GetCount(), 0u);
  auto key = [](std::uintptr_t k) { return reinterpret_cast<void*>(k); };
  map.SetAt(key(16), key(1));
  map.SetAt(key(17), key(2));  // same bucket as 16: iterated first
  map.SetAt(key(48), key(3));
  // Overwriting keeps the entry's place: 16 still comes after 17 in the keys, and the count stays
  // at 3.
  map.SetAt(key(16), key(4));  // overwritten
  map.GetKeys(keys);
  ASSERT_EQ(keys.GetCount(), 3u);
  EXPECT_EQ(keys[0], key(17));
  EXPECT_EQ(keys[1], key(16));
  EXPECT_EQ(keys[2], key(48));
  void* value = nullptr;
  ASSERT_TRUE(map.Lookup(key(16), value));
  EXPECT_EQ(value, key(4));
  for (std::uintptr_t k : {16, 17, 48})
    EXPECT_TRUE(map.Remove(key(k)));
  EXPECT_FALSE(map.Remove(key(16)));
  map.SetAt(key(5), key(6));  // a new table after the last removal
  EXPECT_TRUE(map.Lookup(key(5), value));
  for (std::uintptr_t k = 0; k < 1000; ++k)
    map.SetAt(key(k * 8), key(k));
  // The multiples of 8 add 1000 keys, the null pointer among them. Key 5 is not one of them and
  // makes 1001.
  EXPECT_EQ(map.GetCount(), 1001u);
}

// A growing table of index keys: every entry survives the doublings, a clear destroys each
// live value once (removed ones are destroyed at their removal) and leaves the map reusable.
TEST(PointerMap, AGrowingTableKeepsItsEntriesAndAClearReleasesEachValueOnce) {
  // Goes down by one in the shared counter for each marked value destroyed. Copying is deleted, so
  // the table cannot duplicate values when it grows, which would upset the count.
  struct Counted {
    int* live = nullptr;
    Counted() = default;
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    ~Counted() {
      if (live != nullptr) --*live;
    }
  };
  int live = 0;
  QxTHashMap<std::uint32_t, Counted, QxIndexHash> map(3, 4, QxHashTableSize::Grows);
  // The second round runs on the cleared map and shows that it can be filled again.
  for (int round = 0; round < 2; ++round) {
    for (std::uint32_t k = 1; k <= 500; ++k) {
      auto [value, added] = map.Insert(k);
      ASSERT_TRUE(added);
      value->live = &live;
      ++live;
    }
    EXPECT_FALSE(map.Insert(7).second);
    EXPECT_GE(map.GetBucketCount(), 500u);
    for (std::uint32_t k = 2; k <= 500; k += 2)
      EXPECT_TRUE(map.Remove(k));
    // The 250 even keys were destroyed at their removal; the 250 odd ones remain for Clear.
    EXPECT_EQ(live, 250);
    EXPECT_EQ(map.GetCount(), 250u);
    for (std::uint32_t k = 1; k <= 500; ++k)
      EXPECT_EQ(map.Contains(k), k % 2 == 1) << k;
    map.Clear();
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.Find(1), nullptr);
  }
}

TEST(Operations, StopRequestFollowsTheHostsFlag) {
  QxScopedContext scope;
  EXPECT_FALSE(scope.Get().IsStopRequested());
  std::int32_t stop = 0;
  unsigned char block[QxContext::kIoBlockSize] = {};
  const std::int32_t* flag = &stop;
  // The context expects a pointer to the flag at byte 104 of the block. It is copied in bytewise
  // because the block is a plain byte array.
  std::memcpy(block + 104, &flag, sizeof flag);
  scope.Get().SetIoAndProgress(block);
  EXPECT_FALSE(scope.Get().IsStopRequested());
  // The flag changes after the block was handed over, so the context has to read through the
  // pointer on each query and not keep a value. The flag must therefore outlive the queries.
  stop = 1;
  EXPECT_TRUE(scope.Get().IsStopRequested());
}

}  // namespace
