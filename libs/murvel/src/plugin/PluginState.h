// The process-wide state of the plug-in: the read in progress as the host gave it, and the
// element statistics counted over it. Internal to the plug-in library.
#pragma once

#include <array>
#include <cstdint>

#include "murvel/plugin/ElementStatistics.h"

class QxLoadReport;
class QxReadParameters;

namespace murvel::detail {

struct PluginState {
  QxLoadReport* report = nullptr;
  QxReadParameters* parameters = nullptr;
  // Per element type, by StatisticKind.
  std::array<std::array<std::uint32_t, 3>, kElementTypes> statistics{};
};

PluginState& State();

}  // namespace murvel::detail
