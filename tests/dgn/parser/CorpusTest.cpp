// Every real design file of the corpus: V8 and 3-D V7 files parse with all their models, 2-D
// V7 files are refused by the V7 storage.
#include <gtest/gtest.h>

#include <fstream>

#include "dgn/DgnArchiveStorage.h"
#include "dgn/DgnLaolaStorage.h"
#include "dgn/TDgnFile.h"
#include "support/TestSupport.h"

namespace {

std::string Head(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char bytes[4] = {};
  in.read(bytes, 4);
  return std::string(bytes, 4);
}

std::size_t CountElements(const DgnElementList& list) {
  std::size_t count = 0;
  for (const auto& element : list) {
    ++count;
    if (const auto* header = DgnCast<DGNElemHeader>(element.get())) count += CountElements(header->children);
  }
  return count;
}

TEST(DgnCorpus, EveryDrawingParsesAndTwoDimensionalOnesAreRefused) {
  REQUIRE_CORPUS(corpus);
  const auto files = testsupport::FilesBelow(corpus / "drawings");
  ASSERT_FALSE(files.empty());
  int v7 = 0, v8 = 0, refused = 0;
  std::size_t elements = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const std::string head = Head(path);
    const TString name(path.string().c_str());
    auto file = std::make_shared<TDgnFile>();
    std::uint32_t version = 0;
    if (head == std::string("\x08\x09\xFE\x02", 4)) {
      EXPECT_EQ(file->OpenDgn<DgnArchiveStorage>(name, version, nullptr).GetCode(), kDgnUnsupported2D);
      ++refused;
      continue;
    }
    ASSERT_TRUE(TDgnFile::Open(name, file, nullptr).IsOk());
    ASSERT_TRUE(file->UpdateVersion().IsOk());
    std::shared_ptr<DGNModel> active;
    ASSERT_TRUE(file->ReadDGNActiveModel(active).IsOk());
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->active || active->isDefault);
    if (file->Version() == 7) {
      ++v7;
      elements += CountElements(active->elements);
      EXPECT_FALSE(active->elements.empty());
      continue;
    }
    ++v8;
    auto* storage = dynamic_cast<DgnLaolaStorage*>(file->Storage());
    ASSERT_NE(storage, nullptr);
    for (const auto& [id, model] : storage->Models()) {
      EXPECT_TRUE(storage->ReadModelElements(model).IsOk()) << "model " << id;
      elements += CountElements(model->elements);
    }
    (void)file->GetGlobalElements();
  }
  EXPECT_EQ(static_cast<std::size_t>(v7 + v8 + refused), files.size());
  EXPECT_GT(v8, 0);
  RecordProperty("elements", static_cast<int>(elements));
}

}  // namespace
