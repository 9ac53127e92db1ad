// Standard output that stops taking the tool's text: a failure is the end
// of the run with its reason on standard error, never a success; a reader
// that has gone is the quiet end it always was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "e2e/e2e_support.h"
#include "errors/value_store.h"

namespace tilekml {
namespace {

using namespace testing;

const char* const ERROR_LOG_KEY = "Software\\Tarnwell\\Q-RUN V6.3\\RUNTIME\\ERROR";
const char* const FULL_DEVICE = "/dev/full";
const std::string ANSWERS = "35.675\n139.75\nout\nk\n";

TEST(StandardOutput, AFailedWriteEndsTheRunWithItsReason) {
  if (!std::filesystem::exists(FULL_DEVICE)) GTEST_SKIP() << "needs /dev/full, a device that is always full";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    bool classicFiles;  // a classic run: nothing may be left in the directory
  };
  const Case cases[] = {
      {"answers as arguments", {"35.675", "139.75", "out"}, "", true},
      {"live layer, answers as arguments", {"--layer", "std", "35.675", "139.75", "out"}, "", false},
      {"the dialogue", {}, ANSWERS, true},
      {"the live dialogue", {"--layer", "std"}, ANSWERS, false},
      {"the help", {"--help"}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BinaryRun run{c.input, dir.path(), isolatedEnvironment(dir), c.arguments};
    run.inputClosed = c.input.empty();
    run.outputFile = FULL_DEVICE;
    BinaryResult result = runBinary(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tilekml: standard output: No space left on device\n");
    // It ends as a hang-up does: no report, so no record of one.
    EXPECT_TRUE(readValues(dir.path() + "/.user", ERROR_LOG_KEY).empty());
    if (c.classicFiles) {
      EXPECT_FALSE(fileExists(dir.file("watch.km")));
      EXPECT_FALSE(fileExists(dir.file("out.kml")));
    }
  }
}

// `tilekml ... | head -1`: the reader leaves while the tile lines go out.
TEST(StandardOutput, AReaderThatLeavesEndsTheRunQuietly) {
  TempDir dir;
  BinaryRun run{"", dir.path(), isolatedEnvironment(dir), {"35.675", "139.75", "out"}};
  run.inputClosed = true;
  run.errorFile = dir.file("errors.txt");
  // A one-page pipe holds the tool in its tile list until it is read.
  ChildProcess child(run, 4096);
  ASSERT_TRUE(waitUntilSleepingIn(child.pid(), writingTo(STDOUT_FILENO)));
  char line[64];
  ASSERT_GT(read(child.output(), line, sizeof line), 0);
  child.closeOutput();
  EXPECT_EQ(child.waitWithin(), 1);
  EXPECT_EQ(readFile(run.errorFile), "");
  EXPECT_TRUE(readValues(dir.path() + "/.user", ERROR_LOG_KEY).empty());
  EXPECT_FALSE(fileExists(dir.file("out.kml")));
  EXPECT_FALSE(fileExists(dir.file("watch.km")));
}

}  // namespace
}  // namespace tilekml
