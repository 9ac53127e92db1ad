// What an input statement shows before its line: kept by inputPrompt for
// the inputItems that follows it.
#pragma once

#include <string>

namespace tilekml {

enum class PromptKind { NoPrompt = 0, PromptOnly = 1, PromptAndMark = 2 };

struct InputState {
  std::string prompt;  // at most 255 bytes
  PromptKind kind = PromptKind::NoPrompt;
};

}  // namespace tilekml
