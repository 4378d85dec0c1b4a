// Any bytes as a transmit file, read and converted as the reader's own smart-solid route does:
// a session with read parameters and a report, the file read into the node store, every body,
// assembly and instance converted into a fresh model file installed as the kernel context's
// current one, then the session ended and the store released. The two low bits of the input's
// size pick the read parameters, so that the corpus covers all four: bit 0 keeps the parsed data
// (each converted body written back as text), bit 1 asks for one body per face.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/IoAndProgress.h"
#include "convert/XtConvert.h"
#include "kernel/QxContext.h"
#include "kernel/QxModel.h"
#include "kernel/QxReading.h"
#include "platform/Platform.h"
#include "transmit/Transmit.h"

namespace {

int Information(const char16_t*, ...) {
  return 0;
}
int Message(const char16_t*, const char16_t*, ...) {
  return 0;
}

// The conversion's own units for smart solids: millimetres in, millimetres out.
constexpr XtConversionUnits kUnits{1000.0, 1.0, 0, 0};

// Installs the model file as the context's current one for the conversion.
class CurrentModelFile {
 public:
  CurrentModelFile(QxContext& context, QxModelFile& model)
      : context_(context), previous_(context.GetCurrentModelFile()) {
    context_.SetCurrentModelFile(&model);
  }
  ~CurrentModelFile() { context_.SetCurrentModelFile(previous_); }
  CurrentModelFile(const CurrentModelFile&) = delete;
  CurrentModelFile& operator=(const CurrentModelFile&) = delete;

 private:
  QxContext& context_;
  QxModelFile* previous_;
};

void Convert(const std::uint8_t* data, std::size_t size, const QxReadParameters& parameters,
             QxLoadReport& report) {
  (void)BeginXtSession(&parameters);
  (void)SetXtLoadReport(&report);
  // A file rather than a memory stream: the text header is found through the file's status.
  platform::OpenedFile opened = platform::CreateTemporaryStream("kalvorn-fuzz-convert");
  if (!opened.file || std::fwrite(data, 1, size, opened.file.get()) != size ||
      std::fflush(opened.file.get()) != 0) {
    (void)EndXtSession();
    return;
  }
  std::rewind(opened.file.get());
  const int header = size >= 2 && data[0] == '*' && data[1] == '*';
  if (xt_read(opened.file.release(), header, parameters.keepParsedData) == 0) {  // xt_read closes it
    QxModelFile fresh;
    const CurrentModelFile current(*QxCurrentContext, fresh);
    (void)SetXtIoAndProgress(&CurrentIoAndProgress());
    (void)ConvertXtToModel(&fresh, &kUnits);
  }
  (void)EndXtSession();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QxScopedContext context;
  const S_io_and_progress saved = CurrentIoAndProgress();
  std::int32_t stop = 0;
  CurrentIoAndProgress().information = &Information;
  CurrentIoAndProgress().error = &Message;
  CurrentIoAndProgress().warning = &Message;
  CurrentIoAndProgress().stopRequest = &stop;
  QxReadParameters parameters;
  parameters.keepParsedData = (size & 1) != 0;
  if ((size & 2) != 0) parameters.mode = QxReadParameters::kOneBodyPerFace;
  QxLoadReport report;
  Convert(data, size, parameters, report);
  xt_free_store();
  CurrentIoAndProgress() = saved;
  return 0;
}
