// The smallest host: loads the plug-in, reads one design file into a model file and counts the
// occurrences of its tree. Build it with the project (target read-design-file) and run
//   build/release/bin/read-design-file build/release/bin/libkalvorn30.so examples/house.dgn
#include <cstdio>

#include "kernel/QxContext.h"
#include "kernel/QxModel.h"
#include "kernel/QxReaderTable.h"
#include "kernel/QxReading.h"
#include "platform/Platform.h"

namespace {

int Message(const char16_t*, const char16_t*, ...) {
  return 0;  // a real host shows the message (id, printf-style format of UTF-16 text)
}
int Information(const char16_t*, ...) {
  return 0;
}
int Ignored(...) {
  return 0;
}
void Indent(int) {}
void ProgressStart(unsigned) {}
void ProgressRange(unsigned) {}
void ProgressPosition(int) {}
void ProgressEnd() {}
void ProgressTitle(const char16_t*) {}

std::int32_t stopRequest = 0;  // set it to non-zero from another thread to stop the read

int CountOccurrences(const QxProductOccurrence* occurrence) {
  if (occurrence == nullptr) return 0;
  int count = 1;
  for (std::uint32_t i = 0; i < occurrence->GetChildren().GetCount(); ++i)
    count += CountOccurrences(occurrence->GetChildren()[i].Get());
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: read-design-file PLUGIN FILE\n");
    return 2;
  }
  QxScopedContext context;  // the kernel's state for this thread
  const auto plugin = platform::Library::Open(argv[1]);
  const auto load =
      plugin ? reinterpret_cast<ReaderLoadFunctions>(plugin->Symbol("KalvornLoadFunctions")) : nullptr;
  ReaderFunctionTable table;
  if (load == nullptr || load(&table) != 0) return 1;

  S_io_and_progress callbacks{};
  InitIoAndProgress(callbacks, &Information, &Message, &Message, &Ignored, &Information, &Information,
                    &Information, &Indent, &ProgressStart, &ProgressRange, &ProgressPosition, &ProgressEnd,
                    &ProgressTitle, &stopRequest);
  if (table.setIoAndProgress(callbacks) != 0) return 1;

  const QxWideString path{TString(argv[2])};
  QxInfoFastCheck check(path);
  if (table.fastCheck(check) != 0) return 1;  // not a design file this plug-in reads

  QxLoadReport report;
  QxInfoLoadFile information(path, &report);
  QxModelFile model;
  if (model.Prepare() != 0 || table.readAllProducts(information, model) != 0) return 1;
  std::printf("%s: %d occurrences\n", check.GetVersion().CStr(), CountOccurrences(model.GetRoot()));
  return 0;
}
