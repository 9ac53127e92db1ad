// The tool's own program: the dialogue and its phases.
#pragma once

#include "cli/run_request.h"
#include "run/runtime.h"

namespace tilekml {

inline constexpr const char* MODULE_NAME = "TILEKML";

// The main sequence; it ends the run itself. With `request.answers` the
// banner and the questions are left out and the answers taken as given;
// with `request.live` the live document takes the place of the classic
// tile list and document.
void runOverlayGenerator(Runtime& rt, const RunRequest& request);

}  // namespace tilekml
