// What kalvorn-host keeps of one run: the messages the plug-in sent, the stop flag that
// Ctrl-C sets, and the host's side of the plug-in's entry table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/IoAndProgress.h"
#include "base/QxWideString.h"
#include "kernel/QxReaderTable.h"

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
struct RunState {
  std::vector<Message> messages;
  std::int32_t stopRequest = 0;
  bool echo = true;  // messages also go to standard error
  ProgressBar progress;
};
RunState& CurrentRun();

// The host's block of callbacks: messages to the run (and standard error), and the
// progress bar when it is enabled.
S_io_and_progress MakeCallbackBlock();
// Takes a bar that a read left behind off standard error.
void EndProgress();

// UTF-16 to UTF-8 (empty for null).
std::string Utf8(const char16_t* text);
std::string Utf8(const QxWideString& text);

}  // namespace host
