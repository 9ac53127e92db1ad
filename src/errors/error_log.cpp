// Placeholder until the value store lands.
#include "errors/error_log.h"

namespace tilekml {

void writeErrorRecord(const StoreRoots&, std::string_view, std::uint16_t, ErrorCode, LocationCode) {}

ErrorCode recordSystemError(const StoreRoots&, int) { return ERR_INTERNAL; }

}  // namespace tilekml
