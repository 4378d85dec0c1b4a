// The host's entry table and the hand-over of its callback block.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <new>

#include "base/QxWideString.h"
#include "kernel/QxContext.h"
#include "kernel/QxReaderTable.h"
#include "murvel/plugin/ReaderEntry.h"

namespace {

// No test calls these three functions itself. They give LoadFunctions something to store, and
// their addresses are looked for in the table afterwards.
int FastCheck(QxInfoFastCheck&) {
  return 0;
}
int SetIo(const S_io_and_progress&) {
  return 0;
}
int Read(QxInfoLoadFile&, QxModelFile&) {
  return 0;
}

// The host's table, seen also as its bytes.
struct Table {
  // The array is declared before `typed` because the constructor builds the table inside it, and
  // members are initialised in declaration order.
  alignas(ReaderFunctionTable) std::array<unsigned char, sizeof(ReaderFunctionTable)> bytes{};
  ReaderFunctionTable* typed = nullptr;
  Table() : typed(new (bytes.data()) ReaderFunctionTable()) {}
  // An object made by placement new needs its destructor called by hand; the array would release
  // the bytes without running it.
  ~Table() { typed->~ReaderFunctionTable(); }
  // A copy's `typed` would still point into the first object's bytes, and the table there would be
  // destroyed twice.
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  template <class T>
  T At(std::size_t offset) const {
    // Copying the bytes out gives a proper T without a pointer cast. T must be trivially copyable,
    // and offset plus its size must stay inside the table, since nothing here checks that.
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
  }
};

TEST(EntryTable, NullTableIsRefused) {
  EXPECT_EQ(murvel::LoadFunctions(nullptr, &FastCheck, &SetIo, &Read), murvel::kReaderNullTable);
}

TEST(EntryTable, FillsTheThreeEntriesAndLeavesTheRest) {
  Table table;
  // The host's own members marked; a handle without text at 0x20, the loaded flag clear.
  std::memset(table.typed->reserved1, 0xAB, sizeof table.typed->reserved1);
  // The marks are read back below at 0x30 and 0x48, so a store that ran over its own entry would
  // show.
  std::memset(table.typed->reserved2, 0xAB, sizeof table.typed->reserved2);
  EXPECT_EQ(murvel::LoadFunctions(table.typed, &FastCheck, &SetIo, &Read), 0);
  // The offsets are written as numbers so that a member that moves fails here, even though code
  // using its name would still compile.
  EXPECT_EQ(table.At<murvel::FastCheckEntry>(0x38), &FastCheck);
  EXPECT_EQ(table.At<murvel::SetIoAndProgressEntry>(0x40), &SetIo);
  EXPECT_EQ(table.At<murvel::ReadAllProductsEntry>(0x58), &Read);
  EXPECT_EQ(table.bytes[0x28], 0);  // no text: nothing loaded
  EXPECT_EQ(table.bytes[0x30], 0xAB);
  EXPECT_EQ(table.bytes[0x48], 0xAB);
}

TEST(EntryTable, ALoadedMessageLibraryIsNotLoadedAgain) {
  Table table;
  table.typed->messageLibraryPath = QxWideString(u"no-such-library");
  table.bytes[0x28] = 1;
  EXPECT_EQ(murvel::LoadFunctions(table.typed, &FastCheck, &SetIo, &Read), 0);
  EXPECT_EQ(table.bytes[0x28], 1);
}

TEST(SetIoAndProgress, NeedsAKernelContext) {
  ASSERT_EQ(QxCurrentContext, nullptr);
  // This is a copy, not a reference, so it keeps the earlier callbacks for the comparison and for
  // the last line, which puts them back for later tests.
  const S_io_and_progress before = CurrentIoAndProgress();
  S_io_and_progress block{};
  EXPECT_EQ(murvel::SetIoAndProgress(block), murvel::kReaderRefused);
  EXPECT_EQ(CurrentIoAndProgress().error, before.error);
  // The refusal has to be checked before this line, because from here on a context exists and the
  // same call succeeds.
  QxScopedContext context;
  S_io_and_progress host = before;
  EXPECT_EQ(murvel::SetIoAndProgress(host), 0);
  EXPECT_NE(context.Get().GetIoAndProgress(), nullptr);
  CurrentIoAndProgress() = before;
}

}  // namespace
