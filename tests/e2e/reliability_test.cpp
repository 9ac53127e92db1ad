// Faults and interruptions from outside: a full disk, a directory that
// cannot be written, hang-ups, kills at random moments and a second run in
// the same directory. No file may be lost or damaged.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>

#include "e2e/e2e_support.h"
#include "errors/location_codes.h"
#include "errors/value_store.h"
#include "overlay/statement_lines.h"
#include "support/small_disk.h"

namespace tilekml {
namespace {

using namespace testing;

const std::string ANSWERS = "35_40_30\n139_45_0\nout\n";

// The document of the worked centre, as a run in a roomy directory writes it.
std::string referenceDocument() {
  static const std::string document = [] {
    TempDir dir;
    answer(dir, "35_40_30", "139_45_0", "out");
    return readFile(dir.file("out.kml"));
  }();
  return document;
}

// The line and code of the last report in a console transcript, or -1s.
std::pair<int, int> reportedError(const std::string& console) {
  const std::string opening = "TILEKML [";
  const std::string middle = "\x8d\x73\x5d\x3a\x83\x47\x83\x89\x81\x5b\x5b";  // "行]:エラー["
  std::size_t at = console.rfind(opening);
  if (at == std::string::npos) return {-1, -1};
  std::size_t lineEnd = console.find(middle, at);
  if (lineEnd == std::string::npos) return {-1, -1};
  int line = std::stoi(console.substr(at + opening.size(), lineEnd - at - opening.size()));
  int code = std::stoi(console.substr(lineEnd + middle.size()));
  return {line, code};
}

// How far a run has got: the console bytes read from it, and the size of
// its work file once that exists.
struct Progress {
  std::size_t consoleBytes = 0;
  std::optional<std::size_t> workFileBytes;
  bool workFileCreated = false;
  bool consoleClosed = false;
};

// Reads a run's console and watches its directory for the work file. Made
// before the answers are sent, so that no creation is missed.
class RunFollower {
 public:
  explicit RunFollower(const std::string& dir) : dir_(dir) {
    watch_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(watch_, dir.c_str(), IN_CREATE | IN_MODIFY);
  }
  ~RunFollower() { close(watch_); }
  RunFollower(const RunFollower&) = delete;
  RunFollower& operator=(const RunFollower&) = delete;

  // Follows the run until `reached` holds; false when the time is up or the
  // console closed first.
  bool until(ChildProcess& child, const std::function<bool(const Progress&)>& reached) {
    auto end = std::chrono::steady_clock::now() + EVENT_TIMEOUT;
    for (;;) {
      if (reached(progress_)) return true;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (progress_.consoleClosed || left.count() <= 0) return false;
      pollfd fds[2] = {{child.output(), POLLIN, 0}, {watch_, POLLIN, 0}};
      if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
      if (fds[0].revents != 0) readConsole(child.output());
      if (fds[1].revents != 0 && workFileTouched()) {
        progress_.workFileCreated = true;
        struct stat info {};
        if (stat((dir_ + "/" + WORK_FILE).c_str(), &info) == 0) {
          progress_.workFileBytes = static_cast<std::size_t>(info.st_size);
        }
      }
    }
  }

 private:
  static constexpr const char* WORK_FILE = "watch.km";

  void readConsole(int fd) {
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      progress_.consoleClosed = true;
    } else {
      progress_.consoleBytes += static_cast<std::size_t>(n);
    }
  }

  bool workFileTouched() {
    bool touched = false;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(watch_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        if (event->len > 0 && std::string(WORK_FILE) == event->name) touched = true;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return touched;
  }

  std::string dir_;
  int watch_ = -1;
  Progress progress_;
};

// Sends the answers and stops the run (SIGSTOP) as soon as its work file
// appears. True when the run was caught while the work file is there and
// the output not yet made; a fast run may get past both first, and the
// caller then tries again.
bool stopWhenTheWorkFileAppears(ChildProcess& child, const std::string& dir) {
  RunFollower follower(dir);
  child.send(ANSWERS);
  bool seen = follower.until(child, [](const Progress& p) { return p.workFileCreated; });
  child.signal(SIGSTOP);
  return seen && fileExists(dir + "/watch.km") && !fileExists(dir + "/out.kml");
}

// Runs `test` on a fresh directory and a run stopped while its work file
// is there, trying again (a few times at most) while the run is too fast to
// be caught.
template <typename Test>
void whileTheWorkFileIsThere(Test test) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    TempDir dir;
    ChildProcess child(BinaryRun{"", dir.path(), isolatedEnvironment(dir), {}});
    if (!stopWhenTheWorkFileAppears(child, dir.path())) {
      child.signal(SIGKILL);
      child.wait();
      continue;
    }
    test(dir, child);
    return;
  }
  FAIL() << "the run always got past its work file before it could be stopped";
}

