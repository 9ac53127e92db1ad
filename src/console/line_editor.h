// The line editor's buffer rules: one line of at most 255 bytes of code
// page 932 text, edited by key codes. No I/O here: the input statement
// feeds the codes in and shows the result (see terminal_echo.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/key_codes.h"
#include "values/code_page_932.h"

namespace tilekml {

inline constexpr int LINE_LIMIT = 255;

enum class EditMode : std::uint8_t { Insert, Overwrite };

struct LineEditState {
  std::array<std::uint8_t, LINE_LIMIT> line{};
  int length = 0;
  int cursor = 0;  // byte index 0..length, always at the start of a character
  EditMode mode = EditMode::Insert;
  bool leadHeld = false;  // the first byte of a two-byte character came alone
  std::uint8_t heldLead = 0;

  // The byte at `index` (0 to LINE_LIMIT - 1).
  std::uint8_t& at(int index) { return line[static_cast<std::size_t>(index)]; }
  std::uint8_t at(int index) const { return line[static_cast<std::size_t>(index)]; }

  std::string_view text() const {
    return {reinterpret_cast<const char*>(line.data()), static_cast<std::size_t>(length)};
  }
};

// What one key did, for the side that shows the line.
enum class KeyEffect : std::uint8_t {
  Nothing,    // ignored, or a lead byte is held
  Changed,    // the line, the cursor or the mode changed
  Refused,    // the character does not fit: beep
  Accept,     // Enter: the line is complete
  Interrupt,  // Ctrl+C
  Break,      // Ctrl+X: the interruption raised as error 98
};

KeyEffect applyKey(LineEditState& state, std::uint8_t code);

// Bytes of the character starting at `index` (a character start < length).
inline int characterLengthAt(const LineEditState& state, int index) {
  return index + 1 < state.length ? characterSize(state.at(index)) : 1;
}

// Start of the character that ends at `index`, found by walking from the
// start.
int previousCharacterStart(const LineEditState& state, int index);

// True when `index` is the start of a character or the end of the line.
bool isCharacterStart(const LineEditState& state, int index);

}  // namespace tilekml
