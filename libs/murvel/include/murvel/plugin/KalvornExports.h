// The exported surface of the plug-in. The five entries of the read are C++ functions
// exported under their decorated names; the table filler under its plain name. The host
// structures they take are the host's own; only their addresses pass here.
#pragma once

#include "base/IoAndProgress.h"

class QxInfoFastCheck;
class QxInfoLoadFile;
class QxModelFile;
enum EProgressParsing : int;
struct ReaderFunctionTable;

#if defined(KALVORN_BUILDING_PLUGIN) && !defined(_WIN32)
#define KALVORN_EXPORT __attribute__((visibility("default")))
#else
#define KALVORN_EXPORT
#endif

KALVORN_EXPORT int KalvornFastCheckFormat(QxInfoFastCheck& check);
KALVORN_EXPORT int KalvornInitialize(EProgressParsing& progress);
KALVORN_EXPORT int KalvornReadAllProducts(QxInfoLoadFile& load, QxModelFile& model);
KALVORN_EXPORT int KalvornSetIoAndProgress(const S_io_and_progress& block);
KALVORN_EXPORT int KalvornTerminate();

extern "C" {
KALVORN_EXPORT int KalvornLoadFunctions(ReaderFunctionTable* table);
// The nameless ordinals 66, 67, 94, 95 and 133 (Windows only).
int KalvornOrdinal66();
int KalvornOrdinal67();
int KalvornOrdinal94();
int KalvornOrdinal95();
int KalvornOrdinal133();
}