// A full disk, where space can be reserved for the bytes that wait in a
// channel's buffer, and where it cannot, so that every write goes to the
// file at once: the same report, the same files.
class DiskFull : public ::testing::TestWithParam<bool> {
 protected:
  BinaryResult run(const SmallDisk& disk) {
    BinaryRun run{ANSWERS + "k\n", disk.path(), disk.env(), {}};
    run.withoutSpaceReservation = GetParam();
    return runBinary(run);
  }
};

INSTANTIATE_TEST_SUITE_P(Reliability, DiskFull, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& param) {
  return param.param ? "WithoutSpaceReservation" : "WithSpaceReservation";
});

TEST_P(DiskFull, WhileTheDocumentIsWritten) {
  // Disks of a few sizes, so the disk fills inside different pieces.
  for (std::size_t pages = 16; pages < 24; ++pages) {
    SCOPED_TRACE(std::to_string(pages) + " pages");
    SmallDisk disk(pages * 4096);
    if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    BinaryResult result = run(disk);
    if (result.status == RESERVATION_UNAVAILABLE) GTEST_SKIP() << "no system call filter to refuse reservations";
    EXPECT_EQ(result.status, 1);
    auto [line, code] = reportedError(result.out);
    EXPECT_EQ(code, 67);
    EXPECT_GE(line, lines::WRITE_XML_VERSION);
    EXPECT_LE(line, lines::WRITE_KML_CLOSE);
    EXPECT_TRUE(result.out.ends_with(errorReport(line, 67)));
    // The site is the failing item's own: a coordinate is a number item (an
    // expression's for the north edge), everything else a string item.
    auto record = readValues(disk.env()["XDG_CONFIG_HOME"], "Software\\Tarnwell\\Q-RUN V6.3\\RUNTIME\\ERROR");
    const StoredValue* func = findValue(record, "FUNC");
    const StoredValue* info = findValue(record, "INFO");
    ASSERT_TRUE(func && info);
    std::uint32_t site = func->number << 8 | info->number;
    if (line == lines::WRITE_NORTH) {
      EXPECT_EQ(site, LOC_PRINT_EXPRESSION_WRITE);
    } else if (line == lines::WRITE_SOUTH || line == lines::WRITE_EAST || line == lines::WRITE_WEST) {
      EXPECT_EQ(site, LOC_PRINT_VARIABLE_WRITE);
    } else {
      EXPECT_EQ(site, LOC_PRINT_STRING_WRITE);
    }
    EXPECT_FALSE(fileExists(disk.file("out.kml")));
    // The pieces written whole, then the end-of-file byte where there was
    // room for it (a piece the disk took only in part is cut away, which
    // makes that room); never the byte inside a torn piece.
    std::string work = readFile(disk.file("watch.km"));
    if (work.ends_with("\x1a")) work.pop_back();
    EXPECT_GT(work.size(), 0u);
    EXPECT_EQ(work.find('\x1a'), std::string::npos);
    EXPECT_TRUE(referenceDocument().starts_with(work));
  }
}

TEST_P(DiskFull, DuringTheCopyKeepsTheTemporaryFile) {
  const std::size_t documentSize = referenceDocument().size() + 1;
  const std::size_t page = 4096;
  SmallDisk disk((documentSize + page - 1) / page * page + 16 * page);
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  BinaryResult result = run(disk);
  if (result.status == RESERVATION_UNAVAILABLE) GTEST_SKIP() << "no system call filter to refuse reservations";
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with(errorReport(lines::COPY_PUT_BYTE, 67)));
  EXPECT_EQ(readFile(disk.file("watch.km")), referenceDocument() + "\x1a");
  // The final file holds every byte the disk took: the 16 pages the work
  // file left free.
  EXPECT_EQ(readFile(disk.file("out.kml")), referenceDocument().substr(0, 16 * page));
}

TEST(Reliability, DirectoryThatCannotBeWritten) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
  TempDir dir;
  chmod(dir.path().c_str(), 0755);
  std::string locked = dir.path() + "/locked";
  mkdir(locked.c_str(), 0555);
  if (std::string why = nobodyCannotRunIn(locked); !why.empty()) GTEST_SKIP() << why;
  BinaryResult result = runBinary(BinaryRun{ANSWERS + "k\n", locked, isolatedEnvironment(dir), {}, true});
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.out.ends_with(errorReport(lines::OPEN_WATCH_FILE, 75)));
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}

