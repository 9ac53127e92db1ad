// What a run with its answers on the command line checks before it starts,
// so that a run that cannot write its output creates nothing: the output
// name free and one the file system takes, the directory writable, and for
// the classic document no work file left by an earlier run.
#pragma once

#include <optional>
#include <string>

#include "cli/run_request.h"

namespace tilekml {

// Why the run could not write its output (one line in code page 932 that
// names the file), or nothing when it can start.
std::optional<std::string> checkOutputBeforeRun(const RunRequest& request);

}  // namespace tilekml
