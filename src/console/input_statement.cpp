// The input statement: the prompt, the line editor, the field and the
// question asked again until the answer is acceptable.
#include "console/input_statement.h"

#include <new>
#include <optional>

#include "console/console_output.h"
#include "console/field_cutter.h"
#include "console/line_editor.h"
#include "console/run_frame.h"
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

// The line editor: keys from the key buffer, waiting for the console when
// it is empty. Returns the typed bytes, or nothing when the console was
// closed. Ctrl+C and Ctrl+X end the run from here.
std::optional<std::string> readLine(Runtime& rt) {
  Console& console = rt.console;
  LineEditState state;
  LineEcho echo(console);
  bool shown = true;
  for (;;) {
    std::optional<std::uint8_t> key = console.keys.pop();
    if (!key) {
      // Keys that came together are shown together.
      if (!shown) echo.show(state);
      shown = true;
      if (!console.terminal->waitForKey(console.keys)) return std::nullopt;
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
        return std::string(state.text());
      case KeyEffect::Interrupt:
        echo.finish(state);
        interruptRun(rt);
      case KeyEffect::Break:
        echo.finish(state);
        writeConsole(console, LINE_END);
        signalError(ERR_INTERRUPTED, LOC_NONE);
    }
  }
}

}  // namespace

void inputPrompt(Runtime& rt, std::string_view prompt, PromptKind kind) {
  Console& console = rt.console;
  if (console.terminal == nullptr) signalError(ERR_NO_CONSOLE, LOC_PROMPT_NO_CONSOLE);
  if (!console.open) signalError(ERR_NO_CONSOLE, LOC_PROMPT_WINDOW_GONE);
  console.input.prompt = std::string(prompt.substr(0, PROMPT_LIMIT));
  console.input.kind = kind;
}

void inputItems(Runtime& rt, StringValue& variable) {
  for (;;) {
    showPrompt(rt.console);
    std::optional<std::string> line;
    try {
      line = readLine(rt);
    } catch (const std::bad_alloc&) {
      signalError(ERR_OUT_OF_MEMORY, LOC_INPUT_NO_BUFFER);
    }
    if (!line) finishRun(rt);  // the console was closed: the run ends quietly
    std::optional<Field> field = nextField(*line);
    // A value stays in the variable even when the question is asked again.
    if (field) assignString(variable, field->value);
    if (field && !field->separatorSeen) return;
    writeConsole(rt.console, REDO_MESSAGE);
  }
}

}  // namespace tilekml
