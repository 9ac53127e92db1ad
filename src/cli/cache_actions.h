// The actions on the tile cache that write no document: where it is and
// what it holds (--cache-info), and emptying it (--cache-clear). Each
// returns the UTF-8 text to print.
#pragma once

#include <string>

#include "values/result.h"

namespace tilekml {

Result<std::string> cacheInfoText();
Result<std::string> clearCache();

}  // namespace tilekml
