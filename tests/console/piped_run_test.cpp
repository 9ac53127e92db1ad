// The built tool with its answers on a pipe: the console transcript must
// read as if the answers had been typed.
#include <gtest/gtest.h>

#include <string>

#include "tool_process.h"

namespace tilekml {
namespace {

using testing::cp932;
using testing::runPiped;

const std::string BANNER =
    "15secマップ利用ｋｍｌ生成\r\n"
    "十進数度，度分秒の入力可能，入力形式は統一すること\r\n"
    "十進数度で入力する場合は　123.567　と入力\r\n"
    "度分秒で入力する場合は　123_45_30 と入力．\r\n"
    "　　秒が０であっても省略せず123_45_0 と入力する．\r\n"
    "余分な空白等は入力しないこと\r\n";
const std::string LATITUDE = "中心　緯度；? ";
const std::string LONGITUDE = "中心　経度；? ";
const std::string FILE_NAME = "FileName ;? ";

// The main sequence goes on after the third answer; only the dialogue up
// to it is compared.
std::string dialogueOf(const std::string& output, std::size_t length) { return output.substr(0, length); }

TEST(PipedRun, TranscriptReadsAsTyped) {
  TILEKML_NEEDS_CP932();
  const std::string answers = "35.1\n  35.2  \n\"a,b\"\n";
  const std::string utf8 = BANNER + LATITUDE + "35.1\r\n" + LONGITUDE + "  35.2  \r\n" + FILE_NAME + "\"a,b\"\r\n";
  struct Case {
    const char* name;
    testing::Environment environment;
    std::string transcript;
  };
  const Case cases[] = {
      {"code page 932 bytes", {{"TILEKML_CONSOLE_ENCODING", "CP932"}}, cp932(utf8)},
      {"UTF-8 by name", {{"TILEKML_CONSOLE_ENCODING", "UTF-8"}}, utf8},
      {"UTF-8 from the locale", {{"TILEKML_CONSOLE_ENCODING", ""}, {"LC_ALL", "C.UTF-8"}}, utf8},
      {"an ASCII locale counts as UTF-8", {{"TILEKML_CONSOLE_ENCODING", ""}, {"LC_ALL", "C"}}, utf8},
  };
  for (const Case& c : cases) {
    testing::PipedResult run = runPiped(answers, c.environment);
    EXPECT_EQ(dialogueOf(run.output, c.transcript.size()), c.transcript) << c.name;
  }
}

TEST(PipedRun, EachLineGoesThroughTheEditor) {
  TILEKML_NEEDS_CP932();
  struct Case {
    const char* name;
    std::string input;
    std::string echoed;
  };
  const Case cases[] = {
      {"the line stops at 255 bytes", std::string(300, 'x') + "\n", std::string(255, 'x')},
      {"a character code page 932 lacks is refused", "35\xc3\xa9.1\n", "35.1"},
      {"CR LF ends a line", "35.1\r\n", "35.1"},
      {"a two-byte character is converted and echoed", "\"東京\"\n", "\"東京\""},
  };
  for (const Case& c : cases) {
    testing::PipedResult run = runPiped(c.input, {{"TILEKML_CONSOLE_ENCODING", "UTF-8"}});
    // End of input at the second question closes the console: a quiet end.
    EXPECT_EQ(run.output, BANNER + LATITUDE + c.echoed + "\r\n" + LONGITUDE) << c.name;
    EXPECT_EQ(run.status, 1) << c.name;
  }
}

// A stateful console encoding is back in its initial state after every
// output, here the key prompt, the last before the console closes, so that
// whatever the terminal shows next reads as it should.
TEST(PipedRun, StatefulEncodingEndsEachOutputInItsInitialState) {
  TILEKML_NEEDS_CP932();
  testing::PipedResult run = runPiped("35_40\n139_45_0\nout\n", {{"TILEKML_CONSOLE_ENCODING", "ISO-2022-JP"}});
  EXPECT_EQ(run.status, 1);
  // "ください" in JIS X 0208, then ESC ( B.
  EXPECT_TRUE(run.output.ends_with("$/$@$5$$\x1b(B")) << run.output;
}

// A bad setting: exit status 2, before anything is shown.
TEST(PipedRun, UnknownConsoleEncodingStopsTheTool) {
  testing::PipedResult run = runPiped("35.1\n", {{"TILEKML_CONSOLE_ENCODING", "NO-SUCH-CODE"}});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.errors.find("NO-SUCH-CODE"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace tilekml
