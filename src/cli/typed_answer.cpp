#include "cli/typed_answer.h"

#include "console/field_cutter.h"
#include "console/line_editor.h"
#include "console/terminal_encoding.h"

namespace tilekml {

std::optional<std::string> readArgumentAnswer(std::string_view argument, TextConverter& toCodePage932,
                                              std::string& error) {
  TextConverter::Result converted = toCodePage932.convert(argument, false);
  if (converted.refused > 0 || toCodePage932.holding()) {
    toCodePage932.reset();
    error = "holds a character that code page 932 (Shift-JIS) cannot hold";
    return std::nullopt;
  }
  // The bytes go through the line editor as keys, so the line limit and the
  // two-byte character rules are those of a typed line.
  LineEditState line;
  for (char byte : converted.bytes) {
    auto code = static_cast<std::uint8_t>(byte);
    if (code < FIRST_CHARACTER_CODE) {
      error = "holds a control character";
      return std::nullopt;
    }
    if (applyKey(line, code) == KeyEffect::Refused) {
      error = "is longer than " + std::to_string(LINE_LIMIT) + " bytes in Shift-JIS";
      return std::nullopt;
    }
  }
  applyKey(line, KEY_ENTER);
  std::optional<Field> field = nextField(line.text());
  if (!field) {
    error = "has text after its closing double quote";
    return std::nullopt;
  }
  if (field->separatorSeen) {
    error = "holds a comma or a colon outside double quotes";
    return std::nullopt;
  }
  return std::move(field->value);
}

}  // namespace tilekml
