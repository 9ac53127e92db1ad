// How a live run ends while its output is written: an interruption before
// the output has its name leaves nothing, a killed run's temporary is
// removed by the next run, and a reader that has gone ends the run before
// anything is written.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "layers/left_temporaries.h"
#include "overlay/statement_lines.h"
#include "support/binary_run.h"
#include "support/process_state.h"

namespace tilekml {
namespace {

using namespace testing;

// About 13,800 overlays: long enough to write that a signal lands inside.
const std::vector<std::string> BIG_RUN = {"-q", "--layer", "std,pale", "--zoom", "18-18", "30", "139.75", "big"};

// Watches a directory for the creation of one of the tool's temporaries.
class TemporaryWatch {
 public:
  explicit TemporaryWatch(const TempDir& dir) : watch_(inotify_init1(IN_CLOEXEC)) {
    inotify_add_watch(watch_, dir.path().c_str(), IN_CREATE);
  }
  ~TemporaryWatch() { close(watch_); }
  TemporaryWatch(const TemporaryWatch&) = delete;
  TemporaryWatch& operator=(const TemporaryWatch&) = delete;

  // True once a temporary has been created; false when the time is up.
  bool waitForOne() {
    auto end = std::chrono::steady_clock::now() + EVENT_TIMEOUT;
    alignas(inotify_event) char buffer[4096];
    while (std::chrono::steady_clock::now() < end) {
      pollfd watched{watch_, POLLIN, 0};
      if (poll(&watched, 1, 1000) <= 0) continue;
      ssize_t n = read(watch_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        auto* event = reinterpret_cast<inotify_event*>(buffer + at);
        if (event->len > 0 && layers::isTemporaryName(event->name)) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int watch_;
};

// The big run, started and stopped (SIGSTOP) while its temporary exists
// and its output has no name yet; nothing when it got there first.
std::unique_ptr<ChildProcess> stoppedWhileWriting(const TempDir& dir) {
  auto env = isolatedEnvironment(dir);
  env["TILEKML_TEST_NAMED_TEMPORARIES"] = "1";
  BinaryRun run{"", dir.path(), env, BIG_RUN};
  run.inputClosed = true;
  run.errorsToOutput = true;
  TemporaryWatch watch(dir);
  auto child = std::make_unique<ChildProcess>(run);
  if (!watch.waitForOne()) return nullptr;
  child->signal(SIGSTOP);
  if (fileExists(dir.file("big.kml"))) {
    child->signal(SIGCONT);
    child->wait();
    return nullptr;
  }
  return child;
}

TEST(LiveOutputEnd, AnInterruptionBeforeTheNameLeavesNoOutput) {
  struct Row {
    int signal;
    std::string says;  // on standard error
  };
  const Row ROWS[] = {
      {SIGINT, "tilekml: interrupted at line " + std::to_string(lines::WRITE_LIVE_DOCUMENT)},
      {SIGTERM, ""},
      {SIGHUP, ""},
  };
  for (const Row& row : ROWS) {
    SCOPED_TRACE(strsignal(row.signal));
    int stopped = 0;
    for (int attempt = 0; attempt < 5 && stopped == 0; ++attempt) {
      TempDir dir;
      std::unique_ptr<ChildProcess> child = stoppedWhileWriting(dir);
      if (!child) continue;
      ++stopped;
      child->signal(row.signal);
      child->signal(SIGCONT);
      const std::string said = child->readAll();
      EXPECT_EQ(child->wait(), 1);
      EXPECT_EQ(said, row.says.empty() ? "" : row.says + "\n");
      EXPECT_TRUE(leftBesideStores(dir).empty()) << "no output, no temporary";
    }
    EXPECT_EQ(stopped, 1) << "the run always finished before it could be stopped";
  }
}

TEST(LiveOutputEnd, AKilledRunsTemporaryIsRemovedByTheNextRun) {
  TempDir dir;
  std::unique_ptr<ChildProcess> child;
  for (int attempt = 0; attempt < 5 && !child; ++attempt) child = stoppedWhileWriting(dir);
  ASSERT_TRUE(child) << "the run always finished before it could be stopped";
  child->signal(SIGKILL);
  child->wait();
  const std::set<std::string> left = leftBesideStores(dir);
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(layers::isTemporaryName(*left.begin())) << *left.begin();

  BinaryRun next{
      "", dir.path(), isolatedEnvironment(dir), {"-q", "--layer", "std", "--zoom", "8", "35", "139", "next"}};
  next.inputClosed = true;
  BinaryResult result = runBinary(next);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(leftBesideStores(dir), std::set<std::string>{"next.kml"});
}

// The reader of the console goes away before the answers come: the run
// ends quietly, as the classic run does, and writes nothing.
TEST(LiveOutputEnd, AReaderGoneEndsTheRunBeforeAnythingIsWritten) {
  TempDir dir;
  BinaryRun run{"", dir.path(), isolatedEnvironment(dir), {"--layer", "std"}};
  ChildProcess child(run);
  child.closeOutput();
  child.send("35.675\n139.75\nout\n");
  child.closeInput();
  EXPECT_EQ(child.waitWithin(), 1);
  EXPECT_TRUE(leftBesideStores(dir).empty());
}

}  // namespace
}  // namespace tilekml
