#include <gtest/gtest.h>

#include "console/field_cutter.h"

namespace tilekml {
namespace {

TEST(NextField, CutsTheValueByTheFieldRules) {
  struct Case {
    const char* line;
    bool ok;
    const char* value;
    bool separatorSeen;
  };
  const Case cases[] = {
      // Unquoted: blanks around the value go, the first comma or colon ends it.
      {"35.1", true, "35.1", false},
      {"  35.1  ", true, "35.1", false},
      {"35,1", true, "35", true},
      {"35 ,1", true, "35", true},
      {"C:\\data\\out", true, "C", true},
      {"abc:", true, "abc", true},
      {",", true, "", true},
      {"a\"b", true, "a\"b", false},
      {"\ta b\t", true, "\ta b\t", false},  // tabs are ordinary bytes
      // Empty lines give the empty string.
      {"", true, "", false},
      {"    ", true, "", false},
      // Quoted: everything up to the closing quote, blanks after it skipped.
      {"\"C:\\data\\out\"", true, "C:\\data\\out", false},
      {"\"a,b\"", true, "a,b", false},
      {"  \"  x: y  \"  ", true, "  x: y  ", false},
      {"\"a\" ,b", true, "a", true},
      {"\"a\":", true, "a", true},
      {"\"\"", true, "", false},
      // Missing closing quote: to the end of the line, trailing blanks gone.
      {"\"a,b  ", true, "a,b", false},
      {"\"", true, "", false},
      // Anything but blanks after the closing quote, a second quote included.
      {"\"a\"b", false, "", false},
      {"\"a\" b", false, "", false},
      {"\"a\"\"", false, "", false},
      // Two-byte characters pass whole: "東京" in code page 932.
      {"\x93\x8c\x8b\x9e,x", true, "\x93\x8c\x8b\x9e", true},
  };
  for (const Case& c : cases) {
    std::optional<Field> field = nextField(c.line);
    ASSERT_EQ(field.has_value(), c.ok) << "[" << c.line << "]";
    if (!c.ok) continue;
    EXPECT_EQ(field->value, c.value) << "[" << c.line << "]";
    EXPECT_EQ(field->separatorSeen, c.separatorSeen) << "[" << c.line << "]";
  }
}

}  // namespace
}  // namespace tilekml
