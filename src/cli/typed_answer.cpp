#include "cli/typed_answer.h"

#include "console/field_cutter.h"
#include "console/line_editor.h"
#include "console/terminal_encoding.h"

namespace tilekml {

Result<std::string> readArgumentAnswer(std::string_view argument, TextConverter& toCodePage932) {
  TextConverter::Result converted = toCodePage932.convert(argument, false);
  if (converted.refused > 0 || toCodePage932.holding()) {
    toCodePage932.reset();
    return Refusal{"holds a character that code page 932 (Shift-JIS) cannot hold"};
  }
  // The bytes go through the line editor as keys, so the line limit and the
  // two-byte character rules are those of a typed line.
  LineEditState line;
  for (char byte : converted.bytes) {
    auto code = static_cast<std::uint8_t>(byte);
    if (code < FIRST_CHARACTER_CODE) {
      return Refusal{"holds a control character"};
    }
    if (applyKey(line, code) == KeyEffect::Refused) {
      return Refusal{"is longer than " + std::to_string(LINE_LIMIT) + " bytes in Shift-JIS"};
    }
  }
  applyKey(line, KEY_ENTER);
  std::optional<Field> field = nextField(line.text());
  if (!field) {
    return Refusal{"has text after its closing double quote"};
  }
  if (field->separatorSeen) {
    return Refusal{"holds a comma or a colon outside double quotes"};
  }
  return std::move(field->value);
}

}  // namespace tilekml
