// The model a read gave, as kalvorn-host shows it: one JSON document (--json), or a short text.
#pragma once

#include <nlohmann/json.hpp>

#include "kernel/QxModel.h"
#include "kernel/QxReading.h"

namespace host {

struct ReadOutcome {
  int result = 0;
  int status = 0;
  std::string version;
  const QxModelFile* model = nullptr;
  const QxLoadReport* report = nullptr;
};

// Every point in the root's coordinates, prototypes expanded.
nlohmann::json ModelJson(const ReadOutcome& outcome);
// Version, unit, the tree (shared prototypes once, long lists cut), layers and statistics.
void PrintModel(const ReadOutcome& outcome, std::FILE* out);

}  // namespace host
