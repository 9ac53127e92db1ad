#pragma once

#include "run/runtime.h"

namespace tilekml {

// The six banner lines, one statement each.
void showBanner(Runtime& rt);

}  // namespace tilekml
