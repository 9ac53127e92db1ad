// The console on a pseudo-terminal: raw-mode editing with the terminal's
// own key sequences, the interruption, hang-up, and the terminal's modes
// put back afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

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

// The same keys into an input statement run in a child on the terminal:
// the answer it stores, in code page 932 bytes.
TEST(PtyRun, TypedAnswerIsStoredInCodePage932) {
  TILEKML_NEEDS_CP932();
  int result[2];
  ASSERT_EQ(::pipe(result), 0);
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
  PtySession session(child, UTF8, Screen::Encoding::Utf8);
  ::close(result[1]);
  ASSERT_TRUE(session.waitForText(LATITUDE)) << session.screen().text();
  session.type(EDITING);
  EXPECT_EQ(session.waitForExit(), 0);
  char stored[64];
  ssize_t n = ::read(result[0], stored, sizeof stored);
  ::close(result[0]);
  EXPECT_EQ(std::string(stored, n > 0 ? static_cast<std::size_t>(n) : 0), EDITED_CP932);
  EXPECT_TRUE(session.screen().shows(LATITUDE + EDITED)) << session.screen().text();
  EXPECT_EQ(session.screen().bells(), 1);
  EXPECT_TRUE(testing::sameModes(session.modes(), session.modesAtStart()));
}

}  // namespace
}  // namespace tilekml
