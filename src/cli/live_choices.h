// The live layers' options read into the run's request: the layers and
// levels, the output and how it fetches, each value checked, and the
// combinations no output takes refused.
#pragma once

#include "cli/command_line.h"
#include "layers/live_request.h"
#include "values/result.h"

namespace tilekml {

// For a command line with --layer. A refusal names the option.
Result<layers::LiveRequest> readLiveChoices(const CommandLine& line);

}  // namespace tilekml
