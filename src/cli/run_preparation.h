// From the sorted command line to the program's request: the answers read
// as typed and checked strictly, the centre of a GSI Maps address, the live
// layers' options. Everything here is checked before anything is asked or
// written.
#pragma once

#include <string>

#include "cli/command_line.h"
#include "cli/run_request.h"
#include "values/result.h"

namespace tilekml {

// The request, or a one-line refusal (the run then ends with exit status
// 2). `consoleEncoding` is the encoding the arguments come in; `tileServer`
// the validated scheme and host; `version` the tool's, for the tile
// server's logs.
Result<RunRequest> prepareRunRequest(const CommandLine& line, const std::string& consoleEncoding,
                                     const std::string& tileServer, std::string_view version);

}  // namespace tilekml
