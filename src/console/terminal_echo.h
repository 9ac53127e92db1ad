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
// A terminal narrower than the grid would wrap those rows where the grid
// does not, and the relative moves would land elsewhere. There the screen's
// rows are as wide as the terminal (at least two cells): the input goes on
// from the prompt when the prompt ends within the terminal's first row,
// otherwise on a fresh row from its first cell. When the width changes
// while a line is edited, the input is drawn anew from the first cell of a
// fresh row below what was shown, since what the terminal made of the
// earlier rows is not known. The grid is not affected by any of this: it
// stays 80 columns wide, as do the echo's bytes on a terminal of 80 or
// more columns (or of a width not known).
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

// The width of the echo's rows on a screen of `screenColumns` cells (0: not
// known).
int echoColumnsFor(int screenColumns);

// Where the character starting at byte `index` is drawn in rows of
// `columns` cells; for index == length, where the next character would go.
EchoPosition echoPositionOf(std::string_view line, int startColumn, int index, int columns = CONSOLE_COLUMNS);

// The input's cells row by row: row 0 from startColumn, the others from
// column 0. The last row is where the end of the input stands (it is empty
// when the input fills its last row exactly).
std::vector<std::string> echoRows(std::string_view line, int startColumn, int columns = CONSOLE_COLUMNS);

// The bytes that move the terminal cursor from `at` to `to` (rows that
// already hold the input only); `at` becomes `to`.
std::string echoMove(EchoPosition& at, EchoPosition to);

// The bytes that redraw the whole input and leave the terminal cursor at
// the character under `cursor`; `at` is the terminal cursor before and
// after.
std::string echoRedraw(EchoPosition& at, std::string_view line, int startColumn, int cursor,
                       int columns = CONSOLE_COLUMNS);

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
  // The bytes that make the screen's rows `columns` wide again.
  std::string followWidth(int columns);
  void redrawGrid(std::string_view text, int length, int cursor);

  Console& console_;
  bool interactive_;
  int startRow_;  // on the grid; moves up when the grid scrolls
  int startColumn_;
  // The screen: the width of its rows, the column where the input begins,
  // the terminal cursor and the end of the input as last drawn, relative to
  // the row where the input begins.
  int columns_ = CONSOLE_COLUMNS;
  int screenStart_;
  bool freshRowFirst_ = false;
  bool drawn_ = false;
  EchoPosition terminalAt_;
  EchoPosition drawnEnd_;
};

}  // namespace tilekml
