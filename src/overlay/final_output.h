// The final file: the document copied without its end-of-file byte.
#pragma once

#include "run/runtime.h"
#include "values/string_value.h"

namespace tilekml {

// The copy into the output file, and the work file deleted.
void finaliseOutput(Runtime& rt, const StringValue& fileName);

}  // namespace tilekml
