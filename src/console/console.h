// The console as the tool sees it: an 80 x 24 grid of byte cells with a
// cursor, the key buffer, and the device beneath.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/input_state.h"
#include "console/key_buffer.h"
#include "console/terminal.h"
#include "values/code_page_932.h"

namespace tilekml {

inline constexpr int CONSOLE_COLUMNS = 80;
inline constexpr int CONSOLE_ROWS = 24;

struct Console {
  using GridRow = std::array<std::uint8_t, CONSOLE_COLUMNS>;
  std::array<GridRow, CONSOLE_ROWS> cells{};
  int column = 0;
  int row = 0;
  // A lead byte whose trail byte has not been written yet.
  bool leadHeld = false;
  std::uint8_t heldLead = 0;
  KeyBuffer keys;
  InputState input;
  Terminal* terminal = nullptr;
  bool open = false;

  // Row r (0 to CONSOLE_ROWS - 1) of the grid, and the cell at column c of
  // it (0 to CONSOLE_COLUMNS - 1).
  GridRow& gridRow(int r) { return cells[static_cast<std::size_t>(r)]; }
  const GridRow& gridRow(int r) const { return cells[static_cast<std::size_t>(r)]; }
  std::uint8_t& cell(int r, int c) { return gridRow(r)[static_cast<std::size_t>(c)]; }
};

// Clears the grid, puts the cursor at the top left and attaches the device.
void openConsole(Console& console, Terminal& terminal);
void closeConsole(Console& console);

}  // namespace tilekml
