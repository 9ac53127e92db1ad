// How the items of a print statement are laid out, on the console and on a
// file channel alike: the separator that follows each item, the print zones
// a zone separator pads to, and the tab stops.
#pragma once

namespace tilekml {

enum class Separator {
  NewLine = 0,  // CR LF: the item ends the statement
  Zone = 1,     // blanks up to the next print zone
  Adjoin = 2,   // nothing: the next item continues the line
};

inline constexpr int PRINT_ZONE_WIDTH = 14;
inline constexpr int TAB_STOP = 8;

}  // namespace tilekml
