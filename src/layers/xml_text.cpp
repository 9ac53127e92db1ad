#include "layers/xml_text.h"

#include <charconv>

namespace tilekml::layers {

void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
}

// Fixed notation, so a viewer never meets an exponent; 330 characters hold
// the fixed form of any double.
void appendShortest(std::string& out, double value) {
  char text[330];
  if (value == 0) value = 0;  // no "-0"
  out.append(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

void appendFixed(std::string& out, double value, int decimals) {
  char text[330 + 20];
  out.append(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr);
}

}  // namespace tilekml::layers
