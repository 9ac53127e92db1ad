// The final file: the document copied without its end-of-file byte.
#pragma once

#include "run/runtime.h"
#include "values/string_value.h"

namespace tilekml {

// Lines 224 to 238; ends the run.
[[noreturn]] void finaliseOutput(Runtime& rt, const StringValue& fileName);

}  // namespace tilekml
