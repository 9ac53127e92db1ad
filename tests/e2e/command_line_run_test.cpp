// Runs with the answers on the command line: the dialogue's document and
// tile lines without the dialogue, refusals before anything is written, and
// runtime errors as one line on standard error.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "e2e/e2e_support.h"
#include "errors/value_store.h"
#include "overlay/statement_lines.h"
#include "support/small_disk.h"

namespace tilekml {
namespace {

using namespace testing;

const char* const ERROR_LOG_KEY = "Software\\Tarnwell\\Q-RUN V6.3\\RUNTIME\\ERROR";

BinaryResult runWithArguments(const TempDir& dir, std::vector<std::string> arguments,
                              const std::string& directory = "") {
  BinaryRun run{"", directory.empty() ? dir.path() : directory, isolatedEnvironment(dir), std::move(arguments)};
  run.inputClosed = true;
  return runBinary(run);
}

// The file names in a directory, the test's own store folders left out.
std::set<std::string> filesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (name != ".user" && name != ".machine") names.insert(name);
  }
  return names;
}

// The dialogue's tile lines: what follows the banner and the three answered
// prompts, up to the empty line that closes the list.
std::string tileLinesOf(const std::string& transcript) {
  std::size_t at = 0;
  for (int line = 0; line < 9; ++line) at = transcript.find("\r\n", at) + 2;
  return transcript.substr(at, transcript.rfind("\r\n\r\n") + 2 - at);
}

struct Centre {
  const char* latitude;
  const char* longitude;
};

TEST(CommandLineRun, WritesTheDialoguesDocumentAndTileLines) {
  const Centre centres[] = {
      {"35_40_30", "139_45_0"}, {"35.675", "139.75"}, {"0", "0"}, {"-33.91", "151.13"}, {"-0_5_0", "-70_0_0"}};
  for (const Centre& c : centres) {
    SCOPED_TRACE(std::string(c.latitude) + " " + c.longitude);
    TempDir asked, given;
    BinaryResult dialogue = answer(asked, c.latitude, c.longitude, "out");
    ASSERT_EQ(dialogue.status, 0);
    BinaryResult run = runWithArguments(given, {c.latitude, c.longitude, "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, tileLinesOf(dialogue.out));
    EXPECT_EQ(readFile(given.file("out.kml")), readFile(asked.file("out.kml")));
    EXPECT_EQ(filesIn(given.path()), std::set<std::string>{"out.kml"});
  }
}

TEST(CommandLineRun, TakesTheCentreOfAGsiMapsAddress) {
  TempDir asked, given;
  ASSERT_EQ(answer(asked, "35.675000", "139.750000", "out").status, 0);
  BinaryResult run =
      runWithArguments(given, {"--at", "https://maps.gsi.go.jp/#16/35.675000/139.750000/&base=std&ls=std", "out"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(given.file("out.kml")), readFile(asked.file("out.kml")));
}

TEST(CommandLineRun, QuietPrintsNothing) {
  TempDir dir;
  BinaryResult run = runWithArguments(dir, {"-q", "35.675", "139.75", "out"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(fileExists(dir.file("out.kml")));
}

TEST(CommandLineRun, RefusesBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::string fileName;
    const char* present;  // a file there before the run, or nullptr
    const char* named;    // the file the message names
  };
  const Case cases[] = {
      {"an existing output file", "out", "out.kml", "out.kml"},
      {"a work file left by a run that stopped", "out", "watch.km", "watch.km"},
      {"a name with a wildcard", "a*b", nullptr, "a*b.kml"},
      {"a directory that does not exist", "missing/out", nullptr, "missing/out.kml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.present != nullptr) writeFile(dir.file(c.present), "kept as it is\n");
    std::set<std::string> before = filesIn(dir.path());
    BinaryResult run = runWithArguments(dir, {"35.675", "139.75", c.fileName});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("tilekml: ")) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(filesIn(dir.path()), before);
    if (c.present != nullptr) {
      EXPECT_EQ(readFile(dir.file(c.present)), "kept as it is\n");
    }
  }
  // A work file left behind: the message says it is safe to remove.
  TempDir dir;
  writeFile(dir.file("watch.km"), "");
  EXPECT_NE(runWithArguments(dir, {"1", "2", "x"}).err.find("safe to remove"), std::string::npos);
}

TEST(CommandLineRun, RefusesADirectoryItCannotWrite) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  std::string locked = dir.path() + "/locked";
  mkdir(locked.c_str(), 0555);
  BinaryRun run{"", locked, isolatedEnvironment(dir), {"35.675", "139.75", "out"}, true};
  run.inputClosed = true;
  BinaryResult result = runBinary(run);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("out.kml"), std::string::npos) << result.err;
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST(CommandLineRun, BadArgumentsAskNothingAndWriteNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"35.675", "139.75"},
      {"35.675", "139.75", "out", "more"},
      {"--frobnicate", "35.675", "139.75", "out"},
      {"35,675", "139.75", "out"},
      {"35.675", "139.75", std::string(256, 'x')},
      {"--at", "https://maps.gsi.go.jp/#16/35.675000", "out"},
  };
  for (const auto& arguments : cases) {
    TempDir dir;
    BinaryResult run = runWithArguments(dir, arguments);
    EXPECT_EQ(run.status, 2) << arguments[0];
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("tilekml: ")) << run.err;
    EXPECT_TRUE(filesIn(dir.path()).empty());
  }
}

