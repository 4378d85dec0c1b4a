/*
 * Maps nested pieces of work onto the host's single progress display. A root scope copies the
 * host's table and puts forwarders into its progress slots, so code that calls the table reaches
 * the current scope, which reports through the copy. A child covers a share of its parent's range
 * and is current until it closes. Scopes therefore have to close innermost first, and a parent
 * must outlive its children.
 */
#include "base/ProgressScope.h"

#include <cmath>

#include "src/BaseState.h"
#include "testing/base/TestHooks.h"

namespace {

ProgressState& Progress() {
  return ProcessState().progress;
}

// Runs `action` on the current scope unless a forwarder is already running.
template <class Action>
void Forward(Action action) {
  if (!Progress().current || Progress().forwarding) return;
  Progress().forwarding = true;
  action(*Progress().current);
  Progress().forwarding = false;
}

constexpr ProgressSlots kForwarders{ProgressTrampolineStart, ProgressTrampolineSetRange,
                                    ProgressTrampolineSetPosition, ProgressTrampolineEnd,
                                    ProgressTrampolineSetTitle};

}  // namespace

ProgressScope::ProgressScope() {
  Progress().current = this;
}

ProgressScope::ProgressScope(ProgressScope* parent, int weight, bool mute) : parent_(parent), size_(weight) {
  if (parent) {
    // The child begins where the parent stands: with a root at 10 of 100 and weight 40, start_ is
    // 10 and span_ 40, and SetRange(8) then makes each step worth 5.
    start_ = parent->start_ + parent->total_;
    span_ = weight * parent->scale_;
    io_ = parent->io_;
    hostCopy_ = parent->hostCopy_;
    depth_ = parent->depth_ + 1;
    if (io_) InstallForwarders();
  }
  Progress().current = this;
  // Muting stops calls that come through the table, except titles; direct calls on a scope still
  // report.
  Progress().muted = mute;
  pending_ = start_;
}

ProgressScope::~ProgressScope() {
  (void)Close();
}

void ProgressScope::InstallForwarders() {
  savedSlots_ = io_->progress;
  io_->progress = kForwarders;
}

void ProgressScope::Attach(S_io_and_progress* table) {
  if (!parent_ && io_ && savedSlots_) io_->progress = *savedSlots_;  // attached again: undo the first
  io_ = table;
  if (parent_ || !table) return;
  // The copy has to be taken before the forwarders go in, or it would hold them instead of the
  // host's slots.
  hostCopy_ = std::make_shared<const S_io_and_progress>(*table);
  InstallForwarders();
}

void ProgressScope::SetRange(int size) {
  if (!parent_) {
    start_ = total_ = pending_ = 0.0;
    scale_ = 1.0;
    size_ = size;
    span_ = size;
    if (io_ && hostCopy_) hostCopy_->progress.range(static_cast<unsigned>(size));
  }
  scale_ = size == 0 ? 0.0 : span_ / size;
}

void ProgressScope::SetTitle(const char16_t* title) {
  if (io_ && hostCopy_ && depth_ == 0) hostCopy_->progress.title(title);
}

void ProgressScope::Start(unsigned value) {
  if (io_ && hostCopy_ && !parent_) hostCopy_->progress.start(value);
}

bool ProgressScope::StopRequested() const {
  return io_ && io_->stopRequest && *io_->stopRequest != 0;
}

// Reports once more than one unit has gathered (a strict test, so exactly 1.0 waits).
bool ProgressScope::ReportPending() {
  if (pending_ > 1.0) {
    double whole = 0.0;
    // The fraction is carried over: at 0.4 per step from zero, the third step reaches 1.2, reports
    // 1 and leaves 0.2.
    pending_ = std::modf(pending_, &whole);
    if (io_ && hostCopy_) hostCopy_->progress.position(static_cast<int>(std::floor(start_ + total_)));
  }
  return StopRequested();
}

bool ProgressScope::Step(int n) {
  const double delta = n * scale_;
  total_ += delta;
  pending_ += delta;
  return ReportPending();
}

bool ProgressScope::SetPosition(int n) {
  // Pending takes the whole position, not the distance moved, so a move backwards is also reported
  // while it stays above one unit.
  total_ = pending_ = n * scale_;
  return ReportPending();
}

bool ProgressScope::Close() {
  if (closed_) return StopRequested();
  closed_ = true;
  if (io_) {
    // The parent advances by the full weight however far the child got, because the child's own
    // steps leave the parent's total alone.
    if (parent_) {
      (void)parent_->Step(size_);
      size_ = 0;
      if (savedSlots_) io_->progress = *savedSlots_;
    } else if (hostCopy_) {
      // The host's slots go back first, so that the end call reaches the host and not a forwarder.
      io_->progress = hostCopy_->progress;
      if (io_->progress.end) io_->progress.end();
    }
  }
  // The parent becomes current, none for a root, so that no forwarder reaches a closed scope.
  Progress().current = parent_;
  hostCopy_.reset();
  savedSlots_.reset();
  return StopRequested();
}

ProgressScope* ProgressScope::Current() {
  return Progress().current;
}

void SetProgressMutedForTest(bool mute) {
  Progress().muted = mute;
}

void ProgressTrampolineStart(unsigned value) {
  if (!Progress().muted) Forward([value](ProgressScope& scope) { scope.Start(value); });
}

void ProgressTrampolineSetRange(unsigned size) {
  if (!Progress().muted) Forward([size](ProgressScope& scope) { scope.SetRange(static_cast<int>(size)); });
}

void ProgressTrampolineSetPosition(int n) {
  if (!Progress().muted) Forward([n](ProgressScope& scope) { (void)scope.SetPosition(n); });
}

void ProgressTrampolineEnd() {
  if (!Progress().muted) Forward([](ProgressScope& scope) { (void)scope.Close(); });
}

void ProgressTrampolineSetTitle(const char16_t* title) {
  Forward([title](ProgressScope& scope) { scope.SetTitle(title); });
}
