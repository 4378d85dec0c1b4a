// A byte stream over a stdio stream of the runtime, with 64-bit offsets.
#include "base/file/TFile.h"
#include "platform/Platform.h"

// Wraps a stdio stream in the file interface. Open turns the flag bits into an fopen-style mode
// string and owns the stream it opens, while Attach takes an existing stream and leaves ownership
// to the caller's choice. Seeking and telling go through the platform helpers; reads and writes go
// straight to stdio and move the same stream position. A short write is remembered in
// writeFellShort_ and reported by Flush.
std::string TStdioFile::ModeFromFlags(std::uint32_t flags) {
  const bool writeOnly = (flags & kOpenWriteOnly) != 0;
  std::string mode;
  if (flags & kOpenCreate) {
    mode = (flags & kOpenNoTruncate) ? "a" : "w";
    if (!writeOnly) mode += '+';  // with create, read-write is not consulted
  } else if (writeOnly) {
    mode = "a";
  } else {
    mode = (flags & kOpenReadWrite) ? "r+" : "r";
  }
  mode += (flags & kOpenBinary) ? 'b' : 't';
  return mode;
}

std::unique_ptr<TStdioFile> TStdioFile::Open(const TString& path, std::uint32_t flags) {
  if (!path.HasText()) return nullptr;
  std::FILE* stream = platform::OpenFile(path.View(), ModeFromFlags(flags).c_str());
  if (!stream) return nullptr;
  return std::unique_ptr<TStdioFile>(new TStdioFile(stream, true, path));
}

std::unique_ptr<TStdioFile> TStdioFile::Attach(std::FILE* stream, bool owns) {
  if (!stream) return nullptr;
  return std::unique_ptr<TStdioFile>(new TStdioFile(stream, owns, TString()));
}

TStdioFile::~TStdioFile() {
  if (owns_) std::fclose(stream_);
}

// A result of 0 stands for a failed seek as well as for a position at the start of the stream.
std::int64_t TStdioFile::Seek(std::int64_t offset, std::uint16_t origin) {
  if (!platform::SeekFile(stream_, offset, origin)) return 0;
  return Tell();
}

// Finds the length by seeking to the end and then back to the position held on entry.
std::int64_t TStdioFile::GetLength() {
  const std::int64_t here = Tell();
  if (here < 0 || !platform::SeekFile(stream_, 0, SEEK_END)) return 0;
  const std::int64_t length = Tell();
  (void)platform::SeekFile(stream_, here, SEEK_SET);
  return length;
}

std::int64_t TStdioFile::Tell() {
  return platform::TellFile(stream_);
}

std::uint64_t TStdioFile::Read(std::uint64_t count, void* buffer) {
  if (count == 0) return 0;
  return std::fread(buffer, 1, count, stream_);
}

std::uint64_t TStdioFile::Write(std::uint64_t count, const void* buffer) {
  if (count == 0) return 0;
  const std::uint64_t written = std::fwrite(buffer, 1, count, stream_);
  // Flush reads this flag without clearing it, so after one short write a Flush reports an error
  // even when fflush itself succeeds.
  if (written != count) writeFellShort_ = true;
  return written;
}

std::uint64_t TStdioFile::GetBufferPtr(std::uint16_t, std::uint64_t, std::uint8_t**, std::uint8_t**) {
  return 0;  // no direct access
}

TError TStdioFile::Flush() {
  const bool flushed = std::fflush(stream_) == 0;
  if (!flushed || writeFellShort_) return kNotEnoughBytesWritten;
  return kSuccess;
}
