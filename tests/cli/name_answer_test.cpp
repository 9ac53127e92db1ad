#include "cli/name_answer.h"

#include <gtest/gtest.h>

namespace tilekml {
namespace {

TEST(NameAnswer, IsTheStemTheRunAddsItsExtensionTo) {
  struct Case {
    std::string name;
    const char* extension;
    const char* stem;  // nullptr: refused
    const char* refusal;
  };
  const Case cases[] = {
      {"tokyo", ".kml", "tokyo", nullptr},
      {"tokyo.kml", ".kml", "tokyo", nullptr},
      {"tokyo.kmz", ".kmz", "tokyo", nullptr},
      {"tokyo.kml", ".kmz", "tokyo.kml", nullptr},  // another kind's extension is part of the name
      {"tokyo.kmz", ".kml", "tokyo.kmz", nullptr},
      {"tokyo.KML", ".kml", "tokyo.KML", nullptr},
      {"tokyo.kml.kml", ".kml", "tokyo.kml", nullptr},
      {"dir/tokyo.kml", ".kml", "dir/tokyo", nullptr},
      {"kml", ".kml", "kml", nullptr},
      {" a ", ".kml", " a ", nullptr},
      {"\x93\x8c\x8b\x9e.kml", ".kml", "\x93\x8c\x8b\x9e", nullptr},  // 東京.kml
      {"", ".kml", nullptr, "is empty"},
      {" ", ".kml", nullptr, "is only blanks"},
      {"  \x81\x40 ", ".kml", nullptr, "is only blanks"},  // with a full-width blank
      {".kml", ".kml", nullptr, "has nothing but blanks before its extension .kml"},
      {" .kmz", ".kmz", nullptr, "before its extension .kmz"},
  };
  for (const Case& c : cases) {
    Result<std::string> stem = nameAnswerStem(c.name, c.extension);
    if (c.stem == nullptr) {
      ASSERT_FALSE(stem.ok()) << "'" << c.name << "'";
      EXPECT_NE(stem.refusal().message.find(c.refusal), std::string::npos) << stem.refusal().message;
      continue;
    }
    ASSERT_TRUE(stem.ok()) << "'" << c.name << "': " << stem.refusal().message;
    EXPECT_EQ(stem.value(), c.stem) << c.name << " " << c.extension;
  }
}

}  // namespace
}  // namespace tilekml
