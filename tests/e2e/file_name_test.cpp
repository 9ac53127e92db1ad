#include <gtest/gtest.h>

#include <filesystem>

#include "console/tool_process.h"
#include "e2e/e2e_support.h"
#include "support/code_page_932.h"

namespace tilekml {
namespace {

using namespace testing;

// "東京" in code page 932, as the tool holds it.
const std::string TOKYO_CP932 = "\x93\x8c\x8b\x9e";

// The names of the files a run left, beside the store directories.
std::vector<std::string> filesLeft(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with(".")) names.push_back(name);
  }
  return names;
}

TEST(NamesOnDisk, AJapaneseNameReachesTheDiskInTheConsolesEncoding) {
  TILEKML_NEEDS_CP932();
  TempDir utf8;
  // No setting: the locale (C.UTF-8) decides, for the console and the names.
  BinaryResult typed = answer(utf8, "35_40_30", "139_45_0", "東京", {{"TILEKML_CONSOLE_ENCODING", ""}});
  ASSERT_EQ(typed.status, 0);
  EXPECT_NE(typed.out.find("FileName ;? 東京\r\n"), std::string::npos);
  EXPECT_EQ(filesLeft(utf8), std::vector<std::string>{"東京.kml"});

  TempDir raw;
  BinaryResult bytes = answer(raw, "35_40_30", "139_45_0", TOKYO_CP932);
  ASSERT_EQ(bytes.status, 0);
  EXPECT_EQ(filesLeft(raw), std::vector<std::string>{TOKYO_CP932 + ".kml"});

  EXPECT_EQ(readFile(utf8.file("東京.kml")), readFile(raw.file(TOKYO_CP932 + ".kml")));
}

TEST(NamesOnDisk, ANameTypedOnAUtf8TerminalIsTheNameOnDisk) {
  TILEKML_NEEDS_CP932();
  PtySession tool(UTF8_CONSOLE, Screen::Encoding::Utf8);
  ASSERT_TRUE(tool.waitForText("中心　緯度；? ")) << tool.screen().text();
  tool.type("35_40_30\r");
  ASSERT_TRUE(tool.waitForText("中心　経度；? ")) << tool.screen().text();
  tool.type("139_45_0\r");
  ASSERT_TRUE(tool.waitForText("FileName ;? ")) << tool.screen().text();
  tool.type("東京\r");
  EXPECT_EQ(tool.waitForExit(), 0) << tool.screen().text();
  EXPECT_TRUE(fileExists(tool.directory() + "/東京.kml"));
  EXPECT_FALSE(fileExists(tool.directory() + "/" + TOKYO_CP932 + ".kml"));
}

}  // namespace
}  // namespace tilekml
