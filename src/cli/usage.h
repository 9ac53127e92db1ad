// The text of --help.
#pragma once

#include <string_view>

namespace tilekml {

extern const std::string_view USAGE_TEXT;

}  // namespace tilekml
