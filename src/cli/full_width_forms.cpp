#include "cli/full_width_forms.h"

#include <cstdint>

#include "values/code_page_932.h"

namespace tilekml {
namespace {

// The ASCII form of one two-byte character, or 0 when it has none.
char asciiFormOf(std::uint8_t lead, std::uint8_t trail) {
  // "０" to "９": 82 4F to 82 58.
  if (lead == 0x82 && trail >= 0x4F && trail <= 0x58) return static_cast<char>('0' + (trail - 0x4F));
  if (lead != 0x81) return 0;
  switch (trail) {
    case 0x44:  // "．"
      return '.';
    case 0x7B:  // "＋"
      return '+';
    case 0x7C:  // "－" and "−"
      return '-';
    case 0x51:  // "＿"
      return '_';
    default:
      return 0;
  }
}

}  // namespace

std::string withAsciiForms(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    auto lead = static_cast<std::uint8_t>(text[at]);
    if (!isLeadByte(lead) || at + 1 == text.size()) {
      out += text[at++];
      continue;
    }
    char ascii = asciiFormOf(lead, static_cast<std::uint8_t>(text[at + 1]));
    if (ascii != 0) {
      out += ascii;
    } else {
      out.append(text.substr(at, 2));
    }
    at += 2;
  }
  return out;
}

}  // namespace tilekml
