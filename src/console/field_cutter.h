// Cuts the value of one string field out of a typed line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tilekml {

struct Field {
  std::string value;
  // The value ended at a comma or a colon outside double quotes.
  bool separatorSeen = false;
};

// The field at the start of `line`; empty when a quoted field is followed by
// anything but blanks before its separator or the line's end.
std::optional<Field> nextField(std::string_view line);

}  // namespace tilekml
