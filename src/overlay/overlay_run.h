// The tool's own program: the dialogue and its phases.
#pragma once

#include <string>

#include "run/runtime.h"

namespace tilekml {

inline constexpr const char* MODULE_NAME = "TILEKML";

// The main sequence; it ends the run itself. `tileServerBase` is the
// configured server followed by the tile path.
void runOverlayGenerator(Runtime& rt, const std::string& tileServerBase);

}  // namespace tilekml
