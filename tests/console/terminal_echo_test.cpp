#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal_echo.h"
#include "support/screen.h"

namespace tilekml {
namespace {

const std::string A = "\x82\xa0";  // "あ"

TEST(EchoLayout, RowsOf80CellsWithoutSplitCharacters) {
  struct Case {
    const char* name;
    std::string line;
    int startColumn;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"one row", "abc", 14, {"abc"}},
      {"a two-byte character fits in the last two cells", std::string(64, 'x') + A, 14, {std::string(64, 'x') + A, ""}},
      {"a two-byte character never starts in the last cell", "x" + A + "y", 78, {"x ", A + "y"}},
      {"a full row ends on the next row", "abcd", 76, {"abcd", ""}},
      {"later rows start at column 0", std::string(100, 'z'), 0, {std::string(80, 'z'), std::string(20, 'z')}},
  };
  for (const Case& c : cases) EXPECT_EQ(echoRows(c.line, c.startColumn), c.rows) << c.name;
}

TEST(EchoLayout, CursorStandsAtItsCharacter) {
  struct Case {
    int index;
    EchoPosition at;
  };
  // "x" in column 78, "あ" pushed to the next row, "y" after it.
  const std::string line = "x" + A + "y";
  const Case cases[] = {{0, {0, 78}}, {1, {1, 0}}, {3, {1, 2}}, {4, {1, 3}}};
  for (const Case& c : cases) EXPECT_EQ(echoPositionOf(line, 78, c.index), c.at) << c.index;
}

TEST(EchoLayout, RedrawLeavesTheLineAndTheCursorOnScreen) {
  // A longer line first, then a shorter one over it from the same start.
  testing::Screen screen(testing::Screen::Encoding::Cp932);
  screen.feed("prompt? ");
  EchoPosition at{0, 8};
  screen.feed(echoRedraw(at, std::string(100, 'a'), 8, 50));
  EXPECT_EQ(screen.cursorRow(), 0);
  EXPECT_EQ(screen.cursorColumn(), 58);
  screen.feed(echoRedraw(at, "b" + A + "c", 8, 1));
  EXPECT_EQ(screen.row(0), "prompt? b" + A + "c");
  EXPECT_EQ(screen.row(1), "");
  EXPECT_EQ(screen.cursorColumn(), 9);
  EXPECT_EQ(at, (EchoPosition{0, 9}));
}

}  // namespace
}  // namespace tilekml
