/*
 * Holds the entry points through which the host checks and reads DGN files. A fast check opens the
 * file with the V7 storage and, if that does not settle it, with the V8 one, and leaves its
 * finding as a status. A full read repeats that check, sets up the shared read state, fills in the
 * model's general data and lets DgnFilesManager load the content, after which the statistics are
 * reported. The remaining functions install the host's callbacks and fill its function table.
 */
#include "murvel/plugin/ReaderEntry.h"

#include <cstring>
#include <memory>

#include "base/MessageTexts.h"
#include "base/QxWideString.h"
#include "dgn/DgnArchiveStorage.h"
#include "dgn/DgnLaolaStorage.h"
#include "dgn/TDgnFile.h"
#include "kernel/QxContext.h"
#include "kernel/QxReaderTable.h"
#include "kernel/QxReading.h"
#include "murvel/model/structure/DgnFilesManager.h"
#include "murvel/plugin/ElementStatistics.h"
#include "murvel/plugin/HostMessages.h"
#include "murvel/plugin/HostReadContext.h"

namespace murvel {
namespace {

// The result says whether the question is settled, not whether the file can be read: a 2D file or
// a cell library gives true with a refused status, so no other storage is tried. False lets the
// caller go on to the next one.
template <class Storage>
bool FastCheckWith(const TString& path, QxInfoFastCheck& check) {
  auto file = std::make_shared<TDgnFile>();
  std::uint32_t version = 0;
  const DgnError opened = file->OpenDgn<Storage>(path, version, nullptr);
  switch (opened.GetCode()) {
    case kSuccess:
      check.SetStatus(kStatusRecognised);
      check.SetVersion(TString(TDgnFile::GetVersionName(version)));
      return true;
    case kDgnUnsupported2D:
    case kDgnUnsupportedCellLibrary:
      check.SetStatus(kStatusRefusedDgn);
      return true;
    case kDgnUnknownVersion:
    case kInvalidLaolaHeader:
      check.SetStatus(kStatusNotDgn);
      return false;
    case kNullPointer:
      check.SetStatus(kStatusMissingObject);
      return false;
    default:
      // Other failures are told to the host at once and leave the status of check untouched.
      ReportDgnError(DgnError(kCantOpenFile));
      return false;
  }
}

TString PathOf(const QxWideString& path) {
  return TString(path);
}

}  // namespace

bool FastCheckDgnV7(const TString& path, QxInfoFastCheck& check) {
  return FastCheckWith<DgnArchiveStorage>(path, check);
}

bool FastCheckDgnV8(const TString& path, QxInfoFastCheck& check) {
  return FastCheckWith<DgnLaolaStorage>(path, check);
}

bool FastCheckDgnFile(const TString& path, QxInfoFastCheck& check) {
  // V8 is tried only after V7 gave false, and may then replace the status V7 had set.
  return FastCheckDgnV7(path, check) || FastCheckDgnV8(path, check);
}

int FastCheckFormat(QxInfoFastCheck& check) {
  const TString path = PathOf(check.GetFileName());
  if (FastCheckDgnFile(path, check)) {
    const int status = check.GetStatus();
    if (status == kStatusRecognised || status == kReaderHostStatus1014 || status == kReaderHostStatus1015) {
      return kReaderSuccess;
    }
  }
  return kReaderRefused;
}

int Initialize() {
  ClearElementStatistics();
  return kReaderSuccess;
}

// The early returns come before any shared state is touched. After them the order matters:
// counters are cleared, the host's pointers set, the start reported through those pointers, and
// only then is the file read.
int ReadAllProducts(QxInfoLoadFile& load, QxModelFile& model) {
  QxInfoFastCheck check(load.GetFileInformation());
  if (FastCheckFormat(check) != kReaderSuccess) return kReaderFastCheckFailed;
  if (check.GetStatus() == kReaderHostStatus1014) return kReaderHostStatus1014;
  if (check.GetStatus() == kReaderHostStatus1015) return kReaderHostStatus1015;
  (void)Initialize();
  HostReadContext::SetReportObject(load.GetLoadReport());
  HostReadContext::SetReadParameters(&load.GetReadParameters());
  HostReportReadStart(load);
  if (QxModellerInformation* information = model.GetModellerInformation()) {
    information->AddModellerType(QxModeller::kDgn);
  } else {
    model.SetModellerInformation(new QxModellerInformation(QxModeller::kDgn, 0));
  }
  model.modellerType = QxModeller::kDgn;
  model.GetProductInformation().SetFileInformation(load.GetFileInformation());
  model.GetProductInformation().SetSourceFile(load.GetFileInformation());
  model::structure::DgnFilesManager manager(model, load);
  // A failed read returns without a statistics report; what it counted stays until Initialize
  // clears it for the next read.
  if (!manager.Read().IsOk()) return kReaderFailed;
  ReportElementStatistics();
  return kReaderSuccess;
}

// Without a current context nothing is copied, so the plug-in's own block and the context's are
// set together or not at all.
int SetIoAndProgress(const S_io_and_progress& block) {
  if (!QxCurrentContext) return kReaderRefused;
  std::memcpy(&CurrentIoAndProgress(), &block, sizeof(S_io_and_progress));
  QxCurrentContext->SetIoAndProgress(&block);
  return kReaderSuccess;
}

int LoadFunctions(ReaderFunctionTable* table, FastCheckEntry fastCheck, SetIoAndProgressEntry setIo,
                  ReadAllProductsEntry read) {
  if (!table) return kReaderNullTable;
  table->fastCheck = fastCheck;
  table->setIoAndProgress = setIo;
  table->readAllProducts = read;
  const char16_t* path = table->messageLibraryPath.Text();
  // The flag allows one load per table. A null or empty path leaves it at 0, so a later call that
  // has a path can still load the texts.
  if (table->messageLibraryLoaded == 0 && path && path[0] != u'\0') {
    (void)LoadMessageLibrary(path);
    table->messageLibraryLoaded = 1;
  }
  return kReaderSuccess;
}

}  // namespace murvel
