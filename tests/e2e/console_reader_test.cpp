// The reader of the console's output: slow behind a non-blocking pipe,
// gone, or hung up while the tool waits for it to take more.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>

#include "e2e/e2e_support.h"

namespace tilekml {
namespace {

using namespace testing;

const std::string ANSWERS = "35_40_30\n139_45_0\nout\n";
constexpr int TILE_COUNT = 882;  // the worked centre's tiles, one line each
constexpr int PIPE_SIZE = 4096;  // a page: the tile list fills it many times over

int tileLines(const std::string& console) {
  int lines = 0;
  for (std::size_t at = console.find("-img.png\r\n"); at != std::string::npos;
       at = console.find("-img.png\r\n", at + 1)) {
    ++lines;
  }
  return lines;
}

BinaryRun runIn(const TempDir& dir, bool outputNonBlocking) {
  BinaryRun run{"", dir.path(), isolatedEnvironment(dir), {}};
  run.outputNonBlocking = outputNonBlocking;
  return run;
}

// The tool waits for its full standard output in poll(2) on that one
// descriptor.
bool waitsForItsOutput(const ChildProcess& child) { return waitUntilSleepingIn(child.pid(), waitingForInput(1)); }

TEST(ConsoleReader, SlowReaderOfANonBlockingPipeGetsEveryLine) {
  TempDir reference;
  const std::string whole = answer(reference, "35_40_30", "139_45_0", "out").out;
  TempDir dir;
  ChildProcess child(runIn(dir, true), PIPE_SIZE);
  child.send(ANSWERS);
  // A little at a time, and only once the tool has found the pipe full.
  std::string console;
  int waits = 0;
  for (;;) {
    if (waitsForItsOutput(child)) ++waits;
    char buffer[1024];
    ssize_t n = read(child.output(), buffer, sizeof buffer);
    if (n <= 0) break;
    console.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(child.wait(), 0);
  EXPECT_GT(waits, 1);
  EXPECT_EQ(tileLines(console), TILE_COUNT);
  EXPECT_TRUE(console == whole) << console.size() << " of " << whole.size() << " bytes";
  EXPECT_EQ(readFile(dir.file("out.kml")), readFile(reference.file("out.kml")));
}

// A reader that has gone closes the console, as a hang-up does: the run
// ends quietly at its next console poll, before any file is made.
TEST(ConsoleReader, ReaderGoneEndsTheRunQuietly) {
  for (bool nonBlocking : {false, true}) {
    SCOPED_TRACE(nonBlocking ? "non-blocking pipe" : "blocking pipe");
    TempDir dir;
    ChildProcess child(runIn(dir, nonBlocking), PIPE_SIZE);
    child.send(ANSWERS);
    ASSERT_TRUE(nonBlocking ? waitsForItsOutput(child) : waitUntilSleepingIn(child.pid(), writingTo(STDOUT_FILENO)));
    child.closeOutput();
    EXPECT_EQ(child.waitWithin(), 1);
    EXPECT_FALSE(fileExists(dir.file("watch.km")));
    EXPECT_FALSE(fileExists(dir.file("out.kml")));
  }
}

// Nobody reads, and the console is hung up while the tool waits for its
// output to be taken: the wait ends with the run.
TEST(ConsoleReader, HangUpWhileTheToolWaitsForItsReader) {
  TempDir dir;
  ChildProcess child(runIn(dir, true), PIPE_SIZE);
  child.send(ANSWERS);
  ASSERT_TRUE(waitsForItsOutput(child));
  child.signal(SIGHUP);
  EXPECT_EQ(child.waitWithin(), 1);
  EXPECT_FALSE(fileExists(dir.file("out.kml")));
}

}  // namespace
}  // namespace tilekml
