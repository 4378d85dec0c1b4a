// What kalvorn-host keeps of one run: the messages the plug-in sent, the stop flag that
// Ctrl-C sets, and the host's side of the plug-in's entry table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/IoAndProgress.h"
#include "base/QxWideString.h"

class QxInfoFastCheck;
class QxInfoLoadFile;
class QxModelFile;

namespace host {

struct Message {
  std::string level;  // "information", "warning" or "error"
  std::string id;     // empty for information
  std::string text;
};

// The read's progress as the plug-in reports it, drawn as one line on standard error.
struct ProgressBar {
  bool enabled = false;  // only on a terminal: a file or pipe gets no bar
  std::string title;
  unsigned range = 0;
  int position = 0;
  int drawn = -1;  // the per mille last drawn, -1 when no bar is on the line
};

// Everything the callbacks write to; process-wide, as the callbacks take no context.
struct Session {
  std::vector<Message> messages;
  std::int32_t stopRequest = 0;
  bool echo = true;  // messages also go to standard error
  ProgressBar progress;
};
Session& CurrentSession();

// The host's block of callbacks: messages to the session (and standard error), and the
// progress bar when it is enabled.
S_io_and_progress MakeCallbackBlock();
// Takes a bar that a read left behind off standard error.
void EndProgress();

// The host's entry table as the plug-in fills it: only the members it touches are named.
struct ReaderFunctionTable {
  unsigned char reserved0[0x20] = {};
  QxWideString messageLibraryPath;        // 0x20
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

// UTF-16 to UTF-8 (empty for null).
std::string Utf8(const char16_t* text);
std::string Utf8(const QxWideString& text);

}  // namespace host
