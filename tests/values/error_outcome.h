// What an operation under test ended with: no error, or the code and
// location it signalled.
#pragma once

#include "errors/error_signal.h"

namespace tilekml {

struct Outcome {
  ErrorCode code = ERR_NONE;
  LocationCode location = LOC_NONE;
};

template <typename Operation>
Outcome outcomeOf(Operation operation) {
  try {
    operation();
  } catch (const ErrorSignal& signal) {
    return {signal.code, signal.location};
  }
  return {};
}

}  // namespace tilekml
