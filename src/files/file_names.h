// What a channel accepts as a file name, and how names are compared.
#pragma once

#include <cstddef>
#include <string_view>

namespace tilekml {

inline constexpr std::size_t MAX_NAME_LENGTH = 260;  // bytes of a name as given
inline constexpr std::size_t MAX_FULL_PATH = 259;    // bytes of its resolved full path

// The keyboard, the screen, the printers and the serial ports: "KYBD:",
// "SCRN:", "LPT0:" to "LPT3:", "COM0:" to "COM4:", in any letter case.
// Only the forms with the colon are devices; without it they are ordinary
// file names here.
bool isDeviceName(std::string_view name);

// A name that starts with "LPT1:" to "LPT3:" or "COM0:" to "COM4:" (any
// case) may carry a parenthesised option after the device.
bool startsWithOptionDevice(std::string_view name);

// The text before the first ":" must be one drive letter, or start with a
// digit; one or two leading digits must read as a drive number 0..25.
bool hasAcceptableDrivePrefix(std::string_view name);

bool hasWildcard(std::string_view name);

// Byte-wise equality with ASCII letters folded; the second byte of a
// two-byte Shift-JIS character is never folded, since it may fall in the
// letter range without being a letter.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tilekml