// The record of the last error in the run's store: its line and code.
std::pair<std::uint32_t, std::uint32_t> loggedError(const std::map<std::string, std::string>& env) {
  auto record = readValues(env.at("XDG_CONFIG_HOME"), ERROR_LOG_KEY);
  const StoredValue* line = findValue(record, "LINE");
  const StoredValue* code = findValue(record, "CODE");
  if (line == nullptr || code == nullptr) return {0, 0};
  return {line->number, code->number};
}

TEST(CommandLineRun, ARuntimeErrorIsOneLineOnStandardError) {
  TempDir dir;
  BinaryResult run = runWithArguments(dir, {"35_40", "139_45_0", "out"});
  EXPECT_EQ(run.status, 1);
  const std::uint16_t line = lines::after(lines::READ_LATITUDE_DMS, lines::DMS_READ_MINUTES);
  EXPECT_EQ(run.err, "tilekml: error 5 at line " + std::to_string(line) +
                         ": an answer or a value is not in the form or range the program takes while reading "
                         "the latitude\n");
  EXPECT_EQ(loggedError(isolatedEnvironment(dir)), std::make_pair(std::uint32_t{line}, std::uint32_t{5}));
  EXPECT_FALSE(fileExists(dir.file("out.kml")));
}

TEST(CommandLineRun, AnInterruptionIsOneLineAndNoKeyIsAwaited) {
  TempDir dir;
  BinaryRun run{"", dir.path(), isolatedEnvironment(dir), {"35_40_30", "139_45_0", "out"}};
  run.inputClosed = true;
  run.errorsToOutput = true;
  // A one-page console pipe holds the tool in the tile list until it is read.
  ChildProcess child(run, 4096);
  ASSERT_TRUE(waitUntilSleepingIn(child.pid(), writingTo(STDOUT_FILENO)));
  child.signal(SIGINT);
  std::string output = child.readAll();
  EXPECT_EQ(child.wait(), 1);
  const std::string report = "tilekml: interrupted at line ";
  std::size_t last = output.rfind(report);
  ASSERT_NE(last, std::string::npos) << output.substr(output.size() > 200 ? output.size() - 200 : 0);
  EXPECT_TRUE(output.ends_with("\n"));
  EXPECT_EQ(output.find('\n', last), output.size() - 1);
  EXPECT_FALSE(fileExists(dir.file("out.kml")));
  EXPECT_FALSE(fileExists(dir.file("watch.km")));
  // An interruption leaves no error record.
  EXPECT_EQ(loggedError(isolatedEnvironment(dir)), std::make_pair(std::uint32_t{0}, std::uint32_t{0}));
}

TEST(CommandLineRun, DiskFullDuringTheCopy) {
  TempDir reference;
  ASSERT_EQ(answer(reference, "35_40_30", "139_45_0", "out").status, 0);
  const std::size_t documentSize = readFile(reference.file("out.kml")).size() + 1;
  const std::size_t page = 4096;
  // Room for the work file, not for its copy.
  SmallDisk disk((documentSize + page - 1) / page * page + 16 * page);
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  BinaryRun run{"", disk.path(), disk.env(), {"35_40_30", "139_45_0", "out"}};
  run.inputClosed = true;
  BinaryResult result = runBinary(run);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tilekml: error 67 at line " + std::to_string(lines::COPY_PUT_BYTE) +
                            ": the disk is full while writing out.kml\n");
  EXPECT_EQ(loggedError(disk.env()), std::make_pair(std::uint32_t{lines::COPY_PUT_BYTE}, std::uint32_t{67}));
  // The tile lines came before the failure, and no key was awaited.
  EXPECT_EQ(countLines(result.out), 882);
}

}  // namespace
}  // namespace tilekml
