// The error log and the platform error mapping.
#pragma once

#include <cstdint>
#include <string_view>

#include "errors/error_codes.h"
#include "errors/location_codes.h"
#include "errors/value_store.h"

namespace tilekml {

// Writes the record of one accepted error ("MODL" to "RTL"); a store that
// cannot be written is passed over silently.
void writeErrorRecord(const StoreRoots& roots, std::string_view module, std::uint16_t line, ErrorCode code,
                      LocationCode location);

// Called right after a system call failed with `platformError` (an errno
// value): stores it as "APIERR" and returns the error code it maps to.
ErrorCode recordSystemError(const StoreRoots& roots, int platformError);

}  // namespace tilekml
