#include "src/BaseState.h"

namespace {

void NoProgressStart(unsigned) {}
void NoProgressRange(unsigned) {}
void NoProgressPosition(int) {}
void NoProgressEnd() {}
void NoProgressTitle(const char16_t*) {}

constexpr S_io_and_progress DefaultTable(std::int32_t* stopRequest) {
  S_io_and_progress table{};
  return InitIoAndProgress(table, DefaultPrint, DefaultError, DefaultWarning, DefaultCallback3,
                           DefaultPrintConsole, DefaultPrint, DefaultPrintIndented, DefaultAddIndent,
                           NoProgressStart, NoProgressRange, NoProgressPosition, NoProgressEnd,
                           NoProgressTitle, stopRequest);
}

// A union does not destroy its member: the state outlives every static destructor.
union Holder {
  // The default table's stop flag is the state's own, so it is set once the state is made.
  constexpr Holder() : state{} { state.io.current = DefaultTable(&state.io.status.stopRequest); }
  ~Holder() {}  // NOLINT(modernize-use-equals-default): a defaulted one would be deleted
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  BaseState state;
};
constinit Holder holder;

}  // namespace

BaseState& ProcessState() {
  return holder.state;
}
