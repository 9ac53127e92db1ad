#include "console/console.h"

namespace tilekml {

void openConsole(Console& console, Terminal& terminal) {
  for (auto& row : console.cells) row.fill(' ');
  console.column = 0;
  console.row = 0;
  console.leadHeld = false;
  console.keys.clear();
  console.terminal = &terminal;
  console.open = true;
}

void closeConsole(Console& console) {
  if (console.terminal != nullptr) console.terminal->restore();
  console.open = false;
}

}  // namespace tilekml
