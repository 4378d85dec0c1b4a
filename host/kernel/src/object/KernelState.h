// The process-wide state of the kernel's object half, in one place. The kernel is called from
// one thread, so none of it is guarded.
#pragma once

#include "kernel/QxObject.h"
#include "kernel/QxReading.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

// The last reported error: code, line and how many were reported since start.
struct QxgReportedError {
  int code = 0;
  int line = 0;
  std::uint64_t count = 0;
};

struct QxKernelState {
  // Storage: live blocks, for leak checks.
  std::int64_t liveBlocks = 0;
  // Objects whose last reference went while another destruction was running; the outermost
  // release destroys them one after another, so a chain of any length uses bounded stack.
  std::vector<QxgCountedObject*> pendingDestruction;
  bool destroying = false;
  QxgReportedError lastError;

  // The host's loader installed by a test (none: every file is refused).
  QxFileLoader loader;
  // The target of QxWriteParsedData.
  KvParsedData* lastParsedData = nullptr;
  int operationDepth = 0;

  // File search: spellings handed out, by the file's key (its canonical path), so that a file
  // found twice under two spellings gets the first one again.
  std::map<std::filesystem::path, std::filesystem::path> spellings;

  // The report of the read in progress (the last one started and still alive): it records the
  // kernel's own calls whose effect on the host is not defined.
  QxLoadReport* reading = nullptr;
};

QxKernelState& KernelState();
