// The echo of the line being edited.
//
// On an interactive terminal the whole input is redrawn after every change,
// from the position just after the prompt, in rows of 80 cells; a two-byte
// character never straddles the end of a row (the row's last cell stays
// blank) and the cursor is shown at its character. The redraw moves the
// terminal cursor only relative to where it stands, since the tool does not
// know on which row of the terminal its grid begins.
//
// Every redraw is made on the console grid (rt.console cells and cursor)
// as well: the input written from its start by the grid's own rules (which
// are the redraw's rules), the cells behind it blanked, the cursor put at
// the character. So grid and screen hold the same cells, scroll alike and
// have their cursor at the same place, and the output that follows the line
// (CR LF, the next prompt, a report) lands on both alike.
//
// Without an interactive terminal nothing is shown while editing; finish()
// writes the final line once, so the transcript reads as if it was typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"

namespace tilekml {

// A cell of the input: rows counted from the row where the input begins.
struct EchoPosition {
  int row = 0;
  int column = 0;
  bool operator==(const EchoPosition&) const = default;
};

// Where the character starting at byte `index` is drawn; for index ==
// length, where the next character would go.
EchoPosition echoPositionOf(std::string_view line, int startColumn, int index);

// The input's cells row by row: row 0 from startColumn, the others from
// column 0. The last row is where the end of the input stands (it is empty
// when the input fills its last row exactly).
std::vector<std::string> echoRows(std::string_view line, int startColumn);

// The bytes that move the terminal cursor from `at` to `to` (rows that
// already hold the input only); `at` becomes `to`.
std::string echoMove(EchoPosition& at, EchoPosition to);

// The bytes that redraw the whole input and leave the terminal cursor at
// the character under `cursor`; `at` is the terminal cursor before and
// after.
std::string echoRedraw(EchoPosition& at, std::string_view line, int startColumn, int cursor);

class LineEcho {
 public:
  // The input begins at the console's cursor, just after the prompt.
  explicit LineEcho(Console& console);

  // The line changed: redraw it (interactive terminals only).
  void show(const LineEditState& state);

  // The line ends: the cursor goes behind the input.
  void finish(const LineEditState& state);

 private:
  void redraw(const LineEditState& state, int cursor);

  Console& console_;
  bool interactive_;
  int startRow_;  // on the grid; moves up when the grid scrolls
  int startColumn_;
  EchoPosition terminalAt_;
};

}  // namespace tilekml
