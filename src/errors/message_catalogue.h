// The message catalogue: an external library that gives the message line
// of an error report.
#pragma once

#include <cstddef>

#include "errors/error_codes.h"
#include "errors/value_store.h"

namespace tilekml {

// Places the NUL-terminated message of `code` in `buffer`; false when no
// catalogue is configured or it has no text.
bool lookupMessage(const StoreRoots& roots, ErrorCode code, char* buffer, std::size_t size);

}  // namespace tilekml
