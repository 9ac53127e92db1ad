#include "cli/typed_answer.h"

#include <gtest/gtest.h>

#include "console/terminal_encoding.h"
#include "support/code_page_932.h"

namespace tilekml {
namespace {

struct Answer {
  const char* name;
  std::string argument;  // UTF-8
  std::string stored;    // code page 932; empty with `refusal` set
  const char* refusal = nullptr;
};

TEST(ArgumentAnswer, IsReadAsTheSameTextTyped) {
  TILEKML_NEEDS_CP932();
  const Answer cases[] = {
      {"a decimal answer", "35.675", "35.675"},
      {"blanks around it go", "  35.1  ", "35.1"},
      {"quotes keep a colon", "\"C:\\data\"", "C:\\data"},
      {"Japanese text in code page 932", "東京", "\x93\x8c\x8b\x9e"},
      {"255 bytes", std::string(255, '7'), std::string(255, '7')},
      {"127 two-byte characters and one byte", std::string(127 * 3, '\0'), ""},
      {"256 bytes", std::string(256, '7'), "", "longer than 255 bytes"},
      {"a comma", "35,6", "", "comma or a colon"},
      {"a colon", "C:x", "", "comma or a colon"},
      {"text after the closing quote", "\"a\"b", "", "after its closing double quote"},
      {"a control character", "35\t6", "", "control character"},
      {"a character code page 932 lacks", "35\xF0\x9F\x98\x80", "", "cannot hold"},
  };
  for (const Answer& c : cases) {
    std::string argument = c.argument;
    std::string stored = c.stored;
    if (std::string(c.name).starts_with("127 two-byte")) {
      // "東" is three bytes of UTF-8 and two of code page 932.
      argument.clear();
      stored.clear();
      for (int i = 0; i < 127; ++i) {
        argument += "東";
        stored += "\x93\x8c";
      }
      argument += "7";
      stored += "7";
    }
    TextConverter converter;
    std::string error;
    ASSERT_TRUE(converter.open("UTF-8", "CP932", error)) << error;
    Result<std::string> read = readArgumentAnswer(argument, converter);
    if (c.refusal != nullptr) {
      ASSERT_FALSE(read.ok()) << c.name;
      EXPECT_NE(read.refusal().message.find(c.refusal), std::string::npos) << c.name << ": " << read.refusal().message;
    } else {
      ASSERT_TRUE(read.ok()) << c.name << ": " << read.refusal().message;
      EXPECT_EQ(read.value(), stored) << c.name;
    }
  }
}

TEST(ArgumentAnswer, RefusesATwoByteCharacterPastTheLimit) {
  TILEKML_NEEDS_CP932();
  // 254 bytes, then a two-byte character: a typed line refuses it.
  TextConverter converter;
  std::string error;
  ASSERT_TRUE(converter.open("UTF-8", "CP932", error)) << error;
  EXPECT_FALSE(readArgumentAnswer(std::string(254, '7') + "東", converter).ok());
  Result<std::string> fits = readArgumentAnswer(std::string(253, '7') + "東", converter);
  EXPECT_TRUE(fits.ok()) << fits.refusal().message;
}

}  // namespace
}  // namespace tilekml
