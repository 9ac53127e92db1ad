#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console_output.h"
#include "console/tool_process.h"
#include "overlay/statement_lines.h"
#include "run/input_statement.h"
#include "run/run_frame.h"
#include "support/fake_terminal.h"

namespace tilekml {
namespace {

using testing::cp932;
using testing::FakeTerminal;

// The prompt and the texts around it, in code page 932: converted when a
// test runs, which the fixture skips where iconv lacks the code page.
std::string prompt() { return cp932("中心　緯度；"); }
std::string shownPrompt() { return prompt() + "? "; }
std::string redo() { return cp932("もう一度入力してください") + "\r\n"; }
std::string interrupted() {
  return "\r\n" + cp932("中断しました TILEKML[18行] ") + "\r\n" + cp932("任意のキーを押してください") + "\r\n";
}

// "あ", "い" in code page 932.
const std::string A = "\x82\xa0";
const std::string I = "\x82\xa2";

// Cursor keys and editing keys as the editor's key codes.
const std::string LEFT = "\x1d";
const std::string HOME = "\x0b";
const std::string END = "\x15";
const std::string INSERT = "\x12";
const std::string BACKSPACE = "\x08";

std::string emptyLines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "\r\n";
  return out;
}

class InputStatement : public ::testing::Test {
 protected:
  void SetUp() override { TILEKML_NEEDS_CP932(); }

  // One input statement, the latitude question, on `terminal`, after `before` is
  // written to the console; returns the run's exit status.
  int ask(FakeTerminal& terminal, const std::string& before = "") {
    answer_.clear();
    rt_ = std::make_unique<Runtime>();
    auto env = testing::isolatedEnvironment(scratch_);
    rt_->store = {env["XDG_CONFIG_HOME"], env["XDG_CONFIG_DIRS"]};
    return startRun(*rt_, terminal, "TILEKML", [&](Runtime& rt) {
      registerModule(rt, "TILEKML");
      writeConsole(rt.console, before);
      beginStatement(rt, lines::ASK_LATITUDE);
      inputPrompt(rt, prompt(), PromptKind::PromptAndMark);
      inputItems(rt, answer_);
    });
  }

  // The console grid and the screen hold the same cells, and the cursor
  // stands at the same place on both.
  void expectGridOnScreen(const FakeTerminal& terminal) {
    const Console& console = rt_->console;
    for (int r = 0; r < CONSOLE_ROWS; ++r) {
      std::string grid(console.gridRow(r).begin(), console.gridRow(r).end());
      EXPECT_EQ(terminal.screen.cells(r), grid) << "row " << r << "\n" << terminal.screen.text();
    }
    EXPECT_EQ(terminal.screen.cursorRow(), console.row);
    EXPECT_EQ(terminal.screen.cursorColumn(), console.column);
  }

  testing::TempDir scratch_;
  std::unique_ptr<Runtime> rt_;
  StringValue answer_;
};

TEST_F(InputStatement, AsksUntilTheAnswerIsAcceptable) {
  struct Case {
    const char* name;
    std::string typedAhead;
    std::string keys;
    std::string answer;
    std::string transcript;  // after the first prompt
    int status;
  };
  const Case cases[] = {
      {"an answer", "", "35.1\r", "35.1", "35.1\r\n", 0},
      {"blanks around the answer", "", "  35.1  \r", "35.1", "  35.1  \r\n", 0},
      {"an empty answer", "", "\r", "", "\r\n", 0},
      {"a comma asks again", "", "35,1\r35.1\r", "35.1", "35,1\r\n" + redo() + shownPrompt() + "35.1\r\n", 0},
      {"the value before the comma stays until replaced", "", "35,1\r", "35", "35,1\r\n" + redo() + shownPrompt(), 1},
      {"a colon asks again, a quoted path is taken whole", "", "C:\\data\\out\r\"C:\\data\\out\"\r", "C:\\data\\out",
       "C:\\data\\out\r\n" + redo() + shownPrompt() + "\"C:\\data\\out\"\r\n", 0},
      {"text after the closing quote asks again", "", "\"a\"b\r\"a\"  \r", "a",
       "\"a\"b\r\n" + redo() + shownPrompt() + "\"a\"  \r\n", 0},
      {"keys typed before the prompt start the answer", "35.", "1\r", "35.1", "35.1\r\n", 0},
      {"the console closed while waiting", "", "35", "", "", 1},
      {"ctrl+c interrupts at once", "", "35\x03x", "", "35" + interrupted(), 1},
      {"ctrl+x ends the line, then interrupts", "", "35\x18x", "", "35\r\n" + interrupted(), 1},
      {"the 256th byte is refused", "", std::string(256, '7') + "\r", std::string(255, '7'),
       std::string(255, '7') + "\r\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal;
    terminal.typeAhead(c.typedAhead);
    terminal.script(c.keys);
    EXPECT_EQ(ask(terminal), c.status);
    EXPECT_EQ(answer_, c.answer);
    EXPECT_EQ(terminal.output, shownPrompt() + c.transcript);
    EXPECT_GT(terminal.restores, 0);
  }
}

TEST_F(InputStatement, RefusedCharacterBeeps) {
  FakeTerminal terminal;
  terminal.script(std::string(254, 'x') + A + "\r");
  ask(terminal);
  EXPECT_EQ(terminal.beeps, 1);
  EXPECT_EQ(answer_, std::string(254, 'x'));
}

TEST_F(InputStatement, InteractiveEchoKeepsGridAndScreenInStep) {
  struct Case {
    const char* name;
    std::string before;
    std::string keys;
    std::string answer;
  };
  const std::string a65(65, 'a');
  const Case cases[] = {
      // The prompt ends at column 14: 65 bytes reach column 79, where "あ"
      // cannot start, so it opens the second row.
      {"a two-byte character at the end of a row", "", a65 + A + "bc" + LEFT + LEFT + BACKSPACE + "\r", a65 + "bc"},
      {"edits across rows", "", a65 + A + I + "z" + HOME + INSERT + A + END + BACKSPACE + LEFT + "q\r",
       // Still in overwrite mode: "q" replaces "い", whose second byte
       // becomes a blank that the field leaves out.
       A + std::string(63, 'a') + A + "q"},
      {"the input fills its row exactly", "", std::string(66, 'b') + "\r", std::string(66, 'b')},
      {"a line shortened after it wrapped", "", std::string(70, 'c') + std::string(5, '\b') + "\r",
       std::string(65, 'c')},
      {"the grid scrolls under a long input", emptyLines(23),
       std::string(200, 'd') + HOME + "e" + END + std::string(150, '\b') + "\r", "e" + std::string(50, 'd')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(true);
    terminal.script(c.keys);
    EXPECT_EQ(ask(terminal, c.before), 0);
    EXPECT_EQ(answer_, c.answer);
    expectGridOnScreen(terminal);
  }
}

}  // namespace
}  // namespace tilekml
