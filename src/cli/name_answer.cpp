#include "cli/name_answer.h"

namespace tilekml {
namespace {

// "　", the full-width blank, in code page 932.
constexpr std::string_view FULL_WIDTH_BLANK = "\x81\x40";

bool onlyBlanks(std::string_view name) {
  while (!name.empty()) {
    if (name.starts_with(' ')) {
      name.remove_prefix(1);
    } else if (name.starts_with(FULL_WIDTH_BLANK)) {
      name.remove_prefix(FULL_WIDTH_BLANK.size());
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string_view withoutExtension(std::string_view name, std::string_view extension) {
  if (name.ends_with(extension)) name.remove_suffix(extension.size());
  return name;
}

Result<std::string> nameAnswerStem(std::string_view name, std::string_view extension) {
  if (name.empty()) return Refusal{"is empty"};
  if (onlyBlanks(name)) return Refusal{"is only blanks"};
  std::string_view stem = withoutExtension(name, extension);
  if (onlyBlanks(stem)) return Refusal{"has nothing but blanks before its extension " + std::string(extension)};
  return std::string(stem);
}

}  // namespace tilekml
