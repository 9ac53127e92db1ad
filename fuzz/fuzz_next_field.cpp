// Field cutting on arbitrary lines: no crash, and the value is always a
// piece of the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/field_cutter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  std::optional<tilekml::Field> field = tilekml::nextField(line);
  if (!field) return 0;
  if (line.find(field->value) == std::string_view::npos) std::abort();
  // Blanks around an unquoted value are never part of it.
  bool quoted = line.find_first_not_of(' ') != std::string_view::npos && line[line.find_first_not_of(' ')] == '"';
  if (!quoted && !field->value.empty() && (field->value.front() == ' ' || field->value.back() == ' ')) {
    std::abort();
  }
  return 0;
}
