// Plain decimal numbers as people type them and GPX files hold them: an
// optional sign, digits with at most one decimal point, no exponent, blanks
// around the number allowed.
#pragma once

#include <optional>
#include <string_view>

namespace tilekml::layers {

// The nearest double, or nothing when the text is not such a number.
std::optional<double> parseDecimal(std::string_view text);

}  // namespace tilekml::layers
