// The one way an operation reports a runtime error.
//
// Operations deep in the runtime (string cuts, conversions, file calls) know
// the code and the site of a failure but not the run around them. They throw
// an ErrorSignal; the statement runner of the run frame catches it and hands
// it to raiseError, which reports it and ends the run.
#pragma once

#include <new>
#include <stdexcept>

#include "errors/error_codes.h"
#include "errors/location_codes.h"

namespace tilekml {

struct ErrorSignal {
  ErrorCode code;
  LocationCode location;
};

[[noreturn]] inline void signalError(ErrorCode code, LocationCode location) { throw ErrorSignal{code, location}; }

// Runs `make` and returns what it made. Running out of memory meanwhile
// (std::bad_alloc, or std::length_error for a size beyond what the host
// can address) is runtime error `code` at `location`.
template <typename Make>
auto allocateOrSignal(Make&& make, LocationCode location, ErrorCode code = ERR_OUT_OF_MEMORY) {
  try {
    return make();
  } catch (const std::bad_alloc&) {
    signalError(code, location);
  } catch (const std::length_error&) {
    signalError(code, location);
  }
}

}  // namespace tilekml
