// Every way a run on a real terminal ends puts the terminal's modes back as
// they were.
#include <gtest/gtest.h>

#include <signal.h>

#include <functional>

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
      {"processor fault", [](PtySession& tool) { tool.signal(SIGSEGV); }, 128 + SIGSEGV},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    PtySession tool(UTF8, Screen::Encoding::Utf8);
    ASSERT_TRUE(tool.waitForText("? ")) << tool.screen().text();
    ending.drive(tool);
    EXPECT_EQ(tool.waitForExit(), ending.status) << tool.screen().text();
    EXPECT_TRUE(testing::sameModes(tool.modes(), tool.modesAtStart()));
  }
}

}  // namespace
}  // namespace tilekml
