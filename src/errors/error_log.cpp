// Placeholder until the value store lands.
#include "errors/error_log.h"

#include "errors/platform_errors.h"

namespace tilekml {

void writeErrorRecord(const StoreRoots&, std::string_view, std::uint16_t, ErrorCode, LocationCode) {}

ErrorCode recordSystemError(const StoreRoots&, int platformError) {
  return mapPlatformError(platformError);
}

}  // namespace tilekml
