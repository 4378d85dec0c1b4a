// The process-wide state of the plug-in: the read in progress as the host gave it, the element
// statistics counted over it, the last host message id made, the wide element-type names
// shared by the entities and the default product information. Internal to the plug-in library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "base/IoAndProgress.h"
#include "base/QxWideString.h"
#include "kernel/QxModel.h"
#include "murvel/plugin/ElementStatistics.h"

class QxLoadReport;
class QxReadParameters;

namespace murvel::detail {

struct PluginState {
  QxLoadReport* report = nullptr;
  QxReadParameters* parameters = nullptr;
  // Per element type, by StatisticKind.
  std::array<std::array<std::uint32_t, 3>, kElementTypes> statistics{};
  // What GetHostMessageId gives: valid until its next call.
  std::array<char16_t, kMessageCodeSize> hostMessageId{};
  // Every entity of a type is named after it, and a handle's text never changes, so entities
  // share one wide name per type name. A file's own names (reference files, cells) are type
  // names too, so past kMaxSharedTypeNames a name is made afresh for each entity instead.
  std::unordered_map<std::string, QxWideString> typeNames;
  // The product information of a model stack with nothing stacked.
  QxProductInformationGeneric defaultProductInformation;
};
inline constexpr std::size_t kMaxSharedTypeNames = 1024;

PluginState& State();

}  // namespace murvel::detail
