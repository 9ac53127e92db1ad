// Line input: the prompt, the line editor, the field and the question
// asked again until the answer is acceptable.
#include "console/line_input.h"

#include <optional>
#include <string>

#include "console/console_output.h"
#include "console/field_cutter.h"
#include "console/line_editor.h"
#include "console/terminal_echo.h"
#include "errors/error_signal.h"
#include "values/string_ops.h"

namespace tilekml {
namespace {

constexpr std::size_t PROMPT_LIMIT = 255;
constexpr std::string_view MARK = "? ";
constexpr std::string_view LINE_END = "\r\n";
// "もう一度入力してください" CR LF
constexpr std::string_view REDO_MESSAGE =
    "\x82\xe0\x82\xa4\x88\xea\x93\x78\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3"
    "\x82\xa2\r\n";

void showPrompt(Console& console) {
  const InputState& input = console.input;
  if (input.kind != PromptKind::NoPrompt) writeConsole(console, input.prompt);
  if (input.kind != PromptKind::PromptOnly) writeConsole(console, MARK);
}

// What the line editor ended with: the typed bytes, or how it ended
// without them.
struct ReadLine {
  InputEnd end = InputEnd::Answered;
  std::string text;
};

// The line editor: keys from the key buffer, waiting for the console when
// it is empty. Ctrl+X raises the interruption as error 98 from here.
ReadLine readLine(Console& console) {
  LineEditState state;
  LineEcho echo(console);
  bool shown = true;
  for (;;) {
    std::optional<std::uint8_t> key = console.keys.pop();
    if (!key) {
      // Keys that came together are shown together.
      if (!shown) echo.show(state);
      shown = true;
      if (!console.terminal->waitForKey(console.keys)) return {InputEnd::ConsoleClosed, {}};
      continue;
    }
    switch (applyKey(state, *key)) {
      case KeyEffect::Nothing:
        break;
      case KeyEffect::Changed:
        shown = false;
        break;
      case KeyEffect::Refused:
        console.terminal->beep();
        break;
      case KeyEffect::Accept:
        echo.finish(state);
        writeConsole(console, LINE_END);
        // Keys typed behind the Enter are not part of any later answer.
        console.keys.clear();
        return {InputEnd::Answered, std::string(state.text())};
      case KeyEffect::Interrupt:
        echo.finish(state);
        return {InputEnd::Interrupted, {}};
      case KeyEffect::Break:
        echo.finish(state);
        writeConsole(console, LINE_END);
        signalError(ERR_INTERRUPTED, LOC_NONE);
    }
  }
}

}  // namespace

void inputPrompt(Console& console, std::string_view prompt, PromptKind kind) {
  if (console.terminal == nullptr) signalError(ERR_NO_CONSOLE, LOC_PROMPT_NO_CONSOLE);
  if (!console.open) signalError(ERR_NO_CONSOLE, LOC_PROMPT_WINDOW_GONE);
  console.input.prompt = std::string(prompt.substr(0, PROMPT_LIMIT));
  console.input.kind = kind;
}

InputEnd inputItems(Console& console, StringValue& variable) {
  for (;;) {
    showPrompt(console);
    ReadLine line = allocateOrSignal([&] { return readLine(console); }, LOC_INPUT_NO_BUFFER);
    if (line.end != InputEnd::Answered) return line.end;
    std::optional<Field> field = nextField(line.text);
    // A value stays in the variable even when the question is asked again.
    if (field) assignString(variable, field->value);
    if (field && !field->separatorSeen) return InputEnd::Answered;
    writeConsole(console, REDO_MESSAGE);
  }
}

}  // namespace tilekml
