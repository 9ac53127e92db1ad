// The text of --help.
#pragma once

#include <string>

namespace tilekml {

// The text, its list of layers taken from the layer table.
std::string usageText();

}  // namespace tilekml
