/*
 * Counts repeated messages of one file by code, type and text, then reports each distinct one once
 * with its count, at the latest on destruction.
 */
#include "murvel/utils/DgnPerFileLogger.h"

#include "murvel/plugin/HostMessages.h"

namespace murvel::utils {

DgnPerFileLogger::~DgnPerFileLogger() {
  PrintSummary();
}

void DgnPerFileLogger::AddMessage(std::uint32_t type, std::uint32_t code, std::string_view message) {
  const Probe probe{static_cast<std::int32_t>(code), static_cast<std::int32_t>(type), message};
  auto found = entries_.find(probe);
  if (found == entries_.end()) {
    // The caller's text is copied only for a new message; the count starts at 0 because the
    // increment below also covers this case.
    found = entries_.emplace(MessageKey{probe.code, probe.type, std::string(message)}, 0).first;
  }
  ++found->second;
}

void DgnPerFileLogger::PrintSummary() {
  for (const auto& [key, count] : entries_) {
    const auto type = static_cast<std::uint32_t>(key.type);
    // The unsigned cast makes a negative type large, so it also counts as unknown.
    const bool known = type <= kError;
    const std::int32_t level = known ? static_cast<std::int32_t>(type) : kError;
    const char* format = known ? "%d %s encountered in %s" : "Unknown error type: %d %s encountered in %s";
    ReportMessage(level, key.code, format, static_cast<int>(count), key.message.c_str(), path_.CStr());
  }
  // Keeps the destructor from repeating a summary already printed.
  entries_.clear();
}

}  // namespace murvel::utils
