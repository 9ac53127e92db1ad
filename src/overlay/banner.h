#pragma once

#include "run/runtime.h"

namespace tilekml {

// The six banner lines, lines 11 to 16 of the main sequence.
void showBanner(Runtime& rt);

}  // namespace tilekml
