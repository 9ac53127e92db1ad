// Line input on the console: a prompt, a line, one string field.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "console/input_state.h"
#include "values/string_value.h"

namespace tilekml {

// How the input of a line ended.
enum class InputEnd : std::uint8_t {
  Answered,       // the variable holds the accepted field
  ConsoleClosed,  // the console went away while a key was awaited
  Interrupted,    // Ctrl+C: the line is finished on the screen, the run is to be interrupted
};

// Keeps the prompt for the next inputItems; error 1000 when there is no
// console to ask on.
void inputPrompt(Console& console, std::string_view prompt, PromptKind kind);

// Shows the prompt, reads a line and assigns its field to `variable`,
// asking again until the answer is acceptable. Ctrl+X ends the line and
// raises error 98. The other two ways out of a run, the console closed and
// Ctrl+C, are returned to the caller, which owns the run.
[[nodiscard]] InputEnd inputItems(Console& console, StringValue& variable);

}  // namespace tilekml
