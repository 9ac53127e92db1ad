#include "cli/quoted_argument.h"

#include <cstdint>

namespace tilekml {
namespace {

bool isUnprintable(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// A byte that continues a UTF-8 sequence rather than starting a character.
bool continuesCharacter(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

void appendEscaped(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  constexpr char HEX[] = "0123456789abcdef";
  out += "\\x";
  out += HEX[byte >> 4];
  out += HEX[byte & 0x0F];
}

}  // namespace

std::string escapeUnprintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<std::uint8_t>(c);
    if (isUnprintable(byte)) {
      appendEscaped(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

std::string quotedArgument(std::string_view text) {
  std::size_t characters = 0;
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    if (continuesCharacter(static_cast<std::uint8_t>(text[end]))) continue;
    if (characters == QUOTED_CHARACTERS) break;
    ++characters;
  }
  std::string out = "'" + escapeUnprintable(text.substr(0, end));
  if (end < text.size()) out += "...";
  return out + "'";
}

}  // namespace tilekml
