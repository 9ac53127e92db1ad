// From the sorted command line to the program's request: the answers read
// as typed, the centre of a GSI Maps address, the live layers' options.
// Everything here is checked before anything is asked or written.
#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/run_request.h"

namespace tilekml {

// The request, or empty with a one-line `error` (the run then ends with
// exit status 2). `consoleEncoding` is the encoding the arguments come in;
// `tileServer` the validated scheme and host.
std::optional<RunRequest> prepareRunRequest(const CommandLine& line, const std::string& consoleEncoding,
                                            const std::string& tileServer, std::string& error);

}  // namespace tilekml
