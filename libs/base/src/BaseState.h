// The process-wide state of the base library, all in one object: the host's callbacks, the
// progress scopes, the message texts and the file utilities. Internal to the library.
//
// It is constant-initialised, so code that runs during another library's static initialisation
// finds the defaults, and it is never destroyed: static destructors elsewhere may still report,
// and the message library must not be unloaded under the system loader's lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/IoAndProgress.h"
#include "src/messages/MessageState.h"

class ProgressScope;
struct OpenFileRegistry;

// The host's block of callbacks, and the counters of the default ones.
struct HostIoState {
  DefaultIoStatus status;
  S_io_and_progress current;
};

struct ProgressState {
  ProgressScope* current = nullptr;
  bool muted = true;  // set at load; every muted sub-scope sets it again
  // A forwarder is running. A root attached to a table whose slots already hold forwarders
  // (a read started inside a read) would otherwise call itself without end.
  bool forwarding = false;
};

// One read runs at a time.
struct FileUtilsState {
  OpenFileRegistry* registry = nullptr;  // null until the first successful look-up
  std::uint64_t tempCounter = 0;
  std::size_t tempBaseLength = 0;
};

struct BaseState {
  HostIoState io;
  ProgressState progress;
  messages::State messages;
  FileUtilsState files;
};

BaseState& ProcessState();
