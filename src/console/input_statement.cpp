// Placeholder until the line editor lands: reads one line, no editing.
#include "console/input_statement.h"

#include "console/console_output.h"
#include "console/run_frame.h"

namespace tilekml {

void inputPrompt(Runtime& rt, std::string_view prompt, PromptKind kind) {
  rt.console.input.prompt = std::string(prompt.substr(0, 255));
  rt.console.input.kind = kind;
}

void inputItems(Runtime& rt, StringValue& variable) {
  Console& console = rt.console;
  if (console.input.kind != PromptKind::NoPrompt) writeConsole(console, console.input.prompt);
  if (console.input.kind != PromptKind::PromptOnly) writeConsole(console, "? ");
  std::string line;
  for (;;) {
    auto key = console.keys.pop();
    if (!key) {
      if (!console.terminal->waitForKey(console.keys)) finishRun(rt);
      continue;
    }
    if (*key == 13) break;
    line.push_back(static_cast<char>(*key));
  }
  writeConsole(console, line + "\r\n");
  variable = line;
}

}  // namespace tilekml
