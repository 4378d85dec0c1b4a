// The plug-in's entry points: thin forwarders to the reader.
#include "murvel/plugin/KalvornExports.h"

#include "murvel/plugin/ReaderEntry.h"

int KalvornFastCheckFormat(QxInfoFastCheck& check) {
  return murvel::FastCheckFormat(check);
}

int KalvornInitialize(EProgressParsing& /*progress: not read*/) {
  return murvel::Initialize();
}

int KalvornReadAllProducts(QxInfoLoadFile& load, QxModelFile& model) {
  return murvel::ReadAllProducts(load, model);
}

int KalvornSetIoAndProgress(const S_io_and_progress& block) {
  return murvel::SetIoAndProgress(block);
}

// Does not forward to the reader: it returns 0 and leaves the reader's state as it was.
int KalvornTerminate() {
  return 0;
}

extern "C" {

// Hands over the forwarders above, not the reader's own functions, so their signatures must keep
// matching the parameters of LoadFunctions. Initialize and Terminate are not passed.
int KalvornLoadFunctions(ReaderFunctionTable* table) {
  return murvel::LoadFunctions(table, &KalvornFastCheckFormat, &KalvornSetIoAndProgress,
                               &KalvornReadAllProducts);
}

// C linkage keeps this name, and those below, unmangled.
int KalvornOrdinal66() {
  return 0;
}
int KalvornOrdinal67() {
  return 0;
}
int KalvornOrdinal94() {
  return 0;
}
int KalvornOrdinal95() {
  return 0;
}
int KalvornOrdinal133() {
  return 0;
}
}
