// The host's entry table of a reader plug-in, as the plug-in's KalvornLoadFunctions fills it.
// Only the members a reader touches are named; the rest is the host's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/IoAndProgress.h"
#include "base/QxWideString.h"

class QxInfoFastCheck;
class QxInfoLoadFile;
class QxModelFile;

struct ReaderFunctionTable {
  unsigned char reserved0[0x20] = {};
  QxWideString messageLibraryPath;        // 0x20: the reader's message library, when it has one
  std::uint8_t messageLibraryLoaded = 0;  // 0x28
  unsigned char reserved1[0x0F] = {};
  int (*fastCheck)(QxInfoFastCheck&) = nullptr;                 // 0x38
  int (*setIoAndProgress)(const S_io_and_progress&) = nullptr;  // 0x40
  unsigned char reserved2[0x10] = {};
  int (*readAllProducts)(QxInfoLoadFile&, QxModelFile&) = nullptr;  // 0x58
  unsigned char reserved3[0x08] = {};
};
static_assert(offsetof(ReaderFunctionTable, messageLibraryPath) == 0x20);
static_assert(offsetof(ReaderFunctionTable, messageLibraryLoaded) == 0x28);
static_assert(offsetof(ReaderFunctionTable, fastCheck) == 0x38);
static_assert(offsetof(ReaderFunctionTable, setIoAndProgress) == 0x40);
static_assert(offsetof(ReaderFunctionTable, readAllProducts) == 0x58);

// The one entry a host looks up by name.
using ReaderLoadFunctions = int (*)(ReaderFunctionTable*);
