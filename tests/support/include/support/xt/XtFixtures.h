// Small transmit files that several test programs share, spelt field by field with the
// encoder, so they share no tables with the reader.
#pragma once

#include <string>

#include "support/xt/XtEncoder.h"

namespace xtenc {

// Two bodies with an attribute each, every topology node of one face, the second body's fins a
// ring of one edge. The schema has no base, so the file holds no schema blocks.
std::string TwoBodies(Layout layout);

}  // namespace xtenc