TEST(Reliability, HangUpDuringTheTileListEndsQuietly) {
  TempDir dir;
  // A one-page pipe that nobody reads: the tool blocks in its tile list.
  ChildProcess child(BinaryRun{"", dir.path(), isolatedEnvironment(dir), {}}, 4096);
  child.send(ANSWERS);
  ASSERT_TRUE(waitUntilSleepingIn(child.pid(), writingTo(STDOUT_FILENO)));
  child.signal(SIGHUP);
  std::string console = child.readAll();
  EXPECT_EQ(child.wait(), 1);
  EXPECT_NE(console.find("img.png\r\n"), std::string::npos);
  EXPECT_EQ(reportedError(console).first, -1) << "no report after a hang-up";
  EXPECT_FALSE(fileExists(dir.file("watch.km")));
  EXPECT_FALSE(fileExists(dir.file("out.kml")));
}

TEST(Reliability, HangUpWhileTheDocumentIsWrittenClosesIt) {
  whileTheWorkFileIsThere([](const TempDir& dir, ChildProcess& child) {
    child.signal(SIGHUP);
    child.signal(SIGCONT);
    child.readAll();
    EXPECT_EQ(child.wait(), 1);
    std::string work = readFile(dir.file("watch.km"));
    ASSERT_FALSE(work.empty());
    // What was written so far, then the end-of-file byte.
    EXPECT_TRUE(work.ends_with("\x1a")) << work.size();
    EXPECT_TRUE(referenceDocument().starts_with(work.substr(0, work.size() - 1)));
    EXPECT_FALSE(fileExists(dir.file("out.kml")));
  });
}

TEST(Reliability, KillsAtRandomMomentsNeverChangeAnExistingOutputFile) {
  TempDir dir;
  const std::string existing = "<kml>an earlier map</kml>\r\n";
  writeFile(dir.file("out.kml"), existing);
  // One whole run first: it stops with error 64 rather than overwrite, and
  // its console and work file give the span the moments are picked from.
  BinaryResult whole = runBinary(BinaryRun{ANSWERS + "k\n", dir.path(), isolatedEnvironment(dir), {}});
  ASSERT_EQ(reportedError(whole.out).second, 64);
  ASSERT_EQ(readFile(dir.file("out.kml")), existing);
  const std::size_t consoleBytes = whole.out.size();
  const std::size_t workFileBytes = readFile(dir.file("watch.km")).size();
  std::mt19937 random(20261218);
  for (int run = 0; run < 25; ++run) {
    std::filesystem::remove(dir.file("watch.km"));
    // A moment anywhere in the run: after the n-th console byte (the small
    // pipe keeps the tool at most a page ahead of it), or once the work
    // file has reached a size.
    std::size_t moment = random() % (consoleBytes + workFileBytes + 1);
    auto reached = [&](const Progress& p) {
      if (p.consoleClosed) return true;
      if (moment <= consoleBytes) return p.consoleBytes >= moment;
      return p.workFileBytes.value_or(0) >= moment - consoleBytes;
    };
    ChildProcess child(BinaryRun{"", dir.path(), isolatedEnvironment(dir), {}}, 4096);
    RunFollower follower(dir.path());
    child.send(ANSWERS + "k\n");
    ASSERT_TRUE(follower.until(child, reached)) << "run " << run << ", moment " << moment;
    child.signal(SIGKILL);
    child.readAll();
    child.wait();
    ASSERT_EQ(readFile(dir.file("out.kml")), existing) << "run " << run << ", moment " << moment;
  }
}

TEST(Reliability, SecondRunInTheSameDirectoryStopsAtItsFirstOpen) {
  whileTheWorkFileIsThere([](const TempDir& dir, ChildProcess& first) {
    BinaryResult second = answer(dir, "35_40_30", "139_45_0", "other");
    first.signal(SIGCONT);
    first.closeInput();
    first.readAll();
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.status, 1);
    EXPECT_TRUE(second.out.ends_with(errorReport(lines::OPEN_WATCH_FILE, 64)));
    EXPECT_EQ(readFile(dir.file("out.kml")), referenceDocument());
    EXPECT_FALSE(fileExists(dir.file("other.kml")));
    EXPECT_FALSE(fileExists(dir.file("watch.km")));
  });
}

}  // namespace
}  // namespace tilekml
