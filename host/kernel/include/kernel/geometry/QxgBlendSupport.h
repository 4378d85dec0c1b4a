// Whether a rolling-ball blend is held by one of its supports along its whole spine. Where the
// ball rolls off a support (at a corner where blends meet, say), the blend's boundary curve on
// that support follows the nearest contact rather than the support's true boundary.
#pragma once

class QxgBlendXt;

// The spine samples of the check, its ends included.
inline constexpr int kQxgBlendSupportSamples = 17;
// How far a contact may lie off the ball's radius, relative to the radius.
inline constexpr double kQxgBlendSupportSlack = 1e-6;

// At every sample of the spine the contact on `support` (0 or 1) must be found at the blend's
// radius within the slack: `supported` is left as it is when they all are, and cleared when one
// is not. 0; non-zero when nothing could be checked (no such support, an unbounded spine).
int QxgCheckBlendSupport(const QxgBlendXt& blend, int support, bool& supported);
