// Runtime errors: the raise, the report, the key wait and the interruption.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error_codes.h"
#include "errors/location_codes.h"
#include "run/error_state.h"

namespace tilekml {

struct Runtime;

// Raises an error. Returns only when it does nothing (code 0, or an error
// already in progress); otherwise the run ends inside it.
void raiseError(Runtime& rt, ErrorCode code, LocationCode location);

// Writes `prompt`, waits for one new key and consumes it. Ends the run when
// the console is closed meanwhile.
void awaitKey(Runtime& rt, std::string_view prompt);

// The interruption: its text with the current line, a key, the end.
[[noreturn]] void interruptRun(Runtime& rt);

// Ends the run with exit status 2 when the program finds that what it was
// asked cannot be done, before anything is written: `message` (code page
// 932, one line) on the console with the key wait in the dialogue, on
// standard error from the command line. No error is recorded.
[[noreturn]] void refuseRun(Runtime& rt, std::string_view message);

// The same with exit status 1, when what was asked could be done but could
// not be had (the tile server failed): one line, no error recorded.
[[noreturn]] void abandonRun(Runtime& rt, std::string_view message);

// What both do, with the exit status given.
[[noreturn]] void endRunSaying(Runtime& rt, std::string_view message, int status);

}  // namespace tilekml
