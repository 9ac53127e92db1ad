// The separator that follows every item of a print statement, on the
// console and on a file channel alike.
#pragma once

namespace tilekml {

enum class Separator {
  NewLine = 0,  // CR LF: the item ends the statement
  Zone = 1,     // blanks up to the next 14-column print zone
  Adjoin = 2,   // nothing: the next item continues the line
};

}  // namespace tilekml
