// Plain-language descriptions of the error codes, for the one-line report
// of a run driven from the command line.
#pragma once

#include <string_view>

#include "errors/error_codes.h"

namespace tilekml {

// A short English phrase without a final stop, such as "the disk is full";
// a code without a phrase of its own gets a general one.
std::string_view describeErrorCode(ErrorCode code);

}  // namespace tilekml
