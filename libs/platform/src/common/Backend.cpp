// The functions that both back ends share.
#include "src/common/Backend.h"

#include "platform/Unicode.h"

namespace platform::detail {

std::string Utf8FromUtf16(std::u16string_view text) {
  return WideToUtf8(text, Unpaired::kReplace).value_or(std::string());  // never fails when replacing
}

bool IsPlainNamePrefix(std::string_view prefix) {
  return prefix.find_first_of("/\\:") == std::string_view::npos && prefix != "." && prefix != "..";
}

}  // namespace platform::detail
