// Nested progress ranges. A read reports whole positions within one range (the root's) while
// its parts advance in units of their own: each sub-scope covers its weight of the parent.
//
// The root, once attached to a callback table, keeps a copy of the host's block, calls the
// host's progress callbacks from that copy and puts forwarders into the table's five progress
// slots, which it restores when it closes. The forwarders act on the current scope; while the
// process-wide mute flag is set (from load on, and by every muted sub-scope) they ignore start,
// range, position and end, and titles pass. Every step tells whether the host asked to stop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/IoAndProgress.h"

class ProgressScope {
 public:
  // A root: detached until Attach, scale 1.0. Becomes the current scope; the mute flag stays.
  ProgressScope();
  // A sub-scope of `weight` units of `parent` (none gives a detached scope). Becomes the
  // current scope and sets the mute flag to `mute`.
  ProgressScope(ProgressScope* parent, int weight, bool mute);
  ~ProgressScope();  // closes the scope
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

  // The table this scope drives. A root also copies the whole table and puts the forwarders
  // into its progress slots.
  void Attach(S_io_and_progress* table);
  // A root starts afresh over `size` units and tells the host; a sub-scope divides its span
  // into `size` units. A size of 0 makes later steps advance nothing.
  void SetRange(int size);
  // Reaches the host only from a root.
  void SetTitle(const char16_t* title);
  void Start(unsigned value);

  // Advances by `n` units of this scope, or to `n` units; the host hears of whole positions
  // only, once more than one unit has gathered. True when the host asked to stop.
  bool Step(int n);
  bool SetPosition(int n);
  // Ends the scope once: a sub-scope advances its parent by its weight and gives the table its
  // slots back; a root gives the table the host's slots back and calls the host's end. The
  // parent (none for a root) becomes the current scope. True when the host asked to stop.
  bool Close();

  // Whether the table's stop flag is set.
  bool StopRequested() const;

  bool IsClosed() const { return closed_; }

  // The scope that the forwarders act on, or none.
  static ProgressScope* Current();

 private:
  void InstallForwarders();
  bool ReportPending();

  S_io_and_progress* io_ = nullptr;
  std::optional<ProgressSlots> savedSlots_;            // the table's slots as found when installing
  std::shared_ptr<const S_io_and_progress> hostCopy_;  // the root's copy, shared by its sub-scopes
  ProgressScope* parent_ = nullptr;
  std::uint32_t depth_ = 0;
  bool closed_ = false;
  std::int32_t size_ = 0;  // a root's range, a sub-scope's weight in its parent
  double start_ = 0.0;     // where this scope begins, in the root's units
  double span_ = 0.0;      // the root's units this scope covers
  double scale_ = 1.0;     // the root's units per unit of this scope
  double total_ = 0.0;     // the root's units advanced so far here
  double pending_ = 0.0;   // units advanced and not yet reported
};

// The forwarders that the root puts into slots 8 to 12.
void ProgressTrampolineStart(unsigned value);
void ProgressTrampolineSetRange(unsigned size);
void ProgressTrampolineSetPosition(int n);
void ProgressTrampolineEnd();
void ProgressTrampolineSetTitle(const char16_t* title);
