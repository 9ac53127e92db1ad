#include "errors/error_log.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "errors/error_log_values.h"
#include "errors/platform_errors.h"

namespace tilekml {
namespace {

// "%d/%02d/%02d %02d:%02d:%02d" of the local time.
std::string timeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace

void writeErrorRecord(const StoreRoots& roots, std::string_view module, std::uint16_t line, ErrorCode code,
                      LocationCode location) {
  if (roots.userRoot.empty()) return;
  try {
    std::vector<StoredValue> record = {
        textValue("MODL", module),
        numberValue("LINE", line),
        numberValue("CODE", code),
        numberValue("FUNC", static_cast<std::uint32_t>(location >> 8)),
        numberValue("INFO", static_cast<std::uint32_t>(location & 0xFF)),
        textValue("TIME", timeStamp()),
        textValue("MODE", RUNTIME_MODE),
        textValue("RTL", RUNTIME_VERSION),
    };
    writeValues(roots.userRoot, ERROR_LOG_KEY, record);
  } catch (const std::bad_alloc&) {
    // No memory for the record: the report goes on without it.
  }
}

ErrorCode recordSystemError(const StoreRoots& roots, int platformError) {
  if (!roots.userRoot.empty()) {
    try {
      writeValues(roots.userRoot, ERROR_LOG_KEY, {numberValue("APIERR", static_cast<std::uint32_t>(platformError))});
    } catch (const std::bad_alloc&) {
      // The value is simply not written.
    }
  }
  return mapPlatformError(platformError);
}

}  // namespace tilekml
