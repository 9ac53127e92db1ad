#include "run/input_statement.h"

#include "console/line_input.h"
#include "run/run_end.h"
#include "run/runtime_error.h"

namespace tilekml {

void inputPrompt(Runtime& rt, std::string_view prompt, PromptKind kind) { inputPrompt(rt.console, prompt, kind); }

void inputItems(Runtime& rt, StringValue& variable) {
  switch (inputItems(rt.console, variable)) {
    case InputEnd::Answered:
      return;
    case InputEnd::ConsoleClosed:
      finishRun(rt);  // the run ends quietly
    case InputEnd::Interrupted:
      interruptRun(rt);
  }
}

}  // namespace tilekml
