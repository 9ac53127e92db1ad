// The input statement on the console: a prompt, a line, one string field.
#pragma once

#include <string_view>

#include "console/input_state.h"
#include "values/string_value.h"

namespace tilekml {

struct Runtime;

void inputPrompt(Runtime& rt, std::string_view prompt, PromptKind kind);

// Shows the prompt, reads a line and assigns its field to `variable`,
// asking again until the answer is acceptable. Ends the run when the
// console closes or the user interrupts.
void inputItems(Runtime& rt, StringValue& variable);

}  // namespace tilekml
