// The replaceable message box: unattended runs and tests install a handler so that nothing
// waits for a user.
#include "src/common/PlatformState.h"

namespace platform {

void ShowMessageBox(std::u16string_view caption, std::u16string_view text) {
  if (MessageBoxHandler handler = detail::State().messageBoxHandler) {
    handler(caption, text);
  } else {
    detail::SystemMessageBox(caption, text);
  }
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = detail::State().messageBoxHandler;
  detail::State().messageBoxHandler = handler;
  return previous;
}

}  // namespace platform
