// What tests of the base library may change in it, beside its interface: not for the library's
// own callers.
#pragma once

// Sets the process-wide mute flag of the progress forwarders (ProgressScope.h), which load and
// every muted sub-scope set.
void SetProgressMutedForTest(bool mute);
