// The tool's key codes: what the key buffer holds for each key. Codes from
// FIRST_CHARACTER_CODE on are text bytes; the terminal's key sequences are
// decoded into these in terminal_keys.cpp, and the line editor acts on them.
#pragma once

#include <cstdint>

namespace tilekml {

inline constexpr std::uint8_t KEY_INTERRUPT = 3;  // Ctrl+C
inline constexpr std::uint8_t KEY_DELETE = 4;
inline constexpr std::uint8_t KEY_DELETE_TO_END = 5;  // Ctrl+E
inline constexpr std::uint8_t KEY_BACKSPACE = 8;
inline constexpr std::uint8_t KEY_HOME = 11;
inline constexpr std::uint8_t KEY_CLEAR_LINE = 12;  // Shift+Home, Ctrl+L
inline constexpr std::uint8_t KEY_ENTER = 13;
inline constexpr std::uint8_t KEY_INSERT = 18;
inline constexpr std::uint8_t KEY_PAGE_UP = 19;
inline constexpr std::uint8_t KEY_PAGE_DOWN = 20;
inline constexpr std::uint8_t KEY_END = 21;
inline constexpr std::uint8_t KEY_BREAK = 24;  // Ctrl+X
inline constexpr std::uint8_t KEY_ESC = 27;
inline constexpr std::uint8_t KEY_RIGHT = 28;
inline constexpr std::uint8_t KEY_LEFT = 29;
inline constexpr std::uint8_t KEY_UP = 30;
inline constexpr std::uint8_t KEY_DOWN = 31;
inline constexpr std::uint8_t FIRST_CHARACTER_CODE = 32;

}  // namespace tilekml
