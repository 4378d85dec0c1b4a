// The conversion's internals that its tests drive one step at a time: its state, the
// declarations of its steps and its message table (XtConvertState.h). For tests only, reached
// through the pelmor30_convert_testing target.
#pragma once

#include "../../src/XtConvertState.h"
