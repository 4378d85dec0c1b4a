// Real compound documents from the corpus (KALVORN_CORPUS): every one passes the structural
// check, opens, and every stream reads in full, through both stream forms alike. With
// KALVORN_COMPOUND_LISTING naming a file, one line per stream (file, path, size, FNV-1a hash)
// is written there, for comparison with another reader.
#include <gtest/gtest.h>

#include <fstream>

#include "base/file/laola/CompoundCheck.h"
#include "base/file/laola/TLaolaFile.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

namespace {

// The xor comes before the multiplication, which wraps at 64 bits; an empty stream therefore
// hashes to the starting value 0xCBF29CE484222325.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  for (std::uint8_t b : bytes)
    hash = (hash ^ b) * 0x100000001B3u;
  return hash;
}

bool IsCompoundDocument(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = testsupport::ReadWholeFile(path);
  static const std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // The length test must come first: equal reads eight bytes whatever the file's size.
  return bytes.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes.begin());
}

struct Listed {
  std::string path;
  std::vector<std::uint8_t> bytes;
};

// Every stream below `entry`, with its path from the root.
void ListStreams(TLaolaFile& reader, TLaolaDirectoryEntry* storage, std::vector<Listed>& out) {
  // The folder travels with the entry, since siblings share it and only a child's path grows.
  struct Pending {
    TLaolaDirectoryEntry* entry;
    std::string folder;
  };
  std::vector<Pending> pending{{storage->child.get(), ""}};
  while (!pending.empty()) {
    // Copied, because pop_back destroys the element and the pushes below may move the vector's
    // storage.
    const Pending item = pending.back();
    pending.pop_back();
    if (!item.entry) continue;
    TLaolaDirectoryEntry& e = *item.entry;
    const std::string path = item.folder + std::string(e.name.View());
    // The links are followed before the type test, so storages are entered though not listed. An
    // entry "b" in the folder "a/" has the path "a/b", and its child gets the folder "a/b/".
    pending.push_back({e.left.get(), item.folder});
    pending.push_back({e.right.get(), item.folder});
    pending.push_back({e.child.get(), path + "/"});
    if (e.type != TLaolaDirectoryEntry::kStream) continue;
    Listed listed{path, {}};
    // A stream of size 0 is listed without bytes and not read, as GetEntryStream fails for it.
    if (e.HasStream()) {
      std::unique_ptr<TByteBuffer> buffer;
      const TError read = reader.GetEntryStream(&e, 0, buffer);
      EXPECT_TRUE(read.IsOk()) << path << ": " << read.GetMessage();
      if (buffer) listed.bytes = buffer->Bytes();
      EXPECT_EQ(listed.bytes.size(), static_cast<std::size_t>(e.streamSize)) << path;
      std::unique_ptr<TFile> stream;
      // The stream form needs an explicit length, so it gets the one that the buffer form
      // returned.
      EXPECT_TRUE(reader.GetEntryStream(&e, listed.bytes.size(), stream).IsOk()) << path;
      std::vector<std::uint8_t> again(listed.bytes.size());
      if (stream) {
        EXPECT_EQ(stream->Read(again.size(), again.data()), again.size());
      }
      EXPECT_EQ(again, listed.bytes) << path;
    }
    out.push_back(std::move(listed));
  }
}

TEST(CompoundCorpus, EveryDocumentPassesOpensAndReads) {
  REQUIRE_CORPUS(corpus);
  const std::filesystem::path drawings = corpus / "drawings";
  const char* listing_path = std::getenv("KALVORN_COMPOUND_LISTING");
  std::ofstream listing;
  // An empty variable counts as unset. Binary mode keeps the line ends the same on each platform.
  if (listing_path && *listing_path) listing.open(listing_path, std::ios::binary);
  int documents = 0;
  std::size_t streams = 0;
  for (const auto& path : testsupport::FilesBelow(drawings)) {
    if (!IsCompoundDocument(path)) continue;
    ++documents;
    const std::string name = path.string();
    platform::FilePtr file(platform::OpenFile(name, "rb"));
    // The stdio stream stays owned by file, which outlives the context; the context is closed
    // first.
    cfb_context* check = cfb_open(file.get());
    EXPECT_NE(check, nullptr) << name;
    cfb_close(check);
    TLaolaFile reader;
    const TError opened = reader.OpenPath(TString(name.c_str()));
    // A failed check above is only recorded and the loop goes on, but without an open document
    // there is no tree to list, so this failure ends the test.
    ASSERT_TRUE(opened.IsOk()) << name << ": " << opened.GetMessage();
    TLaolaDirectoryEntry* root = nullptr;
    ASSERT_TRUE(reader.GetRootEntry(&root).IsOk());
    std::vector<Listed> listed;
    ListStreams(reader, root, listed);
    streams += listed.size();
    // A relative path with forward slashes lets listings from different machines be compared.
    const std::string relative = std::filesystem::relative(path, drawings).generic_string();
    for (const Listed& l : listed)
      if (listing)
        listing << relative << '\t' << l.path << '\t' << l.bytes.size() << '\t' << std::hex << Fnv1a(l.bytes)
                << std::dec << '\n';
  }
  std::cout << documents << " compound documents, " << streams << " streams\n";
  // A corpus folder without documents must not pass as a success.
  EXPECT_GT(documents, 0);
}

}  // namespace
