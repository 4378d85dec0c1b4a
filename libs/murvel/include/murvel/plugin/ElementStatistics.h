// Per element type (0 to 127), how many elements were converted, failed or met no converter;
// process-wide, cleared at the start of every read and sent to the host after a good one.
#pragma once

#include <cstdint>

#include "base/QxWideString.h"

namespace murvel {

enum StatisticKind : std::int32_t { kConverted = 0, kFailed = 1, kNotImplemented = 2 };
inline constexpr std::int32_t kElementTypes = 128;

// Adds 1; other kinds and types outside 0 to 127 are ignored.
void CountElementStatistic(std::int32_t type, std::int32_t kind);
void ClearElementStatistics();
std::uint32_t GetElementStatistic(std::int32_t type, std::int32_t kind);
// The statistics start, one line per counted type (reserved and unused types left out), the
// totals, then the counters cleared.
void ReportElementStatistics();
// The translated "(n) Name" of a type; "(0) Unknown Entity" outside 1 to 127.
QxWideString GetElementTypeName(std::int32_t type);
// Types that are neither listed nor totalled.
bool IsSkippedElementType(std::int32_t type);

}  // namespace murvel
