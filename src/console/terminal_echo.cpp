#include "console/terminal_echo.h"

#include <algorithm>
#include <utility>

#include "console/console_output.h"

namespace tilekml {
namespace {

// Terminal output sequences of the echo (ECMA-48 / VT100):
//   CR          cursor to column 0 of its row
//   CR LF       cursor to column 0 of the next row; scrolls at the bottom
//   ESC [ n A   cursor up n rows
//   ESC [ n B   cursor down n rows
//   ESC [ n C   cursor forward n columns
//   ESC [ J     erase from the cursor to the end of the screen
constexpr std::string_view CSI = "\x1b[";
constexpr std::string_view ERASE_BELOW = "\x1b[J";
constexpr std::string_view ROW_BREAK = "\r\n";

// The narrowest rows the echo lays out: a two-byte character needs two
// cells.
constexpr int NARROWEST_ROWS = 2;

int sizeAt(std::string_view line, std::size_t i) {
  return i + 1 < line.size() ? characterSize(static_cast<std::uint8_t>(line[i])) : 1;
}

void appendCsi(std::string& out, int count, char final) {
  out += CSI;
  out += std::to_string(count);
  out += final;
}

// The grid's cursor moved by `bytes` without the terminal seeing them: the
// terminal already shows them.
void writeGridOnly(Console& console, std::string_view bytes) {
  Terminal* terminal = std::exchange(console.terminal, nullptr);
  writeConsole(console, bytes);
  console.terminal = terminal;
}

}  // namespace

int echoColumnsFor(int screenColumns) {
  if (screenColumns <= 0 || screenColumns >= CONSOLE_COLUMNS) return CONSOLE_COLUMNS;
  return std::max(screenColumns, NARROWEST_ROWS);
}

EchoPosition echoPositionOf(std::string_view line, int startColumn, int index, int columns) {
  EchoPosition at{0, startColumn};
  for (std::size_t i = 0; i < line.size();) {
    int size = sizeAt(line, i);
    // A two-byte character never starts in the last column of a row.
    if (size == 2 && at.column == columns - 1) at = {at.row + 1, 0};
    if (static_cast<int>(i) == index) return at;
    at.column += size;
    i += static_cast<std::size_t>(size);
    if (at.column >= columns) at = {at.row + 1, 0};
  }
  return at;
}

std::vector<std::string> echoRows(std::string_view line, int startColumn, int columns) {
  std::vector<std::string> rows(1);
  int column = startColumn;
  for (std::size_t i = 0; i < line.size();) {
    int size = sizeAt(line, i);
    if (size == 2 && column == columns - 1) {
      rows.back() += ' ';
      rows.emplace_back();
      column = 0;
    }
    rows.back() += line.substr(i, static_cast<std::size_t>(size));
    column += size;
    i += static_cast<std::size_t>(size);
    if (column >= columns) {
      rows.emplace_back();
      column = 0;
    }
  }
  return rows;
}

std::string echoMove(EchoPosition& at, EchoPosition to) {
  std::string out;
  if (to.row < at.row) appendCsi(out, at.row - to.row, 'A');
  if (to.row > at.row) appendCsi(out, to.row - at.row, 'B');
  // Always from column 0: the terminal's column after a full row is not
  // the same on every terminal.
  out += '\r';
  if (to.column > 0) appendCsi(out, to.column, 'C');
  at = to;
  return out;
}

std::string echoRedraw(EchoPosition& at, std::string_view line, int startColumn, int cursor, int columns) {
  std::string out = echoMove(at, EchoPosition{0, startColumn});
  std::vector<std::string> rows = echoRows(line, startColumn, columns);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += ROW_BREAK;
    out += rows[r];
  }
  // Whatever a longer line left behind goes.
  out += ERASE_BELOW;
  at = echoPositionOf(line, startColumn, static_cast<int>(line.size()), columns);
  out += echoMove(at, echoPositionOf(line, startColumn, cursor, columns));
  return out;
}

LineEcho::LineEcho(Console& console)
    : console_(console),
      interactive_(console.open && console.terminal != nullptr && console.terminal->interactive()),
      startRow_(console.row),
      startColumn_(console.column),
      screenStart_(console.column),
      terminalAt_{0, console.column},
      drawnEnd_{0, console.column} {
  if (!interactive_) return;
  columns_ = echoColumnsFor(console.terminal->columns());
  // The prompt has filled the terminal's row: the input starts below it.
  freshRowFirst_ = screenStart_ >= columns_;
}

std::string LineEcho::followWidth(int columns) {
  std::string out;
  if (columns != columns_) {
    columns_ = columns;
    if (drawn_) {
      // Below everything drawn at the old width.
      out = echoMove(terminalAt_, drawnEnd_);
      freshRowFirst_ = true;
    } else {
      freshRowFirst_ = freshRowFirst_ || screenStart_ >= columns;
    }
  }
  if (freshRowFirst_) {
    freshRowFirst_ = false;
    out += ROW_BREAK;
    screenStart_ = 0;
    terminalAt_ = {0, 0};
  }
  return out;
}

void LineEcho::redraw(const LineEditState& state, int cursor) {
  std::string_view text = state.text();
  std::string out = followWidth(echoColumnsFor(console_.terminal->columns()));
  out += echoRedraw(terminalAt_, text, screenStart_, cursor, columns_);
  drawnEnd_ = echoPositionOf(text, screenStart_, state.length, columns_);
  drawn_ = true;
  console_.terminal->write(out);
  redrawGrid(text, state.length, cursor);
}

// The grid follows the input as the 80-column screen shows it: from its
// start (scrolling as such a screen does), blanks behind it as the screen
// was erased, the cursor at the character.
void LineEcho::redrawGrid(std::string_view text, int length, int cursor) {
  console_.row = startRow_;
  console_.column = startColumn_;
  console_.leadHeld = false;
  writeGridOnly(console_, text);
  for (int c = console_.column; c < CONSOLE_COLUMNS; ++c) console_.cell(console_.row, c) = ' ';
  for (int r = console_.row + 1; r < CONSOLE_ROWS; ++r) console_.gridRow(r).fill(' ');
  startRow_ = console_.row - echoPositionOf(text, startColumn_, length).row;
  EchoPosition at = echoPositionOf(text, startColumn_, cursor);
  console_.row = startRow_ + at.row;
  console_.column = at.column;
}

void LineEcho::show(const LineEditState& state) {
  if (interactive_) redraw(state, state.cursor);
}

void LineEcho::finish(const LineEditState& state) {
  if (interactive_) {
    redraw(state, state.length);
  } else {
    writeConsole(console_, state.text());
  }
}

}  // namespace tilekml
