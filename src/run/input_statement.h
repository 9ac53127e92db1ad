// The input statement as a run executes it: the console's line input, with
// the run ending when the console closes or the user interrupts.
#pragma once

#include <string_view>

#include "console/input_state.h"
#include "run/runtime.h"
#include "values/string_value.h"

namespace tilekml {

void inputPrompt(Runtime& rt, std::string_view prompt, PromptKind kind);

// Shows the prompt, reads a line and assigns its field to `variable`,
// asking again until the answer is acceptable. Ends the run when the
// console closes (quietly) or the user interrupts.
void inputItems(Runtime& rt, StringValue& variable);

}  // namespace tilekml
