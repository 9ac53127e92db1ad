// The console on a pseudo-terminal: raw-mode editing with the terminal's
// own key sequences, the interruption, hang-up, and the terminal's modes
// put back afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "console/terminal.h"
#include "overlay/statement_lines.h"
#include "run/input_statement.h"
#include "run/run_frame.h"
#include "tool_process.h"

namespace tilekml {
namespace {

using testing::PtySession;
using testing::Screen;

const testing::Environment& UTF8 = testing::UTF8_CONSOLE;
const std::string LATITUDE = "中心　緯度；? ";
const std::string LONGITUDE = "中心　経度；? ";
const std::string& KEY_PROMPT = testing::KEY_PROMPT_SHOWN;

// Typed in UTF-8 with the terminal's key sequences: "é" (not in code page
// 932: refused with a bell), "あいう", Left,
// Backspace (removes "い"), Home, Insert, "x" (over "あ", whose second cell
// becomes a blank), Insert, End, "1", Enter.
const std::string EDITING =
    "éあいう\x1b[D\x7f\x1b[H\x1b[2~x\x1b[2~\x1b[F"
    "1\r";
const std::string EDITED = "x う1";
const std::string EDITED_CP932 =
    "x \x82\xa4"
    "1";

bool raw(const struct termios& modes) { return (modes.c_lflag & (ICANON | ECHO)) == 0; }

TEST(PtyRun, EditsWithTheTerminalsKeysAndRestoresItsModes) {
  TILEKML_NEEDS_CP932();
  PtySession tool(UTF8, Screen::Encoding::Utf8);
  ASSERT_TRUE(tool.waitForText(LATITUDE)) << tool.screen().text();
  EXPECT_TRUE(raw(tool.modes()));
  tool.type(EDITING);
  ASSERT_TRUE(tool.waitForText(LONGITUDE)) << tool.screen().text();
  EXPECT_TRUE(tool.screen().shows(LATITUDE + EDITED)) << tool.screen().text();
  // The interruption at the second question ends the run, whatever the
  // later phases would make of the answer.
  tool.type("\x03");
  ASSERT_TRUE(testing::pressKeyAtTheKeyPrompt(tool, "x")) << tool.screen().text();
  EXPECT_EQ(tool.waitForExit(), 1);
  EXPECT_TRUE(testing::sameModes(tool.modes(), tool.modesAtStart()));
}

TEST(PtyRun, CtrlCAtTheFirstQuestionInterrupts) {
  TILEKML_NEEDS_CP932();
  // Typed, or as SIGINT from outside (raw mode sends Ctrl+C as a byte).
  for (bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "signalled");
    PtySession tool(UTF8, Screen::Encoding::Utf8);
    ASSERT_TRUE(tool.waitForText(LATITUDE)) << tool.screen().text();
    tool.type("35");
    if (typed) {
      tool.type("\x03");
    } else {
      ASSERT_TRUE(tool.waitForText(LATITUDE + "35"));
      tool.signal(SIGINT);
    }
    // A lone Esc is a key too, once nothing has followed it in time.
    ASSERT_TRUE(testing::pressKeyAtTheKeyPrompt(tool, "\x1b")) << tool.screen().text();
    EXPECT_TRUE(tool.screen().shows("中断しました TILEKML[18行]")) << tool.screen().text();
    EXPECT_EQ(tool.waitForExit(), 1);
    EXPECT_TRUE(testing::sameModes(tool.modes(), tool.modesAtStart()));
  }
}

TEST(PtyRun, HangUpEndsTheRunQuietly) {
  TILEKML_NEEDS_CP932();
  PtySession tool(UTF8, Screen::Encoding::Utf8);
  ASSERT_TRUE(tool.waitForText(LATITUDE)) << tool.screen().text();
  tool.signal(SIGHUP);
  EXPECT_EQ(tool.waitForExit(), 1);
  EXPECT_FALSE(tool.screen().shows(KEY_PROMPT)) << tool.screen().text();
  EXPECT_TRUE(testing::sameModes(tool.modes(), tool.modesAtStart()));
}

// An input statement run in a child on a terminal of `columns` cells:
// `drive` types once the question is shown. What the child stored comes
// back through a pipe, in code page 932 bytes.
struct TypedAnswer {
  std::string stored;
  int status = -1;
  Screen screen{Screen::Encoding::Utf8};
  bool modesRestored = false;
};

TypedAnswer answerOnTerminal(int columns, const std::function<void(PtySession&)>& drive) {
  TypedAnswer typed;
  int result[2];
  if (::pipe(result) != 0) return typed;
  auto child = [&]() -> int {
    ::close(result[0]);
    Runtime rt;
    rt.store = storeRootsFromEnvironment();
    std::string error;
    auto terminal = openProcessTerminal(rt.run.interruptPending, error);
    if (!terminal) return 90;
    StringValue answer;
    int status = startRun(rt, *terminal, "TILEKML", [&](Runtime& run) {
      registerModule(run, "TILEKML");
      beginStatement(run, lines::ASK_LATITUDE);
      inputPrompt(run, "\x92\x86\x90\x53\x81\x40\x88\xdc\x93\x78\x81\x47", PromptKind::PromptAndMark);
      inputItems(run, answer);
    });
    ssize_t ignored = ::write(result[1], answer.data(), answer.size());
    (void)ignored;
    return status;
  };
  PtySession session(child, UTF8, Screen::Encoding::Utf8, columns);
  ::close(result[1]);
  if (session.waitForText(LATITUDE)) drive(session);
  typed.status = session.waitForExit();
  char stored[512];
  ssize_t n = ::read(result[0], stored, sizeof stored);
  ::close(result[0]);
  typed.stored.assign(stored, n > 0 ? static_cast<std::size_t>(n) : 0);
  typed.screen = session.screen();
  typed.modesRestored = testing::sameModes(session.modes(), session.modesAtStart());
  return typed;
}

// The same keys into an input statement: the answer it stores.
TEST(PtyRun, TypedAnswerIsStoredInCodePage932) {
  TILEKML_NEEDS_CP932();
  TypedAnswer typed = answerOnTerminal(80, [](PtySession& session) { session.type(EDITING); });
  EXPECT_EQ(typed.status, 0);
  EXPECT_EQ(typed.stored, EDITED_CP932);
  EXPECT_TRUE(typed.screen.shows(LATITUDE + EDITED)) << typed.screen.text();
  EXPECT_EQ(typed.screen.bells(), 1);
  EXPECT_TRUE(typed.modesRestored);
}

// A long answer edited on a terminal narrower than 80 columns, or one
// whose width changes while the answer is edited: the rows just above the
// cursor, once the answer is accepted, show exactly the answer the tool
// holds.
TEST(PtyRun, NarrowTerminalShowsTheAnswerTheToolHolds) {
  TILEKML_NEEDS_CP932();
  const std::string HOME = "\x1b[H";
  const std::string DELETE = "\x1b[3~";
  const std::string END = "\x1b[F";
  const std::string A = "あ";
  const std::string A_CP932 = "\x82\xa0";
  auto times = [](int n, char c) { return std::string(static_cast<std::size_t>(n), c); };
  struct Step {
    std::string keys;
    // The terminal's new width before the keys, or 0. The screen takes the
    // resize once the earlier step's echo has come through the
    // pseudo-terminal: when the cursor's row shows `lastRowBefore`.
    int resizeTo = 0;
    std::string lastRowBefore = {};
  };
  struct Case {
    const char* name;
    int columns;
    std::vector<Step> steps;  // each shown before the next, then Enter
    std::string stored;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      // The prompt takes 14 cells of the 60: "あ" would start in the last
      // cell of the first row and begins the second instead.
      {"started at 60 columns",
       60,
       {{times(45, 'a') + A + times(30, 'b')}, {HOME}, {DELETE}, {"c"}, {END}, {"z"}},
       "c" + times(44, 'a') + A_CP932 + times(30, 'b') + "z",
       {LATITUDE + "c" + times(44, 'a'), A + times(30, 'b') + "z"}},
      // Drawn anew from the first cell of a fresh row, 60 cells a row.
      {"narrowed from 80 to 60 columns",
       80,
       {{times(70, 'a')}, {HOME, 60, "aaaa"}, {DELETE}, {"x"}, {END}, {"yy"}},
       "x" + times(69, 'a') + "yy",
       {"x" + times(59, 'a'), times(10, 'a') + "yy"}},
      {"widened from 60 to 100 columns",
       60,
       {{times(50, 'a')}, {HOME, 100, "aaaa"}, {DELETE}, {"x"}, {END}, {"yy"}},
       "x" + times(49, 'a') + "yy",
       {"x" + times(49, 'a') + "yy"}},
  };
  // The rows just above the cursor, as many as `count`, and whether the
  // rows from the cursor's down are blank.
  auto rowsAboveTheCursor = [](const Screen& screen, std::size_t count) {
    std::vector<std::string> rows;
    for (int r = screen.cursorRow() - static_cast<int>(count); r < screen.cursorRow(); ++r) {
      rows.push_back(r >= 0 ? screen.row(r) : "<above the screen>");
    }
    for (int r = screen.cursorRow(); r < screen.rows(); ++r) {
      if (!screen.row(r).empty()) rows.push_back("<not blank: " + screen.row(r) + ">");
    }
    return rows;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypedAnswer typed = answerOnTerminal(c.columns, [&](PtySession& session) {
      for (const Step& step : c.steps) {
        if (step.resizeTo != 0) {
          ASSERT_TRUE(session.waitUntil([&step](const Screen& s) {
            return s.row(s.cursorRow()) == step.lastRowBefore;
          })) << session.screen().text();
          session.resize(step.resizeTo);
        }
        session.type(step.keys);
        ASSERT_TRUE(session.waitUntilReadingKeys()) << session.screen().text();
      }
      session.type("\r");
      // Until the accepted answer has come through to the screen.
      session.waitUntil([&](const Screen& s) { return rowsAboveTheCursor(s, c.rows.size()) == c.rows; });
    });
    EXPECT_EQ(typed.status, 0);
    EXPECT_EQ(typed.stored, c.stored);
    EXPECT_EQ(rowsAboveTheCursor(typed.screen, c.rows.size()), c.rows) << typed.screen.text();
    EXPECT_TRUE(typed.modesRestored);
  }
}

}  // namespace
}  // namespace tilekml
