#include <gtest/gtest.h>

#include <string>

#include "console/console_output.h"
#include "support/fake_terminal.h"

namespace tilekml {
namespace {

class ConsoleOutput : public ::testing::Test {
 protected:
  void SetUp() override { openConsole(console, terminal); }

  // Puts the cursor at `column` of the current row.
  void moveTo(int column) { writeConsole(console, std::string(static_cast<std::size_t>(column), 'x')); }

  std::string row(int r) const { return std::string(console.gridRow(r).begin(), console.gridRow(r).end()); }

  testing::FakeTerminal terminal;
  Console console;
};

TEST_F(ConsoleOutput, ZoneMovesToTheNextZoneOrEndsTheLine) {
  struct Case {
    int itemEnd;
    int column;  // where the cursor stands after the separator
    int rowsDown;
  };
  const Case cases[] = {
      {0, 14, 0}, {3, 14, 0}, {13, 14, 0}, {14, 28, 0}, {41, 42, 0}, {42, 56, 0}, {55, 56, 0}, {56, 0, 1}, {65, 0, 1},
  };
  for (const Case& c : cases) {
    openConsole(console, terminal);
    printString(console, std::string(static_cast<std::size_t>(c.itemEnd), 'a'), Separator::Zone);
    EXPECT_EQ(console.column, c.column) << "item ending at " << c.itemEnd;
    EXPECT_EQ(console.row, c.rowsDown) << "item ending at " << c.itemEnd;
  }
}

TEST_F(ConsoleOutput, ItemThatDoesNotFitStartsANewLine) {
  const std::string item(30, 's');
  moveTo(50);
  printString(console, item, Separator::Adjoin);  // 50 + 30 = 80 still fits
  EXPECT_EQ(row(0).substr(50), item);
  EXPECT_EQ(console.row, 1);
  EXPECT_EQ(console.column, 0);

  openConsole(console, terminal);
  terminal.output.clear();
  moveTo(60);
  printString(console, item, Separator::Adjoin);
  EXPECT_EQ(terminal.output, std::string(60, 'x') + "\r\n" + item);
  EXPECT_EQ(row(1).substr(0, 30), item);
  EXPECT_EQ(console.column, 30);
}

TEST_F(ConsoleOutput, FullRowThenLineEndLeavesAnEmptyRow) {
  printString(console, std::string(80, 'f'), Separator::NewLine);
  EXPECT_EQ(row(0), std::string(80, 'f'));
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(console.row, 2);
  EXPECT_EQ(console.column, 0);
}

TEST_F(ConsoleOutput, LongItemFromColumnZeroIsWrappedNotBroken) {
  terminal.output.clear();
  printString(console, std::string(100, 'w'), Separator::NewLine);
  EXPECT_EQ(terminal.output, std::string(100, 'w') + "\r\n");
  EXPECT_EQ(console.row, 2);
}

TEST_F(ConsoleOutput, TwoByteCharacterNeverStartsInTheLastColumn) {
  moveTo(79);
  writeConsole(console, "\x82\xa0");  // hiragana a
  EXPECT_EQ(console.cells[0][79], ' ');
  EXPECT_EQ(console.cells[1][0], 0x82);
  EXPECT_EQ(console.cells[1][1], 0xa0);
  EXPECT_EQ(console.column, 2);
}

TEST_F(ConsoleOutput, LeadByteAtTheEndOfOneWriteJoinsTheNext) {
  moveTo(78);
  writeConsole(console, "\x82");
  writeConsole(console, "\xa0");
  EXPECT_EQ(console.cells[0][78], 0x82);
  EXPECT_EQ(console.cells[0][79], 0xa0);
  EXPECT_EQ(console.row, 1);
  EXPECT_EQ(console.column, 0);
}

TEST_F(ConsoleOutput, TileLineStartsTheNameInColumnFourteen) {
  terminal.output.clear();
  printNumber(console, 1.0, Separator::Zone);
  printString(console, "50278500-12826500-img.png", Separator::NewLine);
  EXPECT_EQ(terminal.output, " 1" + std::string(12, ' ') + "50278500-12826500-img.png\r\n");
}

TEST_F(ConsoleOutput, EmptyItemWithLineEndIsAnEmptyLine) {
  terminal.output.clear();
  printString(console, "", Separator::NewLine);
  EXPECT_EQ(terminal.output, "\r\n");
  EXPECT_EQ(console.row, 1);
}

TEST_F(ConsoleOutput, TabsExpandToEightFromTheItemsColumn) {
  moveTo(3);
  terminal.output.clear();
  printString(console, "a\tb", Separator::Adjoin);
  EXPECT_EQ(terminal.output, "a    b");  // column 4 to 8
}

TEST_F(ConsoleOutput, LineFeedOnTheBottomRowScrolls) {
  writeConsole(console, "top");
  for (int i = 0; i < CONSOLE_ROWS; ++i) writeConsole(console, "\r\n");
  EXPECT_EQ(console.row, CONSOLE_ROWS - 1);
  EXPECT_EQ(row(0), std::string(80, ' '));  // "top" scrolled away
}

TEST_F(ConsoleOutput, OtherConsoleNumbersDoNotExist) {
  EXPECT_NO_THROW(selectConsole(console, 0));
  try {
    selectConsole(console, 1);
    FAIL() << "console 1 accepted";
  } catch (const ErrorSignal& e) {
    EXPECT_EQ(e.code, ERR_NO_CONSOLE);
    EXPECT_EQ(e.location, LOC_SELECT_NO_CONSOLE);
  }
}

}  // namespace
}  // namespace tilekml
