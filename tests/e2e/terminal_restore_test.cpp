// Every way a run on a real terminal ends puts the terminal's modes back as
// they were.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/terminal.h"
#include "console/tool_process.h"

namespace tilekml {
namespace {

using testing::PtySession;
using testing::Screen;

const testing::Environment& UTF8 = testing::UTF8_CONSOLE;

// Keys typed after an Enter and before the editor read it are dropped, as
// on the console, so each answer waits for its question.
void answer(PtySession& tool, const std::string& latitude, const std::string& longitude, const std::string& fileName) {
  tool.type(latitude + "\r");
  ASSERT_TRUE(tool.waitForText("中心　経度；? ")) << tool.screen().text();
  tool.type(longitude + "\r");
  ASSERT_TRUE(tool.waitForText("FileName ;? ")) << tool.screen().text();
  tool.type(fileName + "\r");
}

void pressKeyAfterThePrompt(PtySession& tool) {
  ASSERT_TRUE(testing::pressKeyAtTheKeyPrompt(tool, "k")) << tool.screen().text();
}

struct Ending {
  const char* name;
  std::function<void(PtySession&)> drive;
  int status;
  std::string shown = {};  // on the screen at the end, when it is more than the question
};

TEST(TerminalRestore, AfterEveryKindOfEnd) {
  TILEKML_NEEDS_CP932();
  const Ending endings[] = {
      {"normal end", [](PtySession& tool) { answer(tool, "35_40_30", "139_45_0", "out"); }, 0},
      {"error report",
       [](PtySession& tool) {
         answer(tool, "35_40", "139_45_0", "out");
         pressKeyAfterThePrompt(tool);
       },
       1},
      {"Ctrl+C",
       [](PtySession& tool) {
         tool.type("\x03");
         pressKeyAfterThePrompt(tool);
       },
       1},
      {"Ctrl+X",
       [](PtySession& tool) {
         tool.type("35\x18");
         ASSERT_TRUE(tool.waitForText("中断しました TILEKML[18行]")) << tool.screen().text();
         pressKeyAfterThePrompt(tool);
       },
       1},
      {"hang-up", [](PtySession& tool) { tool.signal(SIGHUP); }, 1},
      // The alert on standard error, the terminal's too, in its encoding.
      {"processor fault", [](PtySession& tool) { tool.signal(SIGSEGV); }, 128 + SIGSEGV,
       "続行不可能なエラーが発生しました TILEKML [18行]"},
      {"abort", [](PtySession& tool) { tool.signal(SIGABRT); }, 128 + SIGABRT},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    PtySession tool(UTF8, Screen::Encoding::Utf8);
    ASSERT_TRUE(tool.waitForText("? ")) << tool.screen().text();
    ending.drive(tool);
    EXPECT_EQ(tool.waitForExit(), ending.status) << tool.screen().text();
    EXPECT_TRUE(testing::sameModes(tool.modes(), tool.modesAtStart()));
    if (!ending.shown.empty()) {
      EXPECT_TRUE(tool.screen().shows(ending.shown)) << tool.screen().text();
    }
  }
}

// An abort from inside the process, after raw mode was entered: the
// terminal is put back, and the abort goes on.
TEST(TerminalRestore, AfterAnAbortFromInside) {
  struct Abort {
    const char* name;
    std::function<void()> abort;
  };
  const Abort aborts[] = {
      {"std::terminate", [] { std::terminate(); }},
      {"an exception nobody catches", [] { std::thread([] { throw std::length_error("too long"); }).join(); }},
      {"std::abort", [] { std::abort(); }},
  };
  for (const Abort& a : aborts) {
    SCOPED_TRACE(a.name);
    auto child = [&a]() -> int {
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      std::atomic<bool> interrupt{false};
      std::string error;
      std::unique_ptr<Terminal> terminal = openProcessTerminal(interrupt, error);
      if (!terminal) return 90;
      terminal->write("raw\r\n");
      KeyBuffer keys;
      if (!terminal->waitForKey(keys)) return 91;
      a.abort();
      return 92;
    };
    // Raw bytes: nothing here needs a conversion.
    PtySession session(child, {{"TILEKML_CONSOLE_ENCODING", "CP932"}}, Screen::Encoding::Cp932);
    ASSERT_TRUE(session.waitForText("raw")) << session.screen().text();
    ASSERT_TRUE(session.waitUntilReadingKeys());
    EXPECT_FALSE(testing::sameModes(session.modes(), session.modesAtStart()));
    session.type("k");
    EXPECT_EQ(session.waitForExit(), 128 + SIGABRT) << session.screen().text();
    EXPECT_TRUE(testing::sameModes(session.modes(), session.modesAtStart()));
  }
}

}  // namespace
}  // namespace tilekml
