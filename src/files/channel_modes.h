// The numbers a program opens, shares and positions its channels with.
#pragma once

#include <cstdint>

namespace tilekml {

// Open modes: the kind of file a channel holds and how its file is found.
inline constexpr std::uint16_t MODE_RANDOM = 0;  // taken as MODE_RANDOM_READ_WRITE
inline constexpr std::uint16_t MODE_SEQUENTIAL_INPUT = 1;
inline constexpr std::uint16_t MODE_SEQUENTIAL_NEW = 2;  // a file that must not exist yet
inline constexpr std::uint16_t MODE_APPEND = 3;
inline constexpr std::uint16_t MODE_RANDOM_READ = 4;
inline constexpr std::uint16_t MODE_RANDOM_WRITE = 5;
inline constexpr std::uint16_t MODE_RANDOM_READ_WRITE = 6;
inline constexpr std::uint16_t MODE_RANDOM_EXISTING = 7;
inline constexpr std::uint16_t MODE_BINARY_READ = 8;
inline constexpr std::uint16_t MODE_BINARY_NEW = 9;  // a file that must not exist yet
inline constexpr std::uint16_t MODE_BINARY_READ_WRITE = 10;
inline constexpr std::uint16_t MODE_SEQUENTIAL_REPLACE = 11;  // an existing file is emptied
inline constexpr std::uint16_t MAX_MODE = MODE_SEQUENTIAL_REPLACE;

// Sharing: what other opens of the same file may do meanwhile.
inline constexpr std::uint16_t SHARE_DEFAULT = 0;  // each mode's own default
inline constexpr std::uint16_t SHARE_READ = 1;
inline constexpr std::uint16_t SHARE_WRITE = 2;
inline constexpr std::uint16_t SHARE_READ_WRITE = 3;
inline constexpr std::uint16_t SHARE_NONE = 4;  // and every larger value

// Where a new position of a binary channel is counted from.
inline constexpr std::int32_t SEEK_FROM_START = 0;
inline constexpr std::int32_t SEEK_FROM_CURRENT = 1;
inline constexpr std::int32_t SEEK_FROM_END = 2;

// The byte count of a transfer that moves as many bytes as the string holds.
inline constexpr std::uint32_t WHOLE_STRING = 0;

}  // namespace tilekml
