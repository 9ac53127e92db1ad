// The one way an operation reports a runtime error.
//
// Operations deep in the runtime (string cuts, conversions, file calls) know
// the code and the site of a failure but not the run around them. They throw
// an ErrorSignal; the statement runner of the run frame catches it and hands
// it to raiseError, which reports it and ends the run.
#pragma once

#include "errors/error_codes.h"
#include "errors/location_codes.h"

namespace tilekml {

struct ErrorSignal {
  ErrorCode code;
  LocationCode location;
};

[[noreturn]] inline void signalError(ErrorCode code, LocationCode location) {
  throw ErrorSignal{code, location};
}

}  // namespace tilekml
