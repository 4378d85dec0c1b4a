// Any bytes as a compound document: the structural check over a stdio stream, then the reader
// over a memory stream, with every entry's stream read whole and as a stream of its declared
// size. Nothing may crash, leak or read outside its buffers, whatever the check answered.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/file/TFile.h"
#include "base/file/laola/CompoundCheck.h"
#include "base/file/laola/TByteBuffer.h"
#include "base/file/laola/TLaolaDirectoryEntry.h"
#include "base/file/laola/TLaolaFile.h"

namespace {

void Check(const std::uint8_t* data, std::size_t size) {
  // A read-only memory stream: fmemopen never writes to a buffer opened for reading.
  std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (!stream) return;
  if (cfb_context* context = cfb_open(stream)) cfb_close(context);
  std::fclose(stream);
}

void ReadStreams(TLaolaFile& reader) {
  std::vector<TLaolaDirectoryEntry*> entries;
  // A cut link ends the walk with an error; the entries found until then are still read.
  (void)reader.FindDirectoryEntries(TString(""), entries);
  for (TLaolaDirectoryEntry* entry : entries) {
    if (!entry || !entry->HasStream()) continue;
    std::unique_ptr<TByteBuffer> whole;
    (void)reader.GetEntryStream(entry, 0, whole);
    std::unique_ptr<TFile> file;
    if (reader.GetEntryStream(entry, static_cast<std::uint64_t>(entry->streamSize), file).IsOk() && file) {
      std::uint8_t block[512];
      while (file->Read(sizeof block, block) == sizeof block) {
      }
    }
  }
}

void Read(const std::uint8_t* data, std::size_t size) {
  auto* block = static_cast<std::uint8_t*>(std::malloc(size));
  if (!block) return;
  std::memcpy(block, data, size);
  std::unique_ptr<TMemFile> file = TMemFile::Create(size, block, true);
  if (!file) {
    std::free(block);
    return;
  }
  TLaolaFile reader;
  if (reader.Open(std::move(file), TString("input")).IsOk()) ReadStreams(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;  // neither stream takes an empty block
  Check(data, size);
  Read(data, size);
  return 0;
}
