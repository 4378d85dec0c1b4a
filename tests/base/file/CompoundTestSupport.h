// Helpers of the compound-document tests: opening built images with the reader and the check.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/file/TFile.h"
#include "base/file/laola/TLaolaFile.h"
#include "platform/Platform.h"
#include "support/CompoundBuilder.h"

namespace compoundtest {

// The block comes from malloc because the stream takes it over (the true argument); only when
// Create fails is it freed here. An empty image still gets one byte, since malloc(0) may return
// null.
inline std::unique_ptr<TMemFile> MemoryCopy(const std::vector<std::uint8_t>& bytes) {
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  auto stream = TMemFile::Create(bytes.size(), block, true);
  if (!stream) std::free(block);
  return stream;
}

// The reader works on its own copy, so a test may change or drop the bytes afterwards.
inline TError OpenImage(TLaolaFile& reader, const std::vector<std::uint8_t>& bytes) {
  return reader.Open(MemoryCopy(bytes), TString("image"));
}

// The entry at a path of names separated by '/', found by walking the tree's links.
inline TLaolaDirectoryEntry* EntryAt(TLaolaFile& reader, const std::string& path) {
  TLaolaDirectoryEntry* root = nullptr;
  if (!reader.GetRootEntry(&root).IsOk() || !root) return nullptr;
  TLaolaDirectoryEntry* storage = root;
  std::size_t start = 0;
  while (start < path.size()) {
    // Without a further '/' find gives npos, which min turns into the path's end. For "a/b" the
    // names end at 1 and 3, and start 4 ends the loop; an empty path gives the root.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    std::vector<TLaolaDirectoryEntry*> pending{storage->child.get()};
    TLaolaDirectoryEntry* found = nullptr;
    while (!pending.empty() && !found) {
      TLaolaDirectoryEntry* e = pending.back();
      pending.pop_back();
      if (!e) continue;
      // Siblings are searched through both links without relying on their order, so a tree shaped
      // as one long chain is walked as well.
      if (e->name == name.c_str()) found = e;
      pending.push_back(e->left.get());
      pending.push_back(e->right.get());
    }
    if (!found) return nullptr;
    storage = found;
    start = end + 1;
  }
  return storage;
}

// Size 0 asks for the whole stream. Pass error to tell a failed read from an empty result.
inline std::vector<std::uint8_t> StreamBytes(TLaolaFile& reader, TLaolaDirectoryEntry* entry,
                                             TError* error = nullptr) {
  std::unique_ptr<TByteBuffer> buffer;
  const TError result = reader.GetEntryStream(entry, 0, buffer);
  if (error) *error = result;
  return buffer ? buffer->Bytes() : std::vector<std::uint8_t>{};
}

// A stdio stream over a temporary copy of the bytes (gone when closed).
inline platform::FilePtr StdioCopy(const std::vector<std::uint8_t>& bytes) {
  platform::OpenedFile opened = platform::CreateTemporaryStream("kalvorn-cfb");
  if (!opened.file) return nullptr;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), opened.file.get());
  std::fflush(opened.file.get());
  // After the write the position is at the end, where a reader would find nothing.
  std::rewind(opened.file.get());
  return std::move(opened.file);
}

}  // namespace compoundtest
