#include "cli/quoted_argument.h"

#include <gtest/gtest.h>

namespace tilekml {
namespace {

TEST(QuotedArgument, StaysOneLineOfText) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"35.675", "'35.675'"},
      {"", "''"},
      {"35\n", "'35\\n'"},
      {"a\r\tb", "'a\\r\\tb'"},
      {"\x1b[2J", "'\\x1b[2J'"},
      {"x\x7f", "'x\\x7f'"},
      {std::string("a\0b", 3), "'a\\x00b'"},
      {"東京", "'東京'"},
      {std::string(60, 'x'), "'" + std::string(60, 'x') + "'"},
      {std::string(61, 'x'), "'" + std::string(60, 'x') + "...'"},
      // Characters, not bytes, are counted, and a cut never splits one.
      {[] {
         std::string t;
         for (int i = 0; i < 61; ++i) t += "東";
         return t;
       }(),
       [] {
         std::string t = "'";
         for (int i = 0; i < 60; ++i) t += "東";
         return t + "...'";
       }()},
      // An escape counts as the one character it shows.
      {std::string(59, 'x') + "\n\n", "'" + std::string(59, 'x') + "\\n...'"},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedArgument(c.text), c.quoted);
}

TEST(QuotedArgument, EscapesOnlyWhatATerminalWouldNotShow) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string escaped = escapeUnprintable(all);
  for (char c : escaped) {
    auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << static_cast<int>(byte);
  }
  // Printable ASCII and every byte of a multi-byte character pass unchanged.
  EXPECT_NE(escaped.find(" !\"#$%&'()*+,-./0123456789"), std::string::npos);
  EXPECT_TRUE(escaped.ends_with("\\x7f" + all.substr(0x7f)));
}

}  // namespace
}  // namespace tilekml
