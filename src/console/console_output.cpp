#include "console/console_output.h"

#include <string>

#include "errors/error_signal.h"
#include "numeric/number_text.h"

namespace tilekml {
namespace {

constexpr std::string_view LINE_END = "\r\n";

// The grid as far as the cursor goes: where the next byte lands.
struct CursorModel {
  int column;
  int row;
  bool leadHeld;
};

void nextRow(Console* console, CursorModel& cursor) {
  cursor.column = 0;
  if (cursor.row < CONSOLE_ROWS - 1) {
    ++cursor.row;
    return;
  }
  if (console == nullptr) return;
  // From the bottom row the whole grid scrolls up and a blank row appears.
  for (int r = 0; r + 1 < CONSOLE_ROWS; ++r) console->gridRow(r) = console->gridRow(r + 1);
  console->gridRow(CONSOLE_ROWS - 1).fill(' ');
}

void putCell(Console* console, const CursorModel& cursor, std::uint8_t byte) {
  if (console != nullptr) console->cell(cursor.row, cursor.column) = byte;
}

void advanceCells(Console* console, CursorModel& cursor, int cells) {
  cursor.column += cells;
  if (cursor.column >= CONSOLE_COLUMNS) nextRow(console, cursor);
}

// Moves the cursor over `bytes`, drawing them into the grid when a console
// is given. Used both to write and to learn where an item will end.
void runCursor(Console* console, CursorModel& cursor, std::uint8_t& heldLead, std::string_view bytes) {
  for (char text : bytes) {
    const auto byte = static_cast<std::uint8_t>(text);
    if (cursor.leadHeld) {
      cursor.leadHeld = false;
      // A two-byte character never starts in the last column.
      if (cursor.column == CONSOLE_COLUMNS - 1) {
        putCell(console, cursor, ' ');
        nextRow(console, cursor);
      }
      putCell(console, cursor, heldLead);
      ++cursor.column;
      putCell(console, cursor, byte);
      advanceCells(console, cursor, 1);
      continue;
    }
    if (byte == '\r') {
      cursor.column = 0;
    } else if (byte == '\n') {
      int column = cursor.column;
      nextRow(console, cursor);
      cursor.column = column;
    } else if (isLeadByte(byte)) {
      cursor.leadHeld = true;
      heldLead = byte;
    } else {
      putCell(console, cursor, byte);
      advanceCells(console, cursor, 1);
    }
  }
}

CursorModel cursorOf(const Console& console) { return CursorModel{console.column, console.row, console.leadHeld}; }

// The column at which the cursor stands after `bytes` are written.
int columnAfter(const Console& console, std::string_view bytes) {
  CursorModel cursor = cursorOf(console);
  std::uint8_t held = console.heldLead;
  runCursor(nullptr, cursor, held, bytes);
  return cursor.column;
}

std::string expandTabs(std::string_view item, int startColumn) {
  std::string out;
  out.reserve(item.size());
  int column = startColumn;
  for (char byte : item) {
    if (byte == '\t') {
      int blanks = TAB_STOP - column % TAB_STOP;
      out.append(static_cast<std::size_t>(blanks), ' ');
      column += blanks;
    } else {
      out.push_back(byte);
      ++column;
    }
  }
  return out;
}

void printItem(Console& console, std::string_view item, Separator separator) {
  int column = console.column;
  std::string text = expandTabs(item, column);
  std::string out;
  // An item that would pass the line's end starts on the next row, unless
  // it already starts at column 0 (then the console wraps it).
  if (column != 0 && column + static_cast<int>(text.size()) > PRINT_WIDTH) {
    out = LINE_END;
    if (text.size() != item.size()) text = expandTabs(item, 0);
  }
  out += text;
  switch (separator) {
    case Separator::NewLine:
      out += LINE_END;
      break;
    case Separator::Zone: {
      int end = columnAfter(console, out);
      int pad = PRINT_ZONE_WIDTH - end % PRINT_ZONE_WIDTH;
      if (end + pad > PRINT_WIDTH || PRINT_WIDTH - (end + pad) < PRINT_ZONE_WIDTH) {
        out += LINE_END;
      } else {
        out.append(static_cast<std::size_t>(pad), ' ');
      }
      break;
    }
    case Separator::Adjoin:
      break;
  }
  writeConsole(console, out);
}

}  // namespace

void writeConsole(Console& console, std::string_view bytes) {
  CursorModel cursor = cursorOf(console);
  runCursor(&console, cursor, console.heldLead, bytes);
  console.column = cursor.column;
  console.row = cursor.row;
  console.leadHeld = cursor.leadHeld;
  if (console.terminal != nullptr && console.open) console.terminal->write(bytes);
}

void selectConsole(Console& console, int n) {
  if (n != 0) signalError(ERR_NO_CONSOLE, LOC_SELECT_NO_CONSOLE);
  if (!console.open) signalError(ERR_NO_CONSOLE, LOC_SELECT_WINDOW_GONE);
}

void printString(Console& console, std::string_view item, Separator separator) { printItem(console, item, separator); }

void printNumber(Console& console, double value, Separator separator) {
  printItem(console, formatPrintNumber(value), separator);
}

void printNumber(Console& console, Extended value, ArithmeticState& state, Separator separator) {
  printItem(console, formatPrintNumber(value, state), separator);
}

}  // namespace tilekml
