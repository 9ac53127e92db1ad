// The final file: the document copied without its end-of-file byte.
#pragma once

#include "run/runtime.h"
#include "values/string_value.h"

namespace tilekml {

// The copy, the work file deleted, and the end of the program: ends the
// run.
[[noreturn]] void finaliseOutput(Runtime& rt, const StringValue& fileName);

}  // namespace tilekml
