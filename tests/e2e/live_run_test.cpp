// Whole runs with the live layers: the dialogue and the command line, the
// console lines, the document and its KMZ as files, the refusals, and kills
// at any moment.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "e2e/e2e_support.h"
#include "layers/hand_derived_tiles.h"
#include "overlay/statement_lines.h"
#include "support/code_page_932.h"

namespace tilekml {
namespace {

using namespace testing;

BinaryResult runLive(const TempDir& dir, std::vector<std::string> arguments, const std::string& input = "",
                     std::map<std::string, std::string> extra = {}) {
  auto env = isolatedEnvironment(dir);
  for (auto& [name, value] : extra) env[name] = value;
  BinaryRun run{input, dir.path(), env, std::move(arguments)};
  run.inputClosed = input.empty();
  return runBinary(run);
}

bool validates(const std::string& path) {
  std::string command =
      "xmllint --nonet --noout --schema " + std::string(TILEKML_SCHEMA_DIR) + "ogckml22.xsd " + path + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// "標準地図 std ズーム Z: N枚" in code page 932, CR LF ended.
std::string levelLine(const std::string& title, const std::string& id, int zoom, long long tiles) {
  return cp932(title + " " + id + " ズーム " + std::to_string(zoom) + ": " + std::to_string(tiles) + "枚") + "\r\n";
}

long long tilesOf(const layers::HandLevel& level) {
  return (level.xLast - level.xFirst + 1) * (level.yLast - level.yFirst + 1);
}

// The worked centre's levels 11 to 16, from the hand-derived table.
std::vector<layers::HandLevel> workedLevels() {
  std::vector<layers::HandLevel> levels;
  for (const layers::HandLevel& level : layers::HAND_DERIVED_TILES[0].levels) {
    if (level.zoom >= 11 && level.zoom <= 16) levels.push_back(level);
  }
  return levels;
}

TEST(LiveRun, CommandLineListsTheLevelsAndWritesAValidDocument) {
  TILEKML_NEEDS_CP932();
  TempDir dir;
  BinaryResult run = runLive(dir, {"--layer", "std", "35_40_30", "139_45_0", "tokyo"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string expected;
  long long overlays = 0;
  for (const layers::HandLevel& level : workedLevels()) {
    expected += levelLine("標準地図", "std", level.zoom, tilesOf(level));
    overlays += tilesOf(level);
  }
  expected += cp932("書き出し: tokyo.kml") + "\r\n";
  EXPECT_EQ(run.out, expected);
  std::string kml = readFile(dir.file("tokyo.kml"));
  EXPECT_EQ(occurrences(kml, "<GroundOverlay>"), static_cast<std::size_t>(overlays));
  EXPECT_NE(kml.find("出典：国土地理院"), std::string::npos);
  EXPECT_TRUE(validates(dir.file("tokyo.kml")));
  EXPECT_FALSE(fileExists(dir.file("watch.km")));
}

TEST(LiveRun, DialogueAsksTheSameQuestionsThenListsTheLevels) {
  TILEKML_NEEDS_CP932();
  TempDir classic, live;
  BinaryResult asked = answer(classic, "35_40_30", "139_45_0", "tokyo");
  BinaryResult run = runLive(live, {"--layer", "std"}, "35_40_30\n139_45_0\ntokyo\n");
  ASSERT_EQ(run.status, 0) << run.err;
  // The banner and the answered prompts are the classic dialogue's.
  std::size_t dialogueEnd = 0;
  for (int line = 0; line < 9; ++line) dialogueEnd = asked.out.find("\r\n", dialogueEnd) + 2;
  EXPECT_EQ(run.out.substr(0, dialogueEnd), asked.out.substr(0, dialogueEnd));
  EXPECT_TRUE(run.out.substr(dialogueEnd).starts_with(levelLine("標準地図", "std", 11, 2)));
  EXPECT_TRUE(run.out.ends_with(cp932("書き出し: tokyo.kml") + "\r\n"));
  EXPECT_TRUE(validates(live.file("tokyo.kml")));
}

TEST(LiveRun, SeveralLayersTheirImageTypesAndTheKmz) {
  TempDir dir;
  BinaryResult kml = runLive(dir, {"--layer", "std,seamlessphoto", "--zoom", "13-14", "35.675", "139.75", "two"});
  ASSERT_EQ(kml.status, 0) << kml.err;
  BinaryResult kmz =
      runLive(dir, {"--layer", "std,seamlessphoto", "--zoom", "13-14", "--kmz", "35.675", "139.75", "two"});
  ASSERT_EQ(kmz.status, 0) << kmz.err;
  std::string document = readFile(dir.file("two.kml"));
  EXPECT_TRUE(validates(dir.file("two.kml")));
  EXPECT_NE(document.find("<listItemType>radioFolder</listItemType>"), std::string::npos);
  EXPECT_NE(document.find("/xyz/seamlessphoto/14/"), std::string::npos);
  EXPECT_EQ(occurrences(document, ".jpg</href>"), occurrences(document, "/xyz/seamlessphoto/"));
  EXPECT_EQ(occurrences(document, ".png</href>"), occurrences(document, "/xyz/std/"));
  // The archive holds the same document as doc.kml, and unzip finds it sound.
  std::string test = "cd " + dir.path() + " && unzip -tq two.kmz >/dev/null && unzip -p two.kmz doc.kml > doc.kml";
  ASSERT_EQ(std::system(test.c_str()), 0);
  EXPECT_EQ(readFile(dir.file("doc.kml")), document);
}

TEST(LiveRun, RefusalsEndWithStatusTwoBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> arguments;
    const char* says;
  };
  const Case cases[] = {
      {{"--layer", "blank", "--zoom", "15-16", "35.675", "139.75", "out"}, "5-14"},
      {{"--layer", "nosuch", "35.675", "139.75", "out"}, "known layers: std"},
      {{"--layer", "std", "85.1", "139.75", "out"}, "Web Mercator"},
      // A window across 180 degrees: the live layers refuse it themselves,
      // where the classic run stops with its runtime error.
      {{"--layer", "std", "35.675", "179.95", "out"}, "beyond +-180"},
      {{"--layer", "std,pale,seamlessphoto", "--zoom", "18", "35.675", "139.75", "out"}, "20000"},
  };
  const std::string errorLog = "/.user/Software/Tarnwell/Q-RUN V6.3/RUNTIME/ERROR/.values";
  for (const Case& c : cases) {
    TempDir dir;
    BinaryResult run = runLive(dir, c.arguments);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fileExists(dir.file("out.kml")));
    EXPECT_FALSE(fileExists(dir.path() + errorLog)) << c.says << ": a refusal is no runtime error";
  }
  // In the dialogue a centre beyond the tiles is refused after the
  // questions, on the console and with the key wait; a window that would
  // leave the globe too (89.99 reaches past 90).
  for (const char* latitude : {"85.1", "89.99"}) {
    TempDir dir;
    BinaryResult run = runLive(dir, {"--layer", "std"}, std::string(latitude) + "\n139.75\nout\nk\n");
    EXPECT_EQ(run.status, 2) << latitude;
    EXPECT_NE(run.out.find("Web Mercator"), std::string::npos) << latitude;
    EXPECT_TRUE(run.out.ends_with(KEY_PROMPT + "\r\n")) << latitude;
    EXPECT_FALSE(fileExists(dir.file("out.kml")));
    EXPECT_FALSE(fileExists(dir.path() + errorLog)) << latitude;
  }
}

TEST(LiveRun, AnExistingFileIsNeverChanged) {
  TempDir dir;
  writeFile(dir.file("out.kml"), "mine\n");
  BinaryResult given = runLive(dir, {"--layer", "std", "35.675", "139.75", "out"});
  EXPECT_EQ(given.status, 1);
  EXPECT_NE(given.err.find("out.kml"), std::string::npos) << given.err;
  BinaryResult asked = runLive(dir, {"--layer", "std"}, "35.675\n139.75\nout\nk\n");
  EXPECT_EQ(asked.status, 1);
  EXPECT_TRUE(asked.out.ends_with(errorReport(lines::WRITE_LIVE_DOCUMENT, 64)))
      << asked.out.substr(asked.out.size() - 80);
  EXPECT_EQ(readFile(dir.file("out.kml")), "mine\n");
}

// Killed at moments spread over the run (after a chosen share of its
// console output has been read), a run leaves the whole document under its
// name or nothing, and never a temporary file.
TEST(LiveRun, AKilledRunLeavesTheWholeDocumentOrNothing) {
  TempDir reference;
  ASSERT_EQ(runLive(reference, {"--layer", "std", "35.675", "139.75", "out"}).status, 0);
  const std::string whole = readFile(reference.file("out.kml"));
  const std::size_t consoleBytes = runLive(reference, {"--layer", "std", "35.675", "139.75", "again"}).out.size();
  std::mt19937 random(20261218);
  for (int kill = 0; kill < 25; ++kill) {
    TempDir dir;
    ChildProcess child(
        BinaryRun{"", dir.path(), isolatedEnvironment(dir), {"--layer", "std", "35.675", "139.75", "out"}});
    const std::size_t wanted = std::uniform_int_distribution<std::size_t>(0, consoleBytes)(random);
    std::size_t seen = 0;
    char buffer[256];
    while (seen < wanted) {
      ssize_t n = read(child.output(), buffer, std::min(sizeof buffer, wanted - seen));
      if (n <= 0) break;
      seen += static_cast<std::size_t>(n);
    }
    child.signal(SIGKILL);
    child.wait();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::string name = entry.path().filename().string();
      if (name == ".user" || name == ".machine") continue;
      EXPECT_EQ(name, "out.kml") << "left behind after " << seen << " bytes";
      EXPECT_EQ(readFile(entry.path().string()), whole) << "after " << seen << " bytes";
    }
  }
}

}  // namespace
}  // namespace tilekml
