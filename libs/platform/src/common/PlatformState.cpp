/*
 * Keeps the single process-wide state object, built by the first call.
 */
#include "src/common/PlatformState.h"

namespace platform::detail {

PlatformState& State() {
  static PlatformState state;
  return state;
}

}  // namespace platform::detail
