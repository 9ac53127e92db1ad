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
#include "support/code_page_932.h"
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
  const Centre centres[] = {{"35_40_30", "139_45_0"}, {"35.675", "139.75"},     {"0", "0"},
                            {"-33.91", "151.13"},     {"-0.5", "-70.25"},       {"+35_40_30.25", "+139_45_0"},
                            {".5", "139."},           {"+35.675", "\"139.75\""}};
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

// Every form GSI Maps writes its address in gives the decimal answers' document.
TEST(CommandLineRun, TakesGsiMapsAddressesInEveryForm) {
  TempDir reference;
  ASSERT_EQ(runWithArguments(reference, {"-q", "35.36", "138.72", "out"}).status, 0);
  const std::string document = readFile(reference.file("out.kml"));
  const char* const addresses[] = {
      "https://maps.gsi.go.jp/#15/35.36/138.72/",
      "http://maps.gsi.go.jp/#15/35.36/138.72/",
      "https://maps.gsi.go.jp/#15/35.36/138.72",
      "https://maps.gsi.go.jp/#15/35.36/138.72/&base=std&ls=std&disp=1&vs=c1g1j0h0k0l0u0t0z0r0s0m0f1&d=m",
      "https://maps.gsi.go.jp/?hc=hifukudo#15/35.36/138.72/&d=m",
      "https://maps.gsi.go.jp/index_m.html#15/35.36/138.72&base=pale",
  };
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    TempDir dir;
    BinaryResult run = runWithArguments(dir, {"-q", "--at", address, "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(dir.file("out.kml")), document);
  }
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
  if (std::string why = nobodyCannotRunIn(locked); !why.empty()) GTEST_SKIP() << why;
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

// Answers the dialogue would misread, and names that make no file: each is
// refused before anything is made, in one line that names the argument.
TEST(CommandLineRun, RefusesAnswersNoFormTakes) {
  struct Case {
    std::vector<std::string> arguments;
    std::string says;
  };
  const std::string longName = std::string(70, 'n');
  const Case cases[] = {
      {{"abc", "def", "x"}, "the latitude 'abc' is not in a form the tool takes: give decimal degrees"},
      {{"", "", "x"}, "the latitude '' is empty"},
      {{"-", "139.75", "x"}, "the latitude '-' is not in a form"},
      {{"35.6x", "139.75", "x"}, "the latitude '35.6x' is not in a form"},
      {{"\"35,\"", "139.75", "x"}, "the latitude '\"35,\"' is not in a form"},
      {{"35,", "139.75", "x"}, "the latitude '35,' holds a comma or a colon outside double quotes"},
      {{"1e1", "139.75", "x"}, "the latitude '1e1' is not in a form"},
      {{"NaN", "139.75", "x"}, "the latitude 'NaN' is not in a form"},
      {{"35.675", "inf", "x"}, "the longitude 'inf' is not in a form"},
      {{"35.675", "139_45_0", "x"}, "the longitude '139_45_0' is in degrees_minutes_seconds and the latitude"},
      {{"35_40_30", "139.75", "x"}, "the longitude '139.75' is in decimal degrees"},
      {{"35_70_30", "139_45_0", "x"}, "the latitude '35_70_30' has 70 minutes"},
      {{"35_40_30", "139_45_60", "x"}, "the longitude '139_45_60' has 60 seconds"},
      {{"35_40", "139_45_0", "x"}, "the latitude '35_40' is not in a form"},
      {{"--", "-35_40_30", "139_45_0", "x"}, "the latitude '-35_40_30' is negative degrees_minutes_seconds"},
      {{"95", "139.75", "x"}, "the latitude '95' is outside -90..90 degrees"},
      {{"139.75", "35.675", "x"}, "the latitude '139.75' is outside -90..90 degrees; are the two swapped?"},
      {{"35.675", "180.5", "x"}, "the longitude '180.5' is outside -180..180 degrees"},
      {{"35\n", "139.75", "n"}, "the latitude '35\\n' holds a control character"},
      {{"35.675", "\x1b[2J", "n"}, "the longitude '\\x1b[2J' holds a control character"},
      {{"35.675", "139.75", ""}, "the file name '' is empty"},
      {{"35.675", "139.75", "   "}, "the file name '   ' is empty"},
      {{"35.675", "139.75", "\"  \""}, "the file name '\"  \"' is only blanks"},
      {{"35.675", "139.75", ".kml"}, "the file name '.kml' has nothing but blanks before its extension .kml"},
      {{"--layer", "std", "--kmz", "35.675", "139.75", ".kmz"}, "the file name '.kmz' has nothing"},
      {{"--layer", "std", "abc", "139.75", "x"}, "the latitude 'abc' is not in a form"},
      {{"35.675", longName, "x"}, "the longitude '" + std::string(60, 'n') + "...' is not in a form"},
      {{"--at", "https://example.org/#15/35.36/138.72/", "x"}, "is not on GSI Maps"},
      {{"--at", "file:///tmp/x#15/35.36/138.72/", "x"}, "is not an http or https address"},
      {{"--at", "https://maps.gsi.go.jp/#15/95/138.72/", "x"}, "its latitude 95 is outside -90..90 degrees"},
      {{"--at", "https://maps.gsi.go.jp/\n#15/35.36/138.72/", "x"}, "'https://maps.gsi.go.jp/\\n#15/35.36/138.72/'"},
      {{"--frob\x1b", "1", "2", "3"}, "unknown option '--frob\\x1b'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    TempDir dir;
    BinaryResult run = runWithArguments(dir, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("tilekml: ")) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_TRUE(filesIn(dir.path()).empty());
  }
}

// Full-width digits and signs, as a Japanese input method types them, are
// the same answers as their ASCII forms: the same document to the byte.
TEST(CommandLineRun, FullWidthAnswersAreTheirAsciiForms) {
  TILEKML_NEEDS_CP932();
  struct Case {
    const char* encoding;
    std::vector<std::string> fullWidth;  // UTF-8; made code page 932 for a CP932 console
    std::vector<std::string> ascii;
  };
  const Case cases[] = {
      {"CP932", {"３５．６７５", "１３９．７５", "out"}, {"35.675", "139.75", "out"}},
      {"UTF-8", {"３５．６７５", "１３９．７５", "out"}, {"35.675", "139.75", "out"}},
      {"UTF-8", {"＋３５＿４０＿３０", "１３９＿４５＿０", "out"}, {"+35_40_30", "139_45_0", "out"}},
      {"CP932", {"－３３．９１", "１５１．１３", "out"}, {"-33.91", "151.13", "out"}},
      {"UTF-8", {"−３３．９１", "１５１．１３", "out"}, {"-33.91", "151.13", "out"}},  // U+2212
      {"UTF-8",
       {"--layer", "std", "--", "−３３．９１", "１５１．１３", "out"},
       {"--layer", "std", "--", "-33.91", "151.13", "out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " " + c.ascii[c.ascii.size() - 3]);
    std::vector<std::string> fullWidth = c.fullWidth;
    if (std::string(c.encoding) == "CP932") {
      for (std::string& argument : fullWidth) argument = cp932(argument);
    }
    TempDir typed, plain;
    auto env = isolatedEnvironment(typed);
    env["TILEKML_CONSOLE_ENCODING"] = c.encoding;
    BinaryResult run = runBinary(BinaryRun{"", typed.path(), env, fullWidth, false, true});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(runWithArguments(plain, c.ascii).status, 0);
    const std::string document = readFile(typed.file("out.kml"));
    EXPECT_FALSE(document.empty());
    EXPECT_EQ(document, readFile(plain.file("out.kml")));
  }
}

// A name that already carries the run's extension is the file's whole name.
TEST(CommandLineRun, ANameMayCarryItsExtension) {
  struct Case {
    std::vector<std::string> options;
    const char* name;
    const char* written;
    bool sameAsStem;  // the document is the one of the run named "tokyo" (a KMZ holds its time)
  };
  const Case cases[] = {
      {{}, "tokyo.kml", "tokyo.kml", true},
      {{"--layer", "std"}, "tokyo.kml", "tokyo.kml", true},
      {{"--layer", "std", "--kmz"}, "tokyo.kmz", "tokyo.kmz", false},
      {{"--layer", "std", "--kmz"}, "tokyo.kml", "tokyo.kml.kmz", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    TempDir dir, plain;
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"35.675", "139.75", c.name});
    BinaryResult run = runWithArguments(dir, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{c.written});
    if (!c.sameAsStem) continue;
    arguments.back() = "tokyo";
    ASSERT_EQ(runWithArguments(plain, arguments).status, 0);
    EXPECT_EQ(readFile(dir.file(c.written)), readFile(plain.file(c.written)));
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
  // A centre on the globe whose window, 1/12 degree to either side, crosses
  // 180 degrees east: the classic program's own check refuses it.
  BinaryResult run = runWithArguments(dir, {"35.675", "179.95", "out"});
  EXPECT_EQ(run.status, 1);
  const std::uint16_t line = lines::CHECK_WINDOW_ON_GLOBE;
  EXPECT_EQ(run.err, "tilekml: error 5 at line " + std::to_string(line) +
                         ": an answer or a value is not in the form or range the program takes (the tile window "
                         "must lie within -90..90 and -180..180 degrees)\n");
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
