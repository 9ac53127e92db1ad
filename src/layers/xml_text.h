// Pieces of XML text appended to a document being built.
#pragma once

#include <string>
#include <string_view>

namespace tilekml::layers {

// The text with &, <, >, " and ' written as entities.
void appendEscaped(std::string& out, std::string_view text);

// The shortest decimal text that reads back as the same double.
void appendShortest(std::string& out, double value);

// `value` with exactly `decimals` digits after the point.
void appendFixed(std::string& out, double value, int decimals);

}  // namespace tilekml::layers
