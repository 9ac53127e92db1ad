#include "console/field_cutter.h"

namespace tilekml {
namespace {

// Only the blank byte counts as a blank: tabs are ordinary bytes. A trail
// byte of a two-byte character is never a blank, quote, comma or colon, so
// byte tests cannot split a character.
constexpr char BLANK = ' ';
constexpr char QUOTE = '"';
constexpr std::string_view SEPARATORS = ",:";

std::size_t skipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && line[at] == BLANK) ++at;
  return at;
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(BLANK);
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

std::optional<Field> quotedField(std::string_view line, std::size_t start) {
  std::size_t close = line.find(QUOTE, start);
  if (close == std::string_view::npos) {
    // An unclosed quote runs to the end of the line.
    return Field{std::string(withoutTrailingBlanks(line.substr(start))), false};
  }
  Field field{std::string(line.substr(start, close - start)), false};
  std::size_t after = skipBlanks(line, close + 1);
  if (after == line.size()) return field;
  if (SEPARATORS.find(line[after]) == std::string_view::npos) return std::nullopt;
  field.separatorSeen = true;
  return field;
}

}  // namespace

std::optional<Field> nextField(std::string_view line) {
  std::size_t start = skipBlanks(line, 0);
  if (start < line.size() && line[start] == QUOTE) return quotedField(line, start + 1);
  std::size_t end = line.find_first_of(SEPARATORS, start);
  bool separatorSeen = end != std::string_view::npos;
  if (!separatorSeen) end = line.size();
  return Field{std::string(withoutTrailingBlanks(line.substr(start, end - start))), separatorSeen};
}

}  // namespace tilekml
