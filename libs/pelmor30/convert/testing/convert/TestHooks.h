// What tests of the conversion may change in it, beside its interface (convert/XtConvert.h):
// not for the library's own callers.
#pragma once

#include <string>
#include <vector>

// Sets the unit factors that a conversion sets, so that ConvertXtBodyList can run on its own.
void SetXtUnitsForTest(double lengthUnit, double modelUnit);
// Sets the debug switches as if the environment held exactly these variables.
void SetXtDebugEnvironmentForTest(const std::vector<std::string>& variables);
