#include "WholeRead.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "base/Format.h"
#include "base/IoAndProgress.h"
#include "base/TString.h"
#include "kernel/QxContext.h"
#include "kernel/QxModel.h"
#include "kernel/QxReading.h"
#include "murvel/plugin/ReaderEntry.h"
#include "platform/Platform.h"

namespace fuzzread {
namespace {

namespace fs = std::filesystem;

// The folder of this process below the temporary folder, removed at exit. A reference naming a
// sibling file finds nothing here but the input itself.
class Scratch {
 public:
  Scratch() {
    folder_ = fs::path(platform::TempFolder()) / ("kalvorn-fuzz-" + std::to_string(platform::ProcessId()));
    std::error_code error;
    fs::create_directories(folder_, error);
  }
  ~Scratch() {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path File() const { return folder_ / "input.dgn"; }

 private:
  fs::path folder_;
};

// Formats as the host does, so that a file's text handed over as a format shows.
void Format(const char16_t* format, va_list args) {
  char16_t buffer[2048];
  (void)FormatTextV(std::span<char16_t>(buffer), format ? format : u"", args);
}

int Information(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  Format(format, args);
  va_end(args);
  return 0;
}

int Message(const char16_t*, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  Format(format, args);
  va_end(args);
  return 0;
}

// The process-wide callback block for the time of one read.
class QuietCallbacks {
 public:
  QuietCallbacks() : saved_(CurrentIoAndProgress()) {
    S_io_and_progress& block = CurrentIoAndProgress();
    block.information = &Information;
    block.error = &Message;
    block.warning = &Message;
    block.stopRequest = &stop_;
  }
  ~QuietCallbacks() { CurrentIoAndProgress() = saved_; }
  QuietCallbacks(const QuietCallbacks&) = delete;
  QuietCallbacks& operator=(const QuietCallbacks&) = delete;

 private:
  S_io_and_progress saved_;
  std::int32_t stop_ = 0;
};

}  // namespace

int ReadDesignBytes(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  const fs::path path = scratch.File();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return murvel::kReaderFailed;
  }
  // For a look at one input with kalvorn-host: the very file read, kept where this names.
  if (const char* keep = std::getenv("KALVORN_FUZZ_KEEP")) {
    std::error_code error;
    fs::copy_file(path, keep, fs::copy_options::overwrite_existing, error);
  }
  int result = 0;
  {
    QxScopedContext context;
    const QuietCallbacks callbacks;
    QxLoadReport report;
    QxInfoLoadFile load(QxWideString(TString(path.string().c_str())), &report);
    QxModelFile model;
    (void)model.Prepare();
    result = murvel::ReadAllProducts(load, model);
  }
  std::error_code error;
  fs::remove(path, error);
  // For a look at one input: the entry's result.
  if (std::getenv("KALVORN_FUZZ_VERBOSE")) std::fprintf(stderr, "read result %d\n", result);
  return result;
}

}  // namespace fuzzread
