// The names and fixed texts of the error log, shared by the error record
// and the fault record.
#pragma once

#include <string_view>

namespace tilekml {

inline constexpr std::string_view ERROR_LOG_KEY = "Software\\Tarnwell\\Q-RUN V6.3\\RUNTIME\\ERROR";

// "独立型": the run-time library ran stand-alone.
inline constexpr std::string_view RUNTIME_MODE = "\x93\xc6\x97\xa7\x8c\x5e";
inline constexpr std::string_view RUNTIME_VERSION = "V6.30 L10 U002+1";

}  // namespace tilekml
