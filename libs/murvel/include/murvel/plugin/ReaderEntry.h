// What the exported entry points do: the fast check, the read, the hand-over of the host's
// callback block and the filling of the host's entry table.
#pragma once

#include <cstdint>

#include "base/IoAndProgress.h"
#include "base/TString.h"

class QxInfoFastCheck;
class QxInfoLoadFile;
class QxModelFile;
struct ReaderFunctionTable;

namespace murvel {

// Result codes of the exports.
enum ReaderResult : int {
  kReaderSuccess = 0,
  kReaderRefused = -1,
  kReaderNullTable = -2,
  kReaderFastCheckFailed = -1003,
  kReaderFailed = -1011,
  kReaderHostStatus1014 = -1014,
  kReaderHostStatus1015 = -1015,
};

// Fast-check statuses written into the host's record.
enum FastCheckStatus : int {
  kStatusRecognised = 0,
  kStatusNotDgn = -1006,
  kStatusRefusedDgn = -1009,
  kStatusMissingObject = -1011,
};

using FastCheckEntry = int (*)(QxInfoFastCheck&);
using SetIoAndProgressEntry = int (*)(const S_io_and_progress&);
using ReadAllProductsEntry = int (*)(QxInfoLoadFile&, QxModelFile&);

int FastCheckFormat(QxInfoFastCheck& check);
bool FastCheckDgnFile(const TString& path, QxInfoFastCheck& check);
bool FastCheckDgnV7(const TString& path, QxInfoFastCheck& check);
bool FastCheckDgnV8(const TString& path, QxInfoFastCheck& check);

int Initialize();
int ReadAllProducts(QxInfoLoadFile& load, QxModelFile& model);
int SetIoAndProgress(const S_io_and_progress& block);
// Writes the three entries into `table` and loads the host's message library once.
int LoadFunctions(ReaderFunctionTable* table, FastCheckEntry fastCheck, SetIoAndProgressEntry setIo,
                  ReadAllProductsEntry read);

}  // namespace murvel
