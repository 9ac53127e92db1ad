// Escaped text and coordinate numbers as the live document writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "layers/xml_text.h"

namespace tilekml::layers {
namespace {

TEST(XmlText, MarkupCharactersBecomeEntities) {
  std::string out;
  appendEscaped(out, "a&b<c>d\"e'f 標準地図");
  EXPECT_EQ(out, "a&amp;b&lt;c&gt;d&quot;e&apos;f 標準地図");
}

TEST(XmlText, NumbersAreTheShortestTextThatReadsBack) {
  struct Row {
    double value;
    const char* text;
  };
  const Row ROWS[] = {
      {139.74609375, "139.74609375"},  // a tile edge, exact in binary
      {0.1, "0.1"},                    // not exact, yet one digit reads back
      {35.719757939334330326, "35.71975793933433"},
      {-180, "-180"},
      {-0.0, "0"},
      {1e-7, "0.0000001"},  // fixed notation: no exponent for a viewer to misread
      {-33.911454454267616943, "-33.91145445426762"},
  };
  for (const Row& row : ROWS) {
    std::string out;
    appendShortest(out, row.value);
    EXPECT_EQ(out, row.text);
    EXPECT_EQ(std::strtod(out.c_str(), nullptr), row.value) << out;
  }
}

TEST(XmlText, FixedDecimals) {
  std::string out;
  appendFixed(out, 35.675, 6);
  out += ' ';
  appendFixed(out, -0.5, 6);
  EXPECT_EQ(out, "35.675000 -0.500000");
}

}  // namespace
}  // namespace tilekml::layers
