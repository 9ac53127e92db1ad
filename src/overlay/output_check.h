// What a run with its answers on the command line checks before it starts,
// so that a run that cannot write its output creates nothing: the output
// name one the tool takes, free, and its directory writable; for the
// classic document also no work file left by an earlier run.
#pragma once

#include "cli/run_request.h"
#include "files/channel_table.h"
#include "values/result.h"

namespace tilekml {

// Why the run could not write its output (one line in code page 932 that
// names the file), or DONE when it can start. `names` converts file names
// for the file system.
Result<> checkOutputBeforeRun(const RunRequest& request, const ChannelTable& names);

}  // namespace tilekml
