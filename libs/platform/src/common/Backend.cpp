// The process-wide state of the platform layer, and the functions shared by both back ends.
#include "src/common/Backend.h"

#include "platform/Unicode.h"

namespace platform::detail {

PlatformState& State() {
  static PlatformState state;
  return state;
}

std::string Utf8FromUtf16(std::u16string_view text) {
  return WideToUtf8(text, Unpaired::kReplace).value_or(std::string());  // never fails when replacing
}

bool IsPlainNamePrefix(std::string_view prefix) {
  return prefix.find_first_of("/\\:") == std::string_view::npos && prefix != "." && prefix != "..";
}

}  // namespace platform::detail
