// The one way every run ends: the console and the channels closed, and the
// exit status handed to the run frame.
#pragma once

#include "run/runtime.h"

namespace tilekml {

// Thrown by finishRun; only the run frame catches it.
struct RunEnded {
  int status;
};

// The END statement.
[[noreturn]] void endRun(Runtime& rt, int status);

// The end of every run: console closed, channels closed, process status.
[[noreturn]] void finishRun(Runtime& rt);

}  // namespace tilekml
