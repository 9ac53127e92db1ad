// What the program is doing at a statement, in words, for the one-line
// report of a run driven from the command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tilekml {

// "while writing tokyo.kml" for the statement at `line`, in code page 932;
// empty where no phrase says more than the error itself. `outputName` is
// the file the run writes (the file name with its extension).
std::string statementActivity(std::uint16_t line, std::string_view outputName);

}  // namespace tilekml
