#include "layers/output_name.h"

namespace tilekml::layers {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The extension starts with a point, which is never the second byte of a
// two-byte character, so the comparison of the last bytes compares whole
// characters.
bool endsWithExtension(std::string_view answer, std::string_view extension) {
  if (extension.empty() || answer.size() <= extension.size()) return false;
  std::string_view tail = answer.substr(answer.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (lowerAscii(tail[i]) != extension[i]) return false;
  }
  return true;
}

}  // namespace

std::string outputFileName(std::string_view answer, const OutputKind& kind, NameAnswer from) {
  if (from == NameAnswer::COMMAND_LINE && endsWithExtension(answer, kind.extension)) return std::string(answer);
  return std::string(answer) + std::string(kind.extension);
}

}  // namespace tilekml::layers
