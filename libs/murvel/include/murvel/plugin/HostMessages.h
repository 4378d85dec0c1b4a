// The one road from the reader to the host's message callbacks: reader messages with their
// "DGN:R" ids, and failed design-file operations as translated texts with host codes.
#pragma once

#include <cstdint>

#include "dgn/DgnError.h"

namespace murvel {

enum MessageLevel : std::int32_t { kInformation = 0, kWarning = 1, kError = 2 };

// Formats a reader message (printf manner, %s is UTF-8), ends it with ".\n" and sends it by
// level: 0 information, 1 warning, anything else error, with the id "DGN:R:<code>".
void ReportMessage(std::int32_t level, std::int32_t code, const char* format, ...);

// A failed design-file operation as the host sees it: translated text, host code and id.
void ReportDgnError(const DgnError& error);

// The id of a host message from its severity (and a sub-code, -1 for none), in one
// process-wide buffer that the next call overwrites.
const char16_t* GetHostMessageId(std::int32_t severity, std::int32_t subCode = -1);
// The host result code of a severity.
std::int32_t HostCodeOfSeverity(std::int32_t severity);

}  // namespace murvel
