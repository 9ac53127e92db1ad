// The platform's error numbers (errno values) mapped onto the tool's error
// codes, by the meaning each number has.
#pragma once

#include "errors/error_codes.h"

namespace tilekml {

// A number the table does not know gives ERR_INTERNAL (27).
ErrorCode mapPlatformError(int platformError);

}  // namespace tilekml
