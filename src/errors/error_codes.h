// Runtime error codes: every failure the tool detects ends in one of these.
#pragma once

#include <cstdint>

namespace tilekml {

using ErrorCode = std::uint16_t;

inline constexpr ErrorCode ERR_NONE = 0;
inline constexpr ErrorCode ERR_INVALID_ARGUMENT = 5;
inline constexpr ErrorCode ERR_OVERFLOW = 6;
inline constexpr ErrorCode ERR_OUT_OF_MEMORY = 7;
inline constexpr ErrorCode ERR_SUBSCRIPT = 9;
inline constexpr ErrorCode ERR_REDECLARED = 10;
inline constexpr ErrorCode ERR_DIVISION_BY_ZERO = 11;
inline constexpr ErrorCode ERR_TYPE_MISMATCH = 13;
inline constexpr ErrorCode ERR_STRING_TOO_LONG = 15;
inline constexpr ErrorCode ERR_STRING_STACK_FULL = 16;
inline constexpr ErrorCode ERR_INTERNAL = 27;
inline constexpr ErrorCode ERR_NOT_SUPPORTED = 28;
inline constexpr ErrorCode ERR_BAD_CHANNEL = 50;
inline constexpr ErrorCode ERR_BAD_MODE = 51;
inline constexpr ErrorCode ERR_ALREADY_OPEN = 52;
inline constexpr ErrorCode ERR_READ_PAST_END = 54;
inline constexpr ErrorCode ERR_BAD_FILE_NAME = 55;
inline constexpr ErrorCode ERR_NOT_OPEN = 57;
inline constexpr ErrorCode ERR_DRIVE_LOCKED = 59;
inline constexpr ErrorCode ERR_BAD_UNIT = 60;
inline constexpr ErrorCode ERR_NAME_TOO_LONG = 61;
inline constexpr ErrorCode ERR_FILE_NOT_FOUND = 63;
inline constexpr ErrorCode ERR_FILE_EXISTS = 64;
inline constexpr ErrorCode ERR_TOO_MANY_FILES = 66;
inline constexpr ErrorCode ERR_DISK_FULL = 67;
inline constexpr ErrorCode ERR_BAD_DISK = 71;
inline constexpr ErrorCode ERR_DRIVE_NOT_READY = 72;
inline constexpr ErrorCode ERR_WRITE_PROTECTED = 73;
inline constexpr ErrorCode ERR_ACCESS_DENIED = 75;
inline constexpr ErrorCode ERR_STRING_SPACE = 82;
inline constexpr ErrorCode ERR_NO_PRINT_MEMORY = 89;
inline constexpr ErrorCode ERR_INTERRUPTED = 98;
inline constexpr ErrorCode ERR_NO_CONSOLE = 1000;
inline constexpr ErrorCode ERR_NOT_TEXT_CONSOLE = 1002;
inline constexpr ErrorCode ERR_CONSOLE_STATE = 1006;

}  // namespace tilekml
