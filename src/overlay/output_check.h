// What a run with its answers on the command line checks before it starts,
// so that a run that cannot write its output creates nothing: the output
// name one the tool takes, free, and its directory writable; for the
// classic document also no work file left by an earlier run.
#pragma once

#include <optional>
#include <string>

#include "cli/run_request.h"
#include "files/channel_table.h"

namespace tilekml {

// Why the tool refuses `name` (code page 932) as the name of a new file, by
// the rules its channels apply (too long, empty, a device, no drive before
// a colon, a wildcard or a NUL, a name the file system's encoding cannot
// hold, a full path too long). The reason names the file.
std::optional<std::string> refusedFileName(const ChannelTable& names, const std::string& name);

// Why the run could not write its output (one line in code page 932 that
// names the file), or nothing when it can start. `names` converts file
// names for the file system.
std::optional<std::string> checkOutputBeforeRun(const RunRequest& request, const ChannelTable& names);

}  // namespace tilekml
