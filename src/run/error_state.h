// The run's error state: the last runtime error and where the raising
// stands.
#pragma once

#include <cstdint>
#include <string>

#include "errors/error_codes.h"
#include "errors/location_codes.h"

namespace tilekml {

struct RuntimeError {
  ErrorCode code = ERR_NONE;
  LocationCode location = LOC_NONE;
  std::uint16_t line = 0;
  std::string module;
};

struct ErrorState {
  RuntimeError last;
  bool inProgress = false;   // set by the first accepted raise; later raises do nothing
  bool terminating = false;  // set just before the run ends
};

}  // namespace tilekml
