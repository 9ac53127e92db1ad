#include "cli/full_width_forms.h"

#include <gtest/gtest.h>

namespace tilekml {
namespace {

TEST(FullWidthForms, BecomeTheirAsciiForms) {
  struct Case {
    const char* name;
    std::string text;  // code page 932
    std::string ascii;
  };
  const Case cases[] = {
      {"digits and point: ３５．６７５", "\x82\x52\x82\x54\x81\x44\x82\x55\x82\x56\x82\x54", "35.675"},
      {"every digit: ０１２３４５６７８９",
       "\x82\x4f\x82\x50\x82\x51\x82\x52\x82\x53\x82\x54\x82\x55\x82\x56\x82\x57\x82\x58", "0123456789"},
      {"plus, minus and low line: ＋－＿", "\x81\x7b\x81\x7c\x81\x51", "+-_"},
      {"mixed with ASCII: 35_４０_30", "35_\x82\x53\x82\x4f_30", "35_40_30"},
      // Other characters stay, also those whose trail byte looks like a digit's.
      {"ｘ and 東 stay", "\x82\x98\x93\x8c", "\x82\x98\x93\x8c"},
      {"a trail byte that is an ASCII digit's code", "\x81\x35", "\x81\x35"},
      {"a full-width blank stays", "\x81\x40", "\x81\x40"},
      {"a lead byte at the end stays", "3\x82", "3\x82"},
      {"ASCII stays", "-33.91", "-33.91"},
  };
  for (const Case& c : cases) EXPECT_EQ(withAsciiForms(c.text), c.ascii) << c.name;
}

}  // namespace
}  // namespace tilekml
